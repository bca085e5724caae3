#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace platform::data {

// "?, ?, ?": n placeholders for a list of values (an IN list, a row of VALUES).
QString placeholders(int n);

// Splits values into lists of at most `size` (IN lists of bounded length), in order.
template <typename T>
QList<QList<T>> chunksOf(const QList<T> &values, int size)
{
    QList<QList<T>> out;
    for (qsizetype first = 0; first < values.size(); first += size)
        out << values.mid(first, size);
    return out;
}

// Writes rows into a table many to a statement: a server answers each statement in one round trip, however many
// rows it carries. The rows go out when a statement is full and at finish(); a failing statement calls the failure
// handler with the statement and the driver's reason (by default it raises SqlError). On a PostgreSQL server the rows
// go out by COPY instead, thousands at a time (ServerCopy.h), and by statements only where COPY cannot take them.
class BatchInsert
{
public:
    using Failure = std::function<void(const QString &text)>;

    BatchInsert(const QSqlDatabase &db, const QString &table, const QStringList &columns, int rowsPerStatement = 100,
        Failure failure = {});
    BatchInsert(const BatchInsert &) = delete;
    BatchInsert &operator=(const BatchInsert &) = delete;

    // One row: a value for every column, in the columns' order.
    void add(const QVariantList &values);
    // Writes the rows still held.
    void finish();

private:
    QString statementFor(int rows) const;
    void flush();
    void writeStatements();
    void write(QSqlQuery &q, const QVariantList &values);

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columnNames;
    bool m_copy = false;
    QString m_head;
    int m_columns = 0;
    int m_rowsPerStatement = 1;
    Failure m_failure;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    QVariantList m_pending;
};

} // namespace platform::data
