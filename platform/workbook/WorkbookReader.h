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

// Called about every 50 ms while a workbook is read in a process of its own (legacy .xls), so a window can stay
// responsive and offer to stop; returns false to stop reading (WorkbookCancelled). Headless callers pass none.
using WorkbookWait = std::function<bool()>;

// Reads the first worksheet of an .xlsx, .ods or legacy .xls workbook, recognised by its content (not its name).
// Formulas give their cached results; nothing in the workbook is run. A formula saved without its result (and every
// formula of a legacy .xls, which gives none) reads as WorkbookCell::Kind::FormulaWithoutValue. Cells beyond the
// limits are dropped. Throws WorkbookError.
WorksheetCells readFirstWorksheet(
    const QString &path, const WorksheetLimits &limits = {}, const WorkbookWait &wait = {});

} // namespace platform
