// Prints a 2,000-row monthly fee statement to PDF through the report engine, and the same rows as an HTML table
// through QTextDocument, and prints both times and their ratio.

#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/report/Format.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Number of fee rows that fill inserts, spread over 400 rooms, so each room gets five rows. The
// same count sizes the HTML buffer in timeHtml.
constexpr int kRows = 2000;
// Number of timed runs that best takes the minimum of. The warm-up call in main is made in
// addition to these.
constexpr int kRuns = 3;

// One statement column. The engine template and the HTML table both walk kColumns in order, so the
// two outputs print the same fields in the same places.
struct Column
{
    const char *field;
    const char *caption;
    // The memos are placed side by side by adding up these widths, so one row is
    // 24+20+16+4×17+4×19+22+25 = 251 mm wide.
    double width; // mm
    // A format containing a comma marks a money column, which gets a total in both outputs. A
    // "0.##" format gives a right-aligned number with no total.
    const char *format; // empty: text
};

// room, tenant, month, the four meters' usage and fee, rent, total
const Column kColumns[] = {
    {"fw_code", "房号", 24, ""},
    {"khname", "客户名称", 20, ""},
    {"thismonth", "月份", 16, ""},
    {"rsyl", "热水用量", 17, "0.##"},
    {"rsfy", "热水费", 19, "#,##0.00"},
    {"lsyl", "冷水用量", 17, "0.##"},
    {"lsfy", "冷水费", 19, "#,##0.00"},
    {"ydl", "用电量", 17, "0.##"},
    {"ydfy", "电费", 19, "#,##0.00"},
    {"mqyl", "燃气用量", 17, "0.##"},
    {"mqfy", "燃气费", 19, "#,##0.00"},
    {"fwzj", "租金", 22, "#,##0.00"},
    {"hj", "合计", 25, "#,##0.00"},
};
// Value of the "hj" column, which the fee table lacks. The engine evaluates it per row and inside
// SUM, and timeHtml adds the same five fields by hand.
const char *const kTotal = "fwzj + rsfy + lsfy + ydfy + mqfy";
// Tenant names are picked by room number, not by row, so a room keeps the same name in every month
// it appears.
const char *const kSurnames[] = {"李", "王", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
const char *const kGiven[] = {"明", "芳", "伟", "静", "强", "丽", "军", "敏", "磊", "洋", "勇", "艳"};

// Creates and fills the fee table through the default database connection, which is why main calls
// it right after createDatabase.
void fill()
{
    QSqlQuery q;
    q.exec(QStringLiteral("CREATE TABLE fee (fw_code TEXT, khname TEXT, thismonth TEXT, rsyl REAL, rsfy REAL, "
                          "lsyl REAL, lsfy REAL, ydl REAL, ydfy REAL, mqyl REAL, mqfy REAL, fwzj REAL)"));
    // Wraps all 2,000 inserts in one transaction so they are committed together rather than one at
    // a time.
    q.exec(QStringLiteral("BEGIN"));
    // Prepared once and rebound for every row.
    q.prepare(QStringLiteral("INSERT INTO fee VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
        // Room runs from 0 to 399. For example, i = 523 gives room 123, code "B#124", surname
        // index 3 and given-name index 3.
        const int room = i % 400;
        // Each usage cycles with its own period, so the rows do not repeat in step. Electricity
        // usage yd stays within 80..339.
        const double rs = 2 + i % 7;
        const double ls = 5 + i % 11;
        const double yd = 80 + (i * 37) % 260;
        const double mq = 1 + i % 5;
        q.bindValue(0, QStringLiteral("%1#%2").arg(QChar(u'A' + room / 100)).arg(101 + room % 100));
        q.bindValue(1, QString::fromUtf8(kSurnames[room % 10]) + QString::fromUtf8(kGiven[room % 12]));
        // The expression is 1 + (i/400)×2, which gives the odd months 1, 3, 5, 7 and 9. For
        // example, i = 1200 yields "202507", so every room appears once in each of those five
        // months.
        q.bindValue(2, QStringLiteral("2025%1").arg(1 + i / 400 * 2, 2, 10, QLatin1Char('0')));
        q.bindValue(3, rs);
        // Each fee is its usage times a fixed unit price: 15, 4.5, 1.2 and 4.75.
        q.bindValue(4, rs * 15);
        q.bindValue(5, ls);
        q.bindValue(6, ls * 4.5);
        q.bindValue(7, yd);
        q.bindValue(8, yd * 1.2);
        q.bindValue(9, mq);
        q.bindValue(10, mq * 4.75);
        // Rent runs from 1200 to 2000 in steps of 100, chosen by room % 9.
        q.bindValue(11, 1200 + (room % 9) * 100);
        q.exec();
    }
    q.exec(QStringLiteral("COMMIT"));
}

// Builds one memo at y 0 of its band, framed on all sides and vertically centred. A font object is
// added only for bold memos, so plain memos carry no font entry.
QJsonObject memo(
    const QString &name, double x, double width, double height, const QString &text, bool bold, const QString &align)
{
    QJsonObject o {{QStringLiteral("type"), QStringLiteral("memo")}, {QStringLiteral("name"), name},
        {QStringLiteral("x"), x}, {QStringLiteral("y"), 0}, {QStringLiteral("width"), width},
        {QStringLiteral("height"), height}, {QStringLiteral("text"), text}, {QStringLiteral("align"), align},
        {QStringLiteral("valign"), QStringLiteral("center")},
        {QStringLiteral("frame"), QJsonObject {{QStringLiteral("sides"), QStringLiteral("all")}}}};
    if (bold)
        o.insert(QStringLiteral("font"), QJsonObject {{QStringLiteral("bold"), true}});
    return o;
}

// Title, page header with the captions, one master row per fee row, a summary with the totals.
platform::report::Template statementTemplate()
{
    // The three arrays are filled in the same loop with the same x and width, so each caption, row
    // cell and total sits in the same column.
    QJsonArray header;
    QJsonArray row;
    QJsonArray summary;
    double x = 0;
    for (const Column &c : kColumns) {
        const QString field = QString::fromLatin1(c.field);
        const QString format = QString::fromLatin1(c.format);
        const bool number = !format.isEmpty();
        // For hj, the expression in kTotal is used wherever the other columns use their field
        // name.
        const QString value = field == QLatin1String("hj") ? QString::fromLatin1(kTotal) : field;
        const QString align = number ? QStringLiteral("right") : QStringLiteral("left");
        header.append(memo(QStringLiteral("Head_") + field, x, c.width, 7, QString::fromUtf8(c.caption), true,
            QStringLiteral("center")));
        row.append(memo(QStringLiteral("Row_") + field, x, c.width, 6,
            QStringLiteral("[%1%2]").arg(value, number ? QLatin1Char(':') + format : QString()), false, align));
        // The first column holds the row count and money columns get a SUM. Usage and text columns
        // keep an empty framed memo, so the summary still shows one cell per column.
        QString total;
        if (field == QLatin1String("fw_code"))
            total = QStringLiteral("合计（[COUNT()] 行）");
        else if (number && format.contains(QLatin1Char(',')))
            total = QStringLiteral("[SUM(%1):%2]").arg(value, format);
        summary.append(memo(QStringLiteral("Sum_") + field, x, c.width, 7, total, true, align));
        // Running left edge. After the loop x is the full row width, 251, which the title then
        // spans.
        x += c.width;
    }
    // The title prints the grand total of kTotal above the data rows. The root object sets twoPass
    // to true alongside it.
    const QJsonObject title {{QStringLiteral("type"), QStringLiteral("reportTitle")}, {QStringLiteral("height"), 14},
        {QStringLiteral("objects"),
            QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("memo")},
                {QStringLiteral("name"), QStringLiteral("Title")}, {QStringLiteral("x"), 0}, {QStringLiteral("y"), 0},
                {QStringLiteral("width"), x}, {QStringLiteral("height"), 10},
                {QStringLiteral("text"), QStringLiteral("月收费报表（合计 [SUM(%1):#,##0.00] 元）").arg(kTotal)},
                {QStringLiteral("font"), QJsonObject {{QStringLiteral("size"), 16}, {QStringLiteral("bold"), true}}},
                {QStringLiteral("align"), QStringLiteral("center")}}}}};
    // A4 landscape with a 9 pt default font and four bands. The masterData band names
    // "frDBDataSet1", which must match the name timeEngine registers the Dataset under.
    const QJsonObject root {{QStringLiteral("kelvoraReport"), 1}, {QStringLiteral("twoPass"), true},
        {QStringLiteral("font"), QJsonObject {{QStringLiteral("size"), 9}}},
        {QStringLiteral("page"),
            QJsonObject {{QStringLiteral("size"), QStringLiteral("A4")},
                {QStringLiteral("orientation"), QStringLiteral("landscape")}}},
        {QStringLiteral("bands"),
            QJsonArray {title,
                QJsonObject {{QStringLiteral("type"), QStringLiteral("pageHeader")}, {QStringLiteral("height"), 7},
                    {QStringLiteral("objects"), header}},
                QJsonObject {{QStringLiteral("type"), QStringLiteral("masterData")}, {QStringLiteral("height"), 6},
                    {QStringLiteral("dataset"), QStringLiteral("frDBDataSet1")}, {QStringLiteral("objects"), row}},
                QJsonObject {{QStringLiteral("type"), QStringLiteral("summary")}, {QStringLiteral("height"), 7},
                    {QStringLiteral("objects"), summary}}}}};
    // The JSON is serialised to bytes and parsed back by Template::fromJson under the name
    // "statement.frf".
    return platform::report::Template::fromJson(QJsonDocument(root).toJson(), QStringLiteral("statement.frf"));
}

// Page count of the most recent engine run, set by timeEngine and printed by main.
int g_pages = 0;

// The timing covers building the Report, preparing the pages and writing the PDF. Parsing the
// template is done once in main and is not timed. Each call overwrites the same file.
qint64 timeEngine(platform::Dataset &data, const platform::report::Template &statement, const QString &pdf)
{
    QElapsedTimer t;
    t.start();
    platform::report::Report report;
    report.SetTemplate(statement);
    report.SetDataset(QStringLiteral("frDBDataSet1"), &data);
    const platform::report::PreparedReport pages = report.Prepare();
    platform::report::exportPdf(pages, pdf);
    g_pages = int(pages.pages.size());
    return t.nsecsElapsed();
}

// The timing covers field lookup, building the HTML string, QTextDocument layout and PDF output,
// so it measures the same work as timeEngine.
qint64 timeHtml(platform::Dataset &data, const QString &pdf)
{
    QElapsedTimer t;
    t.start();
    const int columns = int(std::size(kColumns));
    // Field positions are looked up once per column. A negative index sends that column to the
    // computed total below; in fee only hj has no field.
    std::vector<int> index(columns, -1);
    for (int c = 0; c < columns; ++c)
        index[c] = data.FieldIndex(QString::fromLatin1(kColumns[c].field));
    std::vector<double> sums(columns, 0);
    QString html;
    // Reserves about 1,200 characters per row so the string is not regrown while rows are
    // appended.
    html.reserve(kRows * 1200);
    html += QStringLiteral("<html><body><h2 align=\"center\">月收费报表</h2>"
                           "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><thead><tr>");
    for (const Column &c : kColumns)
        html += QStringLiteral("<th>") + QString::fromUtf8(c.caption) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>");
    for (int r = 0; r < data.RecordCount(); ++r) {
        html += QStringLiteral("<tr>");
        double total = 0;
        for (int c = 0; c < columns; ++c) {
            const QString format = QString::fromLatin1(kColumns[c].format);
            QVariant value;
            if (index[c] >= 0) {
                value = data.Value(r, index[c]);
            } else {
                // Adds the same five fields as kTotal. Because hj is the last column, total is
                // only used for that cell before it resets on the next row.
                for (const char *part : {"fwzj", "rsfy", "lsfy", "ydfy", "mqfy"})
                    total += data.Value(r, data.FieldIndex(QString::fromLatin1(part))).toDouble();
                value = total;
            }
            // Text cells are HTML-escaped. Every numeric column is summed, but only money columns
            // print their sum.
            if (format.isEmpty()) {
                html += QStringLiteral("<td>") + value.toString().toHtmlEscaped() + QStringLiteral("</td>");
            } else {
                sums[c] += value.toDouble();
                html += QStringLiteral("<td align=\"right\">") + platform::report::formatValue(value, format)
                    + QStringLiteral("</td>");
            }
        }
        html += QStringLiteral("</tr>");
    }
    // The first cell holds the row count, which is why the totals loop below starts at column 1.
    html += QStringLiteral("<tr><td><b>合计（%1 行）</b></td>").arg(data.RecordCount());
    for (int c = 1; c < columns; ++c) {
        const QString format = QString::fromLatin1(kColumns[c].format);
        // Only formats with a comma get a total, matching the SUM memos in the template summary.
        html += format.contains(QLatin1Char(',')) ? QStringLiteral("<td align=\"right\"><b>")
                + platform::report::formatNumber(sums[c], format) + QStringLiteral("</b></td>")
                                                  : QStringLiteral("<td></td>");
    }
    html += QStringLiteral("</tr></table></body></html>");

    QTextDocument document;
    QFont font = document.defaultFont();
    // Uses 9 pt to match the report font set in the template root.
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    document.setHtml(html);
    QPdfWriter writer(pdf);
    // 600 dpi on A4 landscape with 10 mm margins. QTextDocument::print spreads the table over as
    // many pages as it needs.
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
    document.print(&writer);
    return t.nsecsElapsed();
}

// Runs f kRuns times and keeps the fastest, so a run slowed by unrelated activity does not count.
template <typename F> qint64 best(F f)
{
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i)
        times.push_back(f());
    return *std::min_element(times.begin(), times.end());
}

} // namespace

int main(int argc, char *argv[])
{
    // Falls back to the offscreen platform so the benchmark runs without a display. An explicit
    // QT_QPA_PLATFORM setting is left as is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication must exist before fonts are used or QPdfWriter paints.
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    platform::data::createDatabase(dir.path() + QStringLiteral("/bench.db"));
    fill();
    const QString engineFile = dir.path() + QStringLiteral("/engine.pdf");
    const QString htmlFile = dir.path() + QStringLiteral("/html.pdf");
    {
        // Selects every fee row. The Dataset is opened once and reused by all runs of both
        // methods.
        platform::Dataset data(QStringLiteral("cdsTzd"), QStringLiteral("select * from fee"), 0);
        data.Open();
        const platform::report::Template statement = statementTemplate();
        // This untimed run loads fonts and caches so the first timed run is not penalised.
        timeEngine(data, statement, engineFile); // warm fonts and caches
        const qint64 engine = best([&] { return timeEngine(data, statement, engineFile); });
        const qint64 html = best([&] { return timeHtml(data, htmlFile); });
        // g_pages here comes from the last timed engine run.
        std::printf("rows: %d, engine pages: %d, best of %d runs\n", data.RecordCount(), g_pages, kRuns);
        std::printf(
            "report engine -> PDF:      %8.1f ms (%lld KB)\n", engine / 1e6, QFileInfo(engineFile).size() / 1024);
        std::printf("QTextDocument HTML -> PDF: %8.1f ms (%lld KB)\n", html / 1e6, QFileInfo(htmlFile).size() / 1024);
        // A ratio above 1 means the report engine took longer than the HTML path. For example, 300
        // ms against 200 ms prints 1.50.
        std::printf("ratio engine / HTML:       %8.2f\n", double(engine) / double(html));
    }
    // Runs after the block, so the Dataset is destroyed before the database is closed.
    platform::data::closeDatabase();
    return 0;
}
