#pragma once

#include "platform/workbook/ImportCount.h"
#include "platform/workbook/WorkbookReader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The batch meter reading: the rooms due staged in plcb (a per-connection table), a workbook of twelve columns
// out and back, and the review that turns every accepted row into a bill through the bill engine.

// Work done so far and the whole of it, reported after each row.
using BatchProgress = std::function<void(int done, int total)>;

// The twelve columns of the workbook, in order, and their staging columns.
QStringList BatchColumnCaptions(const std::array<QString, 4> &meterNames);
QStringList BatchStagingColumns();

// Empties plcb and stages every current tenancy whose room is paid up to a day of the month and that has no
// bill of that month yet, with its previous readings as both previous and current readings. The count staged.
int StageRoomsDue(int month, const BatchProgress &progress = {});

// The rowid after which rows are staged from now on (the rows an import adds lie above it).
qint64 LastStagedRowId();

// Writes the staged rows above a rowid (0: all) as a workbook of the twelve columns.
void ExportBatchWorkbook(const QString &path, const std::array<QString, 4> &meterNames, qint64 afterRowId = 0);

// The rows the batch import reads: 2 to 3000.
constexpr int kBatchFirstRow = 2;
constexpr int kBatchLastRow = 3000;
// What is read of the workbook: the rows up to the last one taken, the twelve columns.
constexpr platform::WorksheetLimits kBatchWorkbookLimits {kBatchLastRow, 12};

// Appends the rows 2 to 3000 of the workbook's first worksheet whose first cell is not blank; a current reading
// that is no number counts as 0, a previous reading that is no number is kept empty (the review refuses the row).
// A row with a formula whose result the workbook does not give is not staged: count.refused names its row and
// column (captioned with the meter names), and so is a row with a reading no meter can show (meter::IsReading).
// Raises WorkbookError when the workbook cannot be read,
// WorkbookCancelled when `wait` stops the reading.
platform::WorkbookImportCount ImportBatchWorkbook(const QString &path, const std::array<QString, 4> &meterNames,
    const BatchProgress &progress = {}, const platform::WorkbookWait &wait = {});
// The same for cells already read (kBatchWorkbookLimits).
platform::WorkbookImportCount StageBatchCells(const platform::WorksheetCells &cells,
    const std::array<QString, 4> &meterNames, const BatchProgress &progress = {});

// One staged row as the review takes it.
struct StagedReading
{
    QString ts; // reading month as text
    QString fw_code;
    std::array<double, 4> previous {}; // by Meter
    std::array<double, 4> current {}; // by Meter
    std::array<bool, 4> previousUnread {}; // by Meter: the workbook held no number there
};

// The staged rows above a rowid, in order.
QList<StagedReading> StagedReadings(qint64 afterRowId = 0);

struct BatchResult
{
    int posted = 0;
    QStringList lines; // one per refused row
};

// Reviews the rows in order (numbered from 1) and posts a bill for every accepted one, all in one transaction; a
// refused row is listed and not posted. The rooms are locked and read ahead a pass at a time (a room's later rows in
// later passes), so a server needs a few statements for the whole batch. A database failure posts none.
BatchResult ReviewBatch(const QList<StagedReading> &rows, const BatchProgress &progress = {});
