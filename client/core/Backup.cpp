#include "client/core/Backup.h"

#include "client/core/Schema.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace core {

namespace {

QString uniqueConnectionName(const char *purpose)
{
    static std::atomic<int> counter {0};
    return QStringLiteral("kelvora_%1_%2").arg(QString::fromLatin1(purpose)).arg(++counter);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Removes a file on the way out unless the work that made it succeeded.
class RemoveUnlessKept
{
public:
    explicit RemoveUnlessKept(QString path)
        : m_path(std::move(path))
    { }
    ~RemoveUnlessKept()
    {
        if (!m_kept)
            QFile::remove(m_path);
    }
    RemoveUnlessKept(const RemoveUnlessKept &) = delete;
    RemoveUnlessKept &operator=(const RemoveUnlessKept &) = delete;
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

// A connection of its own on the database file, for this thread; closed and removed on destruction.
class OwnConnection
{
public:
    explicit OwnConnection(const QString &path)
        : m_name(uniqueConnectionName("backup"))
    {
        m_db = platform::data::openDatabase(path, m_name);
    }
    ~OwnConnection()
    {
        m_db = QSqlDatabase();
        platform::data::closeDatabase(m_name);
    }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;
    const QSqlDatabase &db() const { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

void syncPath(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    // a folder's sync is best effort (some cannot be opened for reading or synced), and it comes after the rename,
    // when the work is done; the file itself is what must reach the disk
    if (fd < 0 && folder)
        return;
    if (fd < 0)
        throw platform::FileError(QStringLiteral("无法打开文件: ") + path);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0 && !folder)
        throw platform::FileError(
            QStringLiteral("无法写入文件: ") + path + QStringLiteral(" (") + systemError(error) + QLatin1Char(')'));
}

// Renames without replacing an existing file. False with errno set when it could not.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // file systems without either (FAT): check, then rename
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

QString headerProblem(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("文件不存在");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件");
    static const QByteArray magic("SQLite format 3\0", 16);
    if (file.read(magic.size()) != magic)
        return QStringLiteral("不是数据库文件");
    return {};
}

QString contentProblem(QSqlDatabase &db)
{
    if (!db.open())
        return QStringLiteral("无法打开数据库: ") + db.lastError().text();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        return QStringLiteral("数据库文件已损坏或不完整");
    QStringList answer;
    while (q.next())
        answer << q.value(0).toString();
    if (answer != QStringList {QStringLiteral("ok")})
        return QStringLiteral("数据库文件已损坏或不完整");
    if (!q.exec(QStringLiteral("select name from sqlite_master where type = 'table'")))
        return QStringLiteral("无法读取数据表: ") + q.lastError().text();
    QSet<QString> tables;
    while (q.next())
        tables.insert(q.value(0).toString().toLower());
    QStringList missing;
    for (const QString &table : RequiredTables())
        if (!tables.contains(table.toLower()))
            missing << table;
    if (!missing.isEmpty())
        return QStringLiteral("不是本系统的数据库,缺少数据表: ") + missing.join(QStringLiteral(", "));
    return {};
}

} // namespace

QString BackupFileName(const QString &chosen)
{
    const int slash = chosen.lastIndexOf(QLatin1Char('/'));
    QString folder = chosen.left(slash + 1);
    QString name = chosen.mid(slash + 1);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) // a leading dot starts a hidden name, not an extension
        name.truncate(dot);
    return folder + name + QStringLiteral(".jbk");
}

QString CheckSystemDatabase(const QString &path)
{
    const QString header = headerProblem(path);
    if (!header.isEmpty())
        return header;
    const QString name = uniqueConnectionName("check");
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=ro"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        problem = contentProblem(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

void WriteBackup(const QString &databasePath, const QString &target, bool replaceExisting)
{
    const QFileInfo targetInfo(target);
    const QString targetPath = targetInfo.absoluteFilePath();
    if (QFileInfo(databasePath).canonicalFilePath() == targetInfo.canonicalFilePath() && targetInfo.exists())
        throw platform::AppError(QStringLiteral("备份文件不能是数据库文件本身: ") + target);
    const bool exists = targetInfo.exists() || targetInfo.isSymLink();
    if (exists) {
        if (!replaceExisting)
            throw platform::AppError(QStringLiteral("该文件已经存在: ") + target);
        const QString problem = CheckSystemDatabase(targetPath);
        if (!problem.isEmpty())
            throw platform::AppError(QStringLiteral("已有的文件不是本系统的数据库备份(") + problem
                + QStringLiteral("),不能替换: ") + target);
    }
    const QDir folder = targetInfo.absoluteDir();
    if (!folder.exists())
        throw platform::FileError(QStringLiteral("文件夹不存在: ") + folder.path());

    // the copy is written under a new name beside the target and takes the target's name only once checked
    QTemporaryFile temp(folder.filePath(QLatin1Char('.') + targetInfo.fileName() + QStringLiteral(".XXXXXX")));
    temp.setAutoRemove(false);
    if (!temp.open())
        throw platform::FileError(QStringLiteral("无法在该文件夹中建立文件: ") + folder.path());
    const QString tempPath = temp.fileName();
    temp.close();
    RemoveUnlessKept cleanup(tempPath);

    {
        OwnConnection source(databasePath);
        QSqlQuery q(source.db());
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(tempPath);
        if (!q.exec())
            throw platform::SqlError(QStringLiteral("VACUUM INTO ?: ") + q.lastError().text());
    }
    syncPath(tempPath, false);
    const QString problem = CheckSystemDatabase(tempPath);
    if (!problem.isEmpty())
        throw platform::AppError(QStringLiteral("备份文件检查未通过: ") + problem);

    const QByteArray from = QFile::encodeName(tempPath);
    const bool renamed = exists ? ::rename(from.constData(), QFile::encodeName(targetPath).constData()) == 0
                                : renameNoReplace(tempPath, targetPath);
    const int renameError = errno;
    if (!renamed)
        throw platform::FileError(QStringLiteral("无法写入备份文件: ") + target + QStringLiteral(" (")
            + systemError(renameError) + QLatin1Char(')'));
    cleanup.keep();
    syncPath(folder.path(), true);
}

QString StageRestore(const QString &candidate, const QString &databasePath)
{
    // cheap refusal before anything is copied
    const QString header = headerProblem(candidate);
    if (!header.isEmpty())
        throw platform::AppError(header);

    const QFileInfo database(databasePath);
    QTemporaryFile staged(database.absoluteFilePath() + QStringLiteral(".restore-XXXXXX"));
    staged.setAutoRemove(false);
    if (!staged.open())
        throw platform::FileError(QStringLiteral("无法在数据文件夹中建立文件: ") + database.absolutePath());
    const QString stagedPath = staged.fileName();
    RemoveUnlessKept cleanup(stagedPath);

    QFile source(candidate);
    if (!source.open(QIODevice::ReadOnly))
        throw platform::FileError(QStringLiteral("无法读取文件: ") + candidate);
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (staged.write(chunk) != chunk.size())
            throw platform::FileError(QStringLiteral("无法复制文件: ") + staged.errorString());
    }
    if (source.error() != QFileDevice::NoError)
        throw platform::FileError(QStringLiteral("无法读取文件: ") + source.errorString());
    if (!staged.flush() || ::fsync(staged.handle()) != 0)
        throw platform::FileError(QStringLiteral("无法复制文件: ") + stagedPath);
    staged.close();

    // what is swapped in is the copy, so the copy is what is checked
    const QString problem = CheckSystemDatabase(stagedPath);
    if (!problem.isEmpty())
        throw platform::AppError(problem);
    cleanup.keep();
    return stagedPath;
}

void SwapInRestore(const QString &staged, const QString &databasePath, const QDateTime &now)
{
    RemoveUnlessKept cleanupStaged(staged);
    for (const char *suffix : {"-journal", "-wal"})
        if (QFileInfo::exists(databasePath + QLatin1String(suffix)))
            throw platform::AppError(QStringLiteral("数据库正在被使用,无法恢复"));
    if (!QFileInfo(staged).isFile())
        throw platform::FileError(QStringLiteral("恢复用的文件已不存在: ") + staged);

    const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    QString kept = databasePath + QStringLiteral(".before-restore-") + stamp;
    for (int n = 1; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = databasePath + QStringLiteral(".before-restore-") + stamp + QLatin1Char('-') + QString::number(n);

    const QByteArray current = QFile::encodeName(databasePath);
    const bool hadDatabase = QFileInfo::exists(databasePath);
    if (hadDatabase && ::link(current.constData(), QFile::encodeName(kept).constData()) != 0
        && !QFile::copy(databasePath, kept))
        throw platform::FileError(QStringLiteral("无法保留当前数据库: ") + kept);
    RemoveUnlessKept cleanupKept(kept);

    if (::rename(QFile::encodeName(staged).constData(), current.constData()) != 0) {
        const int error = errno;
        throw platform::FileError(QStringLiteral("无法替换数据库文件: ") + databasePath + QStringLiteral(" (")
            + systemError(error) + QLatin1Char(')'));
    }
    cleanupStaged.keep();
    syncPath(QFileInfo(databasePath).absolutePath(), true);
    // the kept file goes once the new one is in place (cleanupKept)
}

void CompactDatabase(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("VACUUM")))
        throw platform::SqlError(QStringLiteral("VACUUM: ") + q.lastError().text());
}

} // namespace core

WaitPas::WaitPas(
    Operation operation, const QString &databasePath, const QString &fileName, bool replaceExisting, QObject *parent)
    : QThread(parent)
    , m_operation(operation)
    , m_databasePath(databasePath)
    , m_fileName(fileName)
    , m_replaceExisting(replaceExisting)
{
    start();
}

WaitPas::~WaitPas()
{
    wait();
}

void WaitPas::run()
{
    try {
        if (m_operation == Backup)
            core::WriteBackup(m_databasePath, m_fileName, m_replaceExisting);
        else
            m_stagedFile = core::StageRestore(m_fileName, m_databasePath);
        m_result = true;
    } catch (const platform::AppError &e) {
        m_errorText = e.message();
    } catch (const std::exception &e) {
        m_errorText = QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_errorText = QStringLiteral("未知错误");
    }
}
