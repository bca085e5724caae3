#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace platform {

// One worksheet to write: a bold header row of captions, then the rows.
struct XlsxSheet
{
    QStringList captions;
    // Excel number format per column ("0.00", "#,##0.00", "yyyy-mm-dd"); empty or missing = the default for the
    // value (general for numbers, "yyyy-mm-dd" for dates, "yyyy-mm-dd hh:mm:ss" for date-times).
    QStringList formats;
    QList<QVariantList> rows;
};

// Writes a new .xlsx file (replacing any regular file at the path; never through a link, into something that is no
// regular file or over the database: paths::WrittenBeside) with one worksheet. Values: numbers as numbers,
// QDate/QDateTime as Excel dates, bool as TRUE/FALSE, null as an empty cell, anything else as text.
// Column widths are fitted roughly to the texts. False with a message in *error when the file cannot be
// written.
bool writeXlsx(const QString &path, const XlsxSheet &sheet, QString *error);
bool writeXlsx(const QString &path, const QStringList &captions, const QList<QVariantList> &rows, QString *error);

} // namespace platform
