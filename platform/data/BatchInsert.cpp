/*
 * Buffers rows for one table and writes them in bulk: by COPY through copyRows on PostgreSQL, and
 * otherwise by multi-row insert statements with bound values. add() queues one row and flushes
 * once a batch is full. finish() writes what is left and is needed after the last add. Errors go
 * to the failure callback, which by default throws SqlError.
 */
#include "platform/data/BatchInsert.h"

#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"
#include "platform/data/ServerCopy.h"

#include <QSqlError>

#include <utility>

namespace platform::data {

namespace {

// Bound values per statement: below SQLite's limit (32,766) and a server's (65,535).
constexpr int kMaxValues = 30000;
// Values held for one COPY on a server: a few megabytes of text at most.
constexpr int kCopyValues = 200000;

} // namespace

// Gives comma-separated question marks: n=3 gives "?, ?, ?", and n=0 gives an empty string.
QString placeholders(int n)
{
    QString out;
    out.reserve(n * 3);
    for (int i = 0; i < n; ++i)
        out += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return out;
}

// Rows per statement are clamped to the range 1 to kMaxValues/columns; with 12 columns that allows
// at most 2500 rows, or 30,000 bound values.
BatchInsert::BatchInsert(
    const QSqlDatabase &db, const QString &table, const QStringList &columns, int rowsPerStatement, Failure failure)
    : m_db(db)
    , m_table(table)
    , m_columnNames(columns)
    , m_copy(engineOf(db) == Engine::Postgres)
    , m_head(QStringLiteral("insert into %1 (%2) values ").arg(table, columns.join(QStringLiteral(", "))))
    , m_columns(int(columns.size()))
    , m_rowsPerStatement(qBound(1, rowsPerStatement, qMax(1, kMaxValues / qMax(1, int(columns.size())))))
    , m_failure(std::move(failure))
    , m_full(db)
{
    // With no callback, a failure throws SqlError, using the lost-connection message when
    // checkLost(db) is true.
    if (!m_failure)
        m_failure
            = [db = m_db](const QString &text) { throw SqlError(checkLost(db) ? connectionLostMessage() : text); };
}

QString BatchInsert::statementFor(int rows) const
{
    // For example, 2 columns and 3 rows give "insert into t (a, b) values (?, ?), (?, ?), (?, ?)".
    const QString row = QLatin1Char('(') + placeholders(m_columns) + QLatin1Char(')');
    QStringList values;
    values.reserve(rows);
    for (int i = 0; i < rows; ++i)
        values << row;
    return m_head + values.join(QStringLiteral(", "));
}

void BatchInsert::add(const QVariantList &values)
{
    // Rows are held flattened in m_pending, so each call must give exactly one value per column.
    Q_ASSERT(values.size() == m_columns);
    m_pending += values;
    // With COPY a batch is kCopyValues values, or at least one row. Otherwise it is one full
    // statement: 3 columns at 1000 rows per statement flush at 3000 values.
    const qsizetype held = m_copy ? qMax(kCopyValues, m_columns) : qsizetype(m_rowsPerStatement) * m_columns;
    if (m_pending.size() >= held)
        flush();
}

void BatchInsert::finish()
{
    if (!m_pending.isEmpty())
        flush();
}

void BatchInsert::flush()
{
    if (m_copy) {
        QString error;
        const CopyOutcome outcome = copyRows(m_db, m_table, m_columnNames, m_pending, &error);
        // Written clears the batch, and Failed drops it and reports. Any other outcome falls
        // through to insert statements with the rows still held.
        if (outcome == CopyOutcome::Written) {
            m_pending.clear();
            return;
        }
        if (outcome == CopyOutcome::Failed) {
            m_pending.clear();
            m_failure(
                QStringLiteral("copy %1 (%2)\r\n").arg(m_table, m_columnNames.join(QStringLiteral(", "))) + error);
            return;
        }
    }
    writeStatements();
}

// The rows held, full statements first and the rest in one statement of its own.
void BatchInsert::writeStatements()
{
    // The batch is taken out first, so m_pending is already empty if a failure throws part-way.
    const QVariantList pending = std::exchange(m_pending, {});
    const qsizetype full = qsizetype(m_rowsPerStatement) * m_columns;
    qsizetype first = 0;
    for (; first + full <= pending.size(); first += full) {
        // The full-size statement is prepared once and reused for every full chunk of this and
        // later flushes; a remainder gets a statement of its own.
        if (!m_fullPrepared) {
            const QString sql = statementFor(m_rowsPerStatement);
            if (!m_full.prepare(sql))
                m_failure(sql + QStringLiteral("\r\n") + m_full.lastError().text());
            m_fullPrepared = true;
        }
        write(m_full, pending.mid(first, full));
    }
    if (first == pending.size())
        return;
    QSqlQuery partial(m_db);
    // For example, 2500 rows per statement and 6000 rows pending give two full statements and one
    // of 1000 rows.
    const QString sql = statementFor(int((pending.size() - first) / m_columns));
    if (!partial.prepare(sql))
        m_failure(sql + QStringLiteral("\r\n") + partial.lastError().text());
    write(partial, pending.mid(first));
}

void BatchInsert::write(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    // the plan setting for this statement alone (a transaction rolled back restores it too)
    const Engine engine = engineOf(m_db);
    // An empty plan text means the engine needs no setting, so no statement is run.
    const QString plan = manyValuesPlanSql(engine);
    QSqlQuery setting(m_db);
    if (!plan.isEmpty() && !setting.exec(plan))
        m_failure(plan + QStringLiteral("\r\n") + setting.lastError().text());
    const bool written = q.exec();
    const QString planEnd = manyValuesPlanEndSql(engine);
    // The setting is ended before reporting, because the default callback throws and would skip
    // the end below.
    if (!written) {
        if (!planEnd.isEmpty())
            setting.exec(planEnd); // fails harmlessly in a transaction the failure ended
        m_failure(m_head + QStringLiteral("...\r\n") + q.lastError().text());
    }
    if (!planEnd.isEmpty() && !setting.exec(planEnd))
        m_failure(planEnd + QStringLiteral("\r\n") + setting.lastError().text());
}

} // namespace platform::data
