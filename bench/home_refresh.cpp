// Times the home page's counters, reminders and lists on a large database: 3,000 rooms and tenancies and
// 108,000 bill rows (three years of monthly readings).

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/HomePage.h"
#include "client/core/Schema.h"
#include "platform/base/Clock.h"
#include "platform/base/Paths.h"
#include "platform/data/Dataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// 3,000 rooms times 36 months gives 108,000 bill rows.
constexpr int kRooms = 3000;
constexpr int kMonths = 36;

void fill()
{
    QSqlQuery q;
    // All three tables are written in one transaction and committed at the end of fill.
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral(
        "insert into baseinfo (id, flag, code, name, expand10, ckzj, zjyxq) values (?, 4, ?, ?, ?, ?, ?)"));
    for (int r = 1; r <= kRooms; ++r) {
        q.addBindValue(1000 + r);
        q.addBindValue(QStringLiteral("A#%1").arg(r));
        q.addBindValue(QStringLiteral("room %1").arg(r));
        q.addBindValue(r % 10 == 0 ? 0 : 1);
        q.addBindValue(1500.0);
        // The dates fall in March 2026 on day 1 + r % 28, around the fixed clock's 15th: room 27
        // gets 2026-03-28 and room 28 gets 2026-03-01.
        q.addBindValue(QDate(2026, 3, 1 + r % 28).toString(Qt::ISODate));
        q.exec();
    }
    q.prepare(QStringLiteral("insert into client_into (id, fw_id, kh_id, fwzj, jfdate, jzlx, startdate, enddate, "
                             "zjdzrq, istrue) values (?, ?, ?, ?, ?, '月交租', '2023-03-05', ?, ?, ?)"));
    for (int r = 1; r <= kRooms; ++r) {
        q.addBindValue(r);
        q.addBindValue(1000 + r);
        q.addBindValue(50000 + r);
        // Every seventh tenancy has fwzj 1600, although every room row's ckzj is 1500.
        q.addBindValue(r % 7 == 0 ? 1600.0 : 1500.0);
        q.addBindValue(r % 31);
        // The end dates fall in month 1 + r % 12 of 2026: room 2 gets enddate 2026-03-10 and
        // zjdzrq 2026-03-01.
        q.addBindValue(QDate(2026, 1 + r % 12, 10).toString(Qt::ISODate));
        q.addBindValue(QDate(2026, 1 + r % 12, 1).toString(Qt::ISODate));
        q.addBindValue(r % 10 == 0 ? 0 : 1);
        q.exec();
    }
    q.prepare(QStringLiteral("insert into cb (id, fw_id, kh_id, thismonth, fw_code, ls, upls, lsyl, df, upydl, ydl, "
                             "ysje, isover, zjyxq, jfdate) values (?, ?, ?, ?, ?, ?, ?, 10, ?, ?, 100, 300, ?, ?, ?)"));
    int id = 1;
    // The months run from 2023-04 (m = 0) to 2026-03 (m = 35).
    for (int m = 0; m < kMonths; ++m) {
        const QDate month = QDate(2023, 4, 1).addMonths(m);
        const int yyyymm = month.year() * 100 + month.month();
        for (int r = 1; r <= kRooms; ++r) {
            q.addBindValue(id++);
            q.addBindValue(1000 + r);
            q.addBindValue(50000 + r);
            q.addBindValue(yyyymm);
            q.addBindValue(QStringLiteral("A#%1").arg(r));
            // ls and df rise by 10 and 100 each month, and upls and upydl are one step lower, so
            // month 0 gets upls -10 and upydl -100.
            q.addBindValue(10.0 * m);
            q.addBindValue(10.0 * m - 10);
            q.addBindValue(100.0 * m);
            q.addBindValue(100.0 * m - 100);
            // Only the last two months, 2026-02 and 2026-03, are left with isover 0.
            q.addBindValue(m < kMonths - 2 ? 1 : 0);
            // zjyxq is the first of the month after the bill's month.
            q.addBindValue(month.addMonths(1).toString(Qt::ISODate));
            q.addBindValue(r % 31);
            q.exec();
        }
    }
    q.exec(QStringLiteral("COMMIT"));
}

// Times one call of work with no warm-up and prints its label with the milliseconds.
void time(const char *what, const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    std::printf("%-28s %8.1f ms\n", what, t.nsecsElapsed() / 1e6);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    platform::paths::setDataFolder(dir.path());
    platform::paths::setMachineFolder(dir.path() + QStringLiteral("/machine"));
    // The clock is fixed at 2026-03-15 09:00 so that the date-based counters line up with the
    // generated dates.
    platform::setClock(std::make_shared<platform::FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(9, 0))));
    core::CreateDatabaseFile(dir.path() + QStringLiteral("/fw.db"));
    TDM dm;
    if (!dm.ConnectDatabase(QString()))
        return 1;
    // fill's QSqlQuery uses the default connection, so it runs only after ConnectDatabase has
    // succeeded.
    fill();
    std::printf("rooms: %d, bill rows: %d\n", kRooms, kRooms * kMonths);

    HomeCounters counters;
    time("counters", [&] { counters = ComputeHomeCounters(); });
    std::printf("  arrears %d, contracts %d, readings %d, vacant %d, increases %d\n", counters.Arrears,
        counters.ContractsDue, counters.ReadingsDue, counters.VacantRooms, counters.RentIncreases);
    time("reading reminder", [] { RebuildReadingReminder(); });
    // One Dataset is reused for every list that is opened.
    platform::Dataset q;
    time("vacant rooms", [&] { OpenVacantRooms(q); });
    time("arrears alarms", [&] { OpenArrearsAlarms(q); });
    time("contract alarms", [&] { OpenContractAlarms(q); });
    time("check-ins this month", [&] { OpenMonthCheckIns(q); });
    time("rent differences", [&] { OpenRentDifferences(q); });
    time("rent increases", [&] { OpenRentIncreases(q); });
    time("readings due", [&] { OpenReadingsDue(q); });
    time("read this month", [&] { OpenReadThisMonth(q); });
    return 0;
}
