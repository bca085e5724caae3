// Times the batch reading of 5,000 rooms through the bill engine (look-ups, bill, completion, one transaction per
// room with its id, bill and room date) against a bare loop of the same bill inserts, one transaction each.

#include "client/billing/BatchReading.h"
#include "client/billing/BillRow.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/Schema.h"
#include "platform/base/Clock.h"
#include "platform/base/Paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRooms = 5000;

void fill()
{
    QSqlQuery q;
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral("insert into baseinfo (id, flag, code, expand10, expand5, expand13, expand14, field1, "
                             "z1, z2, z3, z4, zjyxq, expand30) values (?, 4, ?, 1, 1500, 30, 20, 10, 5, 3.5, 1.2, 2.5, "
                             "'2026-03-15', '一处')"));
    for (int r = 1; r <= kRooms; ++r) {
        q.addBindValue(1000 + r);
        q.addBindValue(QStringLiteral("A#%1").arg(r));
        q.exec();
    }
    q.prepare(QStringLiteral("insert into baseinfo (id, flag, name, expand4, istrue) values (?, 2, ?, '138', 1)"));
    for (int r = 1; r <= kRooms; ++r) {
        q.addBindValue(20000 + r);
        q.addBindValue(QStringLiteral("租户%1").arg(r));
        q.exec();
    }
    q.prepare(QStringLiteral("insert into client_into (id, fw_id, fw_code, kh_id, jzlx, jfdate, startdate, jznum, "
                             "istrue) values (?, ?, ?, ?, ?, ?, '2025-01-15', 2, 1)"));
    const QString types[] = {QStringLiteral("月交租"), QStringLiteral("季度交租"), QStringLiteral("双月交租")};
    for (int r = 1; r <= kRooms; ++r) {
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
    for (int r = 1; r <= kRooms; ++r) {
        q.addBindValue(r);
        q.addBindValue(1000 + r);
        q.addBindValue(QStringLiteral("A#%1").arg(r));
        q.exec();
    }
    q.exec(QStringLiteral("insert into maxvalue (tablename, id) values ('cb', 10000)"));
    q.exec(QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    platform::paths::setDataFolder(dir.path());
    platform::paths::setMachineFolder(dir.path() + QStringLiteral("/machine"));
    platform::setClock(std::make_shared<platform::FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(9, 0))));
    core::CreateDatabaseFile(dir.path() + QStringLiteral("/fw.db"));
    TDM dm;
    if (!dm.ConnectDatabase(QString()))
        return 1;
    appState().MeterNames
        = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电表"), QStringLiteral("燃气")};
    fill();

    QList<StagedReading> rows;
    for (int r = 1; r <= kRooms; ++r)
        rows.append(
            {QStringLiteral("202603"), QStringLiteral("A#%1").arg(r), {10, 100, 2000, 50}, {12, 112, 2150, 55}});

    QElapsedTimer t;
    t.start();
    const BatchResult result = ReviewBatch(rows);
    const double engineMs = t.nsecsElapsed() / 1e6;
    if (result.posted != kRooms) {
        std::printf("posted %d of %d: %s\n", result.posted, kRooms, qPrintable(result.lines.value(0)));
        return 1;
    }

    // the same rows again, inserted as they stand
    QList<BillColumns> posted;
    {
        QSqlQuery q(QStringLiteral("select * from cb where thismonth = 202603 order by id"));
        QStringList names;
        while (q.next()) {
            BillColumns c;
            for (int i = 0; i < q.record().count(); ++i) {
                if (q.record().fieldName(i) == QLatin1String("id"))
                    continue;
                c.names << q.record().fieldName(i);
                c.values << q.value(i);
            }
            posted << c;
        }
    }
    const QStringList names = posted.first().names;
    const QString sql
        = QStringLiteral("insert into cb (%1) values (%2)")
              .arg(names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    t.restart();
    QSqlQuery insert;
    insert.prepare(sql);
    for (const BillColumns &c : std::as_const(posted)) {
        QSqlDatabase::database().transaction();
        for (int i = 0; i < c.values.size(); ++i)
            insert.bindValue(i, c.values.at(i));
        insert.exec();
        QSqlDatabase::database().commit();
    }
    const double bareMs = t.nsecsElapsed() / 1e6;

    std::printf("rooms: %d\n", kRooms);
    std::printf("batch through the engine  %8.1f ms\n", engineMs);
    std::printf("bare inserts              %8.1f ms\n", bareMs);
    std::printf("ratio                     %8.2f (must stay under 3)\n", engineMs / bareMs);
    return engineMs / bareMs < 3 ? 0 : 2;
}
