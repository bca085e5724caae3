/*
 * Reads the first column of a statement's result into a string list, opening the statement through
 * the shared data type helper.
 */
#include "lib/AllClass.h"
#include "lib/FormBase.h"

QStringList TclassFormBase::FirstColumnToList(const QString &sql, platform::Dataset &query, const QVariantList &params)
{
    QStringList list;
    GetDataType().OpenSql(sql, query, params);
    query.First();
    const int count = query.RecordCount();
    for (int i = 0; i < count; ++i) {
        const platform::Field field = query.Fields(0);
        list << (field.IsNull() ? QStringLiteral(" ") : field.AsString());
        query.Next();
    }
    return list;
}
