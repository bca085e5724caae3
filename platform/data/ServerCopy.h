#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace platform::data {

// Rows written into a table of a PostgreSQL server by COPY on the connection's own session (inside its transaction):
// one round trip for thousands of rows, where a multi-row insert needs one per statement and the server parses every
// value as part of it. `values` holds the rows one after another, a value for every column in the columns' order;
// each value reaches the server as the same text an insert would bind (numbers in their shortest exact form).
enum class CopyOutcome {
    Written,
    NotTaken, // nothing sent: not a server connection, a statement still running on it, a value of another kind
    Failed, // the server refused the rows (the transaction is then failed); *error says why
};
CopyOutcome copyRows(const QSqlDatabase &db, const QString &table, const QStringList &columns,
    const QVariantList &values, QString *error);

} // namespace platform::data
