/*
 * Builds the import's per-row judgments and its summary messages from worksheet cells and counts.
 * Rows and columns are numbered from 1, and captions are matched to columns in order.
 */
#include "platform/workbook/ImportCount.h"

#include <QFileInfo>

namespace platform {

// A cell that lacks a value counts as data even when its text is blank; text made only of
// whitespace does not.
bool RowHoldsData(const WorksheetCells &cells, int row, int columns)
{
    for (int column = 1; column <= columns; ++column) {
        const WorkbookCell &cell = cells.cell(row, column);
        if (cell.lacksValue() || !cell.text.trimmed().isEmpty())
            return true;
    }
    return false;
}

// The first lacking cell from the left decides the line. For example, an error whose text is
// #DIV/0! in row 5, column 2 names that row, column and the second caption, with a space before
// the error text added only when that text exists.
std::optional<QString> FormulaRefusal(const WorksheetCells &cells, int row, const QStringList &captions)
{
    for (int column = 1; column <= captions.size(); ++column) {
        const WorkbookCell &cell = cells.cell(row, column);
        if (!cell.lacksValue())
            continue;
        const QString at = QStringLiteral("第%1行第%2列（%3）").arg(row).arg(column).arg(captions.at(column - 1));
        if (cell.kind == WorkbookCell::Kind::Error)
            return at
                + QStringLiteral("是错误值%1，该行没有导入；请改正后重新导入。")
                      .arg(cell.text.isEmpty() ? QString() : QLatin1Char(' ') + cell.text);
        return at + QStringLiteral("是公式，工作簿中没有它的计算结果，该行没有导入；请把公式改为数值后重新导入。");
    }
    return std::nullopt;
}

QString ImportDoneMessage(const WorkbookImportCount &count, int lastRow)
{
    // Skipped is derived: read 10, staged 7 and one refused gives 2 skipped.
    QString text = QStringLiteral("数据导入完毕！\n读取 %1 行，导入 %2 行，跳过 %3 行（第一列为空）。")
                       .arg(count.read)
                       .arg(count.staged)
                       .arg(count.skipped());
    if (!count.refused.isEmpty())
        text += QStringLiteral("\n有 %1 行没有导入，见处理结果。").arg(count.refused.size());
    if (count.cutOff)
        text += QStringLiteral("\n只读取到第 %1 行，其后的数据没有导入。").arg(lastRow);
    return text;
}

QString NothingToImportMessage(const QString &path, int firstRow, int lastRow)
{
    return QStringLiteral("工作簿中没有可导入的数据：%1\n（第一张工作表第 %2 到 %3 行的第一列都是空的）")
        .arg(QFileInfo(path).fileName())
        .arg(firstRow)
        .arg(lastRow);
}

} // namespace platform
