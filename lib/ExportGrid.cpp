/*
 * Exports a DataGrid's shown table to an xlsx workbook and opens it. excelFormats turns each
 * column's kind and display format into an Excel number format. The captions, formats and rows go
 * into one XlsxSheet, writeXlsx writes it, and the desktop is then asked to open the file.
 */
#include "lib/Form.h"

#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridFormat.h"
#include "platform/messages/Messages.h"
#include "platform/workbook/XlsxWriter.h"

#include <QDir>
#include <QUrl>

namespace {

// Excel number formats for the grid's columns as they are shown.
QStringList excelFormats(const platform::DataGrid::Table &table)
{
    using Kind = platform::GridColumn::Kind;
    namespace fmt = platform::gridformat;
    QStringList formats;
    for (int c = 0; c < table.kinds.size(); ++c) {
        // value() yields an empty format for a column that has no entry in formats.
        const QString format = table.formats.value(c);
        switch (table.kinds.at(c)) {
        case Kind::Number:
        case Kind::Money:
            formats << fmt::excelNumberFormat(format);
            break;
        case Kind::Date:
            // A date column without a display format gets no Excel format; an H or h in the format
            // marks a date that carries a time.
            formats << (format.isEmpty() ? QString()
                                         : fmt::excelDateFormat(format,
                                             format.contains(QLatin1Char('H')) || format.contains(QLatin1Char('h'))));
            break;
        default:
            formats << QString();
        }
    }
    return formats;
}

} // namespace

bool TclassForm::ExportGridToExcel(platform::DataGrid &grid)
{
    // The name is fixed, so each export overwrites the previous one.
    const QString path = platform::paths::machineFolder() + QStringLiteral("book1.xlsx");
    const platform::DataGrid::Table table = grid.exportTable();
    platform::XlsxSheet sheet;
    sheet.captions = table.captions;
    sheet.formats = excelFormats(table);
    sheet.rows = table.rows;
    QString error;
    if (!platform::writeXlsx(path, sheet, &error))
        throw platform::FileError(QStringLiteral("无法导出到文件 %1：%2").arg(QDir::toNativeSeparators(path), error));

    if (!platform::messages().openUrl(QUrl::fromLocalFile(path))) {
        // the workbook stays written: the user is told where to find it
        platform::messages().messageBox(
            QStringLiteral("未发现安装了 Excel !\n导出的文件：%1").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("提示信息"));
        return false;
    }
    return true;
}
