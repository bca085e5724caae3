/*
 * Runs copies of the test program as separate workstation processes that race one write against a
 * shared database. race starts each copy with kStarted, the job name, the data folder and a
 * go-file path, reads its stdout until it says "ready", and only then starts the next; once all
 * are ready it creates the go file, which each copy polls for before committing. Each copy reports
 * in stdout lines of a tag, a space and base64 text, and race gathers these into one Outcome per
 * process in start order.
 */
#include "Workstations.h"

#include "RecordingMessages.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "platform/base/Paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <exception>
#include <memory>

namespace workstations {

namespace {

const QString kStarted = QStringLiteral("--workstation");
// Bounds each wait: for the go file, for a copy to get ready, and for a copy to finish.
constexpr int kWaitMs = 60000;

void say(const QByteArray &tag, const QString &text = {})
{
    // Base64 keeps each report on one line whatever the text holds; with empty text the line is
    // the tag and a space, which the reader's trimmed() removes.
    const QByteArray line = tag + ' ' + text.toUtf8().toBase64() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

bool waitForFile(const QString &path)
{
    const QDeadlineTimer deadline(kWaitMs);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        // Polling every 2 ms makes the copies start committing within a few milliseconds of each
        // other.
        QThread::msleep(2);
    }
    return true;
}

// One workstation: its own program state, machine folder and messages, the data module over the shared data folder.
int runJob(const Job &job, const QString &dataFolder, const QString &goFile, const QStringList &args)
{
    // Each copy starts with clean program state, its own temporary machine folder and a recording
    // message sink whose texts are sent back at the end.
    resetAppState();
    QTemporaryDir machine;
    platform::paths::setDataFolder(dataFolder);
    platform::paths::setMachineFolder(machine.path());
    const auto messages = std::make_shared<RecordingMessages>();
    platform::setMessages(messages);
    // Exit code 2 stands whenever the job never committed: no connection, no go file, or an
    // exception; otherwise 0 or 1 follow commit's result.
    int code = 2;
    try {
        TDM dm;
        if (!dm.ConnectDatabase(QString())) {
            say("error", QStringLiteral("no connection"));
        } else {
            job.prepare(args);
            say("ready");
            if (!waitForFile(goFile)) {
                say("error", QStringLiteral("never told to go"));
            } else {
                code = job.commit() ? 0 : 1;
            }
        }
    } catch (const std::exception &e) {
        say("error", QString::fromUtf8(e.what()));
    }
    // Messages are reported even after an error or exception, so the racing side sees what the
    // workstation showed.
    for (const QString &text : messages->texts())
        say("message", text);
    platform::setMessages(nullptr);
    return code;
}

// Reads the workstation's lines as they come; true once it said it is ready.
bool readUntilReady(QProcess &process, Outcome &outcome)
{
    const QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith("ready"))
                return true;
            if (line.startsWith("error"))
                outcome.error = QString::fromUtf8(QByteArray::fromBase64(line.mid(6)));
        }
        // A copy that exited without saying ready counts as not ready; any error it reported is
        // already in outcome.
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(100);
    }
    return false;
}

void readTheRest(QProcess &process, Outcome &outcome)
{
    while (process.canReadLine()) {
        const QByteArray line = process.readLine().trimmed();
        // Everything after the first space is decoded; the tag is then picked out by its prefix.
        const QString text = QString::fromUtf8(QByteArray::fromBase64(line.mid(line.indexOf(' ') + 1)));
        if (line.startsWith("message"))
            outcome.messages << text;
        else if (line.startsWith("error"))
            outcome.error = text;
    }
}

} // namespace

std::optional<int> runIfStarted(const QStringList &arguments, const QMap<QString, Job> &jobs)
{
    // Expected layout: program path, kStarted, job name, data folder, go-file path, then the job's
    // own arguments. A known flag with an unknown job name exits with 2.
    if (arguments.size() < 5 || arguments.at(1) != kStarted)
        return std::nullopt;
    const auto job = jobs.constFind(arguments.at(2));
    if (job == jobs.constEnd())
        return 2;
    return runJob(*job, arguments.at(3), arguments.at(4), arguments.mid(5));
}

QList<Outcome> race(const QString &dataFolder, const QString &job, const QList<QStringList> &arguments)
{
    const int count = int(arguments.size());
    QTemporaryDir signalFolder;
    const QString goFile = signalFolder.filePath(QStringLiteral("go"));
    std::vector<std::unique_ptr<QProcess>> processes;
    QList<Outcome> outcomes(count);
    for (int i = 0; i < count; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
            QStringList {kStarted, job, dataFolder, goFile} + arguments.at(i));
        // Each copy is awaited before the next starts, so prepare steps never overlap; the generic
        // error is set only when the copy reported none of its own.
        if (!readUntilReady(*process, outcomes[i]) && outcomes[i].error.isEmpty())
            outcomes[i].error = QStringLiteral("the workstation did not get ready");
        processes.push_back(std::move(process));
    }
    QFile go(goFile);
    // Without the go file every copy waits out kWaitMs and reports it was never told to go.
    if (!go.open(QIODevice::WriteOnly))
        for (Outcome &outcome : outcomes)
            outcome.error = QStringLiteral("the workstations could not be told to go");
    go.close();
    for (int i = 0; i < count; ++i) {
        QProcess &process = *processes[size_t(i)];
        if (!process.waitForFinished(kWaitMs)) {
            process.kill();
            // The second wait reaps the killed process so its exit status and remaining output can
            // be read.
            process.waitForFinished();
            outcomes[i].error = QStringLiteral("the workstation did not finish");
        }
        readTheRest(process, outcomes[i]);
        // Success needs all three: no error collected, a normal exit and exit code 0.
        outcomes[i].succeeded = outcomes[i].error.isEmpty() && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
    return outcomes;
}

} // namespace workstations
