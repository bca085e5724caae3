#pragma once

#include "platform/data/Dataset.h"

#include <QString>
#include <QVariantList>

// Runs statements on a query given by the caller. Values are bound as parameters ('?' placeholders).
class TclassDataType
{
public:
    // Closes the query, sets the statement and opens it. On failure the statement (with its placeholders)
    // is appended to the daily error log and a platform::SqlError carrying it is raised.
    void OpenSql(const QString &sql, platform::Dataset &query, const QVariantList &params = {});
    // OpenSql, then true when the result has at least one row. The query stays open on its first row.
    bool HasRows(const QString &sql, platform::Dataset &query, const QVariantList &params = {});
    // Runs a statement that returns no rows. False on any error; nothing is logged or shown.
    // Afterwards the query is closed and holds the statement as its text.
    bool ExecSql(const QString &sql, platform::Dataset &query, const QVariantList &params = {});
};
