#pragma once

#include "platform/workbook/WorksheetCells.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// What an import took from a worksheet: the data rows holding anything, those staged, those refused (one line
// each, naming the row and the column), the others skipped for lacking the key column; and whether the sheet went
// on past the last row read.
struct WorkbookImportCount
{
    int read = 0;
    int staged = 0;
    QStringList refused;
    bool cutOff = false;

    int skipped() const { return read - staged - int(refused.size()); }
};

// The line that refuses a row with a formula whose result the workbook does not give, or with an error, among its
// first `captions.size()` cells (captioned in order), or nothing. Such a row is not staged: its value is unknown.
std::optional<QString> FormulaRefusal(const WorksheetCells &cells, int row, const QStringList &captions);

// Whether the row holds more than blanks in its first `columns` cells.
bool RowHoldsData(const WorksheetCells &cells, int row, int columns);

// "数据导入完毕！" with the counts, and a word on the rows past the last one read.
QString ImportDoneMessage(const WorkbookImportCount &count, int lastRow);

// Nothing could be staged from the workbook.
QString NothingToImportMessage(const QString &path, int firstRow, int lastRow);

} // namespace platform
