// Legacy .xls (BIFF) through freexl: cell values only; freexl gives texts in UTF-8 whatever the file's code page.

#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

#include <algorithm>

namespace platform::workbook_formats {

namespace {

class XlsHandle
{
public:
    XlsHandle() = default;
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    XlsHandle(const XlsHandle &) = delete;
    XlsHandle &operator=(const XlsHandle &) = delete;

    const void **out() { return &m_handle; }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

WorkbookCell cellOf(const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return WorkbookCell::ofNumber(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return WorkbookCell::ofNumber(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return WorkbookCell::ofText(value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString());
    default:
        return WorkbookCell();
    }
}

} // namespace

void readXlsWorkbook(const QString &path, WorksheetCells &cells)
{
    XlsHandle xls;
    const int opened = freexl_open(QFile::encodeName(path).constData(), xls.out());
    if (opened == FREEXL_INSUFFICIENT_MEMORY)
        throw WorkbookError(tooLargeMessage(path));
    if (opened != FREEXL_OK)
        throw WorkbookError(damagedMessage(path));

    unsigned int info = 0;
    if (freexl_get_info(xls.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError(QStringLiteral("工作簿设有密码保护，无法读取：%1").arg(QFileInfo(path).fileName()));
    if (freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0
        || freexl_select_active_worksheet(xls.get(), 0) != FREEXL_OK)
        throw WorkbookError(noSheetMessage(path));

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.get(), &rows, &columns) != FREEXL_OK)
        throw WorkbookError(damagedMessage(path));
    rows = std::min(rows, unsigned(std::max(cells.limits().rows, 0)));
    columns = std::min<unsigned>(columns, unsigned(std::max(cells.limits().columns, 0)));
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value {};
            if (freexl_get_cell_value(xls.get(), r, c, &value) != FREEXL_OK)
                throw WorkbookError(damagedMessage(path));
            cells.set(int(r) + 1, int(c) + 1, cellOf(value));
        }
    }
}

} // namespace platform::workbook_formats
