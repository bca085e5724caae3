// Reads answers of a stand-in for kelvora-xls that floods, each in a fresh process, and prints for each how the
// reading ended, how long it took, the process's memory high-water mark (VmHWM) and, where 取消 came while the
// reading still ran, how long after it the reading ended.
//
//   bench_xls_answer                       all cases, each without and with 取消 after 10, 100 and 1000 ms
//   bench_xls_answer --case NAME L [MS]    one reading in this process with limits L (batch or default), 取消 after
//                                          MS ms when given
//   bench_xls_answer --helper NAME R C F   the stand-in itself: writes case NAME's answer to standard output

#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr qint64 kFloodBytes = 64LL * 1024 * 1024 - 1;
// The largest sheet an import reads (the batch reading's), and the reader's own default, larger than any import's.
constexpr platform::WorksheetLimits kBatchLimits {3000, 12};
constexpr platform::WorksheetLimits kDefaultLimits {};

// One row of the tables. name is what --case and --helper take, and what is printed in the legend
// under the tables.
struct Case
{
    const char *name;
    const char *what;
};

// runTable runs each case without 取消 and with 取消 at 10, 100 and 1000 ms, under both limits.
const Case kCases[] = {
    {"flood-rows", "64 MB of one-cell lines, rows counting on past the last one read"},
    {"flood-cell", "64 MB of one-cell lines, all the same cell"},
    {"endless-cell", "one text cell that never ends"},
    {"cells-21k", "3000 rows of one 21 KB text cell"},
    {"sheet", "3000 rows of twelve short cells (a real answer)"},
};

// The stand-in: writes until the reader stops reading (a closed pipe ends it).
class Writer
{
public:
    // Writes out whatever is still buffered when runHelper returns normally.
    ~Writer() { flush(); }
    void put(const std::string &text)
    {
        m_buffer += text;
        m_written += qint64(text.size());
        // Output leaves in pieces of at least 64 KB (1 << 16 bytes), so a flood costs few writes.
        if (m_buffer.size() >= 1 << 16)
            flush();
    }
    // Counts every byte put, buffered or not, so the loops stop on what was produced rather than
    // on what reached the pipe.
    qint64 written() const { return m_written; }

private:
    void flush()
    {
        // A short write ends the process at once with status 1. _Exit skips the destructor, so the
        // buffer is not written a second time.
        if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) != m_buffer.size())
            std::_Exit(1);
        m_buffer.clear();
    }
    std::string m_buffer;
    qint64 m_written = 0;
};

std::string repeated(const char *piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

int runHelper(const QByteArray &name)
{
    // With the default action, a write after the reader has closed the pipe ends the process. If
    // SIGPIPE were ignored, fwrite would fail instead and the _Exit in flush would end it.
    std::signal(SIGPIPE, SIG_DFL);
    Writer out;
    if (name == "flood-rows") {
        // Each line is tab-separated: row, column, T, then the text. Here the rows count up from
        // 2, one line per row, so the reader keeps meeting new rows.
        for (qint64 row = 2; out.written() < kFloodBytes - 64; ++row)
            out.put(std::to_string(row) + "\t1\tT\t张三\n");
    } else if (name == "flood-cell") {
        // Every line names row 2, column 1, so the reader gets the same cell again and again.
        while (out.written() < kFloodBytes - 64)
            out.put("2\t1\tT\t张三\n");
    } else if (name == "endless-cell") {
        // The cell's line is opened but never ended. 1024 * 1024 pieces of 4096 bytes follow it
        // unless the reader stops reading first.
        out.put("2\t1\tT\t");
        const std::string piece(4096, 'x');
        for (qint64 i = 0; i < 1024 * 1024; ++i) // 4 GB, more than anyone reads
            out.put(piece);
    } else if (name == "cells-21k") {
        // Each 张 is three bytes in UTF-8, so 7168 of them make 21504 bytes. Rows 2 to 3001 give
        // 3000 rows.
        const std::string text = repeated("张", 7168); // 21 KB in UTF-8
        for (int row = 2; row <= 3001; ++row)
            out.put(std::to_string(row) + "\t1\tT\t" + text + "\n");
    } else if (name == "sheet") {
        // 3000 rows times 12 columns gives 36000 lines. Each cell's text ends with its row number.
        for (int row = 2; row <= 3001; ++row)
            for (int column = 1; column <= 12; ++column)
                out.put(std::to_string(row) + "\t" + std::to_string(column) + "\tT\t房间" + std::to_string(row) + "\n");
    } else {
        // An unknown name writes nothing and exits with 2.
        return 2;
    }
    return 0;
}

// Reads the VmHWM line of /proc/self/status: "VmHWM:    51234 kB" gives 51234. Gives 0 where the
// file cannot be opened or holds no such line.
qint64 highWaterKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// One reading; prints "outcome total-ms peak-MB start-MB cancel-latency-ms" (latency -1 when 取消 came too late).
int runCase(const QString &name, const platform::WorksheetLimits &limits, int cancelAfterMs)
{
    // The script and the book live in this directory, which is removed when runCase returns.
    QTemporaryDir dir;
    const QString helper = dir.filePath(QStringLiteral("kelvora-xls"));
    const QString book = dir.filePath(QStringLiteral("book.xls"));
    {
        QFile script(helper);
        if (!script.open(QIODevice::WriteOnly))
            return 1;
        // The script runs this same program as --helper NAME and passes on whatever arguments it
        // is given.
        script.write("#!/bin/sh\nexec '" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "' --helper "
            + name.toUtf8() + " \"$@\"\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile xls(book);
        if (!xls.open(QIODevice::WriteOnly))
            return 1;
        // 512 bytes in all: eight fixed bytes, then 504 zeros.
        xls.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    }
    platform::workbook_formats::setXlsHelperProgram(helper);

    // Taken before the reading, so start MB shows what the process held beforehand.
    const qint64 startKb = highWaterKb();
    std::atomic_bool stop = false;
    QElapsedTimer clock;
    std::atomic<qint64> stoppedAtNs = -1;
    QThread *canceller = nullptr;
    if (cancelAfterMs >= 0) {
        // The canceller records its time before setting stop, so any stop the reader sees already
        // has a time. clock starts before the thread does, so that time counts from the reading's
        // start.
        canceller = QThread::create([&] {
            QThread::msleep(ulong(cancelAfterMs));
            stoppedAtNs = clock.nsecsElapsed();
            stop = true;
        });
    }
    QString outcome;
    clock.start();
    if (canceller)
        canceller->start();
    try {
        const platform::WorksheetCells cells
            = platform::readFirstWorksheet(book, limits, [&stop] { return !stop.load(); });
        outcome = QStringLiteral("read:%1-rows").arg(cells.rowCount());
    } catch (const platform::WorkbookCancelled &) {
        outcome = QStringLiteral("cancelled");
    } catch (const platform::WorkbookError &e) {
        // A message naming 过大 is shown as too-large. Any other message is printed as it is; one
        // holding spaces splits into more than five fields, which runTable reports as failed.
        outcome = e.message().contains(QStringLiteral("过大")) ? QStringLiteral("too-large") : e.message();
    }
    const qint64 endNs = clock.nsecsElapsed();
    if (canceller) {
        // wait can block until the canceller's sleep ends, even when the reading ended long
        // before.
        canceller->wait();
        delete canceller;
    }
    const qint64 stoppedNs = stoppedAtNs.load();
    // Latency is measured only when 取消 came before the end. 取消 at 100 ms with an end at 130 ms
    // gives 30.0. No 取消 (stoppedNs stays -1), or 取消 after the end, gives -1, printed as -1.0.
    const double latencyMs = stoppedNs >= 0 && stoppedNs <= endNs ? (endNs - stoppedNs) / 1e6 : -1;
    std::printf("%s %.1f %.1f %.1f %.1f\n", qPrintable(outcome), endNs / 1e6, highWaterKb() / 1024.0, startKb / 1024.0,
        latencyMs);
    return 0;
}

void runTable(const char *limitsName, const platform::WorksheetLimits &limits)
{
    std::printf("limits: %d rows x %d columns (%s)\n", limits.rows, limits.columns, limitsName);
    std::printf("%-13s %-8s %-14s %9s %9s %9s %12s\n", "case", "取消 at", "outcome", "ms", "peak MB", "start MB",
        "after 取消 ms");
    for (const Case &c : kCases) {
        for (const int cancelAt : {-1, 10, 100, 1000}) {
            // Each run is a fresh process, so its VmHWM counts only that one reading.
            QProcess run;
            QStringList arguments {
                QStringLiteral("--case"), QString::fromLatin1(c.name), QString::fromLatin1(limitsName)};
            if (cancelAt >= 0)
                arguments << QString::number(cancelAt);
            run.start(QCoreApplication::applicationFilePath(), arguments);
            // A run gets two minutes at most; one still going is reported as did not end.
            if (!run.waitForFinished(120000)) {
                std::printf("%-13s did not end\n", c.name);
                continue;
            }
            const QList<QByteArray> fields = run.readAllStandardOutput().trimmed().split(' ');
            if (fields.size() != 5) {
                std::printf("%-13s failed: %s\n", c.name, run.readAllStandardError().constData());
                continue;
            }
            const QByteArray at = cancelAt < 0 ? QByteArray("-") : QByteArray::number(cancelAt) + " ms";
            // "-1.0" is how runCase's %.1f prints a latency of -1.
            const QByteArray after = fields[4] == "-1.0" ? QByteArray("-") : fields[4];
            std::printf("%-13s %-8s %-14s %9s %9s %9s %12s\n", c.name, at.constData(), fields[0].constData(),
                fields[1].constData(), fields[2].constData(), fields[3].constData(), after.constData());
        }
    }
    std::printf("\n");
}

int runAll()
{
    runTable("batch", kBatchLimits);
    runTable("default", kDefaultLimits);
    for (const Case &c : kCases)
        std::printf("%-13s %s\n", c.name, c.what);
    std::printf("\"-\" after 取消: the reading had ended before it\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--helper") == 0)
        return runHelper(QByteArray(argv[2]));
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Any limits name other than default picks kBatchLimits. A missing MS gives -1, meaning no 取消;
    // a non-numeric MS gives 0.
    if (arguments.size() >= 4 && arguments[1] == QLatin1String("--case"))
        return runCase(arguments[2], arguments.value(3) == QLatin1String("default") ? kDefaultLimits : kBatchLimits,
            arguments.size() >= 5 ? arguments[4].toInt() : -1);
    return runAll();
}
