#pragma once

// The readers behind readFirstWorksheet, one per file format. Each fills the cells of the first worksheet and
// throws WorkbookError with a message naming the file.

#include "platform/workbook/WorksheetCells.h"

#include <QString>

namespace platform::workbook_formats {

enum class ZipWorkbook { Xlsx, Ods };

void readZipWorkbook(const QString &path, ZipWorkbook format, WorksheetCells &cells);
void readXlsWorkbook(const QString &path, WorksheetCells &cells);

// Messages shared by the readers.
QString damagedMessage(const QString &path);
QString tooLargeMessage(const QString &path);
QString noSheetMessage(const QString &path);

} // namespace platform::workbook_formats
