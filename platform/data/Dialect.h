#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What differs between the two database engines, in one place. The SQLite file serves one workstation; a PostgreSQL
// server serves several. Every other statement of the system is written so that both engines read it the same way;
// the pieces below are the ones that cannot be.
namespace platform::data {

enum class Engine { SQLite, Postgres };

Engine engineOf(const QSqlDatabase &db);
// The engine of the default connection (SQLite when none is open).
Engine currentEngine();

// How a transaction begins. A write transaction holds other workstations' conflicting writes back until it ends
// (SQLite: the write lock at once; PostgreSQL: row and advisory locks taken by the operation). A read transaction
// sees one consistent snapshot and never blocks a writer.
QString beginTransactionSql(Engine engine, bool write);

// " FOR UPDATE" after a SELECT whose rows the transaction is about to change: another workstation's transaction
// waits until this one ends. Nothing on SQLite, whose write transaction already excludes the others.
QString lockRowsSql(Engine engine);

// Serialises, within the current write transaction, every workstation's work on one key (a table's codes, a room, a
// bill): the statement to run, with the key bound twice ("?" placeholders: a group number and a key number). Empty
// on SQLite.
QString lockKeySql(Engine engine);

// " collate nocase" after a comparison of a column with a bound text, so codes compare without regard to case as
// the columns do; nothing on PostgreSQL, whose text columns compare so by their type.
QString noCaseSql(Engine engine);

// A key column holding digits only (a day or month key), to order rows by: on PostgreSQL its text compared byte by
// byte, far cheaper there than the case-blind comparison of the column's type, and the same order for digits.
QString digitKeyOrderSql(Engine engine, const QString &column);

// Run inside a transaction before statements that group tens of thousands of rows into nearly as many groups, each
// with many sums of money, by keys that begin with a day or month number: for the rest of the transaction
// PostgreSQL groups them by sorting, which such keys make cheap, rather than in a hash table, whose sums of exact
// numbers outgrow the session's memory and spill to disk. Empty on SQLite.
QString sortedGroupingSql(Engine engine);

// Run before and after a statement executed with many rows' values (a multi-row insert): PostgreSQL otherwise plans
// each of its first executions afresh, which costs more than the rows' writing. Empty on SQLite.
QString manyValuesPlanSql(Engine engine);
QString manyValuesPlanEndSql(Engine engine);

// Date texts (ISO "yyyy-MM-dd", some with " HH:mm:ss") as expressions: the day as the text yyyymmdd, the month as
// the text yyyymm, the month as a number yyyymm, calendar months between two dates (days ignored), whole days
// between two dates (times ignored), and an ISO date text built from year, month and day expressions (numbers or
// number texts). Each takes column names or expressions.
QString dayKeySql(Engine engine, const QString &date);
QString monthKeySql(Engine engine, const QString &date);
QString monthNumberSql(Engine engine, const QString &date);
QString monthsBetweenSql(Engine engine, const QString &d1, const QString &d2);
QString daysBetweenSql(Engine engine, const QString &d1, const QString &d2);
QString isoDateSql(Engine engine, const QString &year, const QString &month, const QString &day);
// A date text moved by a number of days (an expression), as an ISO date text.
QString addDaysSql(Engine engine, const QString &date, const QString &days);
// Position of a text in another (1-based, 0 when absent), without regard to case.
QString containsAtSql(Engine engine, const QString &haystack, const QString &needle);

// The table exists in the connection's own schema (a server's current schema, the SQLite file's main database).
bool tableExists(const QSqlDatabase &db, const QString &table);

// Restore on a server: holds every other workstation's writes to these tables back until the transaction ends
// (readers go on). Empty on SQLite, whose write transaction already excludes the others.
QString lockTablesSql(Engine engine, const QStringList &tables);

// Compaction of the connected database, statement by statement; none may run inside a transaction.
QStringList compactSql(Engine engine);

// Writing a row back through a query: a table's columns as declared (a date column's type names DATE, one with a
// time DATETIME; the server declares them as the text domains date_text and datetime_text), the hidden key that
// finds one physical row (with its bound form), and a comparison that holds for two NULLs as well.
struct ColumnInfo
{
    QString name;
    QString type;
    bool notNull = false;
    QString defaultText; // the default as SQL text ('abc', 0, ...); empty when none
};
QList<ColumnInfo> tableColumns(const QSqlDatabase &db, const QString &table);
QString rowKeySql(Engine engine);
QString rowKeyParamSql(Engine engine);
QString sameValueSql(Engine engine);

// Amounts kept in text columns: the text as a number (a text that is no number reads as 0 on SQLite, NULL on a
// server, which never fails the statement).
QString textNumberSql(Engine engine, const QString &text);

} // namespace platform::data
