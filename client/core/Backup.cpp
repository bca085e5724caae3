#include "client/core/Backup.h"

#include "client/core/Schema.h"
#include "platform/base/ChosenFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"
#include "platform/report/RegularFile.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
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

// What SQLite may keep beside a database file.
const QStringList &sqliteSideFiles()
{
    static const QStringList suffixes {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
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
        if (m_kept)
            return;
        QFile::remove(m_path);
        for (const QString &suffix : sqliteSideFiles())
            QFile::remove(m_path + suffix);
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

constexpr qint64 kHeaderBytes = 100;

quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// Whether a file of the given size is as large as its header says: the page size (bytes 16-17, 1 standing for
// 65536) times the page count (bytes 28-31). The count is trusted only when it is set and the writer kept it up to
// date (the change counter, bytes 24-27, equals the version it is valid for, bytes 92-95), as SQLite itself decides;
// writers before SQLite 3.7.0 leave it stale, and such a file is judged by the size SQLite reads from it (after the
// copy). A page size SQLite cannot have makes the file unreadable.
bool sizeAgreesWithHeader(const QByteArray &header, qint64 fileSize)
{
    const quint32 stored = bigEndian(header, 16, 2);
    const qint64 pageSize = stored == 1 ? 65536 : stored;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return false;
    const quint32 pageCount = bigEndian(header, 28, 4);
    const bool countValid = pageCount != 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    if (!countValid)
        return true;
    return pageSize * qint64(pageCount) == fileSize;
}

QString headerProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return info.exists() ? QStringLiteral("所选文件不是普通文件（可能是管道、设备或文件夹），不能用来恢复数据")
                             : QStringLiteral("文件不存在");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件");
    static const QByteArray magic("SQLite format 3\0", 16);
    const QByteArray header = file.read(kHeaderBytes);
    if (!header.startsWith(magic))
        return QStringLiteral("不是数据库文件");
    // bytes 18 and 19: the versions needed to write and to read the file; 1 (rollback journal) and 2 (write-ahead
    // log) are all SQLite knows, and a higher one leaves the file read-only or unreadable
    if (header.size() < 20 || header.at(18) < 1 || header.at(18) > 2 || header.at(19) < 1 || header.at(19) > 2)
        return QStringLiteral("数据库文件的格式为只读或不受支持");
    if (header.size() < kHeaderBytes || !sizeAgreesWithHeader(header, info.size()))
        return QStringLiteral("数据库文件已损坏或不完整");
    return {};
}

// A journal or log beside the file holds commits that are not in it (or half a transaction).
QString sideFileProblem(const QString &path)
{
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        const QFileInfo side(path + suffix);
        if (side.exists() && (!side.isFile() || side.size() > 0))
            return QStringLiteral("文件旁有日志文件 %1,其中的数据不在该文件里。请先用 SQLite 工具打开并关闭该文件,"
                                  "把日志并入文件后再恢复")
                .arg(side.fileName());
    }
    return {};
}

QString hexDigest(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

QString sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw platform::FileError(QStringLiteral("无法读取文件: ") + path);
    return hexDigest(hash.result());
}

void writeSeal(const QString &backup, const QString &digest)
{
    const QString sealPath = BackupSealFileName(backup);
    const QByteArray line = digest.toLatin1() + "  " + QFile::encodeName(QFileInfo(backup).fileName()) + '\n';
    try {
        platform::paths::replaceFileContent(sealPath, line);
    } catch (const platform::FileError &e) {
        throw platform::FileError(QStringLiteral("无法写入校验文件: ") + sealPath + QLatin1Char('\n') + e.message());
    }
}

// What the seal beside the candidate says of the digest of the bytes copied from it.
SealState sealState(const QString &candidate, const QString &digest)
{
    const QString sealPath = BackupSealFileName(candidate);
    if (!QFileInfo::exists(sealPath) && !QFileInfo(sealPath).isSymLink())
        return SealState::Missing;
    QString reason;
    const std::optional<QByteArray> text = platform::report::readRegularFile(sealPath, 4096, reason);
    if (!text) {
        qWarning().noquote() << "backup seal not read:" << sealPath << reason;
        return SealState::Wrong;
    }
    const QByteArray sealed = text->trimmed().split(' ').value(0).toLower();
    return sealed == digest.toLatin1() ? SealState::Matches : SealState::Wrong;
}

// Byte 18 and 19 of the header: 1 for a rollback journal, 2 for a write-ahead log.
bool inWalMode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && (header.at(18) == 2 || header.at(19) == 2);
}

// A connection on the file as it stands: read-only and immutable, so SQLite neither locks it nor reads, replays or
// creates any journal or log beside it.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path)
        : m_name(uniqueConnectionName("check"))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=ro&immutable=1"));
        m_db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
    }
    ~ReadOnlyFile()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;
    QSqlDatabase &db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

// The schema's objects, one line each: kind, name, table and the statement that made it.
QStringList schemaObjects(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    QStringList objects;
    if (!q.exec(QStringLiteral("select type, name, tbl_name, sql from sqlite_master"))) {
        *error = q.lastError().text();
        return {};
    }
    while (q.next())
        objects << q.value(0).toString() + QLatin1Char('\x1f') + q.value(1).toString() + QLatin1Char('\x1f')
                + q.value(2).toString() + QLatin1Char('\x1f') + q.value(3).toString();
    objects.sort();
    return objects;
}

// What this system's schema script creates, made afresh in memory.
QStringList referenceSchema()
{
    const QString name = uniqueConnectionName("reference");
    QStringList objects;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            error = db.lastError().text();
        else {
            try {
                CreateSchema(db);
                objects = schemaObjects(db, &error);
            } catch (const platform::AppError &e) {
                error = e.message();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (objects.isEmpty())
        throw platform::AppError(QStringLiteral("无法建立数据库结构: ") + error);
    return objects;
}

QString objectLabel(const QString &object)
{
    const QStringList parts = object.split(QLatin1Char('\x1f'));
    return parts.value(0) + QLatin1Char(' ') + parts.value(1);
}

QString schemaProblem(const QSqlDatabase &db)
{
    QString error;
    const QStringList objects = schemaObjects(db, &error);
    if (!error.isEmpty())
        return QStringLiteral("数据库文件已损坏或不完整: ") + error;
    const QStringList reference = referenceSchema();
    if (objects == reference)
        return {};
    QStringList extra;
    QStringList missing;
    for (const QString &object : objects)
        if (!reference.contains(object))
            extra << objectLabel(object);
    for (const QString &object : reference)
        if (!objects.contains(object))
            missing << objectLabel(object);
    QString reason = QStringLiteral("不是本系统的数据库");
    if (!missing.isEmpty())
        reason += QStringLiteral(",缺少或不同: ") + missing.join(QStringLiteral(", "));
    if (!extra.isEmpty())
        reason += QStringLiteral(",多出: ") + extra.join(QStringLiteral(", "));
    return reason;
}

QVariant pragmaValue(const QSqlDatabase &db, const char *pragma)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA ") + QLatin1String(pragma)) || !q.next())
        return {};
    return q.value(0);
}

QString contentProblem(const QString &path, QSqlDatabase &db, bool exactSchema)
{
    if (!db.open())
        return QStringLiteral("无法打开数据库: ") + db.lastError().text();
    // a file cut short or with something added is not what SQLite wrote
    const QVariant pageSize = pragmaValue(db, "page_size");
    const QVariant pageCount = pragmaValue(db, "page_count");
    if (!pageSize.isValid() || !pageCount.isValid()
        || pageSize.toLongLong() * pageCount.toLongLong() != QFileInfo(path).size())
        return QStringLiteral("数据库文件已损坏或不完整");
    // the schema before anything else is read: only what this system creates, so the check below runs nothing
    // stored in the file
    const QString schema = exactSchema ? schemaProblem(db) : QString();
    if (!schema.isEmpty())
        return schema;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        return QStringLiteral("数据库文件已损坏或不完整");
    QStringList answer;
    while (q.next())
        answer << q.value(0).toString();
    if (answer != QStringList {QStringLiteral("ok")})
        return QStringLiteral("数据库文件已损坏或不完整");
    return {};
}

// Puts a file that is in write-ahead-log mode back to a rollback journal, so it needs nothing beside it.
void leaveWalMode(const QString &path)
{
    const QString name = uniqueConnectionName("journal");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")) || !q.next()
                || q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty() || inWalMode(path))
        throw platform::SqlError(QStringLiteral("PRAGMA journal_mode = DELETE: ") + error);
}

// True when a running backup holds the file (it keeps its temporary locked while it works).
bool heldByABackup(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Removes the files of the folder whose names match the pattern exactly (a temporary, or its journal, log or
// shared-memory file: the pattern's first group is the temporary's name). Files a running backup holds stay.
void removeMatching(const QString &folder, const QRegularExpression &pattern, bool respectLocks)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        if (respectLocks && heldByABackup(dir.filePath(match.captured(1))))
            continue;
        if (!QFile::remove(dir.filePath(name)))
            qWarning().noquote() << "left over temporary not removed:" << dir.filePath(name);
    }
}

const QString kSideFilePattern = QStringLiteral("(?:-journal|-wal|-shm)?");
const QString kTemporaryTail = QStringLiteral("[A-Za-z0-9]{6}");

// A connection of its own on the server, for this thread; closed and removed on destruction.
class ServerConnection
{
public:
    explicit ServerConnection(const platform::data::ServerSettings &settings)
        : m_name(uniqueConnectionName("server"))
    {
        try {
            m_db = platform::data::openServerDatabase(settings, m_name);
        } catch (const platform::SqlError &e) {
            // a server restarting or out of reach: the operator reads the plain sentence, the log the driver's text
            if (!platform::data::isServerUnreachable(e.message()))
                throw;
            platform::keepInDailyLog(e.message());
            throw platform::SqlError(platform::data::connectionLostMessage());
        }
    }
    ~ServerConnection()
    {
        m_db = QSqlDatabase();
        platform::data::closeDatabase(m_name);
    }
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;
    const QSqlDatabase &db() const { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

void runOn(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw platform::data::statementError(db, q.lastError(), sql);
}

// A table of this system's schema as a SQLite file holds it.
struct TableColumns
{
    QString name;
    QStringList columns;
    QList<bool> numeric; // declared INTEGER or REAL
    QList<bool> notNull;
};

// The tables of a database file of this system with their columns, in the file's order. The names come from the
// file's schema, which is this system's own (checked before a restore, made by the schema script for a backup).
QList<TableColumns> fileTables(const QSqlDatabase &file)
{
    QSqlQuery q(file);
    if (!q.exec(QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' "
                               "order by name")))
        throw platform::SqlError(QStringLiteral("sqlite_master: ") + q.lastError().text());
    QList<TableColumns> tables;
    while (q.next())
        tables.append(TableColumns {q.value(0).toString(), {}, {}, {}});
    for (TableColumns &table : tables) {
        QSqlQuery info(file);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table.name)))
            throw platform::SqlError(QStringLiteral("PRAGMA table_info: ") + info.lastError().text());
        while (info.next()) {
            const QString type = info.value(2).toString().toUpper();
            table.columns << info.value(1).toString();
            table.numeric << (type == QLatin1String("INTEGER") || type == QLatin1String("REAL"));
            table.notNull << info.value(3).toBool();
        }
    }
    return tables;
}

// Fills a new database file with the server's rows: the schema script makes its tables (its seed rows are taken
// away again), and every table's rows are read in one snapshot of the server.
void copyServerIntoFile(const QSqlDatabase &server, const QString &filePath)
{
    OwnConnection file(filePath);
    CreateSchema(file.db());
    const QList<TableColumns> tables = fileTables(file.db());
    platform::Transaction write(file.db());
    platform::Transaction snapshot(server, platform::Transaction::Lock::Read);
    for (const TableColumns &table : tables) {
        runOn(file.db(), QStringLiteral("delete from ") + table.name);
        const QString columns = table.columns.join(QStringLiteral(", "));
        QSqlQuery read(server);
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("select %1 from %2").arg(columns, table.name)))
            throw platform::data::statementError(server, read.lastError(), QStringLiteral("select from ") + table.name);
        QStringList marks;
        for (int i = 0; i < table.columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery insert(file.db());
        if (!insert.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(table.name, columns, marks.join(QStringLiteral(", ")))))
            throw platform::SqlError(
                QStringLiteral("insert into ") + table.name + QStringLiteral("\r\n") + insert.lastError().text());
        while (read.next()) {
            for (int i = 0; i < table.columns.size(); ++i) {
                const QVariant value = read.value(i);
                insert.bindValue(i, value.isNull() ? QVariant() : value);
            }
            if (!insert.exec())
                throw platform::SqlError(
                    QStringLiteral("insert into ") + table.name + QStringLiteral("\r\n") + insert.lastError().text());
        }
        if (read.lastError().isValid())
            throw platform::data::statementError(server, read.lastError(), QStringLiteral("select from ") + table.name);
    }
    snapshot.commit();
    write.commit();
}

// The first value of the file that the server cannot store as a text (PostgreSQL's texts hold no NUL character),
// named by table, row and column for the operator; empty when there is none. One pass over each table.
QString unstorableValue(const QSqlDatabase &file, const QList<TableColumns> &tables)
{
    for (const TableColumns &table : tables) {
        QStringList holds;
        for (const QString &column : table.columns)
            holds << QStringLiteral("coalesce(instr(cast(%1 as blob), x'00'), 0) > 0").arg(column);
        const bool hasId = table.columns.contains(QStringLiteral("id"), Qt::CaseInsensitive);
        QSqlQuery q(file);
        q.setForwardOnly(true);
        const QString sql = QStringLiteral("select rowid, %1, %2 from %3 where %4 limit 1")
                                .arg(hasId ? QStringLiteral("id") : QStringLiteral("null"),
                                    holds.join(QStringLiteral(", ")), table.name, holds.join(QStringLiteral(" or ")));
        if (!q.exec(sql))
            throw platform::SqlError(
                QStringLiteral("select from ") + table.name + QStringLiteral("\r\n") + q.lastError().text());
        if (!q.next())
            continue;
        QString column;
        for (int i = 0; i < table.columns.size() && column.isEmpty(); ++i)
            if (q.value(2 + i).toBool())
                column = table.columns.at(i);
        const QString row = hasId ? QStringLiteral("id 为 %1 的记录").arg(q.value(1).toString())
                                  : QStringLiteral("第 %1 行").arg(q.value(0).toString());
        return QStringLiteral("备份文件中表 %1 %2的字段 %3 "
                              "含有数据库服务器不能保存的字符(NUL),请在原来的工作站上改正这项数据并重新备份后再恢复。")
            .arg(table.name, row, column);
    }
    return {};
}

// A value of a database file as the server's column takes it: SQLite keeps an empty text in a number column, which
// reads as nothing (0 where the column may not be empty).
QVariant serverValue(const QVariant &value, bool numeric, bool notNull)
{
    if (numeric && value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return notNull ? QVariant(0) : QVariant();
    return value.isNull() ? QVariant() : value;
}

// Inserts a table's rows of the file into the server, many rows per prepared statement.
void loadTable(const QSqlDatabase &file, const QSqlDatabase &server, const TableColumns &table)
{
    const qsizetype width = table.columns.size();
    const int batchRows = int(std::clamp<qsizetype>(20000 / std::max<qsizetype>(width, 1), 1, 500));
    const QString columns = table.columns.join(QStringLiteral(", "));
    QStringList marks;
    for (qsizetype i = 0; i < width; ++i)
        marks << QStringLiteral("?");
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    auto statementFor = [&](int rows) {
        QStringList values;
        for (int i = 0; i < rows; ++i)
            values << row;
        return QStringLiteral("insert into %1 (%2) values %3")
            .arg(table.name, columns, values.join(QStringLiteral(", ")));
    };
    auto fail = [&](const QSqlQuery &q) {
        throw platform::data::statementError(server, q.lastError(), QStringLiteral("insert into ") + table.name);
    };

    QSqlQuery full(server);
    if (!full.prepare(statementFor(batchRows)))
        fail(full);
    QSqlQuery read(file);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("select %1 from %2").arg(columns, table.name)))
        throw platform::SqlError(
            QStringLiteral("select from ") + table.name + QStringLiteral("\r\n") + read.lastError().text());
    QVariantList pending;
    auto flush = [&](QSqlQuery &q) {
        for (qsizetype i = 0; i < pending.size(); ++i)
            q.bindValue(int(i), pending.at(i));
        if (!q.exec())
            fail(q);
        pending.clear();
    };
    while (read.next()) {
        for (qsizetype i = 0; i < width; ++i)
            pending << serverValue(read.value(int(i)), table.numeric.at(i), table.notNull.at(i));
        if (pending.size() == batchRows * width)
            flush(full);
    }
    if (read.lastError().isValid())
        throw platform::SqlError(
            QStringLiteral("select from ") + table.name + QStringLiteral("\r\n") + read.lastError().text());
    if (!pending.isEmpty()) {
        QSqlQuery rest(server);
        if (!rest.prepare(statementFor(int(pending.size() / width))))
            fail(rest);
        flush(rest);
    }
}

// Where a restore keeps what it replaces: "<database>.before-restore-<stamp>", numbered when that exists.
QString keptFileName(const QString &databasePath, const QDateTime &now)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = databasePath + QStringLiteral(".before-restore-") + stamp;
    for (int n = 1; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = databasePath + QStringLiteral(".before-restore-") + stamp + QLatin1Char('-') + QString::number(n);
    return kept;
}

// Writes a backup file: a new temporary beside the target, filled by fill (a database file of this system), put in
// rollback-journal mode, synced, checked, and renamed to the target's name; then sealed. Nothing is left behind on
// failure.
void writeBackupFile(
    const QString &target, bool replaceExisting, const std::function<void(const QString &tempPath)> &fill)
{
    const QFileInfo targetInfo(target);
    const QString targetPath = targetInfo.absoluteFilePath();
    // neither the backup nor its seal is written through a link, into a pipe or a device, or over the database
    for (const QString &path : {targetPath, BackupSealFileName(targetPath)}) {
        const QString refusal = platform::paths::writeRefusal(path);
        if (!refusal.isEmpty())
            throw platform::FileError(refusal);
    }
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
    RemoveBackupLeftovers(folder.path());

    // the copy is written under a new name beside the target and takes the target's name only once checked; the
    // temporary stays locked while the backup runs, so the next backup knows it from a leftover
    QTemporaryFile temp(folder.filePath(QLatin1Char('.') + targetInfo.fileName() + QStringLiteral(".XXXXXX")));
    temp.setAutoRemove(false);
    if (!temp.open())
        throw platform::FileError(QStringLiteral("无法在该文件夹中建立文件: ") + folder.path());
    const QString tempPath = temp.fileName();
    RemoveUnlessKept cleanup(tempPath);
    if (::flock(temp.handle(), LOCK_EX | LOCK_NB) != 0)
        qWarning().noquote() << "backup temporary not locked:" << tempPath;

    fill(tempPath);
    // the backup is one file: nothing of it may wait in a log beside it
    if (inWalMode(tempPath))
        leaveWalMode(tempPath);
    syncPath(tempPath, false);
    // a copy of what is there, whatever schema it has: a backup is never refused for it
    const QString problem = CheckSystemDatabase(tempPath, false);
    if (!problem.isEmpty())
        throw platform::AppError(QStringLiteral("备份文件检查未通过: ") + problem);
    const QString digest = sha256Of(tempPath);

    const QByteArray from = QFile::encodeName(tempPath);
    const bool renamed = exists ? ::rename(from.constData(), QFile::encodeName(targetPath).constData()) == 0
                                : renameNoReplace(tempPath, targetPath);
    const int renameError = errno;
    if (!renamed)
        throw platform::FileError(QStringLiteral("无法写入备份文件: ") + target + QStringLiteral(" (")
            + systemError(renameError) + QLatin1Char(')'));
    cleanup.keep();
    temp.close();
    // a backup without its seal asks at restore, so a seal that cannot be written fails the backup (a new file is
    // taken away again; a replaced one stays, unsealed)
    try {
        writeSeal(targetPath, digest);
    } catch (const platform::AppError &) {
        if (!exists)
            QFile::remove(targetPath);
        throw;
    }
    syncPath(folder.path(), true);
}

} // namespace

QString BackupSealFileName(const QString &backup)
{
    return backup + QStringLiteral(".sha256");
}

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

QString CheckSystemDatabase(const QString &path, bool exactSchema)
{
    const QString header = headerProblem(path);
    if (!header.isEmpty())
        return header;
    ReadOnlyFile file(path);
    return contentProblem(path, file.db(), exactSchema);
}

void WriteBackup(const QString &databasePath, const QString &target, bool replaceExisting)
{
    const QFileInfo targetInfo(target);
    if (QFileInfo(databasePath).canonicalFilePath() == targetInfo.canonicalFilePath() && targetInfo.exists())
        throw platform::AppError(QStringLiteral("备份文件不能是数据库文件本身: ") + target);
    writeBackupFile(target, replaceExisting, [&](const QString &tempPath) {
        // in write-ahead-log mode this reader holds no writer back
        OwnConnection source(databasePath);
        QSqlQuery q(source.db());
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(tempPath);
        if (!q.exec())
            throw platform::SqlError(QStringLiteral("VACUUM INTO ?: ") + q.lastError().text());
    });
}

void WriteServerBackup(const platform::data::ServerSettings &server, const QString &target, bool replaceExisting)
{
    writeBackupFile(target, replaceExisting, [&](const QString &tempPath) {
        ServerConnection source(server);
        copyServerIntoFile(source.db(), tempPath);
    });
}

QString RestoreIntoServer(const QString &staged, const platform::data::ServerSettings &server,
    const QString &databasePath, const QDateTime &now)
{
    RemoveUnlessKept cleanupStaged(staged);
    if (!QFileInfo(staged).isFile())
        throw platform::FileError(QStringLiteral("恢复用的文件已不存在: ") + staged);
    const QString kept = keptFileName(databasePath, now);
    ReadOnlyFile source(staged);
    if (!source.db().open())
        throw platform::SqlError(QStringLiteral("无法打开数据库: ") + source.db().lastError().text());
    const QList<TableColumns> tables = fileTables(source.db());
    // refused before anything is written, rather than half-way through the load
    const QString unstorable = unstorableValue(source.db(), tables);
    if (!unstorable.isEmpty())
        throw platform::AppError(unstorable);
    ServerConnection target(server);

    platform::Transaction transaction(target.db());
    // from here on no other workstation changes these tables until the restore ends, so the kept copy below is
    // exactly what the restore replaces
    QStringList names;
    for (const TableColumns &table : tables)
        names << table.name;
    const QString lock = platform::data::lockTablesSql(platform::data::engineOf(target.db()), names);
    if (!lock.isEmpty())
        runOn(target.db(), lock);
    WriteServerBackup(server, kept, false);
    try {
        for (const TableColumns &table : tables)
            runOn(target.db(), QStringLiteral("delete from ") + table.name);
        for (const TableColumns &table : tables)
            loadTable(source.db(), target.db(), table);
        transaction.commit();
    } catch (const platform::AppError &) {
        // the server keeps its contents, so the copy of them is not needed
        QFile::remove(kept);
        QFile::remove(BackupSealFileName(kept));
        throw;
    }
    return kept;
}

void RemoveBackupLeftovers(const QString &folder)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\..+\\.jbk\\.") + kTemporaryTail + QLatin1Char(')') + kSideFilePattern + QLatin1Char('$'));
    removeMatching(folder, pattern, true);
}

void RemoveRestoreLeftovers(const QString &databasePath)
{
    const QFileInfo database(databasePath);
    const QRegularExpression pattern(QStringLiteral("^(") + QRegularExpression::escape(database.fileName())
        + QStringLiteral("\\.restore-") + kTemporaryTail + QLatin1Char(')') + kSideFilePattern + QLatin1Char('$'));
    removeMatching(database.absolutePath(), pattern, false);
    // the hidden temporaries of a server's contents being kept before a restore (one still written stays)
    const QRegularExpression keeping(QStringLiteral("^(\\.") + QRegularExpression::escape(database.fileName())
        + QStringLiteral("\\.before-restore-[0-9-]+\\.") + kTemporaryTail + QLatin1Char(')') + kSideFilePattern
        + QLatin1Char('$'));
    removeMatching(database.absolutePath(), keeping, true);
}

QString StageRestore(const QString &candidate, const QString &databasePath, SealState *seal)
{
    // cheap refusal before anything is copied: no database, or not as large as its header says
    QString header = headerProblem(candidate);
    if (header.isEmpty())
        header = sideFileProblem(candidate);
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
    // the seal is checked against the bytes copied, which are what is swapped in
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        hash.addData(chunk);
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
    const SealState state = sealState(candidate, hexDigest(hash.result()));
    if (seal)
        *seal = state;
    cleanup.keep();
    return stagedPath;
}

void DiscardStagedRestore(const QString &staged)
{
    RemoveUnlessKept remove(staged);
}

QString SwapInRestore(const QString &staged, const QString &databasePath, const QDateTime &now)
{
    RemoveUnlessKept cleanupStaged(staged);
    if (!QFileInfo(staged).isFile())
        throw platform::FileError(QStringLiteral("恢复用的文件已不存在: ") + staged);

    const bool hadDatabase = QFileInfo::exists(databasePath);
    // the current file on its own: its log folded in and ended. SQLite refuses this while any other connection
    // has the file open, which is then reported as in use.
    if (hadDatabase) {
        try {
            leaveWalMode(databasePath);
        } catch (const platform::AppError &e) {
            throw platform::AppError(
                QStringLiteral("数据库正在被使用或不能写入,无法恢复 (") + e.message() + QLatin1Char(')'));
        }
    }
    for (const QString &suffix : sqliteSideFiles())
        if (QFileInfo::exists(databasePath + suffix) && !QFile::remove(databasePath + suffix))
            throw platform::FileError(QStringLiteral("无法删除文件: ") + databasePath + suffix);

    const QString kept = keptFileName(databasePath, now);
    const QByteArray current = QFile::encodeName(databasePath);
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
    if (!hadDatabase)
        return {};
    // the replaced database stays, so a wrong restore can be undone by hand
    cleanupKept.keep();
    return kept;
}

void CompactDatabase(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    for (const QString &sql : platform::data::compactSql(platform::data::engineOf(db)))
        if (!q.exec(sql))
            throw platform::data::statementError(db, q.lastError(), sql);
}

bool MayCompact(const QSqlDatabase &db)
{
    if (platform::data::engineOf(db) != platform::data::Engine::Postgres)
        return true;
    QSqlQuery q(db);
    const QString sql = QStringLiteral(
        "select count(*) from pg_tables t where t.schemaname = current_schema() "
        "and not pg_has_role(t.tableowner, 'USAGE') "
        "and not pg_has_role((select datdba from pg_database where datname = current_database()), 'USAGE')");
    if (!q.exec(sql) || !q.next())
        throw platform::data::statementError(db, q.lastError(), sql);
    return q.value(0).toLongLong() == 0;
}

} // namespace core

WaitPas::WaitPas(
    Operation operation, const QString &databasePath, const QString &fileName, bool replaceExisting, QObject *parent)
    : QThread(parent)
    , m_operation(operation)
    , m_databasePath(databasePath)
    , m_fileName(fileName)
    , m_replaceExisting(replaceExisting)
    , m_now(platform::clock().now())
{
    start();
}

WaitPas::WaitPas(Operation operation, const platform::data::ServerSettings &server, const QString &databasePath,
    const QString &fileName, bool replaceExisting, QObject *parent)
    : QThread(parent)
    , m_operation(operation)
    , m_databasePath(databasePath)
    , m_fileName(fileName)
    , m_replaceExisting(replaceExisting)
    , m_server(server)
    , m_now(platform::clock().now())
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
        switch (m_operation) {
        case Backup:
            if (m_server)
                core::WriteServerBackup(*m_server, m_fileName, m_replaceExisting);
            else
                core::WriteBackup(m_databasePath, m_fileName, m_replaceExisting);
            break;
        case Restore:
            m_stagedFile = core::StageRestore(m_fileName, m_databasePath, &m_seal);
            break;
        case ServerLoad:
            if (!m_server)
                throw platform::AppError(QStringLiteral("没有连接数据库服务器"));
            m_keptFile = core::RestoreIntoServer(m_fileName, *m_server, m_databasePath, m_now);
            break;
        }
        m_result = true;
    } catch (const platform::AppError &e) {
        m_errorText = e.message();
    } catch (const std::exception &e) {
        m_errorText = QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_errorText = QStringLiteral("未知错误");
    }
}
