/*
 * Keeps a worksheet as rows of cell vectors, grown only as far as written cells need; set drops
 * cells outside the limits and notes data below the last row, and cell answers a shared empty cell
 * for any position not stored.
 */
#include "platform/workbook/WorksheetCells.h"

#include "platform/base/FloatText.h"

#include <utility>

namespace platform {

WorkbookCell WorkbookCell::ofText(const QString &text)
{
    WorkbookCell cell;
    // Empty text yields an Empty cell, not an empty Text one.
    if (!text.isEmpty()) {
        cell.kind = Kind::Text;
        cell.text = text;
    }
    return cell;
}

WorkbookCell WorkbookCell::ofNumber(double value)
{
    WorkbookCell cell;
    cell.kind = Kind::Number;
    cell.number = value;
    cell.text = FloatToText(value);
    return cell;
}

WorkbookCell WorkbookCell::formulaWithoutValue()
{
    WorkbookCell cell;
    cell.kind = Kind::FormulaWithoutValue;
    return cell;
}

WorkbookCell WorkbookCell::ofError(const QString &name)
{
    WorkbookCell cell;
    cell.kind = Kind::Error;
    cell.text = name;
    return cell;
}

WorksheetCells::WorksheetCells(const WorksheetLimits &limits)
    : m_limits(limits)
{ }

const WorkbookCell &WorksheetCells::cell(int row, int column) const
{
    static const WorkbookCell empty;
    if (row < 1 || column < 1 || row > int(m_rows.size()))
        return empty;
    const std::vector<WorkbookCell> &cells = m_rows[size_t(row - 1)];
    return column <= int(cells.size()) ? cells[size_t(column - 1)] : empty;
}

bool WorksheetCells::set(int row, int column, WorkbookCell value)
{
    // Only a nonempty cell below the last row, in a column that would be kept, marks the sheet cut
    // off.
    if (row > m_limits.rows && column >= 1 && column <= m_limits.columns && !value.isEmpty())
        m_cutOff = true;
    if (row < 1 || column < 1 || row > m_limits.rows || column > m_limits.columns)
        return false;
    if (value.isEmpty() && cell(row, column).isEmpty())
        return true;
    // Example: set(3, 2, …) on an empty sheet grows the rows to 3 and row 3 to 2 cells, so
    // rowCount is 3 and columnCount 2.
    if (row > int(m_rows.size()))
        m_rows.resize(size_t(row));
    std::vector<WorkbookCell> &cells = m_rows[size_t(row - 1)];
    if (column > int(cells.size()))
        cells.resize(size_t(column));
    cells[size_t(column - 1)] = std::move(value);
    if (column > m_columns)
        m_columns = column;
    return true;
}

} // namespace platform
