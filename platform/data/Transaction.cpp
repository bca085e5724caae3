#include "platform/data/Transaction.h"

#include "platform/base/Error.h"
#include "platform/data/Connection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace platform {

namespace {
int g_counter = 0;

void run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw SqlError(sql + QStringLiteral("\r\n") + q.lastError().text());
}
} // namespace

Transaction::Transaction(const QSqlDatabase &db, Lock lock)
    : m_db(db)
{
    // The outermost guard takes the write lock at once, so two workstations never interleave their operations;
    // inner guards are savepoints.
    sqlite3 *handle = data::sqliteHandle(m_db);
    m_outermost = !handle || sqlite3_get_autocommit(handle);
    if (m_outermost) {
        run(m_db, lock == Lock::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else {
        m_name = QStringLiteral("op%1").arg(++g_counter);
        run(m_db, QStringLiteral("SAVEPOINT ") + m_name);
    }
    m_open = true;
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
    if (m_outermost) {
        run(m_db, QStringLiteral("ROLLBACK"));
        return;
    }
    run(m_db, QStringLiteral("ROLLBACK TO ") + m_name);
    run(m_db, QStringLiteral("RELEASE ") + m_name);
}

} // namespace platform
