// Opens a 100,000-row table through Dataset and through a bare QSqlQuery loop, and prints both times and their ratio.

#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The row count the table is filled with, which timeDataset also checks.
constexpr int kRows = 100000;
// Each timing is repeated this many times and best keeps the fastest run.
constexpr int kRuns = 5;

void fill()
{
    QSqlQuery q;
    q.exec(QStringLiteral("CREATE TABLE cb (id INTEGER PRIMARY KEY, fw_id INTEGER, fw_code TEXT, thismonth INTEGER, "
                          "rs REAL, ls REAL, df REAL, mq REAL, zj REAL, ysje REAL, ssje REAL, isover INTEGER, "
                          "czy TEXT, rq TEXT)"));
    // Without the transaction, SQLite would commit each of the 100,000 inserts on its own.
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral("INSERT INTO cb VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= kRows; ++i) {
        q.bindValue(0, i);
        q.bindValue(1, i % 500);
        // fw_code pads i % 500 to four digits: i = 7 gives "A0007".
        q.bindValue(2, QStringLiteral("A%1").arg(i % 500, 4, 10, QLatin1Char('0')));
        q.bindValue(3, 202001 + i % 12);
        for (int c = 4; c <= 10; ++c)
            q.bindValue(c, i * 0.25 + c);
        q.bindValue(11, i % 2);
        q.bindValue(12, QStringLiteral("操作员"));
        q.bindValue(13, QStringLiteral("2020-01-15"));
        q.exec();
    }
    q.exec(QStringLiteral("COMMIT"));
}

const QString kSql = QStringLiteral("select * from cb");

qint64 timeBare()
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q;
    // Forward-only lets the driver skip keeping rows it has already passed, so this loop is the
    // cheapest baseline for reading.
    q.setForwardOnly(true);
    q.exec(kSql);
    const int columns = q.record().count();
    // The non-null count gives the read loop a result that is checked afterwards.
    qint64 touched = 0;
    while (q.next())
        for (int c = 0; c < columns; ++c)
            touched += q.value(c).isNull() ? 0 : 1;
    const qint64 ns = t.nsecsElapsed();
    if (touched == 0)
        std::fprintf(stderr, "nothing read\n");
    return ns;
}

qint64 timeDataset()
{
    QElapsedTimer t;
    t.start();
    platform::Dataset ds;
    ds.SetSql(kSql);
    ds.Open();
    // The clock stops right after Open, so the row-count check is not timed.
    const qint64 ns = t.nsecsElapsed();
    if (ds.RecordCount() != kRows)
        std::fprintf(stderr, "wrong row count %d\n", ds.RecordCount());
    return ns;
}

qint64 best(qint64 (*f)())
{
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i)
        times.push_back(f());
    return *std::min_element(times.begin(), times.end());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    platform::data::createDatabase(dir.path() + QStringLiteral("/bench.db"));
    fill();
    // One untimed pass warms the cache, so neither measured function pays for the cold read.
    timeBare(); // warm the page cache
    const qint64 bare = best(timeBare);
    const qint64 dataset = best(timeDataset);
    std::printf("rows: %d, best of %d runs\n", kRows, kRuns);
    std::printf("QSqlQuery loop: %8.1f ms\n", bare / 1e6);
    std::printf("Dataset::Open:  %8.1f ms\n", dataset / 1e6);
    // A ratio above 1 means Dataset::Open is slower than the bare loop.
    std::printf("ratio:          %8.2f\n", double(dataset) / double(bare));
    platform::data::closeDatabase();
    return 0;
}
