#pragma once

// The readers behind readFirstWorksheet, one per file format. Each fills the cells of the first worksheet and
// throws WorkbookError with a message naming the file.

#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/WorksheetCells.h"
#include "platform/workbook/ZipDirectory.h"

#include <QIODevice>
#include <QString>

namespace platform::workbook_formats {

// Limits on what an archive may unpack to and on the text kept from it.
constexpr quint64 kMaxUnpackedSize = 256ULL * 1024 * 1024;
constexpr qint64 kMaxTextCharacters = 16LL * 1024 * 1024;

void readXlsxWorkbook(QIODevice &archive, const ZipDirectory &directory, const QString &path, WorksheetCells &cells);
void readOdsWorkbook(QIODevice &archive, const ZipDirectory &directory, const QString &path, WorksheetCells &cells);
void readXlsWorkbook(const QString &path, WorksheetCells &cells, const WorkbookWait &wait = {});
// The program that reads .xls in its own process; empty (the default): the one KELVORA_XLS_HELPER names, else
// kelvora-xls beside the running program. Tests put a misbehaving one in its place.
void setXlsHelperProgram(const QString &program);

// Messages shared by the readers.
QString damagedMessage(const QString &path);
QString tooLargeMessage(const QString &path);
QString noSheetMessage(const QString &path);

} // namespace platform::workbook_formats
