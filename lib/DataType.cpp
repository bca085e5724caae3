#include "lib/DataType.h"

#include "lib/AllClass.h"
#include "lib/StatementError.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"

void TclassDataType::OpenSql(const QString &sql, platform::Dataset &query, const QVariantList &params)
{
    query.Close();
    query.SetSql(sql);
    query.SetParams(params);
    try {
        query.Open();
    } catch (const platform::AppError &error) {
        // the driver's error is dropped: what leaves here is the logged statement, or, when the server connection
        // has gone or another workstation held the data too long, that message
        LogStatementErrorAndRaise(sql, error.message());
    }
}

bool TclassDataType::HasRows(const QString &sql, platform::Dataset &query, const QVariantList &params)
{
    OpenSql(sql, query, params);
    return query.RecordCount() > 0;
}

bool TclassDataType::ExecSql(const QString &sql, platform::Dataset &query, const QVariantList &params)
{
    query.Close();
    query.SetSql(sql);
    query.SetParams(params);
    return query.ExecSql();
}
