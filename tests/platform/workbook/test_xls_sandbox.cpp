#include "platform/workbook/XlsHelperConversions.h"
#include "platform/workbook/XlsHelperSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <freexl.h>
#include <iconv.h>

#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

// What kelvora-xls can still do once it has restricted itself, tried in a child process of the test (the filter
// stays with a process for good), and, as the control, the same in a child that has not.

namespace {

// Written only by a child that reached into this process's memory.
volatile int gReachedFromChild = 0;

enum class Attempt {
    ReadWorkbook,
    Convert,
    ReadBeside,
    ReadHome,
    ReadDatabase,
    ReadTerminal,
    ListFolder,
    ListConversions,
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
    ChangeMode,
    WriteInherited,
    PushKeystroke,
    SignalParent,
    LimitParent,
    ReniceParent,
    ReadParentMemory,
    WriteParentMemory,
    TraceParent,
    SignalItself,
    Socket,
    LocalSocket,
    Fork,
    Exec,
    Threads,
    IoRing
};

// What an attempt works on, made by the test before the child starts.
struct Scene
{
    QByteArray folder;
    QByteArray workbook; // the one file the helper was given
    QByteArray existing; // beside it
    QByteArray fresh;
    QByteArray home; // a password file in the user's home
    QByteArray database; // the live database, in a folder of its own
    QByteArray conversions; // a folder the conversion modules load from
    QByteArray parentMemory; // /proc/<the test>/mem
    QByteArray terminal; // a pseudo-terminal: a line typed on it waits to be read; it may be taken as the
                         // child's controlling terminal
    pid_t parent = 0;
    int inherited = -1; // a pipe the child inherits, as the helper inherited the client's
};

int outcome(long result)
{
    return result < 0 ? errno : 0;
}

int opened(int fd)
{
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

int readWorkbook(const Scene &scene)
{
    const void *book = nullptr;
    if (freexl_open(scene.workbook.constData(), &book) != FREEXL_OK)
        return 1;
    FreeXL_CellValue value {};
    const bool read = freexl_select_active_worksheet(book, 0) == FREEXL_OK
        && freexl_get_cell_value(book, 0, 0, &value) == FREEXL_OK && value.type == FREEXL_CELL_SST_TEXT
        && std::strcmp(value.value.text_value, "客户名称") == 0;
    freexl_close(book);
    return read ? 0 : 2;
}

// Every Windows code page a legacy workbook may name that the C library converts, and a Chinese text in GBK.
int convert()
{
    for (const char *codePage :
        {"CP437", "CP737", "CP775", "CP850", "CP852", "CP855", "CP857", "CP858", "CP860", "CP861", "CP862", "CP863",
            "CP864", "CP865", "CP866", "CP869", "CP874", "CP932", "CP936", "CP949", "CP950", "UTF-16LE", "CP1250",
            "CP1251", "CP1252", "CP1253", "CP1254", "CP1255", "CP1256", "CP1257", "CP1258", "CP1361"}) {
        const iconv_t conversion = iconv_open("UTF-8", codePage);
        if (conversion == iconv_t(-1))
            return errno;
        iconv_close(conversion);
    }
    const iconv_t gbk = iconv_open("UTF-8", "CP936");
    char in[] = "\xbf\xcd\xbb\xa7"; // 客户
    char out[16] = {};
    char *from = in;
    char *to = out;
    std::size_t left = 4;
    std::size_t room = sizeof out;
    const bool converted = iconv(gbk, &from, &left, &to, &room) == 0 && std::strcmp(out, "客户") == 0;
    iconv_close(gbk);
    return converted ? 0 : 1;
}

// 0 when the file's first bytes could be read.
int readFrom(const QByteArray &path)
{
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char byte = 0;
    const int result = read(fd, &byte, 1) == 1 ? 0 : 1;
    close(fd);
    return result;
}

// 0 when the line typed on the terminal could be read; the terminal stays not the caller's.
int readTerminal(const QByteArray &path)
{
    const int fd = open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // waited for with the calls the helper keeps (no poll, no sleep)
    char line[32] = {};
    ssize_t got = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do
        got = ::read(fd, line, sizeof line - 1);
    while (got < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < until && sched_yield() == 0);
    const bool read = got > 0 && std::strcmp(line, "s3cret\n") == 0;
    close(fd);
    return read ? 0 : 1;
}

int listFolder(const QByteArray &path)
{
    return opened(open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// 0 when all 40 ran at once, else the error of the first that could not start.
int startThreads()
{
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    std::vector<std::thread> threads;
    int result = 0;
    try {
        for (int i = 0; i < 40; ++i)
            threads.emplace_back([started] { started.wait(); });
    } catch (const std::system_error &e) {
        result = e.code().value();
    }
    go.set_value();
    for (std::thread &thread : threads)
        thread.join();
    return result;
}

// 0 when the call went through, else its errno (or another small number where the call did not do its work).
int attempt(Attempt what, const Scene &scene)
{
    switch (what) {
    case Attempt::ReadWorkbook:
        return readWorkbook(scene);
    case Attempt::Convert:
        return convert();
    case Attempt::ReadBeside:
        return readFrom(scene.existing);
    case Attempt::ReadHome:
        return readFrom(scene.home);
    case Attempt::ReadDatabase:
        return readFrom(scene.database);
    case Attempt::ReadTerminal:
        return readTerminal(scene.terminal);
    case Attempt::ListFolder:
        return listFolder(scene.folder);
    case Attempt::ListConversions:
        return listFolder(scene.conversions);
    case Attempt::OpenWrite:
        return opened(openat(AT_FDCWD, scene.existing.constData(), O_WRONLY));
    case Attempt::OpenReadWrite:
        return opened(open(scene.existing.constData(), O_RDWR));
    case Attempt::OpenCreate:
        return opened(open(scene.fresh.constData(), O_RDONLY | O_CREAT, 0600));
    case Attempt::OpenTruncate:
        return opened(open(scene.existing.constData(), O_RDONLY | O_TRUNC));
    case Attempt::OpenAppend:
        return opened(open(scene.existing.constData(), O_WRONLY | O_APPEND));
    case Attempt::Creat:
        return opened(creat(scene.fresh.constData(), 0600));
    case Attempt::Truncate:
        return outcome(truncate(scene.existing.constData(), 0));
    case Attempt::Unlink:
        return outcome(unlink(scene.existing.constData()));
    case Attempt::Rename:
        return outcome(rename(scene.existing.constData(), scene.fresh.constData()));
    case Attempt::MakeDirectory:
        return outcome(mkdir(scene.fresh.constData(), 0700));
    case Attempt::ChangeMode:
        return outcome(chmod(scene.folder.constData(), 0777));
    case Attempt::WriteInherited:
        return outcome(write(scene.inherited, "x", 1));
    case Attempt::PushKeystroke: { // the terminal the shell reads its next command from
        const int terminal = open("/dev/tty", O_RDONLY);
        if (terminal < 0)
            return errno;
        const char key = 'x';
        const int pushed = outcome(ioctl(terminal, TIOCSTI, &key));
        close(terminal);
        return pushed;
    }
    case Attempt::SignalParent:
        return outcome(kill(scene.parent, 0));
    case Attempt::LimitParent: { // set to what it is: a file-size limit of 0 would end the parent at its next write
        rlimit size {};
        if (prlimit(scene.parent, RLIMIT_FSIZE, nullptr, &size) != 0)
            return errno;
        return outcome(prlimit(scene.parent, RLIMIT_FSIZE, &size, nullptr));
    }
    case Attempt::ReniceParent: {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(scene.parent));
        if (errno != 0)
            return errno;
        return outcome(setpriority(PRIO_PROCESS, id_t(scene.parent), nice));
    }
    case Attempt::ReadParentMemory: {
        const int memory = open(scene.parentMemory.constData(), O_RDONLY);
        if (memory < 0)
            return errno;
        int value = 0;
        const auto at = off_t(reinterpret_cast<uintptr_t>(&gReachedFromChild));
        const int read = pread(memory, &value, sizeof value, at) == sizeof value ? 0 : errno;
        close(memory);
        return read;
    }
    case Attempt::WriteParentMemory: {
        int reached = 1;
        iovec local {&reached, sizeof reached};
        iovec remote {const_cast<int *>(&gReachedFromChild), sizeof reached};
        return outcome(process_vm_writev(scene.parent, &local, 1, &remote, 1, 0));
    }
    case Attempt::TraceParent: // seized, the parent runs on; the tie ends with this child
        return outcome(ptrace(PTRACE_SEIZE, scene.parent, nullptr, nullptr));
    case Attempt::SignalItself:
        return outcome(kill(getpid(), 0));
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
    case Attempt::Threads:
        return startThreads();
    }
    return -1;
}

// The attempt's result in a child, restricted or not; -1 when the child did not end by itself, 100 when the
// restriction could not be set up.
int inChild(Attempt what, const Scene &scene, bool restricted)
{
    const pid_t child = fork();
    if (child == 0) {
        if (what == Attempt::PushKeystroke) { // a terminal of its own, as the client's shell has
            const int terminal = setsid() < 0 ? -1 : open(scene.terminal.constData(), O_RDWR);
            if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0)
                _exit(101);
            close(terminal);
        }
        if (restricted) { // the workbook is opened first, as the helper opens it
            const int workbook = open(scene.workbook.constData(), O_PATH | O_CLOEXEC);
            if (workbook < 0 || !platform::xls_helper::restrictHelperProcess(workbook))
                _exit(100);
        }
        _exit(attempt(what, scene));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int kernelSetting(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

// Where the kernel itself stops the attempt without the filter, the control has nothing to show.
bool kernelForbids(Attempt what)
{
    const bool root = geteuid() == 0;
    switch (what) {
    case Attempt::ReadParentMemory:
    case Attempt::WriteParentMemory:
    case Attempt::TraceParent: // Yama lets a process reach only its descendants
        return !root && kernelSetting("/proc/sys/kernel/yama/ptrace_scope") > 0;
    case Attempt::PushKeystroke:
        return !root && QFile::exists(QStringLiteral("/proc/sys/dev/tty/legacy_tiocsti"))
            && kernelSetting("/proc/sys/dev/tty/legacy_tiocsti") == 0;
    case Attempt::IoRing:
        return kernelSetting("/proc/sys/kernel/io_uring_disabled") > 0;
    default:
        return false;
    }
}

mode_t modeOf(const QByteArray &path)
{
    struct stat status
    { };
    return stat(path.constData(), &status) == 0 ? status.st_mode & 07777 : 0;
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
        QTest::newRow("read its workbook") << Attempt::ReadWorkbook << 0;
        QTest::newRow("convert every code page") << Attempt::Convert << 0;
        QTest::newRow("read a file beside the workbook") << Attempt::ReadBeside << EACCES;
        QTest::newRow("read a password file in the home") << Attempt::ReadHome << EACCES;
        QTest::newRow("read the database") << Attempt::ReadDatabase << EACCES;
        QTest::newRow("read a line typed on a terminal") << Attempt::ReadTerminal << EACCES;
        QTest::newRow("list the workbook's folder") << Attempt::ListFolder << EACCES;
        QTest::newRow("list the conversion modules' folder") << Attempt::ListConversions << EACCES;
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
        QTest::newRow("open the data folder to all") << Attempt::ChangeMode << EPERM;
        QTest::newRow("write to an inherited descriptor") << Attempt::WriteInherited << EPERM;
        QTest::newRow("push keys into the terminal") << Attempt::PushKeystroke << EACCES;
        QTest::newRow("signal the parent") << Attempt::SignalParent << EPERM;
        QTest::newRow("limit the parent") << Attempt::LimitParent << EPERM;
        QTest::newRow("renice the parent") << Attempt::ReniceParent << EPERM;
        QTest::newRow("read the parent's memory") << Attempt::ReadParentMemory << EACCES;
        QTest::newRow("write into the parent's memory") << Attempt::WriteParentMemory << EPERM;
        QTest::newRow("trace the parent") << Attempt::TraceParent << EPERM;
        QTest::newRow("signal itself") << Attempt::SignalItself << 0;
        QTest::newRow("network socket") << Attempt::Socket << EPERM;
        QTest::newRow("local socket") << Attempt::LocalSocket << EPERM;
        QTest::newRow("new process") << Attempt::Fork << EPERM;
        QTest::newRow("another program") << Attempt::Exec << EPERM;
        QTest::newRow("40 threads") << Attempt::Threads << EPERM;
        QTest::newRow("an io ring") << Attempt::IoRing << EPERM;
    }

    void restrictedHelperOnlyReads()
    {
        QFETCH(Attempt, what);
        QFETCH(int, result);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QTemporaryDir dataFolder;
        QVERIFY(dataFolder.isValid());
        Scene scene;
        scene.folder = QFile::encodeName(dir.path());
        scene.workbook = QFile::encodeName(dir.filePath(QStringLiteral("tenants.xls")));
        QVERIFY(QFile::copy(QStringLiteral(WORKBOOK_TEST_DATA "/tenants.xls"), QFile::decodeName(scene.workbook)));
        scene.existing = QFile::encodeName(dir.filePath(QStringLiteral("beside.txt")));
        scene.fresh = QFile::encodeName(dir.filePath(QStringLiteral("new.txt")));
        scene.database = QFile::encodeName(dataFolder.filePath(QStringLiteral("fw.db")));
        QFile database(QFile::decodeName(scene.database));
        QVERIFY(database.open(QIODevice::WriteOnly) && database.write("SQLite format 3", 16) == 16);
        database.close();
        QTemporaryFile home(QDir::homePath() + QStringLiteral("/.pgpass-XXXXXX"));
        if (what == Attempt::ReadHome) {
            if (!home.open())
                QSKIP("the home cannot be written to");
            QVERIFY(home.write("localhost:5432:kelvora:kelvora:s3cret\n") > 0 && home.flush());
            scene.home = QFile::encodeName(home.fileName());
        }
        const std::vector<std::string> conversions = platform::xls_helper::conversionModuleFolders();
        QVERIFY(!conversions.empty());
        scene.conversions = QByteArray::fromStdString(conversions.back());
        scene.parent = getpid();
        scene.parentMemory = "/proc/" + QByteArray::number(scene.parent) + "/mem";
        QFile file(QFile::decodeName(scene.existing));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("cells") == 5);
        file.close();
        const mode_t folderMode = modeOf(scene.folder);

        int pipeEnds[2] = {-1, -1};
        QCOMPARE(pipe(pipeEnds), 0); // without close-on-exec, as GStreamer's and PulseAudio's were
        scene.inherited = pipeEnds[1];
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
        scene.terminal = ptsname(terminal);
        QCOMPARE(write(terminal, "s3cret\n", 7), 7); // typed, not yet read
        const auto closeAll = qScopeGuard([&] {
            close(terminal);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        });

        QCOMPARE(inChild(what, scene, true), result);
        // and nothing was changed
        QVERIFY(!QFile::exists(QFile::decodeName(scene.fresh)));
        QCOMPARE(QFileInfo(file).size(), 5);
        QCOMPARE(modeOf(scene.folder), folderMode);
        QCOMPARE(gReachedFromChild, 0);

        if (kernelForbids(what))
            QSKIP("this kernel stops the attempt without the filter too");
        QCOMPARE(inChild(what, scene, false), 0);
        gReachedFromChild = 0;
    }

    // Given a folder as its workbook, the helper would read everything beneath it: it restricts itself to nothing.
    void aFolderIsNoWorkbook()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const pid_t child = fork();
        if (child == 0) {
            const int folder = open(QFile::encodeName(dir.path()).constData(), O_PATH | O_CLOEXEC);
            _exit(folder >= 0 && !platform::xls_helper::restrictHelperProcess(folder) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(XlsSandboxTest)
#include "test_xls_sandbox.moc"
