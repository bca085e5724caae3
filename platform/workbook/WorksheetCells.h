#pragma once

#include <QString>

#include <vector>

namespace platform {

// One cell as read from a workbook. A number keeps its value and its plain text form ("13800138000", "0.5"),
// so a phone number typed as a number reads back as the digits. A formula whose result the file does not give is
// no blank: it has no text, and an import refuses its row rather than read it as empty or 0. Nor is an error
// (a formula's error result, or an error value): its text is the error's name ("#DIV/0!"), and an import refuses
// its row too.
struct WorkbookCell
{
    enum class Kind { Empty, Text, Number, FormulaWithoutValue, Error };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;

    bool isEmpty() const { return kind == Kind::Empty; }
    // A cell that holds something, but no value an import can take.
    bool lacksValue() const { return kind == Kind::FormulaWithoutValue || kind == Kind::Error; }
    static WorkbookCell ofText(const QString &text);
    static WorkbookCell ofNumber(double value);
    static WorkbookCell formulaWithoutValue();
    static WorkbookCell ofError(const QString &name);
};

// How much of a worksheet is kept; cells beyond these are dropped while reading.
struct WorksheetLimits
{
    int rows = 10000;
    int columns = 256;
};

// The cells of one worksheet. Rows and columns are counted from 1, as in Excel; a cell never written reads empty.
class WorksheetCells
{
public:
    explicit WorksheetCells(const WorksheetLimits &limits = {});

    const WorkbookCell &cell(int row, int column) const;
    QString text(int row, int column) const { return cell(row, column).text; }
    // Highest row and column that hold a cell; 0 for an empty sheet.
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    const WorksheetLimits &limits() const { return m_limits; }

    // Stores a cell; one outside the limits is dropped (false), and one past the last row marks the sheet cut off.
    bool set(int row, int column, WorkbookCell value);

    // The sheet holds data past the last row kept: reading stopped there.
    bool cutOff() const { return m_cutOff; }
    void markCutOff() { m_cutOff = true; }

private:
    WorksheetLimits m_limits;
    std::vector<std::vector<WorkbookCell>> m_rows;
    int m_columns = 0;
    bool m_cutOff = false;
};

} // namespace platform
