#include "ReadingData.h"

#include "platform/data/BatchInsert.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>

namespace bench {

namespace {

// The settlement day of room r's tenancy (0: the month's end).
int settlementDay(int r)
{
    return r % 29;
}

} // namespace

void FillReadingData(int rooms)
{
    using platform::data::BatchInsert;
    const QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery q(db);
    q.exec(QStringLiteral("BEGIN"));
    {
        BatchInsert roomRows(db, QStringLiteral("baseinfo"),
            QStringLiteral("id, flag, code, expand10, expand5, expand13, expand14, field1, z1, z2, z3, z4, zjyxq, "
                           "expand30")
                .split(QStringLiteral(", ")));
        // each room paid up to its tenancy's settlement day in March (day 0: the month's end), where the March
        // bill's rent period begins
        for (int r = 1; r <= rooms; ++r)
            roomRows.add({1000 + r, 4, QStringLiteral("A#%1").arg(r), 1, 1500, 30, 20, 10, 5, 3.5, 1.2, 2.5,
                QDate(2026, 3, settlementDay(r) == 0 ? 31 : settlementDay(r)).toString(Qt::ISODate),
                QStringLiteral("一处")});
        roomRows.finish();
        BatchInsert tenants(db, QStringLiteral("baseinfo"),
            {QStringLiteral("id"), QStringLiteral("flag"), QStringLiteral("name"), QStringLiteral("expand4"),
                QStringLiteral("istrue")});
        for (int r = 1; r <= rooms; ++r)
            tenants.add({20000 + r, 2, QStringLiteral("租户%1").arg(r), QStringLiteral("138"), 1});
        tenants.finish();
        BatchInsert tenancies(db, QStringLiteral("client_into"),
            QStringLiteral("id, fw_id, fw_code, kh_id, jzlx, jfdate, startdate, jznum, istrue")
                .split(QStringLiteral(", ")));
        const QString types[] = {QStringLiteral("月交租"), QStringLiteral("季度交租"), QStringLiteral("双月交租")};
        for (int r = 1; r <= rooms; ++r)
            tenancies.add({r, 1000 + r, QStringLiteral("A#%1").arg(r), 20000 + r, types[r % 3], settlementDay(r),
                QStringLiteral("2025-01-15"), 2, 1});
        tenancies.finish();
        BatchInsert bills(db, QStringLiteral("cb"),
            QStringLiteral("id, fw_id, fw_code, thismonth, rs, ls, df, mq, lsyl, ydl, istrue")
                .split(QStringLiteral(", ")));
        for (int r = 1; r <= rooms; ++r)
            bills.add({r, 1000 + r, QStringLiteral("A#%1").arg(r), 202602, 10, 100, 2000, 50, 12, 150, 1});
        bills.finish();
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
