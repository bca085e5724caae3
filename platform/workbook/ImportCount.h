#pragma once

#include "platform/workbook/WorksheetCells.h"

#include <QString>

namespace platform {

// What an import took from a worksheet: the data rows holding anything, those staged (the others lack the key
// column), and whether the sheet went on past the last row read.
struct WorkbookImportCount
{
    int read = 0;
    int staged = 0;
    bool cutOff = false;

    int skipped() const { return read - staged; }
};

// Whether the row holds more than blanks in its first `columns` cells.
bool RowHoldsData(const WorksheetCells &cells, int row, int columns);

// "数据导入完毕！" with the counts, and a word on the rows past the last one read.
QString ImportDoneMessage(const WorkbookImportCount &count, int lastRow);

// Nothing could be staged from the workbook.
QString NothingToImportMessage(const QString &path, int firstRow, int lastRow);

} // namespace platform
