#include "platform/data/Transaction.h"

#include "platform/base/Error.h"

#include <QSqlError>
#include <QSqlQuery>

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

Transaction::Transaction(const QSqlDatabase &db) : m_db(db), m_name(QStringLiteral("op%1").arg(++g_counter))
{
    run(m_db, QStringLiteral("SAVEPOINT ") + m_name);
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
        run(m_db, QStringLiteral("RELEASE ") + m_name);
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
    run(m_db, QStringLiteral("ROLLBACK TO ") + m_name);
    run(m_db, QStringLiteral("RELEASE ") + m_name);
}

} // namespace platform
