// Times the report queries and the batch reading on the SQLite file and on a PostgreSQL server side by side, on the
// same data through the same code, and prints the server's time as a multiple of SQLite's. The server is the one
// libpq finds through the PG* variables (pg_virtualenv gives a throwaway one); each run works in a schema of its own
// and drops it. Without PG* variables only SQLite is timed.
//
//   bench_engines [rooms]        (default 2000 rooms, ten years of bills)
//   pg_virtualenv -t -v 15 -- env QT_QPA_PLATFORM=offscreen bench/bench_engines      (from the build folder)

#include "ReadingData.h"
#include "ReportData.h"

#include "client/billing/BatchReading.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/Schema.h"
#include "client/reports/BrowserQueries.h"
#include "client/reports/LedgerQueries.h"
#include "client/reports/MonthlyFeeQueries.h"
#include "client/reports/StatisticsQueries.h"

#include "TestServer.h"
#include "client/reports/VacancyQueries.h"
#include "lib/AllClass.h"
#include "lib/FileBase.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/data/Dataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

using bench::Numbers;
using bench::numbersOf;

constexpr double kWithin = 1.5; // the server may take at most this multiple of SQLite's time
// Below this the server's time is its round trips (about a millisecond each over the socket), not the work: no ratio.
constexpr double kRoundTripsMs = 5.0;

bool serverGiven()
{
    for (const char *name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGDATABASE", "PGSERVICE"})
        if (qEnvironmentVariableIsSet(name))
            return true;
    return false;
}

// Statements about the server itself (schemas), on a connection of their own.
void admin(const QString &sql)
{
    const QString name = QStringLiteral("bench admin");
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isOpen() && !db.open())
        throw platform::SqlError(QStringLiteral("server: ") + db.lastError().text());
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw platform::SqlError(sql + QStringLiteral(": ") + q.lastError().text());
}

// One office's data folder and database, connected through the data module as the client connects: the SQLite file,
// or a fresh schema on the server (login.ini engine=postgres; the schema comes first in the search path).
class Office
{
public:
    explicit Office(bool server)
    {
        static int counter = 0;
        platform::paths::setDataFolder(m_dir.path());
        platform::paths::setMachineFolder(m_dir.path() + QStringLiteral("/machine"));
        if (server) {
            m_schema = QStringLiteral("bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
            admin(QStringLiteral("CREATE SCHEMA ") + m_schema);
            qputenv("PGOPTIONS", QStringLiteral("-csearch_path=%1,public").arg(m_schema).toUtf8());
            GetAllClass().FileBase().WriteIniString(m_dir.path() + QStringLiteral("/login.ini"),
                QStringLiteral("database"), QStringLiteral("engine"), QStringLiteral("postgres"));
        } else {
            core::CreateDatabaseFile(m_dir.path() + QStringLiteral("/fw.db"));
        }
        m_dm = std::make_unique<TDM>();
        if (!m_dm->ConnectDatabase(QString()))
            throw platform::AppError(QStringLiteral("cannot connect"));
    }
    ~Office()
    {
        m_dm.reset();
        if (!m_schema.isEmpty()) {
            try {
                admin(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
            } catch (const platform::AppError &e) {
                std::fprintf(stderr, "schema %s left behind: %s\n", qPrintable(m_schema), qPrintable(e.message()));
            }
        }
    }
    Office(const Office &) = delete;
    Office &operator=(const Office &) = delete;

private:
    QTemporaryDir m_dir;
    QString m_schema;
    std::unique_ptr<TDM> m_dm;
};

// What a result comes to: its rows and the total of one column; both engines must agree on it.
struct Timing
{
    double ms = 0;
    Numbers numbers;
    QString error;
};

struct Report
{
    const char *name;
    const char *column;
    std::function<void(platform::Dataset &)> open;
};

QList<Report> allReports()
{
    const QDate first(2025, 1, 1);
    const QDate last(2025, 12, 31);
    const reports::MonthRange months {202501, 202512};
    return {
        {"ledger", "ssje", [=](platform::Dataset &r) { reports::OpenLedger(r, first, last, QString()); }},
        {"daily statistics", "ssje", [=](platform::Dataset &r) { reports::OpenDailyStatistics(r, first, last); }},
        {"monthly fees", "ys_hj",
            [=](platform::Dataset &r) { reports::OpenMonthlyFees(r, months, reports::MonthlyView::All); }},
        {"monthly arrears", "qf_hj",
            [=](platform::Dataset &r) { reports::OpenMonthlyFees(r, months, reports::MonthlyView::Arrears); }},
        {"meter readings", "fwzj",
            [=](platform::Dataset &r) { reports::OpenMeterReadings(r, months, QString(), QString()); }},
        {"payments", "ssje", [=](platform::Dataset &r) { reports::OpenPayments(r, months, QString(), QString()); }},
        {"payments, room filter", "ssje",
            [=](platform::Dataset &r) { reports::OpenPayments(r, months, QStringLiteral("a#1"), QString()); }},
        {"daily receipts", "ssje", [=](platform::Dataset &r) { reports::OpenDailyReceipts(r, first, last); }},
        {"check-outs", "tfje", [=](platform::Dataset &r) { reports::OpenCheckOuts(r, first, last); }},
        {"check-ins", "hj", [=](platform::Dataset &r) { reports::OpenCheckIns(r, first, last, QString(), QString()); }},
        {"fee statistics", "ysje", [](platform::Dataset &r) { reports::OpenFeeStatistics(r, 202512); }},
        {"meter totals", "sfsr",
            [=](platform::Dataset &r) {
                reports::OpenMeterTotals(r, months, reports::MasterMeter::Power, {true, true, true, true});
            }},
        {"other fees", "hj", [=](platform::Dataset &r) { reports::OpenOtherFees(r, months); }},
        {"vacancy", "hjts", [](platform::Dataset &r) { reports::OpenVacancy(r, 2025, 12, QString()); }},
    };
}

// The best of three runs of each report, on the connected office.
QList<Timing> timeReports()
{
    QList<Timing> out;
    for (const Report &report : allReports()) {
        Timing t;
        t.ms = 1e300;
        try {
            for (int i = 0; i < 3; ++i) {
                platform::Dataset rows;
                QElapsedTimer clock;
                clock.start();
                report.open(rows);
                t.numbers = numbersOf(rows, report.column);
                t.ms = std::min(t.ms, clock.nsecsElapsed() / 1e6);
            }
        } catch (const platform::AppError &e) {
            t.error = e.message().left(200);
        }
        out << t;
    }
    return out;
}

// The batch reading of every room, on the connected office (its data written here first).
Timing timeBatchReading(int rooms)
{
    Timing t;
    appState().MeterNames
        = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电表"), QStringLiteral("燃气")};
    bench::FillReadingData(rooms);
    const QList<StagedReading> readings = bench::MarchReadings(rooms);
    QElapsedTimer clock;
    clock.start();
    try {
        const BatchResult result = ReviewBatch(readings);
        t.ms = clock.nsecsElapsed() / 1e6;
        t.numbers.rows = result.posted;
        if (result.posted != rooms)
            t.error = QStringLiteral("posted %1 of %2: %3").arg(result.posted).arg(rooms).arg(result.lines.value(0));
    } catch (const platform::AppError &e) {
        t.error = e.message().left(200);
    }
    return t;
}

struct EngineResults
{
    double buildSeconds = 0;
    QList<Timing> reports;
    Timing batch;
};

EngineResults runEngine(bool server, int rooms)
{
    EngineResults results;
    {
        Office office(server);
        QElapsedTimer build;
        build.start();
        bench::FillReportData(rooms);
        results.buildSeconds = build.nsecsElapsed() / 1e9;
        results.reports = timeReports();
    }
    // the best of three batches, each on an office of its own
    for (int i = 0; i < 3; ++i) {
        Office office(server);
        const Timing batch = timeBatchReading(rooms);
        if (i == 0 || !batch.error.isEmpty() || batch.ms < results.batch.ms)
            results.batch = batch;
        if (!batch.error.isEmpty())
            break;
    }
    return results;
}

bool printLine(const char *what, const Timing &file, const Timing *server)
{
    if (!file.error.isEmpty() || (server && !server->error.isEmpty())) {
        std::printf("%-22s FAILED: %s\n", what, qPrintable(file.error.isEmpty() ? server->error : file.error));
        return false;
    }
    if (!server) {
        std::printf("%-22s %7d rows %10.1f ms\n", what, file.numbers.rows, file.ms);
        return true;
    }
    const bool same = file.numbers == server->numbers;
    const double ratio = server->ms / file.ms;
    const bool within = ratio <= kWithin || server->ms < kRoundTripsMs;
    std::printf("%-22s %7d rows %10.1f ms %10.1f ms  %6.2f%s%s\n", what, file.numbers.rows, file.ms, server->ms, ratio,
        within ? "" : "  SLOWER", same ? "" : "  NUMBERS DIFFER");
    return same && within;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rooms = argc > 1 ? qMax(10, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    platform::setClock(std::make_shared<platform::FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(9, 0))));
    const bool server = serverGiven();
    if (!server)
        std::printf("no server given (set PGHOST, PGPORT, PGDATABASE, PGUSER or PGSERVICE, or run under "
                    "pg_virtualenv): timing SQLite only\n");

    try {
        if (server)
            testserver::reachThroughTheSocket(); // the client takes TCP only with a verified certificate
        const EngineResults file = runEngine(false, rooms);
        std::optional<EngineResults> onServer;
        if (server)
            onServer = runEngine(true, rooms);

        std::printf("%d rooms, %d months of bills; data written in %.1f s (SQLite)", rooms, bench::kReportMonths,
            file.buildSeconds);
        if (onServer)
            std::printf(", %.1f s (server)", onServer->buildSeconds);
        std::printf(
            "\n%-22s %12s %13s %13s  %6s\n", "", "", "SQLite", onServer ? "server" : "", onServer ? "ratio" : "");
        bool allWithin = true;
        const QList<Report> list = allReports();
        for (int i = 0; i < list.size(); ++i)
            allWithin
                = printLine(list[i].name, file.reports[i], onServer ? &onServer->reports[i] : nullptr) && allWithin;
        allWithin = printLine("batch reading", file.batch, onServer ? &onServer->batch : nullptr) && allWithin;
        if (onServer)
            std::printf(allWithin ? "the server stays within %.1fx of SQLite everywhere (or under %.0f ms)\n"
                                  : "SOME WORK ON THE SERVER IS OUTSIDE %.1fx OF SQLITE (AND OVER %.0f ms) OR DIFFERS\n",
                kWithin, kRoundTripsMs);
        return allWithin ? 0 : 1;
    } catch (const platform::AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}
