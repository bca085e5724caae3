/*
 * Finds, ends and starts the current user's processes on Linux by reading /proc. findOwn walks the
 * numeric /proc entries, skips this process and other users' processes, and keeps those that a
 * matcher accepts. The matcher for a name compares it with the executable link and the first
 * command-line word; the matcher for an executable compares the full resolved path. endAll sends
 * SIGTERM, waits for the grace period, sends SIGKILL to survivors and reports whether all of them
 * ended.
 */
#include "platform/process/Process.h"

#include "platform/base/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::process {

namespace {

bool ownedByMe(const QString &procDir)
{
    struct stat st
    { };
    // The entry's owner is compared with the real user id; an entry that cannot be stat'ed, for
    // example one that has just exited, is skipped.
    return ::stat(QFile::encodeName(procDir).constData(), &st) == 0 && st.st_uid == ::getuid();
}

// The program of a process: the executable's path, or the first word of its command line.
QStringList namesOf(const QString &procDir)
{
    QStringList names;
    const QString exe = QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty())
        names << exe << QFileInfo(exe).fileName();
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        // cmdline holds the arguments separated by NUL bytes, so the first piece is the program as
        // it was started.
        const QByteArray first = cmdline.readAll().split('\0').value(0);
        if (!first.isEmpty()) {
            const QString path = QFile::decodeName(first);
            names << path << QFileInfo(path).fileName();
        }
    }
    return names;
}

bool alive(qint64 pid)
{
    // Signal 0 only tests whether the pid exists and may be signalled.
    if (::kill(pid_t(pid), 0) != 0)
        return false;
    // a zombie has ended
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself contain ")", so the last one is used; the state
    // letter is two bytes later, as in "42 (a) b) Z 1". If no ")" is found, the process counts as
    // alive.
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

// The user's other processes that match.
template <typename Match> QList<qint64> findOwn(Match matches)
{
    QList<qint64> found;
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Non-numeric entries such as "self" fail the conversion, and this process is never a
        // match for itself.
        if (!ok || pid == self)
            continue;
        const QString dir = QStringLiteral("/proc/") + entry;
        if (ownedByMe(dir) && matches(dir))
            found << pid;
    }
    return found;
}

// The executable of a process as the kernel names it: "/folder/file", or "/folder/file (deleted)".
QString executableOf(const QString &procDir)
{
    const QByteArray link = QFile::encodeName(procDir + QStringLiteral("/exe"));
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(link.constData(), target.data(), size_t(target.size()));
    // readlink does not add a terminator, and a result that fills the whole buffer may be
    // truncated, so it gives no path.
    if (n <= 0 || n >= target.size())
        return {};
    target.truncate(n);
    return QFile::decodeName(target);
}

int endAll(const QList<qint64> &pids, int graceMs)
{
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    QList<qint64> remaining = pids;
    // With a 3000 ms grace period the survivors are polled every 20 ms for up to 3 s; the loop
    // stops early once every process is gone.
    while (!remaining.isEmpty() && timer.elapsed() < graceMs) {
        QThread::msleep(20);
        remaining.removeIf([](qint64 pid) { return !alive(pid); });
    }
    for (qint64 pid : std::as_const(remaining))
        ::kill(pid_t(pid), SIGKILL);
    // Survivors get 50 ms after SIGKILL before the final check; when none remain there is no wait.
    QThread::msleep(remaining.isEmpty() ? 0 : 50);
    for (qint64 pid : std::as_const(remaining))
        if (alive(pid))
            return -1;
    // The count of processes ended, 0 for an empty list, or -1 when any survived SIGKILL.
    return int(pids.size());
}

} // namespace

QList<qint64> FindByName(const QString &exeName)
{
    // An empty name would match any process whose executable link cannot be read.
    if (exeName.isEmpty())
        return {};
    return findOwn([&](const QString &dir) {
        const QStringList names = namesOf(dir);
        return std::any_of(names.cbegin(), names.cend(),
            [&](const QString &name) { return name.compare(exeName, Qt::CaseInsensitive) == 0; });
    });
}

int KillByName(const QString &exeName, int graceMs)
{
    return endAll(FindByName(exeName), graceMs);
}

QList<qint64> FindByExecutable(const QString &path)
{
    const QFileInfo info(path);
    // The kernel reports resolved paths, so the folder is resolved here too; a folder that does
    // not exist gives an empty result and no match.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (info.fileName().isEmpty() || folder.isEmpty())
        return {};
    const QString wanted = platform::paths::withTrailingSeparator(folder) + info.fileName();
    // The kernel adds this suffix once the running executable has been deleted or replaced on
    // disk.
    const QString replaced = wanted + QStringLiteral(" (deleted)");
    return findOwn([&](const QString &dir) {
        const QString exe = executableOf(dir);
        return exe == wanted || exe == replaced;
    });
}

int KillByExecutable(const QString &path, int graceMs)
{
    return endAll(FindByExecutable(path), graceMs);
}

bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    // A program that is missing or not executable is refused before QProcess is tried.
    if (!QFileInfo(program).isExecutable())
        return false;
    return QProcess::startDetached(program, arguments, workingFolder);
}

} // namespace platform::process
