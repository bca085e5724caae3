#include "platform/data/Transaction.h"

#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

namespace platform {

namespace {
int g_counter = 0;

// Open guards per server connection: the driver does not say whether a transaction is open.
QHash<QString, int> &serverDepth()
{
    static QHash<QString, int> depth;
    return depth;
}

void run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw data::statementError(db, q.lastError(), sql);
}
// Begins the outermost transaction. SQLite reports a write lock that another process holds only briefly (its
// WAL index being rebuilt, a checkpoint) as busy at once, without waiting: such a begin is tried again for a while.
void begin(const QSqlDatabase &db, const QString &sql)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QSqlQuery q(db);
        if (q.exec(sql))
            return;
        const int code = q.lastError().nativeErrorCode().toInt() & 0xff; // the primary code of an extended one
        const bool busy = data::engineOf(db) == data::Engine::SQLite && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
        if (!busy || waited.elapsed() > 30000)
            throw data::statementError(db, q.lastError(), sql);
        QThread::msleep(10);
    }
}

} // namespace

Transaction::Transaction(const QSqlDatabase &db, Lock lock)
    : m_db(db)
{
    // The outermost guard begins the engine's transaction (on the file a write one takes the write lock at once);
    // inner guards are savepoints.
    const data::Engine engine = data::engineOf(m_db);
    if (engine == data::Engine::SQLite) {
        sqlite3 *handle = data::sqliteHandle(m_db);
        m_outermost = !handle || sqlite3_get_autocommit(handle);
    } else {
        m_server = true;
        m_outermost = serverDepth().value(m_db.connectionName()) == 0;
    }
    if (m_outermost) {
        // a server connection that was lost is opened again when the next operation begins
        if (m_server && !data::reopenIfLost(m_db))
            throw SqlError(data::connectionLostMessage());
        begin(m_db, data::beginTransactionSql(engine, lock == Lock::Write));
    } else {
        m_name = QStringLiteral("op%1").arg(++g_counter);
        run(m_db, QStringLiteral("SAVEPOINT ") + m_name);
    }
    m_open = true;
    if (m_server)
        ++serverDepth()[m_db.connectionName()];
}

Transaction::~Transaction()
{
    if (m_open) {
        try {
            rollback();
        } catch (...) {
            // nothing more can be done while unwinding
        }
    }
}

void Transaction::commit()
{
    if (!m_open)
        return;
    try {
        run(m_db, m_outermost ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_name);
        m_open = false;
        leave();
    } catch (...) {
        rollback();
        throw;
    }
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    leave();
    if (m_outermost) {
        run(m_db, QStringLiteral("ROLLBACK"));
        return;
    }
    run(m_db, QStringLiteral("ROLLBACK TO ") + m_name);
    run(m_db, QStringLiteral("RELEASE ") + m_name);
}

bool Transaction::active(const QSqlDatabase &db)
{
    return serverDepth().value(db.connectionName()) > 0;
}

void Transaction::leave()
{
    if (!m_server)
        return;
    int &depth = serverDepth()[m_db.connectionName()];
    if (depth > 0)
        --depth;
}

void RunOperation(const QSqlDatabase &db, const std::function<void()> &work, const std::function<void()> &reset)
{
    for (int attempt = 1;; ++attempt) {
        {
            Transaction transaction(db);
            const bool mayRunAgain = attempt == 1 && transaction.outermostOnServer();
            if (mayRunAgain)
                data::clearConflict(db);
            try {
                work();
                transaction.commit();
                return;
            } catch (...) {
                if (!mayRunAgain || !data::hadConflict(db))
                    throw;
            }
        } // rolled back here
        data::clearConflict(db);
        if (reset)
            reset();
    }
}

void data::readyForStatement(const QSqlDatabase &db)
{
    if (data::isLost(db) && (Transaction::active(db) || !data::reopenIfLost(db)))
        throw SqlError(data::connectionLostMessage());
}

} // namespace platform
