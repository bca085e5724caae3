#pragma once

#include "platform/base/Error.h"
#include "platform/workbook/WorksheetCells.h"

#include <QString>

#include <functional>

namespace platform {

// A workbook that cannot be read: missing, unsupported, damaged, protected or too large.
class WorkbookError : public AppError
{
public:
    using AppError::AppError;
};

// The operator stopped the reading; nothing was taken from the workbook.
class WorkbookCancelled : public WorkbookError
{
public:
    using WorkbookError::WorkbookError;
};

// Asked on the reading thread while a workbook is read: before each piece of an .xlsx or .ods is unpacked, and after
// each piece of the .xls helper's answer or 50 ms without one. False stops the reading (WorkbookCancelled). It must be
// safe to call from the thread that reads (a flag, no widgets). Headless callers pass none.
using WorkbookWait = std::function<bool()>;

// Reads the first worksheet of an .xlsx, .ods or legacy .xls workbook, recognised by its content (not its name).
// Formulas give their cached results; nothing in the workbook is run. A formula saved without its result reads as
// WorkbookCell::Kind::FormulaWithoutValue, an error result or value as WorkbookCell::Kind::Error. Cells beyond the
// limits are dropped. Throws WorkbookError.
// Uses no widgets and no database, so it may run on a thread of its own (see WorkbookWaitDialog.h).
WorksheetCells readFirstWorksheet(
    const QString &path, const WorksheetLimits &limits = {}, const WorkbookWait &wait = {});

} // namespace platform
