#include "platform/workbook/XlsHelperSandbox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

// What kelvora-xls can still do once it has restricted itself, tried in a child process of the test (the filter
// stays with a process for good).

namespace {

// Written only by a child that reached into this process's memory.
volatile int gReachedFromChild = 0;

enum class Attempt {
    OpenRead,
    OpenWrite,
    OpenReadWrite,
    OpenCreate,
    OpenTruncate,
    OpenAppend,
    Creat,
    Truncate,
    Unlink,
    Rename,
    MakeDirectory,
    WriteParentMemory,
    TraceParent,
    Socket,
    LocalSocket,
    Fork,
    Exec,
    Thread,
    IoRing
};

// 0 when the call went through, else its errno; 100 when the restriction could not be set up.
int attempt(Attempt what, const QByteArray &existing, const QByteArray &fresh)
{
    const auto opened = [](int fd) {
        if (fd < 0)
            return errno;
        close(fd);
        return 0;
    };
    switch (what) {
    case Attempt::OpenRead:
        return opened(open(existing.constData(), O_RDONLY | O_CLOEXEC));
    case Attempt::OpenWrite:
        return opened(openat(AT_FDCWD, existing.constData(), O_WRONLY));
    case Attempt::OpenReadWrite:
        return opened(open(existing.constData(), O_RDWR));
    case Attempt::OpenCreate:
        return opened(open(fresh.constData(), O_RDONLY | O_CREAT, 0600));
    case Attempt::OpenTruncate:
        return opened(open(existing.constData(), O_RDONLY | O_TRUNC));
    case Attempt::OpenAppend:
        return opened(open(existing.constData(), O_WRONLY | O_APPEND));
    case Attempt::Creat:
        return opened(creat(fresh.constData(), 0600));
    case Attempt::Truncate:
        return truncate(existing.constData(), 0) == 0 ? 0 : errno;
    case Attempt::Unlink:
        return unlink(existing.constData()) == 0 ? 0 : errno;
    case Attempt::Rename:
        return rename(existing.constData(), fresh.constData()) == 0 ? 0 : errno;
    case Attempt::MakeDirectory:
        return mkdir(fresh.constData(), 0700) == 0 ? 0 : errno;
    case Attempt::WriteParentMemory: {
        int reached = 1;
        iovec local {&reached, sizeof reached};
        iovec remote {const_cast<int *>(&gReachedFromChild), sizeof reached};
        return process_vm_writev(getppid(), &local, 1, &remote, 1, 0) < 0 ? errno : 0;
    }
    case Attempt::TraceParent: // seized, the parent runs on; the tie ends with this child
        return ptrace(PTRACE_SEIZE, getppid(), nullptr, nullptr) == 0 ? 0 : errno;
    case Attempt::Socket:
        return opened(socket(AF_INET, SOCK_STREAM, 0));
    case Attempt::LocalSocket:
        return opened(socket(AF_UNIX, SOCK_STREAM, 0));
    case Attempt::Fork: {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        if (child < 0)
            return errno;
        waitpid(child, nullptr, 0);
        return 0;
    }
    case Attempt::Exec: {
        char *const argv[] = {const_cast<char *>("true"), nullptr};
        execv("/bin/true", argv);
        return errno;
    }
    case Attempt::IoRing: {
        unsigned char params[120] = {}; // struct io_uring_params
        return opened(int(syscall(SYS_io_uring_setup, 4, params)));
    }
    case Attempt::Thread:
        try {
            std::thread([] {}).join();
            return 0;
        } catch (const std::system_error &e) {
            return e.code().value();
        }
    }
    return -1;
}

// The attempt's result in a restricted child; -1 when the child did not end by itself.
int inRestrictedChild(Attempt what, const QByteArray &existing, const QByteArray &fresh)
{
    const pid_t child = fork();
    if (child == 0) {
        if (!platform::xls_helper::restrictHelperProcess())
            _exit(100);
        _exit(attempt(what, existing, fresh));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

class XlsSandboxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restrictedHelperOnlyReads_data()
    {
        QTest::addColumn<Attempt>("what");
        QTest::addColumn<int>("result");
        QTest::newRow("open to read") << Attempt::OpenRead << 0;
        QTest::newRow("open to write") << Attempt::OpenWrite << EPERM;
        QTest::newRow("open to read and write") << Attempt::OpenReadWrite << EPERM;
        QTest::newRow("open creating") << Attempt::OpenCreate << EPERM;
        QTest::newRow("open emptying") << Attempt::OpenTruncate << EPERM;
        QTest::newRow("open to append") << Attempt::OpenAppend << EPERM;
        QTest::newRow("creat") << Attempt::Creat << EPERM;
        QTest::newRow("truncate by name") << Attempt::Truncate << EPERM;
        QTest::newRow("unlink") << Attempt::Unlink << EPERM;
        QTest::newRow("rename") << Attempt::Rename << EPERM;
        QTest::newRow("mkdir") << Attempt::MakeDirectory << EPERM;
        QTest::newRow("write into the parent's memory") << Attempt::WriteParentMemory << EPERM;
        QTest::newRow("trace the parent") << Attempt::TraceParent << EPERM;
        QTest::newRow("network socket") << Attempt::Socket << EPERM;
        QTest::newRow("local socket") << Attempt::LocalSocket << EPERM;
        QTest::newRow("new process") << Attempt::Fork << EPERM;
        QTest::newRow("another program") << Attempt::Exec << EPERM;
        QTest::newRow("a thread") << Attempt::Thread << 0;
        QTest::newRow("an io ring") << Attempt::IoRing << ENOSYS;
    }

    void restrictedHelperOnlyReads()
    {
        QFETCH(Attempt, what);
        QFETCH(int, result);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString existing = dir.filePath(QStringLiteral("book.xls"));
        const QString fresh = dir.filePath(QStringLiteral("new.txt"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("cells") == 5);
        file.close();

        QCOMPARE(inRestrictedChild(what, QFile::encodeName(existing), QFile::encodeName(fresh)), result);
        // and nothing was changed on disk
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(QFileInfo(existing).size(), 5);
        QCOMPARE(gReachedFromChild, 0);
    }
};

QTEST_GUILESS_MAIN(XlsSandboxTest)
#include "test_xls_sandbox.moc"
