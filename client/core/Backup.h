#pragma once

#include "platform/data/Connection.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <optional>

// Backup, restore and compaction of the database file. The functions work on files and open their own connections
// on the calling thread, so they run on a worker as well as in tests.
namespace core {

// The file a backup chosen under the given name is written to: the name with the extension ".jbk" (put in place of
// the extension it has, added when it has none).
QString BackupFileName(const QString &chosen);

// Empty when the file is a database of this system: the SQLite header, a size that agrees with its page count,
// exactly the tables and indexes this system creates (nothing more: no trigger, view or other object) and an
// integrity check that answers "ok". Otherwise the reason, for the message. The file is opened read-only as it
// stands (no journal or log beside it is read or replayed) and nothing stored in it is run. Without exactSchema the
// schema is not compared (a backup's own output, which copies whatever schema the database has).
QString CheckSystemDatabase(const QString &path, bool exactSchema = true);

// The seal of a backup: its SHA-256 beside it, "<backup>.sha256", in the form sha256sum writes and checks.
QString BackupSealFileName(const QString &backup);

// Writes a consistent copy of the database (VACUUM INTO a new file beside the target, checked, then renamed to the
// target's name) and its seal. The copy is one self-contained file in rollback-journal mode. An existing target is
// replaced, atomically, only when replaceExisting is set and the target is itself a database of this system, and
// its seal with it. A target or a seal that is a link (whatever it points to), no regular file or the database is
// refused (paths::writeRefusal) before anything is written. Temporaries of earlier interrupted backups in the
// target's folder are removed first. Raises AppError with the reason; nothing is left behind then.
void WriteBackup(const QString &databasePath, const QString &target, bool replaceExisting);

// The same backup of a server: a new file made with this system's schema script and filled with every table's rows,
// read on a connection of its own in one snapshot, then sealed. Replaces an existing target as WriteBackup does.
// Raises AppError with the reason; nothing is left behind then.
void WriteServerBackup(const platform::data::ServerSettings &server, const QString &target, bool replaceExisting);

// Removes what interrupted backups left in the folder: the hidden ".<name>.jbk.XXXXXX" copies and their journal,
// log and shared-memory files, unless a running backup still holds one.
void RemoveBackupLeftovers(const QString &folder);

// What the seal beside a restore candidate says of the bytes that were copied.
enum class SealState { Matches, Missing, Wrong };

// Restore, first step (the database may still be open): checks the candidate, copies it to a new file in the
// database's folder ("<file>.restore-XXXXXX", a new file: nothing there is written through) and checks the copy.
// Refused before anything is copied: a file whose header marks a format this program cannot write or whose size is
// not the page size times the page count its header gives, and a file with a non-empty log or journal beside it
// (commits that are not in the file).
// Returns the copy, and in seal what its seal says of the copied bytes (the caller asks before using a copy whose
// seal is missing or wrong). Raises AppError with the reason; nothing is left behind then and the database is
// untouched.
QString StageRestore(const QString &candidate, const QString &databasePath, SealState *seal = nullptr);

// Removes a staged copy that will not be swapped in, with its journal, log and shared-memory files.
void DiscardStagedRestore(const QString &staged);

// Removes the staged copies that interrupted restores left beside the database, with their journal, log and
// shared-memory files, and the hidden temporaries of a server's contents being kept before a restore. Run at start,
// before the database is opened.
void RemoveRestoreLeftovers(const QString &databasePath);

// Restore, second step, once every connection to the database is closed: folds the database's write-ahead log into
// it, keeps the current file beside it as "<file>.before-restore-<yyyyMMdd-HHmmss>", renames the staged copy over
// it and removes the old log files, so the restored file starts alone. Returns the kept file (empty when there was
// no database). Raises AppError when the swap cannot be done (the database still open elsewhere among others); the
// database is then as it was and the staged copy removed.
QString SwapInRestore(const QString &staged, const QString &databasePath, const QDateTime &now);

// Restore on a server, second step, with the copy StageRestore made: in one transaction that holds the other
// workstations' writes back, keeps the server's current contents as a sealed backup beside the database file
// ("<file>.before-restore-<yyyyMMdd-HHmmss>"), empties the tables and loads the copy's rows into them. Returns the
// kept file. The staged copy is removed either way. Raises AppError; the server is then as it was and no kept file
// remains. Here and in WriteServerBackup a server that cannot be reached (stopped, restarting, the network) or whose
// connection drops raises the lost-connection sentence; the driver's text goes to the daily log.
QString RestoreIntoServer(const QString &staged, const platform::data::ServerSettings &server,
    const QString &databasePath, const QDateTime &now);

// Compacts the open database in place (the file: VACUUM, then the log written back into it; a server: VACUUM
// ANALYZE). Not inside a transaction. Raises SqlError.
void CompactDatabase(const QSqlDatabase &db);

// Whether the connected role may compact the database: always on the file; on a server only when it may vacuum
// every table of its schema (their owner, a member of that role, the database's owner or a superuser). The server
// merely skips, with a warning, the tables of another owner. Raises SqlError when the server cannot be asked.
bool MayCompact(const QSqlDatabase &db);

} // namespace core

// The worker of the administration dialog: a backup of the database (the file, or a server) to a file, the first
// step of a restore from one (the dialog then closes the connection and swaps the staged copy in on its own thread),
// or on a server the second step (the staged copy loaded into the server). The constructor starts it; every error of
// its steps ends up in Result() and ErrorText().
class WaitPas final : public QThread
{
    Q_OBJECT

public:
    enum Operation { Backup = 1, Restore = 2, ServerLoad = 3 };

    WaitPas(Operation operation, const QString &databasePath, const QString &fileName, bool replaceExisting = false,
        QObject *parent = nullptr);
    // On a server; databasePath is the data folder's database file, beside which a restore keeps what it replaces.
    WaitPas(Operation operation, const platform::data::ServerSettings &server, const QString &databasePath,
        const QString &fileName, bool replaceExisting = false, QObject *parent = nullptr);
    ~WaitPas() override;

    Operation operation() const { return m_operation; }
    QString FileName() const { return m_fileName; }
    // Valid once the thread has finished.
    bool Result() const { return m_result; }
    QString ErrorText() const { return m_errorText; }
    // A restore's staged copy of the chosen file, and what its seal says.
    QString StagedFile() const { return m_stagedFile; }
    core::SealState Seal() const { return m_seal; }
    // Where a load into the server kept the server's previous contents.
    QString KeptFile() const { return m_keptFile; }

protected:
    void run() override;

private:
    const Operation m_operation;
    const QString m_databasePath;
    const QString m_fileName;
    const bool m_replaceExisting;
    const std::optional<platform::data::ServerSettings> m_server;
    const QDateTime m_now; // when the worker was asked, by the program's clock
    bool m_result = false;
    QString m_errorText;
    QString m_stagedFile;
    core::SealState m_seal = core::SealState::Missing;
    QString m_keptFile;
};
