#pragma once

#include "platform/data/Connection.h"

#include <QSqlDatabase>
#include <QString>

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

private:
    void leave();

    QSqlDatabase m_db;
    QString m_name;
    bool m_open = false;
    bool m_outermost = false;
    bool m_server = false;
};

} // namespace platform
