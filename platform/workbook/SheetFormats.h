#pragma once

// The readers behind readFirstWorksheet, one per file format. Each fills the cells of the first worksheet and
// throws WorkbookError with a message naming the file.

#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/WorksheetCells.h"
#include "platform/workbook/ZipDirectory.h"
#include "platform/workbook/ZipMemberStream.h"

#include <QIODevice>
#include <QString>

namespace platform::workbook_formats {

// What the members of an archive may say they unpack to, all together; more is refused before anything is unpacked.
constexpr quint64 kMaxStatedSize = 256ULL * 1024 * 1024;
// What the members a reader opens may really unpack to, all together. A workbook of several thousand rows of a dozen
// columns unpacks to a few MB where it is read; the parser takes seconds over this much.
constexpr quint64 kMaxUnpackedSize = 32ULL * 1024 * 1024;
// The text kept from a workbook.
constexpr qint64 kMaxTextCharacters = 16LL * 1024 * 1024;

void readXlsxWorkbook(QIODevice &archive, const ZipDirectory &directory, UnpackBudget &budget, const QString &path,
    WorksheetCells &cells);
void readOdsWorkbook(QIODevice &archive, const ZipDirectory &directory, UnpackBudget &budget, const QString &path,
    WorksheetCells &cells);
void readXlsWorkbook(const QString &path, WorksheetCells &cells, const WorkbookWait &wait = {});
// The program that reads .xls in its own process; empty (the default): the one KELVORA_XLS_HELPER names, else
// kelvora-xls beside the running program. Tests put a misbehaving one in its place.
void setXlsHelperProgram(const QString &program);
// Tests: a pause before each piece of an .xlsx or .ods is unpacked, so that a small workbook reads slowly; 0 (the
// default) for none.
void setUnpackPause(int milliseconds);

// A whole number written in decimal digits, clamped to `most` however many digits it has; -1 when the text is not
// such a number.
qint64 clampedNumber(QStringView digits, qint64 most);

// Messages shared by the readers.
QString damagedMessage(const QString &path);
QString tooLargeMessage(const QString &path);
QString noSheetMessage(const QString &path);
QString cancelledMessage();

} // namespace platform::workbook_formats
