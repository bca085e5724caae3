#pragma once

#include "platform/base/Error.h"
#include "platform/workbook/WorksheetCells.h"

#include <QString>

namespace platform {

// A workbook that cannot be read: missing, unsupported, damaged, protected or too large.
class WorkbookError : public AppError
{
public:
    using AppError::AppError;
};

// Reads the first worksheet of an .xlsx, .ods or legacy .xls workbook, recognised by its content (not its name).
// Formulas give their cached results; nothing in the workbook is run. Cells beyond the limits are dropped.
// Throws WorkbookError.
WorksheetCells readFirstWorksheet(const QString &path, const WorksheetLimits &limits = {});

} // namespace platform
