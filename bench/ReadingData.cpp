#include "ReadingData.h"

#include <QSqlQuery>
#include <QString>

namespace bench {

void FillReadingData(int rooms)
{
    QSqlQuery q;
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral("insert into baseinfo (id, flag, code, expand10, expand5, expand13, expand14, field1, "
                             "z1, z2, z3, z4, zjyxq, expand30) values (?, 4, ?, 1, 1500, 30, 20, 10, 5, 3.5, 1.2, 2.5, "
                             "'2026-03-15', '一处')"));
    for (int r = 1; r <= rooms; ++r) {
        q.addBindValue(1000 + r);
        q.addBindValue(QStringLiteral("A#%1").arg(r));
        q.exec();
    }
    q.prepare(QStringLiteral("insert into baseinfo (id, flag, name, expand4, istrue) values (?, 2, ?, '138', 1)"));
    for (int r = 1; r <= rooms; ++r) {
        q.addBindValue(20000 + r);
        q.addBindValue(QStringLiteral("租户%1").arg(r));
        q.exec();
    }
    q.prepare(QStringLiteral("insert into client_into (id, fw_id, fw_code, kh_id, jzlx, jfdate, startdate, jznum, "
                             "istrue) values (?, ?, ?, ?, ?, ?, '2025-01-15', 2, 1)"));
    const QString types[] = {QStringLiteral("月交租"), QStringLiteral("季度交租"), QStringLiteral("双月交租")};
    for (int r = 1; r <= rooms; ++r) {
        q.addBindValue(r);
        q.addBindValue(1000 + r);
        q.addBindValue(QStringLiteral("A#%1").arg(r));
        q.addBindValue(20000 + r);
        q.addBindValue(types[r % 3]);
        q.addBindValue(r % 29);
        q.exec();
    }
    q.prepare(QStringLiteral("insert into cb (id, fw_id, fw_code, thismonth, rs, ls, df, mq, lsyl, ydl, istrue) "
                             "values (?, ?, ?, 202602, 10, 100, 2000, 50, 12, 150, 1)"));
    for (int r = 1; r <= rooms; ++r) {
        q.addBindValue(r);
        q.addBindValue(1000 + r);
        q.addBindValue(QStringLiteral("A#%1").arg(r));
        q.exec();
    }
    q.exec(QStringLiteral("insert into maxvalue (tablename, id) values ('cb', 10000)"));
    q.exec(QStringLiteral("COMMIT"));
    // the statistics an office's database has by the time it reads a month (a server gathers them by itself later)
    q.exec(QStringLiteral("ANALYZE"));
}

QList<StagedReading> MarchReadings(int rooms)
{
    QList<StagedReading> rows;
    for (int r = 1; r <= rooms; ++r)
        rows.append(
            {QStringLiteral("202603"), QStringLiteral("A#%1").arg(r), {10, 100, 2000, 50}, {12, 112, 2150, 55}});
    return rows;
}

} // namespace bench
