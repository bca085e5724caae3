#pragma once

#include "platform/grid/DataGrid.h"

// Grid columns of the report windows.
namespace reports::columns {

using platform::GridColumn;

inline GridColumn text(const char *field, const QString &caption = {})
{
    return GridColumn::of(QString::fromLatin1(field), caption);
}

inline GridColumn date(const char *field, const QString &caption)
{
    return GridColumn::of(QString::fromLatin1(field), caption, GridColumn::Kind::Date);
}

// An amount with its total in the footer ("0.00").
inline GridColumn money(const char *field, const QString &caption = {}, bool total = true)
{
    GridColumn column = GridColumn::of(QString::fromLatin1(field), caption, GridColumn::Kind::Money);
    if (total)
        column.summary = GridColumn::Summary::Sum;
    return column;
}

// A number shown as stored; with total, summed in the footer.
inline GridColumn number(const char *field, const QString &caption, bool total = false)
{
    GridColumn column = GridColumn::of(QString::fromLatin1(field), caption, GridColumn::Kind::Number);
    if (total)
        column.summary = GridColumn::Summary::Sum;
    return column;
}

// A text column whose footer counts the rows ("退房数：" 3).
inline GridColumn counted(const char *field, const QString &caption, const QString &countLabel)
{
    GridColumn column = GridColumn::of(QString::fromLatin1(field), caption);
    column.summary = GridColumn::Summary::RowCount;
    column.summaryText = countLabel + QStringLiteral("%1");
    return column;
}

} // namespace reports::columns
