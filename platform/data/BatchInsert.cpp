#include "platform/data/BatchInsert.h"

#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"

#include <QSqlError>

namespace platform::data {

namespace {

// Bound values per statement: below SQLite's limit (32,766) and a server's (65,535).
constexpr int kMaxValues = 30000;

} // namespace

QString placeholders(int n)
{
    QString out;
    out.reserve(n * 3);
    for (int i = 0; i < n; ++i)
        out += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return out;
}

BatchInsert::BatchInsert(
    const QSqlDatabase &db, const QString &table, const QStringList &columns, int rowsPerStatement, Failure failure)
    : m_db(db)
    , m_head(QStringLiteral("insert into %1 (%2) values ").arg(table, columns.join(QStringLiteral(", "))))
    , m_columns(int(columns.size()))
    , m_rowsPerStatement(qBound(1, rowsPerStatement, qMax(1, kMaxValues / qMax(1, int(columns.size())))))
    , m_failure(std::move(failure))
    , m_full(db)
{
    if (!m_failure)
        m_failure
            = [db = m_db](const QString &text) { throw SqlError(checkLost(db) ? connectionLostMessage() : text); };
}

QString BatchInsert::statementFor(int rows) const
{
    const QString row = QLatin1Char('(') + placeholders(m_columns) + QLatin1Char(')');
    QStringList values;
    values.reserve(rows);
    for (int i = 0; i < rows; ++i)
        values << row;
    return m_head + values.join(QStringLiteral(", "));
}

void BatchInsert::add(const QVariantList &values)
{
    Q_ASSERT(values.size() == m_columns);
    m_pending += values;
    if (m_pending.size() < qsizetype(m_rowsPerStatement) * m_columns)
        return;
    if (!m_fullPrepared) {
        const QString sql = statementFor(m_rowsPerStatement);
        if (!m_full.prepare(sql))
            m_failure(sql + QStringLiteral("\r\n") + m_full.lastError().text());
        m_fullPrepared = true;
    }
    write(m_full, m_rowsPerStatement);
}

void BatchInsert::finish()
{
    if (m_pending.isEmpty())
        return;
    const int rows = int(m_pending.size() / m_columns);
    QSqlQuery partial(m_db);
    const QString sql = statementFor(rows);
    if (!partial.prepare(sql))
        m_failure(sql + QStringLiteral("\r\n") + partial.lastError().text());
    write(partial, rows);
}

void BatchInsert::write(QSqlQuery &q, int rows)
{
    for (int i = 0; i < rows * m_columns; ++i)
        q.bindValue(i, m_pending.at(i));
    // the plan setting for this statement alone (a transaction rolled back restores it too)
    const Engine engine = engineOf(m_db);
    const QString plan = manyValuesPlanSql(engine);
    QSqlQuery setting(m_db);
    if (!plan.isEmpty() && !setting.exec(plan))
        m_failure(plan + QStringLiteral("\r\n") + setting.lastError().text());
    const bool written = q.exec();
    const QString planEnd = manyValuesPlanEndSql(engine);
    if (!written) {
        if (!planEnd.isEmpty())
            setting.exec(planEnd); // fails harmlessly in a transaction the failure ended
        m_failure(m_head + QStringLiteral("...\r\n") + q.lastError().text());
    }
    if (!planEnd.isEmpty() && !setting.exec(planEnd))
        m_failure(planEnd + QStringLiteral("\r\n") + setting.lastError().text());
    m_pending.clear();
}

} // namespace platform::data
