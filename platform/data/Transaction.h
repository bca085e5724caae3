#pragma once

#include "platform/data/Connection.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace platform {

// One business operation's transaction: commits only when told to, rolls back in the destructor otherwise.
// The outermost guard begins a write transaction (on SQLite the write lock at once; on a server the operation takes
// the row and key locks it needs); inner guards are savepoints, so an
// operation can call another that has its own guard. A reading operation (a report filling its own TEMP tables)
// asks for Lock::Read and holds no other workstation's writes back.
class Transaction
{
public:
    enum class Lock { Write, Read };

    explicit Transaction(const QSqlDatabase &db = data::connection(), Lock lock = Lock::Write);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // A guard is open on the connection (a server's; SQLite's are not counted).
    static bool active(const QSqlDatabase &db);

    // Raises SqlError when the commit fails (the work is then rolled back).
    void commit();
    void rollback();

    // This guard began the server transaction itself (it is no savepoint, and not on the SQLite file).
    bool outermostOnServer() const { return m_outermost && m_server; }

private:
    void leave();

    QSqlDatabase m_db;
    QString m_name;
    bool m_open = false;
    bool m_outermost = false;
    bool m_server = false;
};

// Runs one business operation in a write transaction of its own and commits it when `work` returns. When the server
// ends that transaction for a deadlock or a serialization failure (data/Connection.h, isConflict), it is rolled back,
// `reset` puts back what the attempt changed outside the database (a query's pending row) and the whole operation runs
// once more; a second such ending goes on as the busy sentence (the driver's text is in the daily log). Inside a
// transaction that is already open it is a savepoint and runs once: the outermost operation runs again as a whole.
// `reset` may raise to give up the second run. Anything else `work` raises goes on unchanged, rolled back.
void RunOperation(const QSqlDatabase &db, const std::function<void()> &work, const std::function<void()> &reset = {});

} // namespace platform
