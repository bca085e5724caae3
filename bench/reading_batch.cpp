// Times the batch reading of 5,000 rooms through the bill engine (look-ups read ahead, bill, completion, the bills and
// room dates written many to a statement in one transaction) against a bare loop of the same bill inserts, one
// transaction each.

#include "ReadingData.h"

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

// The number of rooms filled, staged and expected back as posted.
constexpr int kRooms = 5000;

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
    // The meter names are set before the data is filled and before ReviewBatch runs.
    appState().MeterNames
        = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电表"), QStringLiteral("燃气")};
    bench::FillReadingData(kRooms);

    // The staged readings are built before the clock starts, so only ReviewBatch is timed.
    const QList<StagedReading> rows = bench::MarchReadings(kRooms);

    QElapsedTimer t;
    t.start();
    const BatchResult result = ReviewBatch(rows);
    const double engineMs = t.nsecsElapsed() / 1e6;
    // lines.value(0) gives the first message, or an empty string if there is none.
    if (result.posted != kRooms) {
        std::printf("posted %d of %d: %s\n", result.posted, kRooms, qPrintable(result.lines.value(0)));
        return 1;
    }

    // the same rows again, inserted as they stand
    QList<BillColumns> posted;
    {
        // Reads back the March bills just posted, in id order.
        QSqlQuery q(QStringLiteral("select * from cb where thismonth = 202603 order by id"));
        QStringList names;
        while (q.next()) {
            BillColumns c;
            for (int i = 0; i < q.record().count(); ++i) {
                // id is left out so that inserting the rows again does not reuse the posted ids.
                if (q.record().fieldName(i) == QLatin1String("id"))
                    continue;
                c.names << q.record().fieldName(i);
                c.values << q.value(i);
            }
            posted << c;
        }
    }
    // Every row comes from the same select, so the first row's column names fit them all. The
    // posted count check above guarantees at least one row.
    const QStringList names = posted.first().names;
    const QString sql
        = QStringLiteral("insert into cb (%1) values (%2)")
              .arg(names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    t.restart();
    QSqlQuery insert;
    insert.prepare(sql);
    for (const BillColumns &c : std::as_const(posted)) {
        // Each insert gets its own transaction, which is the bare baseline being compared.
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
    // The exit code is 2 when the engine takes 3 or more times the bare time, and 1 earlier when
    // not every room posted.
    return engineMs / bareMs < 3 ? 0 : 2;
}
