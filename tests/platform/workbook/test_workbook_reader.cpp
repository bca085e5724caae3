/*
 * Tests platform::readFirstWorksheet and the parts under it across .xlsx, .ods and .xls. Inputs
 * are fixtures from WORKBOOK_TEST_DATA, workbooks written here with libxlsxwriter, and archives
 * assembled byte by byte with ZipBytes. The anonymous helpers produce parts, rows, encodings and
 * oversize content; each test writes its bytes into the temporary folder m_dir and reads them
 * back. initTestCase must run first, since it creates tenants.xlsx, which several data functions
 * use. Hostile inputs are timed and measured against kHostileMilliseconds and kHostileBytes.
 * MarkupScan, the zip directory and the member stream with its UnpackBudget are also tested on
 * their own.
 */
#include "platform/workbook/MarkupScan.h"
#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/XlsxWriter.h"

#include "MemoryWatch.h"
#include "ZipBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

#include <QBuffer>
#include <QStringEncoder>

#include <functional>
#include <optional>

using platform::UnpackBudget;
using platform::WorkbookCell;
using platform::WorkbookError;
using platform::WorksheetCells;

namespace {

const QString kDataFolder = QStringLiteral(WORKBOOK_TEST_DATA);

// The same tenant sheet as the .ods and .xls fixtures: a heading, a row with a phone typed as a number, two
// blank rows, a row whose phone is a formula, and a second sheet that must not be read.
bool writeTenantXlsx(const QString &path)
{
    // libxlsxwriter counts rows and columns from 0, so cell (1, 1) here is B2 and is read back as
    // cells.text(2, 2).
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "客户");
    worksheet_write_string(sheet, 0, 0, "客户名称", nullptr);
    worksheet_write_string(sheet, 0, 1, "联系电话", nullptr);
    worksheet_write_string(sheet, 0, 2, "身份证号", nullptr);
    worksheet_write_string(sheet, 1, 0, "张三", nullptr);
    worksheet_write_number(sheet, 1, 1, 13800138000.0, nullptr);
    worksheet_write_string(sheet, 1, 2, "110101199001011234", nullptr);
    // Zero-based rows 2 and 3 stay unwritten: these are the two blank rows, read as rows 3 and 4.
    worksheet_write_string(sheet, 4, 0, "北京市海淀区 李四", nullptr);
    // A result is passed with the formula, yet aFormulaGivesItsSavedResult expects this cell, B5,
    // to read as a formula without a value.
    worksheet_write_formula_num(sheet, 4, 1, "=B2+1", nullptr, 13800138001.0);
    worksheet_write_number(sheet, 4, 2, 0.5, nullptr);
    // D5 holds 7, the rightmost written cell, which makes the sheet four columns wide.
    worksheet_write_number(sheet, 4, 3, 7, nullptr);
    lxw_worksheet *other = workbook_add_worksheet(book, "其他");
    worksheet_write_string(other, 0, 0, "第二张表", nullptr);
    // The file is written by workbook_close, so its result stands for the whole write.
    return workbook_close(book) == LXW_NO_ERROR;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which refusesWhatItCannotRead_data checks for
    // before building its rows.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written; opening for writing truncates the
    // file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The bytes of a zip archive whose first member claims to unpack to 2 GiB.
QByteArray withHugeFirstMember(QByteArray zip)
{
    // Central directory records start with "PK\x01\x02", and the first one found belongs to the
    // first member. Without one the bytes come back unchanged.
    const qsizetype entry = zip.indexOf(QByteArray("PK\x01\x02", 4));
    if (entry >= 0) {
        // Offset 24 in a directory record is the uncompressed size. These bytes read little-endian
        // as 0x7F000000, 2,130,706,432 bytes. The local header and data stay as they are.
        const char size[4] = {'\x00', '\x00', '\x00', '\x7F'};
        zip.replace(entry + 24, 4, size, 4);
    }
    return zip;
}

// The kept cells row by row ("|" between cells, a line per row), to compare a whole small sheet at once.
QString sheetText(const WorksheetCells &cells)
{
    // Every position up to rowCount and columnCount is listed, empty ones as empty text. Example:
    // A1 "A", B2 "B" and nothing else give "A|\n|B".
    QStringList rows;
    for (int row = 1; row <= cells.rowCount(); ++row) {
        QStringList texts;
        for (int column = 1; column <= cells.columnCount(); ++column)
            texts << cells.text(row, column);
        rows << texts.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

QByteArray odsTextCell(const QByteArray &text, const QByteArray &attributes = QByteArray())
{
    // attributes must start with a space. Example: odsTextCell("X", " a=\"1\"") gives
    // <table:table-cell office:value-type="string" a="1"><text:p>X</text:p></table:table-cell>.
    return "<table:table-cell office:value-type=\"string\"" + attributes + "><text:p>" + text
        + "</text:p></table:table-cell>";
}

QByteArray odsRow(const QByteArray &cells, const QByteArray &attributes = QByteArray())
{
    // As with cells, attributes start with a space, as in " table:number-rows-repeated=\"1000\"".
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

// A start tag with `count` attributes, each written with the given quote.
QByteArray tagWithAttributes(int count, char quote = '"')
{
    // Example: count 2 with the default quote gives <e a0="" a1="">. The names are distinct, so
    // each attribute counts.
    QByteArray tag = "<e";
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=" + quote + quote;
    return tag + ">";
}

QByteArray utf16(const QByteArray &utf8, bool bigEndian)
{
    QByteArray out;
    // Each QChar is one UTF-16 unit, so a character past U+FFFF is written as its two surrogate
    // units. No byte order mark is added. Example: "<" gives 3C 00 little-endian and 00 3C
    // big-endian.
    for (const QChar c : QString::fromUtf8(utf8)) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

QByteArray utf32(const QByteArray &utf8, bool bigEndian)
{
    QByteArray out;
    // toUcs4 joins surrogate pairs first, so each character becomes one 4-byte unit; no mark is
    // added.
    for (const char32_t c : QString::fromUtf8(utf8).toUcs4())
        for (int i = 0; i < 4; ++i)
            out.append(char(c >> (bigEndian ? 24 - 8 * i : 8 * i)));
    return out;
}

// The part with a document type after its XML declaration whose entity stands for 1,000 characters (within the
// parser's own limit on one entity), and "FLOOD" in it replaced with 100,000 references to it: one text of 10^8
// characters, which the parser builds whole before it hands it over.
QByteArray withEntityFlood(QByteArray part)
{
    // e0 is 10 characters, and each later entity is ten references to the one before, so e1 is 100
    // and e2 is 1,000.
    QByteArray type = "<!DOCTYPE r [<!ENTITY e0 \"0123456789\">";
    for (int i = 1; i < 3; ++i) {
        type += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            type += "&e" + QByteArray::number(i - 1) + ";";
        type += "\">";
    }
    // The document type goes right after the first "?>", which must end the XML declaration, and
    // so before the root element.
    part.insert(part.indexOf("?>") + 2, type + "]>");
    // Each FLOOD becomes 400,000 bytes of "&e2;" references in the part.
    return part.replace("FLOOD", QByteArray("&e2;").repeated(100000));
}

// `count` namespace declarations, each of its own prefix, as attributes of a start tag.
QByteArray namespaceDeclarations(int count)
{
    QByteArray declarations;
    // Example: count 2 gives xmlns:p0="urn:p0" xmlns:p1="urn:p1", each with a leading space.
    for (int i = 0; i < count; ++i)
        declarations += " xmlns:p" + QByteArray::number(i) + "=\"urn:p" + QByteArray::number(i) + "\"";
    return declarations;
}

// A batch reading sheet as an operator fills it: a heading row, then rows of month, room, tenant, eight readings and
// office, written the way LibreOffice writes content.xml.
QByteArray readingsOds(int rows)
{
    // Style names and calcext types match those of a saved file. A number cell carries both
    // office:value and the displayed paragraph.
    const auto text = [](const QByteArray &t) {
        return "<table:table-cell table:style-name=\"ce1\" office:value-type=\"string\" calcext:value-type=\"string\">"
               "<text:p>"
            + t + "</text:p></table:table-cell>";
    };
    const auto number = [](const QByteArray &n) {
        return "<table:table-cell table:style-name=\"ce2\" office:value-type=\"float\" office:value=\"" + n
            + "\" calcext:value-type=\"float\"><text:p>" + n + "</text:p></table:table-cell>";
    };
    QByteArray body = "<table:table-row table:style-name=\"ro1\">";
    for (const char *caption : {"抄表月份", "房号", "客户名称", "热水前刻度", "热水现刻度", "冷水前刻度", "冷水现刻度",
             "电前刻度", "电现刻度", "燃气前刻度", "燃气现刻度", "管理处"})
        body += text(caption);
    body += "</table:table-row>";
    // Each data row has 12 cells: the month, room "A#r", the tenant, meter m's pair in columns
    // 4+2m and 5+2m, and the office. Example: r = 5000, m = 3 gives 50003 and 50003.5 in columns
    // 10 and 11, as readsALargeWorkbookWhole expects.
    for (int r = 1; r <= rows; ++r) {
        body += "<table:table-row table:style-name=\"ro1\">" + number("202612") + text("A#" + QByteArray::number(r))
            + text("租户" + QByteArray::number(r));
        for (int meter = 0; meter < 4; ++meter)
            body += number(QByteArray::number(r * 10 + meter)) + number(QByteArray::number(r * 10 + meter) + ".5");
        body += text("第一管理处") + "</table:table-row>";
    }
    // After the data comes one empty row repeated 1,043,575 times, each with 16,384 empty cells.
    // For 5,000 rows this brings the table to 1,048,576 rows. readsALargeWorkbookWhole expects the
    // filler to add no rows and cut nothing off.
    return odsWithContent(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\""
        + namespaceDeclarations(31) // LibreOffice declares three dozen in all
        + " office:version=\"1.3\">"
        "<office:body><office:spreadsheet><table:table table:name=\"抄表\" table:style-name=\"ta1\">"
        "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"12\" "
        "table:default-cell-style-name=\"Default\"/>"
        + body
        + "<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"1043575\">"
          "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
          "</table:table></office:spreadsheet></office:body></office:document-content>");
}

// How long a hostile workbook may keep the caller, on the slowest machine the tests run on, and what it may cost.
constexpr qint64 kHostileMilliseconds = 5000;
// The allowed peak rise of memory during one hostile read: 256 MiB.
constexpr qint64 kHostileBytes = 256LL * 1024 * 1024;

} // namespace

class WorkbookReaderTest : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole test object. A name reused across data rows, such as
    // hostile.xlsx, is overwritten by each row.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Runs before any data function, so tenants.xlsx exists for the data functions that refer to
    // it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeTenantXlsx(path(QStringLiteral("tenants.xlsx"))));
    }

    void readsTheFirstSheetOfEachFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << path(QStringLiteral("tenants.xlsx"));
        QTest::newRow("xlsx by openpyxl") << kDataFolder + QStringLiteral("/tenants_openpyxl.xlsx");
        QTest::newRow("xlsx by XlsxWriter") << kDataFolder + QStringLiteral("/tenants_xlsxwriter.xlsx");
        QTest::newRow("ods") << kDataFolder + QStringLiteral("/tenants.ods");
        QTest::newRow("xls") << kDataFolder + QStringLiteral("/tenants.xls");
        // the content decides the format, not the name
        QFile::copy(kDataFolder + QStringLiteral("/tenants.xls"), path(QStringLiteral("renamed.xlsx")));
        QTest::newRow("xls named .xlsx") << path(QStringLiteral("renamed.xlsx"));
    }

    void readsTheFirstSheetOfEachFormat()
    {
        QFETCH(QString, file);
        const WorksheetCells cells = platform::readFirstWorksheet(file);

        QCOMPARE(cells.text(1, 1), QStringLiteral("客户名称"));
        QCOMPARE(cells.text(1, 3), QStringLiteral("身份证号"));
        QCOMPARE(cells.text(2, 1), QStringLiteral("张三"));
        // The phone was typed as a number. It must stay a Number and be shown in full, without an
        // exponent or decimals.
        QCOMPARE(cells.cell(2, 2).kind, WorkbookCell::Kind::Number);
        QCOMPARE(cells.cell(2, 2).number, 13800138000.0);
        QCOMPARE(cells.text(2, 2), QStringLiteral("13800138000"));
        // The ID number was written as text and must stay text, though it is all digits.
        QCOMPARE(cells.cell(2, 3).kind, WorkbookCell::Kind::Text);
        QCOMPARE(cells.text(2, 3), QStringLiteral("110101199001011234"));
        for (int column = 1; column <= 4; ++column) {
            QVERIFY(cells.cell(3, column).isEmpty());
            QVERIFY(cells.cell(4, column).isEmpty());
        }
        QCOMPARE(cells.text(5, 1), QStringLiteral("北京市海淀区 李四"));
        QCOMPARE(cells.text(5, 3), QStringLiteral("0.5"));
        QCOMPARE(cells.cell(5, 3).number, 0.5);
        // Five rows and four columns: the last written row is 5 and D5 is the rightmost cell. The
        // two blank rows between still count.
        QCOMPARE(cells.rowCount(), 5);
        QCOMPARE(cells.columnCount(), 4);
        QVERIFY(!cells.cutOff());
        // outside the sheet, and Excel's counting from 1
        QVERIFY(cells.cell(0, 1).isEmpty());
        QVERIFY(cells.cell(1, 0).isEmpty());
        QVERIFY(cells.cell(99, 99).isEmpty());
        // Nothing from the second sheet may show up anywhere in the first sheet's cells.
        for (int row = 1; row <= cells.rowCount(); ++row)
            for (int column = 1; column <= cells.columnCount(); ++column)
                QVERIFY(cells.text(row, column) != QStringLiteral("第二张表"));
    }

    void aFormulaGivesItsSavedResult_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<WorkbookCell::Kind>("kind");
        QTest::addColumn<QString>("text");
        // hand_made.xlsx saves this result as text, so its kind is Text though its digits look
        // numeric.
        QTest::newRow("xlsx") << kDataFolder + QStringLiteral("/hand_made.xlsx") << WorkbookCell::Kind::Text
                              << QStringLiteral("13800138001");
        QTest::newRow("ods") << kDataFolder + QStringLiteral("/tenants.ods") << WorkbookCell::Kind::Number
                             << QStringLiteral("13800138001");
        // these writers save 0, or what their caller says, and ask to be calculated on opening: no result
        QTest::newRow("xlsx by libxlsxwriter")
            << path(QStringLiteral("tenants.xlsx")) << WorkbookCell::Kind::FormulaWithoutValue << QString();
        QTest::newRow("xlsx by XlsxWriter") << kDataFolder + QStringLiteral("/tenants_xlsxwriter.xlsx")
                                            << WorkbookCell::Kind::FormulaWithoutValue << QString();
    }

    void aFormulaGivesItsSavedResult()
    {
        QFETCH(QString, file);
        QFETCH(WorkbookCell::Kind, kind);
        QFETCH(QString, text);
        const WorksheetCells cells = platform::readFirstWorksheet(file);
        // In every fixture B5 holds the formula.
        QCOMPARE(cells.cell(5, 2).kind, kind);
        QCOMPARE(cells.text(5, 2), text);
        QCOMPARE(cells.text(5, 1), QStringLiteral("北京市海淀区 李四")); // the row's other cells stand
    }

    void keepsOnlyTheRowsAndColumnsAsked()
    {
        const QString file = path(QStringLiteral("long.xlsx"));
        lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        // Each value is row * 10 + column on zero-based indices, so every cell is distinct.
        for (lxw_row_t row = 0; row < 1500; ++row)
            for (lxw_col_t column = 0; column < 5; ++column)
                worksheet_write_number(sheet, row, column, row * 10 + column, nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);

        // At most 1,000 rows and 3 columns are kept. 1,500 rows were written, so rows are cut off.
        const WorksheetCells cells = platform::readFirstWorksheet(file, {1000, 3});
        QVERIFY(cells.cutOff());
        QCOMPARE(cells.rowCount(), 1000);
        QCOMPARE(cells.columnCount(), 3);
        // Row 1000, column 3 is zero-based row 999, column 2: 999 * 10 + 2 = 9992.
        QCOMPARE(cells.text(1000, 3), QStringLiteral("9992"));
        QVERIFY(cells.cell(1001, 1).isEmpty());
        QVERIFY(cells.cell(1, 4).isEmpty());

        const WorksheetCells xls = platform::readFirstWorksheet(kDataFolder + QStringLiteral("/tenants.xls"), {2, 2});
        QCOMPARE(xls.rowCount(), 2);
        QCOMPARE(xls.columnCount(), 2);
        QVERIFY(xls.cutOff());
        // Five rows cover the whole .xls. cutOff stays false even though columns 3 and 4 are
        // dropped, so dropping columns alone does not set it.
        QVERIFY(!platform::readFirstWorksheet(kDataFolder + QStringLiteral("/tenants.xls"), {5, 2}).cutOff());
    }

    // Part names absolute and through "../", the first sheet in workbook order stored as sheet2.xml, prefixed
    // element names, rows and cells without numbers, rich and phonetic runs, saved formula results.
    void readsAPackageAsTheFormatAllowsIt()
    {
        const WorksheetCells cells = platform::readFirstWorksheet(kDataFolder + QStringLiteral("/hand_made.xlsx"));
        QCOMPARE(cells.text(1, 1), QStringLiteral("客户名称"));
        QCOMPARE(cells.text(1, 2), QStringLiteral("联系电话"));
        QCOMPARE(cells.text(2, 1), QStringLiteral("张三"));
        QCOMPARE(cells.cell(2, 2).number, 13800138000.0);
        QCOMPARE(cells.cell(2, 3).kind, WorkbookCell::Kind::Text); // a number stored as text stays text
        QCOMPARE(cells.text(2, 3), QStringLiteral("25"));
        QCOMPARE(cells.text(5, 1), QStringLiteral("北京市海淀区 李四"));
        QCOMPARE(cells.text(5, 2), QStringLiteral("13800138001"));
        QCOMPARE(cells.text(5, 3), QStringLiteral("TRUE"));
        QCOMPARE(cells.cell(5, 4).kind, WorkbookCell::Kind::Error);
        QCOMPARE(cells.text(5, 4), QStringLiteral("#DIV/0!"));
        QCOMPARE(cells.cell(5, 5).kind, WorkbookCell::Kind::FormulaWithoutValue); // "1/0" saved without result
        QCOMPARE(cells.rowCount(), 5);
    }

    void arrayAndSpillFormulasGiveTheirResults()
    {
        // Positions here differ from the other tenant fixtures; the heading stands in E1.
        const WorksheetCells cells = platform::readFirstWorksheet(kDataFolder + QStringLiteral("/array_formulas.xlsx"));
        QCOMPARE(cells.text(1, 5), QStringLiteral("客户名称"));
        QCOMPARE(cells.text(2, 6), QStringLiteral("2"));
        QCOMPARE(cells.text(2, 1), QStringLiteral("张三"));
        QCOMPARE(cells.text(3, 2), QStringLiteral("13900000000"));
    }

    void readsOdsTextAsTyped()
    {
        const WorksheetCells cells = platform::readFirstWorksheet(kDataFolder + QStringLiteral("/text_runs.ods"));
        // Runs of spaces are kept, and each paragraph after the first starts on a new line: two
        // spaces, then three paragraphs joined by line breaks.
        QCOMPARE(cells.text(1, 1), QStringLiteral("客户  名称\n第二段\n末"));
        QVERIFY(cells.cell(1, 2).isEmpty());
        QCOMPARE(cells.text(1, 3), QStringLiteral("TRUE"));
    }

    // One cell repeated two billion times across and a row two billion times down: read as far as the limits
    // reach, at once.
    void repeatedCellsStopAtTheLimits()
    {
        QElapsedTimer timer;
        timer.start();
        // The limits are 1,000 rows and 3 columns. The read must end in under 5 seconds, however
        // large the repeat counts.
        const WorksheetCells cells
            = platform::readFirstWorksheet(kDataFolder + QStringLiteral("/repeated.ods"), {1000, 3});
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(cells.text(1, 3), QStringLiteral("满"));
        QCOMPARE(cells.text(1000, 1), QStringLiteral("1"));
        QVERIFY(cells.cell(1000, 2).isEmpty());
        QCOMPARE(cells.rowCount(), 1000);
        QCOMPARE(cells.columnCount(), 3);
        QVERIFY(cells.cutOff());
    }

    // Counts and references far beyond the sheet: the cells within the limits are read, at once and in their place.
    void countsAndReferencesBeyondTheLimitsStopThere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("cutOff");

        // An empty cell carries no content.
        const QByteArray emptyCell = "<table:table-cell/>";
        // 2^63 - 1 is 9,223,372,036,854,775,807. The row count 9,223,372,036,854,775,000 and the
        // 1,000 after it pass it, so the running row number leaves signed 64 bits. Only A lies
        // within the 1,000-row limit, and the X rows beyond it set cutOff.
        QTest::newRow("ods rows repeated past 2^63") << odsWithRows(odsRow(odsTextCell("A"))
            + odsRow(emptyCell, " table:number-rows-repeated=\"9223372036854775000\"")
            + odsRow(emptyCell, " table:number-rows-repeated=\"1000\"")
            + odsRow(odsTextCell("X"), " table:number-rows-repeated=\"9223372036854775000\""))
                                                     << QStringLiteral(".ods") << QStringLiteral("A") << true;
        // 99999999999999999999 exceeds 2^64 - 1 (18,446,744,073,709,551,615) and fits no 64-bit
        // integer.
        QTest::newRow("ods row count beyond 64 bits") << odsWithRows(odsRow(odsTextCell("A"))
            + odsRow(emptyCell, " table:number-rows-repeated=\"99999999999999999999\"") + odsRow(odsTextCell("X")))
                                                      << QStringLiteral(".ods") << QStringLiteral("A") << true;
        // The column counts likewise pass 2^63, and X lies beyond column 3 and is dropped. B on
        // the next row is read in its place, and the dropped columns leave cutOff false.
        QTest::newRow("ods cells repeated past 2^63")
            << odsWithRows(odsRow(odsTextCell("A")
                               + "<table:table-cell table:number-columns-repeated=\"9223372036854775000\"/>"
                                 "<table:table-cell table:number-columns-repeated=\"1000\"/>"
                               + odsTextCell("X", " table:number-columns-repeated=\"9223372036854775000\""))
                   + odsRow(odsTextCell("B")))
            << QStringLiteral(".ods") << QStringLiteral("A\nB") << false;
        // A row without r follows the previous row, so after 2^63 - 1 its number would overflow.
        // It lies far beyond the limit and is cut off.
        QTest::newRow("xlsx row number of 2^63-1")
            << xlsxWithSheet(sheetWithRows("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                           "<row r=\"9223372036854775807\"/><row><c><v>2</v></c></row>"))
            << QStringLiteral(".xlsx") << QStringLiteral("1") << true;
        QTest::newRow("xlsx row number beyond 64 bits") << xlsxWithSheet(sheetWithRows(
            "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"99999999999999999999\"><c><v>2</v></c></row>"))
                                                        << QStringLiteral(".xlsx") << QStringLiteral("1") << true;
        // A reference inside row 1 names a row beyond 64 bits. The expected sheet holds only A1,
        // not C1 after it, and cutOff is set.
        QTest::newRow("xlsx cell row beyond 64 bits") << xlsxWithSheet(
            sheetWithRows("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B99999999999999999999\"><v>2</v></c>"
                          "<c r=\"C1\"><v>3</v></c></row>"))
                                                      << QStringLiteral(".xlsx") << QStringLiteral("1") << true;
        // Sixteen letters name a column far past any sheet. That cell and the unnumbered cell
        // after it leave the 3 allowed columns. The next row, without r, becomes row 2, giving
        // "1\n4" and no cutOff.
        QTest::newRow("xlsx cell column beyond the letters")
            << xlsxWithSheet(
                   sheetWithRows("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"ZZZZZZZZZZZZZZZZ1\"><v>2</v></c>"
                                 "<c><v>3</v></c></row><row><c><v>4</v></c></row>"))
            << QStringLiteral(".xlsx") << QStringLiteral("1\n4") << false;
    }

    void countsAndReferencesBeyondTheLimitsStopThere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        QFETCH(QString, sheet);
        QFETCH(bool, cutOff);
        const QString file = path(QStringLiteral("beyond") + suffix);
        QVERIFY(writeBytes(file, bytes));

        QElapsedTimer timer;
        timer.start();
        const MemoryWatch::Span memory;
        const WorksheetCells cells = platform::readFirstWorksheet(file, {1000, 3});
        // Both bounds are checked only after the read has returned, however it ended.
        QVERIFY2(timer.elapsed() < kHostileMilliseconds, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(memory.peakRise() < kHostileBytes, qPrintable(QString::number(memory.peakRise())));
        QCOMPARE(sheetText(cells), sheet);
        QCOMPARE(cells.cutOff(), cutOff);
    }

    // Small files built to cost minutes or gigabytes end with a message within seconds.
    void hostileWorkbooksAreRefusedQuickly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("message");

        const QString damaged = QStringLiteral("已损坏或无法读取");
        const QByteArray junkHead = "<?xml version=\"1.0\"?><x>";
        {
            // Every part the reader opens is one local entry of 8 MB.
            ZipBytes zip;
            // The member holds head, 2<<20 copies of "<y/>" (8 MiB) and tail. The four aliases add
            // directory records that point at its one local header, whose stored name stays
            // sheet1.xml.
            const int junk
                = zip.addRepeated(QStringLiteral("xl/worksheets/sheet1.xml"), junkHead, "<y/>", 2 << 20, "</x>");
            for (const QString &name : {QStringLiteral("_rels/.rels"), QStringLiteral("xl/workbook.xml"),
                     QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/sharedStrings.xml")})
                zip.alias(name, junk);
            QTest::newRow("directory entries sharing one local entry")
                << zip.archive() << QStringLiteral(".xlsx") << damaged;
        }
        {
            // Five parts that each say 1 KB and unpack to 16 MB.
            ZipBytes zip;
            for (const QString &name : {QStringLiteral("_rels/.rels"), QStringLiteral("xl/workbook.xml"),
                     QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/sharedStrings.xml"),
                     QStringLiteral("xl/worksheets/sheet1.xml")})
                zip.claimSize(zip.addRepeated(name, junkHead, "<y/>", 4 << 20, "</x>"), 1024);
            QTest::newRow("parts larger than the directory says")
                << zip.archive() << QStringLiteral(".xlsx") << damaged;
        }
        {
            QByteArray attributes;
            // Names a0 to a199999, all distinct, each with an empty value.
            for (int i = 0; i < 200000; ++i)
                attributes += " a" + QByteArray::number(i) + "=\"\"";
            QTest::newRow("200,000 attributes on one element")
                << xlsxWithSheet(sheetWithRows("<row r=\"1\"" + attributes + "/>")) << QStringLiteral(".xlsx")
                << damaged;
            QTest::newRow("200,000 attributes on one ods cell")
                << odsWithRows(odsRow("<table:table-cell" + attributes + "/>")) << QStringLiteral(".ods") << damaged;
        }
        {
            ZipBytes zip;
            // 4<<20 opening "<a>" tags and no tail: 4,194,304 levels of nesting in 12 MiB
            // unpacked, never closed.
            zip.addRepeated(QStringLiteral("content.xml"),
                "<?xml version=\"1.0\"?><office:document-content "
                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\">",
                "<a>", 4 << 20, QByteArray());
            QTest::newRow("elements nested without end") << zip.archive() << QStringLiteral(".ods") << damaged;
        }
        {
            // 250 nested elements declaring 127 prefixes each (each within the limit on attributes), then 7.5 million
            // empty elements, each looked up through all of them
            QByteArray nested = "<?xml version=\"1.0\"?>";
            // 250 × 127 = 31,750 prefixes are in scope for every "<e/>" that follows.
            for (int i = 0; i < 250; ++i)
                nested += "<n" + namespaceDeclarations(127) + ">";
            ZipBytes zip;
            zip.addRepeated(QStringLiteral("content.xml"), nested, "<e/>", 7'500'000, QByteArray());
            QTest::newRow("namespace declarations by the thousand in scope")
                << zip.archive() << QStringLiteral(".ods") << damaged;
        }
        {
            // as many declarations in scope as allowed, then 7.9 million empty elements: more work than any sheet
            ZipBytes zip;
            // Two elements of 128 declarations each put 256 prefixes in scope. This row expects
            // another message than the damaged one.
            zip.addRepeated(QStringLiteral("content.xml"),
                "<?xml version=\"1.0\"?><n" + namespaceDeclarations(128) + "><n" + namespaceDeclarations(128) + ">",
                "<e/>", 7'900'000, QByteArray());
            QTest::newRow("millions of elements under 256 namespaces")
                << zip.archive() << QStringLiteral(".ods") << QStringLiteral("过大");
        }
        {
            // entity floods the markup scan would not see if the parser read the bytes another way than it
            const QByteArray sheet
                = withEntityFlood(sheetWithRows("<row><c t=\"inlineStr\"><is><t>FLOOD</t></is></c></row>"));
            const QByteArray content = withEntityFlood(contentWithRows(odsRow(odsTextCell("FLOOD"))));
            // Replaces the declared encoding name. The bytes are converted, if at all, only
            // afterwards, so the declaration can name an encoding they are not in.
            const auto declaring = [](QByteArray part, const char *encoding) {
                return part.replace("encoding=\"UTF-8\"", QByteArray("encoding=\"") + encoding + "\"");
            };
            // The whole part, declaration included, is UTF-16 little-endian with no byte order
            // mark.
            QTest::newRow("UTF-16LE without a mark, .xlsx")
                << xlsxWithSheet(utf16(declaring(sheet, "UTF-16"), false)) << QStringLiteral(".xlsx") << damaged;
            QTest::newRow("UTF-16LE without a mark, .ods")
                << odsWithContent(utf16(declaring(content, "UTF-16"), false)) << QStringLiteral(".ods") << damaged;
            // half a surrogate pair, which the parser would read as "?" and so end an instruction the scan is still in
            QByteArray halfPair = utf16(declaring(sheet, "UTF-16").replace("?>", "?><?pi \xC2\xA7>"), false);
            // U+00A7 is written little-endian as A7 00. Replacing those bytes with 00 D8 leaves
            // the lone unit 0xD800, the first half of a surrogate pair with no second half.
            halfPair.replace(QByteArray("\xA7\x00", 2), QByteArray("\x00\xD8", 2));
            QTest::newRow("half a surrogate pair before a document type")
                << xlsxWithSheet(halfPair) << QStringLiteral(".xlsx") << damaged;
            QTest::newRow("UTF-32LE without a mark")
                << xlsxWithSheet(utf32(declaring(sheet, "UTF-32"), false)) << QStringLiteral(".xlsx") << damaged;
            // FF FE 00 00 is the little-endian UTF-32 mark, placed before the converted part.
            QTest::newRow("UTF-32LE with its mark")
                << xlsxWithSheet(QByteArray("\xFF\xFE\0\0", 4) + utf32(declaring(sheet, "UTF-32"), false))
                << QStringLiteral(".xlsx") << damaged;
            // 00 00 FE FF is the big-endian UTF-32 mark, here on an .ods content part.
            QTest::newRow("UTF-32BE with its mark")
                << odsWithContent(QByteArray("\0\0\xFE\xFF", 4) + utf32(declaring(content, "UTF-32"), true))
                << QStringLiteral(".ods") << damaged;
            // the declaration in ASCII, the rest in EBCDIC, which the parser would switch to
            const QByteArray ibm = declaring(sheet, "IBM037");
            // Everything after the declaration's "?>" is converted; the declaration itself stays
            // in ASCII.
            const qsizetype body = ibm.indexOf("?>") + 2;
            QStringEncoder ebcdic("IBM037");
            // The row needs an IBM037 codec from QStringEncoder. Without one the data function
            // fails here rather than producing a wrong row.
            QVERIFY(ebcdic.isValid());
            const QByteArray inEbcdic = ebcdic(QString::fromUtf8(ibm.mid(body)));
            QTest::newRow("IBM037 named by the declaration")
                << xlsxWithSheet(ibm.left(body) + inEbcdic) << QStringLiteral(".xlsx") << damaged;
            // bytes no UTF-8 holds in a tenant's name: refused, never read with U+FFFD in their place
            const QByteArray badBytes = "\xE5\xBC\xA0\xFF\xC3\xE4\xB8\x89";
            QTest::newRow("bytes that are no UTF-8, .xlsx")
                << xlsxWithSheet(sheetWithRows("<row><c t=\"inlineStr\"><is><t>" + badBytes + "</t></is></c></row>"))
                << QStringLiteral(".xlsx") << damaged;
            QTest::newRow("bytes that are no UTF-8, .ods")
                << odsWithContent(contentWithRows(odsRow(odsTextCell(badBytes)))) << QStringLiteral(".ods") << damaged;
            // The declaration names UTF-16 while every byte is single-byte UTF-8.
            QTest::newRow("UTF-16 named on UTF-8 bytes")
                << xlsxWithSheet(declaring(sheetWithRows("<row><c><v>1</v></c></row>"), "UTF-16"))
                << QStringLiteral(".xlsx") << damaged;
        }
        // The entity's replacement holds an element with two attributes, so each &c; would insert
        // markup.
        QTest::newRow("a document type whose entity is markup")
            << xlsxWithSheet("<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY c \"<c a='1' b='2'/>\">]>"
                             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData><row>&c;&c;&c;</row></sheetData></worksheet>")
            << QStringLiteral(".xlsx") << damaged;
        // The digits come before the column letters, so the reference parses as no cell.
        QTest::newRow("a cell reference that names no cell")
            << xlsxWithSheet(sheetWithRows("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>")) << QStringLiteral(".xlsx")
            << damaged;
        // 4 MiB of "a" in one inline string. This row expects the oversize message rather than the
        // damaged one.
        QTest::newRow("one text of 4 MB") << xlsxWithSheet(
            sheetWithRows("<row><c t=\"inlineStr\"><is><t>" + QByteArray(4 << 20, 'a') + "</t></is></c></row>"))
                                          << QStringLiteral(".xlsx") << QStringLiteral("过大");
    }

    void hostileWorkbooksAreRefusedQuickly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        QFETCH(QString, message);
        const QString file = path(QStringLiteral("hostile") + suffix);
        QVERIFY(writeBytes(file, bytes));

        QElapsedTimer timer;
        timer.start();
        const MemoryWatch::Span memory;
        // Only a WorkbookError whose message contains the expected text lets the test go on to the
        // time and memory checks.
        try {
            platform::readFirstWorksheet(file);
            QFAIL("no error raised");
        } catch (const WorkbookError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY2(timer.elapsed() < kHostileMilliseconds, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(memory.peakRise() < kHostileBytes, qPrintable(QString::number(memory.peakRise())));
    }

    // A large sheet of readings, as operators fill it, is read whole within the limits on unpacking and parsing.
    void readsALargeWorkbookWhole_data()
    {
        QTest::addColumn<QString>("file");
        const QString xlsx = path(QStringLiteral("readings.xlsx"));
        lxw_workbook *book = workbook_new(QFile::encodeName(xlsx).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, "抄表");
        worksheet_write_string(sheet, 0, 0, "抄表月份", nullptr);
        // A heading in row 0, then rows 1 to 5000 laid out as readingsOds lays them: month, room,
        // tenant, four pairs of readings, office.
        for (lxw_row_t row = 1; row <= 5000; ++row) {
            worksheet_write_number(sheet, row, 0, 202612, nullptr);
            worksheet_write_string(sheet, row, 1, qPrintable(QStringLiteral("A#%1").arg(row)), nullptr);
            worksheet_write_string(sheet, row, 2, qPrintable(QStringLiteral("租户%1").arg(row)), nullptr);
            for (lxw_col_t meter = 0; meter < 4; ++meter) {
                worksheet_write_number(sheet, row, 3 + 2 * meter, row * 10 + meter, nullptr);
                worksheet_write_number(sheet, row, 4 + 2 * meter, row * 10 + meter + 0.5, nullptr);
            }
            worksheet_write_string(sheet, row, 11, "第一管理处", nullptr);
        }
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        QTest::newRow("xlsx") << xlsx;
        const QString ods = path(QStringLiteral("readings.ods"));
        // The same 5,000 rows as content.xml, with the empty filler row after them.
        QVERIFY(writeBytes(ods, readingsOds(5000)));
        QTest::newRow("ods") << ods;
    }

    void readsALargeWorkbookWhole()
    {
        QFETCH(QString, file);
        const WorksheetCells cells = platform::readFirstWorksheet(file);
        // 5,000 data rows plus the heading, and 12 columns with the office in the last.
        QCOMPARE(cells.rowCount(), 5001);
        QCOMPARE(cells.columnCount(), 12);
        QVERIFY(!cells.cutOff());
        QCOMPARE(cells.text(1, 1), QStringLiteral("抄表月份"));
        QCOMPARE(cells.text(5001, 1), QStringLiteral("202612"));
        QCOMPARE(cells.text(5001, 2), QStringLiteral("A#5000"));
        QCOMPARE(cells.text(5001, 3), QStringLiteral("租户5000"));
        QCOMPARE(cells.text(5001, 10), QStringLiteral("50003"));
        QCOMPARE(cells.text(5001, 11), QStringLiteral("50003.5"));
        QCOMPARE(cells.text(5001, 12), QStringLiteral("第一管理处"));
    }

    // Comments, CDATA sections, instructions and attribute values may hold quotes and whole fake tags without being
    // counted; a start tag's own attributes are, in UTF-8 and UTF-16 alike, however the bytes are cut into pieces.
    void theMarkupScanCountsOnlyRealAttributes_data()
    {
        using platform::workbook_formats::MarkupScan;
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("accepted");

        // fake has 50 attributes too many, so counting any of it would refuse the text. most has
        // exactly the limit, in single quotes.
        const QByteArray fake = tagWithAttributes(MarkupScan::kMaxAttributes + 50);
        const QByteArray most = tagWithAttributes(MarkupScan::kMaxAttributes, '\'');
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        QTest::newRow("as many attributes as allowed") << head + most + "</e>" << true;
        QTest::newRow("one more") << head + tagWithAttributes(MarkupScan::kMaxAttributes + 1) + "</e>" << false;
        // most is accepted after "<r>", and the tag after its end tag must still be refused for
        // its own excess.
        QTest::newRow("one more after an end tag")
            << head + "<r>" + most + "</e>" + tagWithAttributes(MarkupScan::kMaxAttributes + 1) << false;
        // " - -- ->" comes close to ending the comment without being "-->", so fake stays inside
        // the comment.
        QTest::newRow("quotes in a comment")
            << head + "<r><!-- " + fake + " - -- ->" + " -->" + most + "</e></r>" << true;
        // "]] ]>" comes close to "]]>" without closing the section.
        QTest::newRow("quotes in CDATA") << head + "<r><![CDATA[" + fake + "]] ]>]]>" + most + "</e></r>" << true;
        // "? >" does not close the instruction; only "?>" does.
        QTest::newRow("quotes in an instruction") << head + "<r><?pi " + fake + " ? >?>" + most + "</e></r>" << true;
        // fake sits in a double-quoted value without its "<" and with its double quotes turned to
        // single. b's single-quoted value holds ">" and a double quote.
        QTest::newRow("tags inside attribute values")
            << head + "<r a=\"" + fake.mid(1).replace('"', '\'') + "\" b='x>\"y'>" + most + "</e></r>" << true;
        // Quotes and ">" appear in character data, followed by a four-byte UTF-8 character of two
        // UTF-16 units, just before the counted tag.
        QTest::newRow("quotes in text, a pair of units")
            << head + "<r>\"\"'' > \"\"\xF0\xA0\x80\x8B" + most + "</e></r>" << true;
        QTest::newRow("a document type") << head + "<!DOCTYPE r><r/>" << false;
        QTest::newRow("an entity declaration") << head + "<!ENTITY e 'x'><r/>" << false;
        // "<!-x" does not open a comment, so the text must be refused.
        QTest::newRow("a comment not opened right") << head + "<r><!-x-->" + most + "</r>" << false;
    }

    void theMarkupScanCountsOnlyRealAttributes()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, accepted);
        // the text the parser is given, or none once refused
        const auto scan = [](const QByteArray &bytes, qsizetype piece) -> std::optional<QString> {
            platform::workbook_formats::MarkupScan scan;
            QString text;
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                if (!scan.accept(bytes.mid(at, piece), text))
                    return std::nullopt;
            return scan.finish(text) ? std::optional<QString>(text) : std::nullopt;
        };
        // Every encoding must yield the same QString as the UTF-8 bytes decoded, with no byte
        // order mark in it.
        const std::optional<QString> expected
            = accepted ? std::optional<QString>(QString::fromUtf8(xml)) : std::nullopt;
        QCOMPARE(scan(xml, xml.size()), expected);
        // Slices of 1 and 7 bytes cut tags, quotes and the four-byte character apart.
        QCOMPARE(scan(xml, 1), expected);
        QCOMPARE(scan(xml, 7), expected);
        // A little-endian mark with 3-byte slices splits UTF-16 units across calls. Big-endian
        // without a mark must be recognised from the bytes alone.
        QCOMPARE(scan("\xFF\xFE" + utf16(xml, false), 3), expected);
        QCOMPARE(scan(utf16(xml, true), 5), expected);
        QCOMPARE(scan(utf16(xml, false), 1), expected);
    }

    // All members read from one workbook share one budget, spent on what they really unpack; a member that unpacks
    // to more than the directory states is damaged, whatever is left.
    void membersShareOneUnpackBudget_data()
    {
        QTest::addColumn<QList<int>>("stated");
        QTest::addColumn<QList<int>>("actual");
        QTest::addColumn<int>("budget");
        QTest::addColumn<QStringList>("ends");

        // stated and actual are per member, in bytes. budget is shared by both members, and ends
        // is the status each stream finishes with.
        QTest::newRow("within") << QList<int> {400, 500} << QList<int> {400, 500} << 1000 << QStringList {"End", "End"};
        // 600 + 600 = 1,200 exceeds 1,000, so the second member runs out.
        QTest::newRow("the second passes it")
            << QList<int> {600, 600} << QList<int> {600, 600} << 1000 << QStringList {"End", "TooLarge"};
        // The first states 900 but unpacks 10, so only 10 + 600 = 610 is spent.
        QTest::newRow("spent as unpacked, not as stated")
            << QList<int> {900, 600} << QList<int> {10, 600} << 1000 << QStringList {"End", "End"};
        // The second unpacks 5,000 against a stated 100. It is Damaged though the 1 MiB budget is
        // far from spent.
        QTest::newRow("unpacks past its stated size")
            << QList<int> {100, 100} << QList<int> {100, 5000} << (1 << 20) << QStringList {"End", "Damaged"};
    }

    void membersShareOneUnpackBudget()
    {
        QFETCH(QList<int>, stated);
        QFETCH(QList<int>, actual);
        QFETCH(int, budget);
        QFETCH(QStringList, ends);

        ZipBytes zip;
        for (qsizetype i = 0; i < stated.size(); ++i)
            zip.claimSize(zip.add(QStringLiteral("m%1").arg(i), QByteArray(actual.at(i), 'x')), quint32(stated.at(i)));
        QByteArray bytes = zip.archive();
        QBuffer archive(&bytes);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        const std::optional<platform::ZipDirectory> directory = platform::readZipDirectory(archive);
        QVERIFY(directory);

        // One budget object is passed to every stream, so each member draws on what the ones
        // before it left.
        UnpackBudget shared {quint64(budget)};
        QStringList got;
        for (const platform::ZipEntry &entry : directory->entries) {
            platform::ZipMemberStream stream(archive, entry, shared);
            QByteArray piece;
            qint64 unpacked = 0;
            platform::ZipMemberStream::Status status;
            // next gives Data with each piece until the stream stops. Any final status other than
            // End or TooLarge is recorded as Damaged.
            while ((status = stream.next(piece)) == platform::ZipMemberStream::Status::Data)
                unpacked += piece.size();
            got << QString::fromLatin1(status == platform::ZipMemberStream::Status::End ? "End"
                    : status == platform::ZipMemberStream::Status::TooLarge             ? "TooLarge"
                                                                                        : "Damaged");
            // got.size() - 1 is the index of the member just read, since its status was appended
            // above. Only a member that ended cleanly is checked for its full length.
            if (status == platform::ZipMemberStream::Status::End)
                QCOMPARE(unpacked, qint64(actual.at(got.size() - 1)));
        }
        QCOMPARE(got, ends);
    }

    // Parts in UTF-16, marked or told by their NUL bytes, read as in UTF-8 (marked too): a character beyond the first
    // 65,536 (two units) included.
    void readsPartsInUtf8OrUtf16_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The declaration is made to name UTF-16 before conversion; the UTF-8 row below changes it
        // back.
        const QByteArray sheet
            = sheetWithRows("<row><c t=\"inlineStr\"><is><t>张三\xF0\xA0\x80\x8B</t></is></c><c><v>65</v></c></row>")
                  .replace("UTF-8", "UTF-16");
        const QByteArray content = contentWithRows(odsRow(odsTextCell("张三\xF0\xA0\x80\x8B")
                                                       + "<table:table-cell office:value-type=\"float\" "
                                                         "office:value=\"65\"><text:p>65</text:p></table:table-cell>"))
                                       .replace("UTF-8", "UTF-16");
        // EF BB BF is the UTF-8 byte order mark.
        QTest::newRow("xlsx, UTF-8 with its mark")
            << xlsxWithSheet("\xEF\xBB\xBF" + QByteArray(sheet).replace("UTF-16", "UTF-8"));
        // FF FE and FE FF are the UTF-16 marks, little- and big-endian.
        QTest::newRow("xlsx, little-endian with its mark") << xlsxWithSheet("\xFF\xFE" + utf16(sheet, false));
        QTest::newRow("xlsx, big-endian with its mark") << xlsxWithSheet("\xFE\xFF" + utf16(sheet, true));
        QTest::newRow("xlsx, little-endian without") << xlsxWithSheet(utf16(sheet, false));
        QTest::newRow("ods, big-endian without") << odsWithContent(utf16(content, true));
        QTest::newRow("ods, little-endian with its mark") << odsWithContent("\xFF\xFE" + utf16(content, false));
    }

    void readsPartsInUtf8OrUtf16()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("encoded.xlsx")); // the content tells the format
        QVERIFY(writeBytes(file, bytes));
        const WorksheetCells cells = platform::readFirstWorksheet(file);
        // U+2000B is the character written as F0 A0 80 8B in the UTF-8 above.
        QCOMPARE(cells.text(1, 1), QStringLiteral("张三") + QString::fromUcs4(U"\U0002000B", 1));
        QCOMPARE(cells.cell(1, 2).number, 65.0);
    }

    // A writer that calculates nothing saves a formula without its result: that is no blank and no 0; nor is an
    // error result, which is read as an error. An empty text result is a blank.
    void aFormulaReadsOnlyWhatWasSaved_data()
    {
        using Kind = WorkbookCell::Kind;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");

        // Each row's cell is A1 of a one-row sheet.
        const auto xlsx
            = [](const QByteArray &cell) { return xlsxWithSheet(sheetWithRows("<row r=\"1\">" + cell + "</row>")); };
        const auto ods = [](const QByteArray &cell) { return odsWithRows(odsRow(cell)); };
        QTest::newRow("xlsx, no <v>") << xlsx("<c r=\"A1\"><f>60</f></c>") << Kind::FormulaWithoutValue << QString();
        QTest::newRow("xlsx, empty <v>") << xlsx("<c r=\"A1\"><f>60</f><v></v></c>") << Kind::FormulaWithoutValue
                                         << QString();
        // A shared formula with neither text nor value still counts as a formula without its
        // result.
        QTest::newRow("xlsx, shared, no <v>")
            << xlsx("<c r=\"A1\"><f t=\"shared\" si=\"0\"/></c>") << Kind::FormulaWithoutValue << QString();
        QTest::newRow("xlsx, with its result")
            << xlsx("<c r=\"A1\"><f>60</f><v>60</v></c>") << Kind::Number << QStringLiteral("60");
        // t="str" with an empty value is an empty text result and reads as a blank, unlike the
        // untyped empty <v> above.
        QTest::newRow("xlsx, empty text result")
            << xlsx("<c r=\"A1\" t=\"str\"><f>\"\"</f><v></v></c>") << Kind::Empty << QString();
        // The paragraph shows 60, but with no value type there is no saved result, and the
        // displayed text is not taken as one.
        QTest::newRow("ods, no value type")
            << ods("<table:table-cell table:formula=\"of:=60\"><text:p>60</text:p></table:table-cell>")
            << Kind::FormulaWithoutValue << QString();
        QTest::newRow("ods, number without office:value")
            << ods("<table:table-cell table:formula=\"of:=60\" office:value-type=\"float\"><text:p>60</text:p>"
                   "</table:table-cell>")
            << Kind::FormulaWithoutValue << QString();
        QTest::newRow("ods, date without office:date-value")
            << ods("<table:table-cell table:formula=\"of:=TODAY()\" office:value-type=\"date\"/>")
            << Kind::FormulaWithoutValue << QString();
        // LibreOffice keeps no value type and an empty paragraph for an empty text result
        QTest::newRow("ods, empty text result")
            << ods("<table:table-cell table:formula=\"of:=IF([.D3]=&quot;&quot;;&quot;&quot;;[.D3])\"><text:p/>"
                   "</table:table-cell>")
            << Kind::Empty << QString();
        // contentWithRows declares no calcext prefix, so the replace puts its declaration in front
        // of office:version.
        QTest::newRow("ods, empty text result marked as text only by calcext")
            << odsWithContent(contentWithRows(odsRow("<table:table-cell table:formula=\"of:=IF([.D3]=&quot;&quot;;"
                                                     "&quot;&quot;;[.D3])\" calcext:value-type=\"string\"/>"))
                                  .replace("office:version", "xmlns:calcext=\"urn:org:documentfoundation:names:"
                                                             "experimental:calc:xmlns:calcext:1.0\" office:version"))
            << Kind::Empty << QString();
        QTest::newRow("ods, no value type and no paragraph")
            << ods("<table:table-cell table:formula=\"of:=60\"/>") << Kind::FormulaWithoutValue << QString();
        QTest::newRow("ods, with its result")
            << ods("<table:table-cell table:formula=\"of:=60\" office:value-type=\"float\" office:value=\"60\">"
                   "<text:p>60</text:p></table:table-cell>")
            << Kind::Number << QStringLiteral("60");
        // office:value says 0, but calcext marks the result as an error. The expected kind is
        // Error, with the paragraph's name as its text.
        QTest::newRow("ods, error result kept as 0 by LibreOffice")
            << odsWithContent(contentWithRows(odsRow("<table:table-cell table:formula=\"of:=1/0\" "
                                                     "office:value-type=\"float\" office:value=\"0\" "
                                                     "calcext:value-type=\"error\"><text:p>#DIV/0!</text:p>"
                                                     "</table:table-cell>"))
                                  .replace("office:version", "xmlns:calcext=\"urn:org:documentfoundation:names:"
                                                             "experimental:calc:xmlns:calcext:1.0\" office:version"))
            << Kind::Error << QStringLiteral("#DIV/0!");
        // Without calcext, an error name in the paragraph of a formula cell still reads as an
        // error.
        QTest::newRow("ods, error name as the text of a number")
            << ods("<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"float\" office:value=\"0\">"
                   "<text:p>#DIV/0!</text:p></table:table-cell>")
            << Kind::Error << QStringLiteral("#DIV/0!");
        // A text result whose text is an error code reads as an error.
        QTest::newRow("ods, error code as a text result")
            << ods("<table:table-cell table:formula=\"of:=A2\" office:value-type=\"string\">"
                   "<text:p>Err:502</text:p></table:table-cell>")
            << Kind::Error << QStringLiteral("Err:502");
        // Without a formula the same text stays Text.
        QTest::newRow("ods, an error's name typed as text")
            << ods(odsTextCell("#DIV/0!")) << Kind::Text << QStringLiteral("#DIV/0!");
        QTest::newRow("xlsx, error result")
            << xlsx("<c r=\"A1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>") << Kind::Error << QStringLiteral("#DIV/0!");
        QTest::newRow("ods, text result")
            << ods("<table:table-cell table:formula=\"of:=&quot;甲&quot;\" office:value-type=\"string\">"
                   "<text:p>甲</text:p></table:table-cell>")
            << Kind::Text << QStringLiteral("甲");
    }

    void aFormulaReadsOnlyWhatWasSaved()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(WorkbookCell::Kind, kind);
        QFETCH(QString, text);
        // Every row uses the name formula.xlsx, .ods bytes included.
        const QString file = path(QStringLiteral("formula.xlsx"));
        QVERIFY(writeBytes(file, bytes));
        const WorksheetCells cells = platform::readFirstWorksheet(file);
        QCOMPARE(cells.cell(1, 1).kind, kind);
        QCOMPARE(cells.text(1, 1), text);
    }

    // What the system exports it can import again: texts (written inline) as well as numbers.
    void readsBackItsOwnExport()
    {
        const QString file = path(QStringLiteral("export.xlsx"));
        QString error;
        // The second row's text holds & and double quotes, which must come back unchanged. 12.5
        // comes back as "12.5".
        QVERIFY2(platform::writeXlsx(file, {QStringLiteral("房号"), QStringLiteral("读数")},
                     {{QStringLiteral("A#101"), 12.5}, {QStringLiteral("张三 & \"李四\""), 7}}, &error),
            qPrintable(error));
        const WorksheetCells cells = platform::readFirstWorksheet(file);
        QCOMPARE(cells.text(1, 1), QStringLiteral("房号"));
        QCOMPARE(cells.text(2, 1), QStringLiteral("A#101"));
        QCOMPARE(cells.text(2, 2), QStringLiteral("12.5"));
        QCOMPARE(cells.text(3, 1), QStringLiteral("张三 & \"李四\""));
    }

    // Whatever happens to the process that reads an .xls, the caller gets a message and goes on.
    void aMisbehavingXlsReaderCostsOnlyAMessage_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        // $$ is the shell's own process id, so the helper kills itself with the signal.
        QTest::newRow("crash") << QStringLiteral("kill -SEGV $$")
                               << QStringLiteral("文件已损坏或无法读取：tenants.xls");
        QTest::newRow("abort") << QStringLiteral("kill -ABRT $$")
                               << QStringLiteral("文件已损坏或无法读取：tenants.xls");
        QTest::newRow("garbage") << QStringLiteral("echo 'x y'") << QStringLiteral("文件已损坏或无法读取：tenants.xls");
        // yes repeats the tab-separated line without end, so the output never stops and must be
        // refused with the oversize message.
        QTest::newRow("endless output") << QStringLiteral("exec yes \"$(printf '2\\t1\\tN\\t1')\"")
                                        << QStringLiteral("过大");
    }

    void aMisbehavingXlsReaderCostsOnlyAMessage()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        const QString program = path(QStringLiteral("reader.sh"));
        // A shell script with a #! line, made executable by its owner only.
        QVERIFY(writeBytes(program, "#!/bin/sh\n" + script.toUtf8() + "\n"));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        platform::workbook_formats::setXlsHelperProgram(program);
        // The scope guard resets the helper path to an empty string on every exit from the test,
        // QFAIL's early return included.
        const auto restore = qScopeGuard([] { platform::workbook_formats::setXlsHelperProgram(QString()); });
        try {
            platform::readFirstWorksheet(kDataFolder + QStringLiteral("/tenants.xls"));
            QFAIL("no error raised");
        } catch (const WorkbookError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");

        const QByteArray xlsx = fileBytes(path(QStringLiteral("tenants.xlsx")));
        const QByteArray xls = fileBytes(kDataFolder + QStringLiteral("/tenants.xls"));
        QVERIFY(!xlsx.isEmpty() && !xls.isEmpty());
        // Writes bytes under name in m_dir and returns the path.
        const auto make = [this](const QString &name, const QByteArray &bytes) {
            const QString file = path(name);
            writeBytes(file, bytes);
            return file;
        };

        QTest::newRow("missing") << path(QStringLiteral("none.xlsx")) << QStringLiteral("找不到工作簿文件");
        // A directory named like a workbook.
        QDir(m_dir.path()).mkdir(QStringLiteral("folder.xlsx"));
        QTest::newRow("folder") << path(QStringLiteral("folder.xlsx")) << QStringLiteral("无法打开工作簿文件");
        QTest::newRow("empty") << make(QStringLiteral("empty.xlsx"), QByteArray()) << QStringLiteral("不是可以读取");
        QTest::newRow("text") << make(QStringLiteral("text.xls"), "姓名,电话\n张三,13800138000\n")
                              << QStringLiteral("不是可以读取");
        // Half the bytes, so the archive loses its end.
        QTest::newRow("truncated xlsx") << make(QStringLiteral("cut.xlsx"), xlsx.left(xlsx.size() / 2))
                                        << QStringLiteral("已损坏");
        // Every "<" byte in the file becomes "{".
        QTest::newRow("garbled xlsx") << make(QStringLiteral("garbled.xlsx"), QByteArray(xlsx).replace("<", "{"))
                                      << QStringLiteral("已损坏");
        QTest::newRow("truncated xls") << make(QStringLiteral("cut.xls"), xls.left(1200)) << QStringLiteral("已损坏");
        // The first 512 bytes are kept, followed by 5,120 bytes of 0xEE.
        QTest::newRow("garbled xls") << make(QStringLiteral("garbled.xls"), xls.left(512) + QByteArray(5120, '\xEE'))
                                     << QStringLiteral("已损坏");
        QTest::newRow("zip bomb") << make(QStringLiteral("bomb.xlsx"), withHugeFirstMember(xlsx))
                                  << QStringLiteral("过大");
        QTest::newRow("character beyond Unicode in .xlsx") << kDataFolder
                + QStringLiteral("/bad_reference.xlsx") << QStringLiteral("文件已损坏或无法读取：bad_reference.xlsx");
        QTest::newRow("character beyond Unicode in .ods") << kDataFolder + QStringLiteral("/bad_reference.ods")
                                                          << QStringLiteral("文件已损坏或无法读取：bad_reference.ods");
        // a part whose bytes end inside a character is as damaged as one with a broken character within
        const QByteArray sheet = sheetWithRows("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
        // E5 leads a three-byte UTF-8 sequence, and only two of its bytes end the part.
        QTest::newRow("xlsx part ending inside a UTF-8 character")
            << make(QStringLiteral("cut8.xlsx"), xlsxWithSheet(sheet + "\xE5\x8F")) << QStringLiteral("已损坏");
        // One byte after UTF-16 text leaves an odd count: half of a unit.
        QTest::newRow("xlsx part ending inside a UTF-16 unit")
            << make(QStringLiteral("cut16.xlsx"),
                   xlsxWithSheet(utf16(QByteArray(sheet).replace("UTF-8", "UTF-16"), false) + "\x0A"))
            << QStringLiteral("已损坏");
        QTest::newRow("one huge string shared by many cells")
            << kDataFolder + QStringLiteral("/huge_string.xlsx") << QStringLiteral("过大");
        // "notebook" is as long as "workbook", so offsets and sizes stay right while every
        // uncompressed occurrence of the part name changes.
        QTest::newRow("zip of something else")
            << make(QStringLiteral("other.xlsx"), QByteArray(xlsx).replace("xl/workbook.xml", "xl/notebook.xml"))
            << QStringLiteral("不是可以读取");
    }

    void refusesWhatItCannotRead()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        try {
            platform::readFirstWorksheet(file);
            QFAIL("no error raised");
        } catch (const WorkbookError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(WorkbookReaderTest)
#include "test_workbook_reader.moc"
