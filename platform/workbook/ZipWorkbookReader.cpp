// .xlsx and .ods through liborcus, into our own import interfaces: only the first sheet's values are kept and no
// formula is evaluated (a formula cell gives the result saved with the file).

#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <cctype>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::workbook_formats {

namespace {

namespace ss = orcus::spreadsheet;

// Orcus hands over UTF-8 views that are not null-terminated, so the length is passed explicitly.
QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Collects the workbook's shared strings in arrival order; the index a method returns is what
// set_string later receives as its id.
class SharedStrings : public ss::iface::import_shared_strings
{
public:
    size_t append(std::string_view s) override
    {
        m_strings.emplace_back(s);
        return m_strings.size() - 1;
    }
    // Reuses the index for text seen before through add; strings stored by append or
    // commit_segments are not entered in the lookup.
    size_t add(std::string_view s) override
    {
        const auto found = m_index.find(std::string(s));
        if (found != m_index.end())
            return found->second;
        const size_t index = append(s);
        m_index.emplace(std::string(s), index);
        return index;
    }
    void set_segment_font(size_t) override { }
    void set_segment_bold(bool) override { }
    void set_segment_italic(bool) override { }
    void set_segment_font_name(std::string_view) override { }
    void set_segment_font_size(double) override { }
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override { }
    // Rich-text runs arrive as separate segments and are joined here as plain text; every
    // formatting call above is ignored.
    void append_segment(std::string_view s) override { m_segments.append(s); }
    size_t commit_segments() override
    {
        const size_t index = append(m_segments);
        m_segments.clear();
        return index;
    }

    // An id outside the table gives empty text.
    QString text(size_t index) const { return index < m_strings.size() ? fromUtf8(m_strings[index]) : QString(); }

private:
    std::vector<std::string> m_strings;
    std::unordered_map<std::string, size_t> m_index;
    std::string m_segments;
};

// Where the cells of one sheet go; only the first sheet keeps them.
class SheetSink;

// Receives one formula cell at a time from orcus and keeps only its saved result; the formula text
// itself is dropped.
class CachedFormulaResult : public ss::iface::import_formula
{
public:
    explicit CachedFormulaResult(SheetSink &sheet)
        : m_sheet(sheet)
    { }
    void set_position(ss::row_t row, ss::col_t col) override
    {
        m_row = row;
        m_col = col;
        // Cleared for each new position, so a formula saved without a result becomes an empty
        // cell.
        m_result = WorkbookCell();
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override { }
    void set_shared_formula_index(size_t) override { }
    void set_result_string(std::string_view value) override { m_result = WorkbookCell::ofText(fromUtf8(value)); }
    void set_result_value(double value) override { m_result = WorkbookCell::ofNumber(value); }
    void set_result_bool(bool value) override { m_result = boolCell(value); }
    void set_result_empty() override { m_result = WorkbookCell(); }
    void commit() override;

    // Booleans become the text TRUE or FALSE, for plain cells and formula results alike.
    static WorkbookCell boolCell(bool value) { return WorkbookCell::ofText(value ? "TRUE" : "FALSE"); }

private:
    SheetSink &m_sheet;
    ss::row_t m_row = 0;
    ss::col_t m_col = 0;
    WorkbookCell m_result;
};

// Turns orcus's cell calls into WorksheetCells values; with a null cells pointer, as for every
// sheet after the first, each call is ignored.
class SheetSink : public ss::iface::import_sheet
{
public:
    SheetSink(WorksheetCells *cells, const SharedStrings &strings)
        : m_cells(cells)
        , m_strings(strings)
        , m_formula(*this)
    { }

    // Orcus counts rows and columns from 0 and WorksheetCells from 1; rows at or past the sheet's
    // row limit are dropped.
    void put(ss::row_t row, ss::col_t col, WorkbookCell cell)
    {
        if (m_cells && row >= 0 && col >= 0 && row < m_cells->limits().rows)
            m_cells->set(int(row) + 1, int(col) + 1, std::move(cell));
    }

    ss::iface::import_formula *get_formula() override { return &m_formula; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        put(row, col, WorkbookCell::ofText(fromUtf8(s)));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) override
    {
        if (m_cells)
            put(row, col, WorkbookCell::ofText(m_strings.text(id)));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        put(row, col, WorkbookCell::ofNumber(value));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override
    {
        put(row, col, CachedFormulaResult::boolCell(value));
    }
    // The date is written as yyyy-MM-dd, with HH:mm:ss added only when the time is valid and not
    // exactly midnight; fractional seconds are cut off by the int conversion.
    void set_date_time(
        ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute, double second) override
    {
        const QDate date(year, month, day);
        const QTime time(hour, minute, int(second));
        QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
        if (time.isValid() && time != QTime(0, 0))
            text += time.toString(QStringLiteral(" HH:mm:ss"));
        put(row, col, WorkbookCell::ofText(text));
    }
    void set_format(ss::row_t, ss::col_t, size_t) override { }
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override { }
    // Copies the cell at row into the count rows below it, stopping at the row limit; for example
    // row 4 with count 3 fills rows 5, 6 and 7.
    void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t count) override
    {
        if (!m_cells || row < 0 || col < 0)
            return;
        const WorkbookCell source = m_cells->cell(int(row) + 1, int(col) + 1);
        for (ss::row_t r = row + 1; r <= row + count && r < m_cells->limits().rows; ++r)
            put(r, col, source);
    }
    // The largest sheet orcus may address: 1048576 rows by 16384 columns.
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
    WorksheetCells *m_cells;
    const SharedStrings &m_strings;
    CachedFormulaResult m_formula;
};

void CachedFormulaResult::commit()
{
    m_sheet.put(m_row, m_col, m_result);
}

// Cell references in A1 style ("B2", "$A$1", "A1:C3", "Sheet1!A1"), counted from 0 as orcus does.
class A1References : public ss::iface::import_reference_resolver
{
public:
    ss::src_address_t resolve_address(std::string_view address) override
    {
        ss::src_address_t result {0, 0, 0};
        std::string_view rest = withoutSheet(address);
        // A single address needs both column letters and a row number, and nothing may follow;
        // "B2" gives row 1, column 1.
        if (!readPart(rest, result.row, result.column, true, true) || !rest.empty())
            throw std::invalid_argument("bad cell reference");
        return result;
    }
    ss::src_range_t resolve_range(std::string_view range) override
    {
        std::string_view rest = withoutSheet(range);
        const size_t colon = rest.find(':');
        std::string_view first = rest.substr(0, colon);
        std::string_view last = colon == std::string_view::npos ? first : rest.substr(colon + 1);
        // A part that names only columns or only rows keeps these defaults, so "A:C" covers every
        // row of columns 0 to 2 and "1:3" covers rows 0 to 2 across all 16384 columns.
        ss::src_range_t result {{0, 0, 0}, {0, kLastRow, kLastColumn}};
        if (!readPart(first, result.first.row, result.first.column, false, false) || !first.empty()
            || !readPart(last, result.last.row, result.last.column, false, false) || !last.empty())
            throw std::invalid_argument("bad range reference");
        return result;
    }

private:
    static constexpr ss::row_t kLastRow = 1048575;
    static constexpr ss::col_t kLastColumn = 16383;

    // Drops everything up to the last '!', so "Sheet1!A1" reads as "A1".
    static std::string_view withoutSheet(std::string_view text)
    {
        const size_t bang = text.rfind('!');
        return bang == std::string_view::npos ? text : text.substr(bang + 1);
    }

    // Reads "$A$1", "A" or "1" from the front of the text; what is missing keeps its value unless required.
    static bool readPart(std::string_view &text, ss::row_t &row, ss::col_t &column, bool needColumn, bool needRow)
    {
        size_t at = 0;
        if (at < text.size() && text[at] == '$')
            ++at;
        long long col = 0;
        size_t letters = 0;
        // At most four letters and eight digits are read; anything left over stays in the text,
        // and the callers reject it as a bad reference because the text is not empty.
        for (; at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])) && letters < 4; ++at, ++letters)
            col = col * 26 + (std::toupper(static_cast<unsigned char>(text[at])) - 'A' + 1);
        if (at < text.size() && text[at] == '$')
            ++at;
        long long number = 0;
        size_t digits = 0;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 8; ++at, ++digits)
            number = number * 10 + (text[at] - '0');
        // A part must hold at least letters or digits; "$" alone fails.
        if ((needColumn && !letters) || (needRow && !digits) || (!letters && !digits))
            return false;
        if (letters) {
            // Columns run from A = 1, so "XFD" is 16384 and becomes column 16383, the last
            // allowed; "XFE" fails.
            if (col - 1 > kLastColumn)
                return false;
            column = ss::col_t(col - 1);
        }
        if (digits) {
            // Row 0 does not exist in A1 style, so "A0" fails.
            if (number < 1 || number - 1 > kLastRow)
                return false;
            row = ss::row_t(number - 1);
        }
        text.remove_prefix(at);
        return true;
    }
};

// The factory orcus builds the workbook through: one shared string table and reference resolver
// for every sheet, and one SheetSink per sheet in the order orcus appends them.
class FirstSheetFactory : public ss::iface::import_factory
{
public:
    explicit FirstSheetFactory(WorksheetCells &cells)
        : m_cells(cells)
    { }

    ss::iface::import_shared_strings *get_shared_strings() override { return &m_strings; }
    ss::iface::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &m_references;
    }
    // Only the first sheet appended gets the real cells; later sheets get a sink that discards
    // everything, and orcus's own index is ignored in favour of append order.
    ss::iface::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
    {
        m_sheets.push_back(std::make_unique<SheetSink>(m_sheets.empty() ? &m_cells : nullptr, m_strings));
        m_names.emplace_back(name);
        Q_UNUSED(index);
        return m_sheets.back().get();
    }
    // Names are compared exactly, case included; an unknown name gives null.
    ss::iface::import_sheet *get_sheet(std::string_view name) override
    {
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i] == name)
                return m_sheets[i].get();
        }
        return nullptr;
    }
    ss::iface::import_sheet *get_sheet(ss::sheet_t index) override
    {
        return index >= 0 && size_t(index) < m_sheets.size() ? m_sheets[size_t(index)].get() : nullptr;
    }
    void finalize() override { }

    bool hasSheets() const { return !m_sheets.empty(); }

private:
    WorksheetCells &m_cells;
    SharedStrings m_strings;
    A1References m_references;
    std::vector<std::unique_ptr<SheetSink>> m_sheets;
    std::vector<std::string> m_names;
};

} // namespace

// Fills cells from the first sheet of the file at path, read with the orcus filter for the given
// format.
void readZipWorkbook(const QString &path, ZipWorkbook format, WorksheetCells &cells)
{
    FirstSheetFactory factory(cells);
    try {
        // The path is converted to the local file-name encoding, as a file name handed to a
        // std::string API needs.
        const std::string file = QFile::encodeName(path).toStdString();
        if (format == ZipWorkbook::Xlsx) {
            orcus::orcus_xlsx filter(&factory);
            filter.read_file(file);
        } else {
            orcus::orcus_ods filter(&factory);
            filter.read_file(file);
        }
    } catch (const std::bad_alloc &) {
        throw WorkbookError(tooLargeMessage(path));
    } catch (const std::exception &e) {
        qWarning("workbook %s: %s", qPrintable(path), e.what());
        throw WorkbookError(damagedMessage(path));
    }
    // A file read without error that still gave no sheet is rejected on its own.
    if (!factory.hasSheets())
        throw WorkbookError(noSheetMessage(path));
}

} // namespace platform::workbook_formats
