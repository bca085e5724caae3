/*
 * Writes one worksheet to .xlsx through libxlsxwriter. writeXlsx sizes the sheet to the widest row
 * or caption and sets column widths from fittedWidths. It writes the captions bold in row 0 and
 * each data row one below its index, choosing the library call by the value's type. It then closes
 * the workbook into a file beside the target and commits that file over the path. Writer owns the
 * library workbook and caches one format per number format and boldness, so cells that repeat a
 * format share it; any library error stops the write with a message.
 */
#include "platform/workbook/XlsxWriter.h"

#include "platform/base/ChosenFile.h"
#include "platform/base/Error.h"
#include "platform/base/FloatText.h"
#include "platform/base/Values.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace platform {

namespace {

// cellText cuts longer texts, captions included, to this many UTF-16 code units.
constexpr int kMaxTextLength = 32767; // Excel's limit for one cell
// Bounds of a fitted column width, applied after fittedWidths adds two units of padding.
constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 60;

bool isNumber(const QVariant &value)
{
    return platform::IsNumericValue(value);
}

// Width of a text in Excel's character units: wide (CJK) characters count twice.
int textWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

bool excelDate(const QDateTime &dt, lxw_datetime *out)
{
    // Refusing a year outside 1900..9999 sends the value to the text branch of writeXlsx.
    if (!dt.isValid() || dt.date().year() < 1900 || dt.date().year() > 9999)
        return false;
    // Only whole seconds are carried over; milliseconds are dropped.
    out->year = dt.date().year();
    out->month = dt.date().month();
    out->day = dt.date().day();
    out->hour = dt.time().hour();
    out->min = dt.time().minute();
    out->sec = dt.time().second();
    return true;
}

QString cellText(const QVariant &value)
{
    QString text = value.toString();
    if (text.size() > kMaxTextLength)
        text.truncate(kMaxTextLength);
    return text;
}

QString describe(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

// A workbook being written; freed without writing anything unless closed.
class Writer
{
public:
    // m_workbook stays null when the library cannot create the workbook, and writeXlsx checks
    // workbook() before using it.
    explicit Writer(const QByteArray &file)
    {
        // texts go to the shared string table, which every reader (ours among them) understands; constant-memory
        // mode would write them inline
        m_workbook = workbook_new(file.constData());
    }
    // Frees only a workbook that was never closed: the library's close releases it, which is why
    // close() clears the pointer first.
    ~Writer()
    {
        if (m_workbook)
            lxw_workbook_free(m_workbook);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    lxw_workbook *workbook() const { return m_workbook; }
    lxw_error close()
    {
        lxw_workbook *workbook = m_workbook;
        m_workbook = nullptr;
        return workbook_close(workbook);
    }

    // The workbook owns the formats; the cache returns the same one for a repeated key, so each
    // pair of number format and boldness is added once.
    lxw_format *format(const QString &numberFormat, bool bold = false)
    {
        // The marker appended for bold keeps the bold and plain formats of the same number format
        // apart.
        const QString key = numberFormat + (bold ? QStringLiteral("\x01b") : QString());
        auto it = m_formats.constFind(key);
        if (it != m_formats.constEnd())
            return it.value();
        lxw_format *f = workbook_add_format(m_workbook);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (bold)
            format_set_bold(f);
        m_formats.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_workbook = nullptr;
    QHash<QString, lxw_format *> m_formats;
};

// Width per column is the widest of the caption (plus one for bold) and every cell, plus two,
// bounded to kMinWidth..kMaxWidth; for example, caption "Name" (5) and cell "Alexander" (9) give
// 11, and a 100-unit text gives 102, bounded to 60.
QList<double> fittedWidths(const XlsxSheet &sheet, int columns)
{
    QList<double> widths(columns, 0);
    for (int c = 0; c < columns; ++c)
        widths[c] = textWidth(sheet.captions.value(c)) + 1; // bold
    for (const QVariantList &row : sheet.rows) {
        for (int c = 0; c < columns && c < row.size(); ++c) {
            const QVariant &v = row.at(c);
            int w = 0;
            if (v.isNull())
                continue;
            // Dates and date-times take fixed widths that fit yyyy-mm-dd and yyyy-mm-dd hh:mm:ss,
            // and numbers take their text length plus four.
            if (v.typeId() == QMetaType::QDate)
                w = 10;
            else if (v.typeId() == QMetaType::QDateTime)
                w = 19;
            else if (v.typeId() == QMetaType::Bool)
                w = 5;
            else if (isNumber(v))
                w = int(FloatToText(v.toDouble()).size()) + 4; // room for separators and decimals
            else
                w = textWidth(v.toString());
            widths[c] = qMax(widths[c], double(w));
        }
    }
    for (double &w : widths)
        w = qBound(kMinWidth, w + 2, kMaxWidth);
    return widths;
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool writeXlsx(const QString &path, const XlsxSheet &sheet, QString *error)
{
    // The count is the largest of the captions and every row, so widths are also set for columns
    // that only some rows fill.
    int columns = int(sheet.captions.size());
    for (const QVariantList &row : sheet.rows)
        columns = qMax(columns, int(row.size()));
    // One row more than the data is needed because the caption row takes row 0, even when there
    // are no captions.
    if (sheet.rows.size() + 1 > LXW_ROW_MAX)
        return fail(error, QStringLiteral("行数超过了工作表的上限"));

    // Written in a folder of ours beside the target and renamed over it, so a failed write leaves the previous file
    // alone, and the library (which opens its file by name) never writes through a link planted there
    std::optional<paths::WrittenBeside> beside;
    try {
        beside.emplace(path);
    } catch (const FileError &e) {
        return fail(error, e.message());
    }
    const QByteArray part = QFile::encodeName(beside->path());
    Writer writer(part);
    if (!writer.workbook())
        return fail(error, QStringLiteral("无法创建工作簿"));
    lxw_worksheet *sheetOut = workbook_add_worksheet(writer.workbook(), nullptr);
    if (!sheetOut)
        return fail(error, QStringLiteral("无法创建工作表"));

    const QList<double> widths = fittedWidths(sheet, columns);
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheetOut, lxw_col_t(c), lxw_col_t(c), widths.at(c), nullptr);

    lxw_format *bold = writer.format(QString(), true);
    for (int c = 0; c < sheet.captions.size(); ++c)
        worksheet_write_string(sheetOut, 0, lxw_col_t(c), cellText(sheet.captions.at(c)).toUtf8().constData(), bold);

    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList &row = sheet.rows.at(r);
        const lxw_row_t at = lxw_row_t(r + 1);
        for (int c = 0; c < row.size(); ++c) {
            const QVariant &v = row.at(c);
            const QString numberFormat = sheet.formats.value(c);
            const lxw_col_t col = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            lxw_datetime dt {};
            // Null or invalid values leave the cell empty.
            if (v.isNull() || !v.isValid())
                continue;
            if (v.typeId() == QMetaType::Bool) {
                e = worksheet_write_boolean(sheetOut, at, col, v.toBool() ? 1 : 0, nullptr);
            } else if (isNumber(v) && std::isfinite(v.toDouble())) {
                e = worksheet_write_number(
                    sheetOut, at, col, v.toDouble(), numberFormat.isEmpty() ? nullptr : writer.format(numberFormat));
            } else if (v.typeId() == QMetaType::QDate && excelDate(QDateTime(v.toDate(), QTime(0, 0)), &dt)) {
                // A date is written as midnight of that day; a date or date-time that excelDate
                // refuses falls to the text branch.
                e = worksheet_write_datetime(sheetOut, at, col, &dt,
                    writer.format(numberFormat.isEmpty() ? QStringLiteral("yyyy-mm-dd") : numberFormat));
            } else if (v.typeId() == QMetaType::QDateTime && excelDate(v.toDateTime(), &dt)) {
                e = worksheet_write_datetime(sheetOut, at, col, &dt,
                    writer.format(numberFormat.isEmpty() ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : numberFormat));
            } else {
                // Out-of-range dates become yyyy-MM-dd text, and anything else goes through
                // toString, cut to kMaxTextLength; an empty result writes no cell.
                const QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                    : isNumber(v)                                   ? FloatToText(v.toDouble())
                                                                    : cellText(v);
                if (text.isEmpty())
                    continue;
                e = worksheet_write_string(sheetOut, at, col, text.toUtf8().constData(), nullptr);
            }
            // Row r + 2 and column c + 1 are 1-based as the sheet shows them, and the row counts
            // the caption row.
            if (e != LXW_NO_ERROR)
                return fail(
                    error, QStringLiteral("第 %1 行第 %2 列无法写入: %3").arg(r + 2).arg(c + 1).arg(describe(e)));
        }
    }

    // The library writes the file only on close, so only after this succeeds is there anything to
    // commit.
    const lxw_error closed = writer.close();
    if (closed != LXW_NO_ERROR)
        return fail(error, describe(closed));
    try {
        beside->commit();
    } catch (const FileError &e) {
        return fail(error, e.message());
    }
    return true;
}

// Gives no number formats, so every value takes its default format.
bool writeXlsx(const QString &path, const QStringList &captions, const QList<QVariantList> &rows, QString *error)
{
    XlsxSheet sheet;
    sheet.captions = captions;
    sheet.rows = rows;
    return writeXlsx(path, sheet, error);
}

} // namespace platform
