/*
 * Exercises the report engine end to end. Templates are built from JSON fragments by small string
 * helpers and read through Template::fromJson or Report::LoadFromFile. They are filled from
 * Dataset objects over an SQLite table that init creates for each test, then prepared into pages
 * of named draw ops whose texts and rectangles are compared. Formatting and expression evaluation
 * are checked both directly and through a one-memo title band. Limits on nesting, term count,
 * format length, joined text, file size and file kind are checked for quick refusal with short
 * messages that name the template, and rendering, PDF export and printing are checked on prepared
 * pages.
 */
#include "SqlTestHelpers.h"
#include "TestEnvironment.h"

#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/report/Expression.h"
#include "platform/report/Fonts.h"
#include "platform/report/Format.h"
#include "platform/report/RegularFile.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

using namespace platform::report;
using platform::AppError;
using platform::Dataset;

namespace {

// A template from a JSON text; bands and page given as JSON fragments.
Template makeTemplate(const QString &bands, const QString &page = QStringLiteral(R"({"size": "A4"})"))
{
    // The version marker set to 1 is what the reader looks for, and the file name passed to
    // fromJson is the one that error messages are expected to carry, as the error tests check for
    // test.frf.
    const QString json = QStringLiteral(R"({"kelvoraReport": 1, "page": %1, "bands": [%2]})").arg(page, bands);
    return Template::fromJson(json.toUtf8(), QStringLiteral("test.frf"));
}

QString memo(
    const QString &name, const QString &text, double y = 0, double height = 10, const QString &extra = QString())
{
    // The memo sits at x 0 and the given y inside its band, 80 wide; the band's position and the
    // page margin are added only when the report is prepared.
    QJsonObject o {{QStringLiteral("type"), QStringLiteral("memo")}, {QStringLiteral("name"), name},
        {QStringLiteral("x"), 0}, {QStringLiteral("y"), y}, {QStringLiteral("width"), 80},
        {QStringLiteral("height"), height}, {QStringLiteral("text"), text}};
    // Compact JSON ends with the object's closing brace, so inserting at size - 1 puts ",extra"
    // just inside it; for example, extra "stretch": true turns {...,"text":"x"} into
    // {...,"text":"x","stretch": true}.
    QString json = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (!extra.isEmpty())
        json.insert(json.size() - 1, QLatin1Char(',') + extra);
    return json;
}

QString band(const QString &type, double height, const QStringList &objects, const QString &extra = QString())
{
    // Extra keys, when given, get their own trailing comma so the object stays valid; with no
    // extra and no objects, band("summary", 10, {}) gives {"type": "summary", "height": 10,
    // "objects": []}.
    return QStringLiteral(R"({"type": "%1", "height": %2, %3 "objects": [%4]})")
        .arg(type)
        .arg(height)
        .arg(extra.isEmpty() ? QString() : extra + QLatin1Char(','), objects.join(QLatin1Char(',')));
}

// The texts of the ops named `name`, page by page.
QStringList texts(const PreparedReport &report, const QString &name)
{
    // Ops are collected in page order, so index 0 is the first occurrence; an empty list means no
    // op of that name was drawn.
    QStringList out;
    for (const PreparedPage &page : report.pages) {
        for (const DrawOp &op : page.ops) {
            if (op.name == name)
                out << op.text;
        }
    }
    return out;
}

// Turns a thrown AppError into its message so a test can check its wording; exceptions of other
// types are not caught here and pass through.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppError &e) {
        return e.message();
    }
    // The sentinel lets a test assert that an action succeeded by comparing with this text.
    return QStringLiteral("<no error>");
}

} // namespace

class ReportTest : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and dropped in cleanup, so each test function gets its own environment and
    // database.
    std::unique_ptr<TestEnvironment> m_env;
    // Opened by openBills; it reads the cb table through the connection that cleanup closes, which
    // is why cleanup resets it first.
    std::unique_ptr<Dataset> m_bills;

    // Bills 101..1NN: ysje = row number * 10, office "A" for the first five rows, "B" after.
    void openBills(int count)
    {
        // Clearing first makes the row count exactly count, whatever an earlier call in the same
        // test inserted.
        QVERIFY(testsql::exec(QStringLiteral("DELETE FROM cb")));
        for (int i = 1; i <= count; ++i) {
            // Row i gets fw_code 100 + i and ysje i * 10, so 3 rows give codes 101..103 and
            // amounts 10, 20, 30 summing to 60; glc switches from A to B at row 6.
            QVERIFY(testsql::exec(
                QStringLiteral("INSERT INTO cb (id, fw_code, glc, lxr, ysje, cbdatetime) VALUES (?, ?, ?, ?, ?, ?)"),
                {i, QString::number(100 + i), i <= 5 ? QStringLiteral("A") : QStringLiteral("B"),
                    QStringLiteral("租户%1").arg(i), i * 10.0,
                    QStringLiteral("2026-03-%1").arg(i, 2, 10, QLatin1Char('0'))}));
        }
        // The query orders by id, so rows are walked in insertion order and page and group breaks
        // fall where the tests expect them.
        m_bills
            = std::make_unique<Dataset>(QStringLiteral("cdsTzd"), QStringLiteral("select * from cb order by id"), 0);
        m_bills->Open();
    }

    // 100 x 100 mm page, margins 10: title 10, page header 10, page footer 10, rows 10. Page 1 holds 5 rows,
    // later pages 6.
    static Template pagedTemplate()
    {
        // The body is 100 - 2 * 10 = 80 mm high. Page 1 carries title, header and footer (30 mm),
        // leaving 50 mm for 5 rows; later pages carry header and footer (20 mm), leaving 60 mm for
        // 6 rows. The summary needs 10 mm after the last row, so 12 rows fill pages of 5, 6 and 1
        // rows, plus the summary.
        return makeTemplate(band(QStringLiteral("reportTitle"), 10,
                                {memo(QStringLiteral("Title"), QStringLiteral("合计[SUM(ysje):0.00] 共[COUNT()]笔"))})
                + QLatin1Char(',')
                + band(QStringLiteral("pageHeader"), 10,
                    {memo(QStringLiteral("Head"), QStringLiteral("[PAGE#]/[TOTALPAGES] 本页[SUM(ysje)]"))})
                + QLatin1Char(',')
                + band(QStringLiteral("masterData"), 10,
                    {memo(QStringLiteral("Row"), QStringLiteral("[fw_code] [ysje:0.00]"))},
                    QStringLiteral(R"("dataset": "frDBDataSet1")"))
                + QLatin1Char(',')
                + band(QStringLiteral("pageFooter"), 10,
                    {memo(QStringLiteral("Foot"), QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页 本页[SUM(ysje)]"))})
                + QLatin1Char(',')
                + band(QStringLiteral("summary"), 10,
                    {memo(QStringLiteral("Sum"), QStringLiteral("总计[SUM(ysje):#,##0.00]"))}),
            QStringLiteral(R"({"size": "custom", "width": 100, "height": 100})"));
    }

    // Prepares a one-memo title band with the given text.
    static QString evalText(
        const QString &text, const QList<QPair<QString, QVariant>> &variables = {}, const QString &extra = QString())
    {
        // A fresh Report per call keeps variables and memo texts of one evaluation out of the
        // next.
        Report report;
        report.SetTemplate(
            makeTemplate(band(QStringLiteral("reportTitle"), 10, {memo(QStringLiteral("M"), text, 0, 10, extra)})));
        for (const auto &[name, value] : variables)
            report.SetVariable(name, value);
        // value(0) gives an empty string when the memo drew nothing, instead of failing on an
        // empty list.
        return texts(report.Prepare(), QStringLiteral("M")).value(0);
    }

private Q_SLOTS:
    void init()
    {
        // Order matters: the environment must exist before the database is created in its data
        // folder, and the table must exist before any openBills call.
        m_env = std::make_unique<TestEnvironment>();
        platform::data::createDatabase(m_env->dataFolder() + QStringLiteral("fw.db"));
        QVERIFY(testsql::exec(
            QStringLiteral("CREATE TABLE cb (id INTEGER PRIMARY KEY, fw_code TEXT, glc TEXT, lxr TEXT, ysje REAL, "
                           "cbdatetime TEXT)")));
    }
    void cleanup()
    {
        // Teardown runs in the reverse order of init: the dataset goes before its database
        // connection is closed, and the environment goes last.
        m_bills.reset();
        platform::data::closeDatabase();
        m_env.reset();
    }

    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped") << QVariant(1234.5) << "#,##0.00"
                                 << "1,234.50";
        // The double nearest 2.675 lies just below it, so expecting 2.68 shows that rounding
        // follows the decimal digits rather than the binary value.
        QTest::newRow("half up on decimal digits") << QVariant(2.675) << "0.00"
                                                   << "2.68";
        // 999.995 rounds up to 1000.00, and the carry must also reach the grouping, which adds a
        // thousands separator.
        QTest::newRow("carry into integer") << QVariant(999.995) << "#,##0.00"
                                            << "1,000.00";
        QTest::newRow("half away from zero") << QVariant(-1.5) << "0"
                                             << "-2";
        // -0.004 rounds to zero and is shown without a minus sign.
        QTest::newRow("tiny negative is zero") << QVariant(-0.004) << "0.00"
                                               << "0.00";
        QTest::newRow("millions") << QVariant(1234567) << "#,##0"
                                  << "1,234,567";
        QTest::newRow("optional decimals") << QVariant(3.1) << "0.##"
                                           << "3.1";
        QTest::newRow("percent") << QVariant(0.125) << "0.0%"
                                 << "12.5%";
        QTest::newRow("prefix and minus") << QVariant(-12) << "¥#,##0.00"
                                          << "-¥12.00";
        QTest::newRow("suffix") << QVariant(8) << "0.00元"
                                << "8.00元";
        // Sections are split by semicolons: the second applies to negatives and takes over the
        // sign, so -5 becomes (5.00); a third applies to zero.
        QTest::newRow("negative section") << QVariant(-5) << "0.00;(0.00)"
                                          << "(5.00)";
        QTest::newRow("zero section") << QVariant(0) << "0.00;-0.00;零"
                                      << "零";
        // Text that parses as a number is formatted as one; text that does not is returned
        // unchanged.
        QTest::newRow("numeric text") << QVariant(QStringLiteral("12.345")) << "0.00"
                                      << "12.35";
        QTest::newRow("text that is no number") << QVariant(QStringLiteral("abc")) << "0.00"
                                                << "abc";
        // A null value is formatted as zero under a numeric format, but as an empty string under a
        // date format, as the last row shows.
        QTest::newRow("null number") << QVariant() << "0.00"
                                     << "0.00";
        // An empty format gives the shortest plain form: 12.5 stays as it is and 100.0 drops its
        // fraction.
        QTest::newRow("plain double") << QVariant(12.5) << ""
                                      << "12.5";
        QTest::newRow("plain whole double") << QVariant(100.0) << ""
                                            << "100";
        QTest::newRow("date text") << QVariant(QStringLiteral("2010-04-05")) << "yyyy年M月d日"
                                   << "2010年4月5日";
        QTest::newRow("date-time text") << QVariant(QStringLiteral("2010-04-05 08:30:00")) << "yyyy-MM-dd HH:mm"
                                        << "2010-04-05 08:30";
        QTest::newRow("QDate plain") << QVariant(QDate(2026, 3, 5)) << ""
                                     << "2026-03-05";
        QTest::newRow("null date") << QVariant() << "yyyy-MM-dd"
                                   << "";
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatValue(value, format), expected);
    }

    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The variables are a = 12.5, b = 10 and code = A101. 12.5 + 10 * 2 = 32.5 shows that
        // multiplication binds tighter, and -(12.5 + 10) / 5 = -4.5.
        QTest::newRow("literal around value") << "应收[a]元"
                                              << "应收12.5元";
        QTest::newRow("arithmetic") << "[a + b * 2]"
                                    << "32.5";
        QTest::newRow("parentheses and minus") << "[-(a + b) / 5]"
                                               << "-4.5";
        QTest::newRow("text joins") << "['房号' + code]"
                                    << "房号A101";
        QTest::newRow("quoted name") << "[\"金额 合计\"]"
                                     << "7";
        QTest::newRow("format suffix") << "[a:0.00]"
                                       << "12.50";
        // Only the first colon splits the expression from its format, so HH:mm keeps its own
        // colon.
        QTest::newRow("time format keeps its colon") << "[TIME:HH:mm]"
                                                     << "10:00";
        // A doubled opening bracket is a literal bracket, so the text after it up to the next
        // single opening bracket is plain; only the final [a] is evaluated.
        QTest::newRow("escaped bracket") << "[[a] = [a]"
                                         << "[a] = 12.5";
        // Name lookup ignores case: A finds the variable a.
        QTest::newRow("names without case") << "[A]"
                                            << "12.5";
        // DATE without a format is written as yyyy-MM-dd; with a format, the same day is written
        // in the given pattern.
        QTest::newRow("today") << "[DATE]"
                               << "2026-03-15";
        QTest::newRow("today formatted") << "[DATE:yyyy年M月d日]"
                                         << "2026年3月15日";
        // A null variable contributes nothing, leaving the literals on either side touching.
        QTest::newRow("null is empty") << "<[nothing]>"
                                       << "<>";
    }
    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The name with a space can only be reached through the quoted form used in the
        // quoted-name row.
        const QList<QPair<QString, QVariant>> variables {{QStringLiteral("a"), 12.5}, {QStringLiteral("b"), 10},
            {QStringLiteral("code"), QStringLiteral("A101")}, {QStringLiteral("金额 合计"), 7},
            {QStringLiteral("nothing"), QVariant()}};
        QCOMPARE(evalText(text, variables), expected);
    }

    void memoFormatAppliesToExpressionsWithoutTheirOwn()
    {
        // The memo's format applies only where an expression has none: a = 3 becomes 3.00, while b
        // keeps its own format 0, so 4.4 becomes 4.
        QCOMPARE(evalText(QStringLiteral("[a] [b:0]"), {{QStringLiteral("a"), 3}, {QStringLiteral("b"), 4.4}},
                     QStringLiteral("\"format\": \"#,##0.00\"")),
            QStringLiteral("3.00 4"));
    }

    void expressionErrorsNameTheTemplateAndMemo()
    {
        // found when preparing
        QString message = errorOf([] { evalText(QStringLiteral("[nosuch]")); });
        // An unknown name is found only at Prepare, and the message must carry the template file,
        // the memo name and the unknown name.
        QVERIFY2(message.contains(QLatin1String("test.frf")) && message.contains(QLatin1String("M"))
                && message.contains(QLatin1String("nosuch")),
            qPrintable(message));
        // Division by zero and arithmetic on non-numeric text are also found at Prepare, each
        // reported with its own wording.
        message = errorOf([] { evalText(QStringLiteral("[a / 0]"), {{QStringLiteral("a"), 1}}); });
        QVERIFY2(message.contains(QStringLiteral("除数为零")), qPrintable(message));
        message = errorOf([] { evalText(QStringLiteral("[a * 2]"), {{QStringLiteral("a"), QStringLiteral("x")}}); });
        QVERIFY2(message.contains(QStringLiteral("不是数值")), qPrintable(message));

        // found when the template is read
        for (const QString &bad : {QStringLiteral("[a +]"), QStringLiteral("[a"), QStringLiteral("[]"),
                 QStringLiteral("[FOO(a)]"), QStringLiteral("[SUM(SUM(a))]"), QStringLiteral("['x]")}) {
            // Each malformed text is refused by makeTemplate itself, before any Report exists: a
            // dangling operator, an unclosed bracket, an empty expression, an unknown function, an
            // aggregate inside an aggregate and an unclosed quote.
            message = errorOf(
                [&] { makeTemplate(band(QStringLiteral("reportTitle"), 10, {memo(QStringLiteral("Bad"), bad)})); });
            QVERIFY2(message.contains(QLatin1String("test.frf")) && message.contains(QLatin1String("Bad")),
                qPrintable(bad + QStringLiteral(" -> ") + message));
        }
    }

    void expressionsWithinTheLimitsWork()
    {
        // maxExpressionDepth - 1 parentheses around a negated name still evaluate: the result is
        // -2 for a = 2.
        const QString deepest = QString(maxExpressionDepth - 1, QLatin1Char('(')) + QStringLiteral("-a")
            + QString(maxExpressionDepth - 1, QLatin1Char(')'));
        QCOMPARE(
            evalText(QLatin1Char('[') + deepest + QLatin1Char(']'), {{QStringLiteral("a"), 2}}), QStringLiteral("-2"));
        // Exactly maxExpressionTerms ones are accepted, and their sum equals that count.
        QStringList ones(maxExpressionTerms, QStringLiteral("1"));
        QCOMPARE(evalText(QLatin1Char('[') + ones.join(QLatin1Char('+')) + QLatin1Char(']')),
            QString::number(maxExpressionTerms));
    }

    // Templates are opened from anywhere: expressions that would exhaust the stack or the memory are refused
    // when the template is read, quickly, with a short message.
    void oversizedExpressionsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // 30000 levels are far past maxExpressionDepth, and the expected message carries the
        // limit's own value.
        QTest::newRow("30,000 nested brackets") << QLatin1Char('[') + QString(30000, QLatin1Char('('))
                + QLatin1Char('a') + QString(30000, QLatin1Char(')'))
                + QLatin1Char(']') << QStringLiteral("嵌套超过 %1 层").arg(maxExpressionDepth);
        // A run of unary minus signs nests like parentheses, so it meets the same depth message.
        QTest::newRow("30,000 signs") << QLatin1Char('[') + QString(30000, QLatin1Char('-')) + QStringLiteral("a]")
                                      << QStringLiteral("嵌套超过 %1 层").arg(maxExpressionDepth);
        // 100000 terms exceed maxExpressionTerms, which gives the term-count message rather than
        // the depth one.
        QTest::newRow("100,000 terms") << QLatin1Char('[')
                + QStringList(100000, QStringLiteral("fwzj")).join(QLatin1Char('+'))
                + QLatin1Char(']') << QStringLiteral("超过 %1 项").arg(maxExpressionTerms);
        // An empty text selects the group-condition case below, where the deep expression sits in
        // a band condition instead of a memo.
        QTest::newRow("group condition") << QString() << QStringLiteral("嵌套超过 %1 层").arg(maxExpressionDepth);
        // formatting time grows with the format: a megabyte of date letters took over half a minute
        QTest::newRow("1 MB date format") << QStringLiteral("[DATE:") + QString(1024 * 1024, QLatin1Char('y'))
                + QLatin1Char(']') << QStringLiteral("显示格式超过 %1 个字符").arg(maxFormatLength);
    }
    void oversizedExpressionsAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The condition opens 30000 parentheses and never closes them; for the expected message to
        // match, the depth limit has to be reported rather than the missing closers.
        const QString deep = QLatin1Char('[') + QString(30000, QLatin1Char('(')) + QLatin1Char(']');
        const QString bands = text.isEmpty()
            ? band(QStringLiteral("groupHeader"), 5, {}, QStringLiteral(R"("condition": "%1")").arg(deep))
                + QLatin1Char(',') + band(QStringLiteral("masterData"), 5, {}, QStringLiteral(R"("dataset": "d")"))
            : band(QStringLiteral("summary"), 10, {memo(QStringLiteral("Huge"), text)});
        // Timing the read rejects refusals that arrive only after slow work; the bound is 2000 ms.
        QElapsedTimer timer;
        timer.start();
        const QString message = errorOf([&] { makeTemplate(bands); });
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        // The 400-character cap keeps the oversized text itself out of the message.
        QVERIFY2(message.contains(QLatin1String("test.frf")) && message.contains(expected) && message.size() < 400,
            qPrintable(message.left(400)));
    }

    void longFormatsAndJoinsAreRefused()
    {
        QElapsedTimer timer;
        timer.start();
        // the memo's own format, read with the template
        const QString longFormat = QString(maxFormatLength + 1, QLatin1Char('d'));
        // One character over maxFormatLength in the memo's own format is refused when the template
        // is read, and the message names the memo F.
        QString message = errorOf([&] {
            makeTemplate(band(QStringLiteral("summary"), 10,
                {memo(QStringLiteral("F"), QStringLiteral("[DATE]"), 0, 10,
                    QStringLiteral(R"("format": "%1")").arg(longFormat))}));
        });
        QVERIFY2(message.contains(QStringLiteral("F")) && message.contains(QStringLiteral("显示格式超过")),
            qPrintable(message.left(400)));
        // A format made of maxFormatLength / 4 copies of yyyy stays within the limit and is
        // accepted.
        QCOMPARE(errorOf([&] {
            evalText(QStringLiteral("[DATE:") + QStringList(maxFormatLength / 4, QStringLiteral("yyyy")).join(QString())
                + QLatin1Char(']'));
        }),
            QStringLiteral("<no error>"));

        // 999 text operands of 60 KB each: every join copies all before it
        const QString big(60 * 1024, QLatin1Char('x'));
        // 999 operands of 61440 characters each would join into about 61 million characters, so
        // the expression has to be refused by maxExpressionTextLength.
        const QString join = QLatin1Char('[') + QStringList(999, QStringLiteral("a")).join(QLatin1Char('+'))
            + QLatin1Char(']');
        message = errorOf([&] { evalText(join, {{QStringLiteral("a"), big}}); });
        QVERIFY2(message.contains(QStringLiteral("表达式的结果超过 %1 个字符").arg(maxExpressionTextLength))
                && message.size() < 400,
            qPrintable(message.left(400)));
        // a join within the limit still works
        QCOMPARE(errorOf([&] { evalText(QStringLiteral("[a+a]"), {{QStringLiteral("a"), big}}); }),
            QStringLiteral("<no error>"));
        // One time bound covers both refusals and both accepted cases, so none of them may do the
        // full slow work.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }

    void onlyRegularFilesAreRead()
    {
        const QString folder = m_env->dataFolder() + QStringLiteral("report/");
        QDir().mkpath(folder);
        // The name ends in .png so that the same FIFO serves both as a template path and as a
        // picture file in the same folder.
        const QByteArray pipe = QFile::encodeName(folder + QStringLiteral("pipe.png"));
        // mkfifo returns 0 on success; the pipe has no writer, so a plain open for reading would
        // block.
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);

        // a FIFO as the template: refused without waiting for a writer
        Report report;
        QString message = errorOf([&] { report.LoadFromFile(folder + QStringLiteral("pipe.png")); });
        QVERIFY2(message.contains(QStringLiteral("不是普通文件")), qPrintable(message));

        // a FIFO as a picture file
        QFile file(folder + QStringLiteral("slip.frf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"kelvoraReport": 1, "bands": [{"type": "reportTitle", "height": 20, "objects": [
            {"type": "picture", "name": "Logo", "x": 0, "y": 0, "width": 40, "height": 20, "file": "pipe.png"}]}]})");
        file.close();
        // The template itself loads; the FIFO picture is met only at Prepare, and the error names
        // the picture object Logo.
        report.LoadFromFile(file.fileName());
        message = errorOf([&] { report.Prepare(); });
        QVERIFY2(message.contains(QStringLiteral("Logo")) && message.contains(QStringLiteral("不是普通文件")),
            qPrintable(message));

        // a template file beyond the size limit is not read at all
        QFile big(folder + QStringLiteral("big.frf"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // resize makes the file one byte over maxTemplateFileBytes without writing any content, so
        // the size alone must lead to refusal.
        QVERIFY(big.resize(maxTemplateFileBytes + 1));
        big.close();
        message = errorOf([&] { report.LoadFromFile(big.fileName()); });
        QVERIFY2(message.contains(QStringLiteral("文件超过")), qPrintable(message));
    }

    void deeplyNestedJsonIsRefused()
    {
        // 30000 nested arrays stand as the bands value; the refusal message must still name
        // deep.frf.
        const QByteArray json
            = "{\"kelvoraReport\": 1, \"bands\": " + QByteArray(30000, '[') + QByteArray(30000, ']') + "}";
        const QString message = errorOf([&] { Template::fromJson(json, QStringLiteral("deep.frf")); });
        QVERIFY2(message.contains(QLatin1String("deep.frf")), qPrintable(message));
    }

    void twoPassKnowsTotalsAndPageCountOnPageOne()
    {
        // 12 rows on the paged template give pages of 5, 6 and 1 rows, with page sums of 10..50 =
        // 150, 60..110 = 510 and 120, for a total of 780.
        openBills(12);
        Report report;
        report.SetTemplate(pagedTemplate());
        report.SetDataset(QStringLiteral("frDBDataSet1"), m_bills.get());
        // Two passes let the title and header on page 1 show the grand totals and the page count,
        // which are known only after all rows.
        report.SetTwoPass(true);
        const PreparedReport pages = report.Prepare();
        QCOMPARE(pages.pages.size(), 3);
        // Positions include the 10 mm margin: the title is at y 10, the header at 20, rows at 30
        // to 70 and the footer at 80, each 80 wide.
        const QString expectedPage1 = QStringLiteral("text Title (10.0,10.0 80.0x10.0) \"合计780.00 共12笔\"\n"
                                                     "text Head (10.0,20.0 80.0x10.0) \"1/3 本页150\"\n"
                                                     "text Row (10.0,30.0 80.0x10.0) \"101 10.00\"\n"
                                                     "text Row (10.0,40.0 80.0x10.0) \"102 20.00\"\n"
                                                     "text Row (10.0,50.0 80.0x10.0) \"103 30.00\"\n"
                                                     "text Row (10.0,60.0 80.0x10.0) \"104 40.00\"\n"
                                                     "text Row (10.0,70.0 80.0x10.0) \"105 50.00\"\n"
                                                     "text Foot (10.0,80.0 80.0x10.0) \"第1页 共3页 本页150\"\n");
        QCOMPARE(dumpPage(pages.pages.at(0)), expectedPage1);
        QCOMPARE(texts(pages, QStringLiteral("Head")),
            QStringList({QStringLiteral("1/3 本页150"), QStringLiteral("2/3 本页510"), QStringLiteral("3/3 本页120")}));
        QCOMPARE(texts(pages, QStringLiteral("Foot")).last(), QStringLiteral("第3页 共3页 本页120"));
        QCOMPARE(texts(pages, QStringLiteral("Sum")), QStringList {QStringLiteral("总计780.00")});
        // the summary follows the last row on page 3
        QVERIFY(dumpPage(pages.pages.at(2))
                    .contains(QLatin1String("text Row (10.0,20.0 80.0x10.0) \"112 120.00\"\n"
                                            "text Sum (10.0,30.0 80.0x10.0)")));

        // one pass: what is printed before its rows shows the count so far; footers and summary are complete
        report.SetTwoPass(false);
        // In one pass the title is prepared before any row, so it shows a zero sum and count, and
        // TOTALPAGES is still 0 on page 1; the footer's page sum and the summary come after their
        // rows and are complete.
        const PreparedReport once = report.Prepare();
        QCOMPARE(once.pages.size(), 3);
        QCOMPARE(texts(once, QStringLiteral("Title")).value(0), QStringLiteral("合计0.00 共0笔"));
        QCOMPARE(texts(once, QStringLiteral("Foot")).value(0), QStringLiteral("第1页 共0页 本页150"));
        QCOMPARE(texts(once, QStringLiteral("Sum")), QStringList {QStringLiteral("总计780.00")});
    }

    void masterRowsOverflowOntoNewPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("rowsPerPage");
        // Empty gives one page with no rows. 5 rows fill page 1's 50 mm with no room for the 10 mm
        // summary, so a rowless page follows. With 8 rows, 3 rows plus the summary fit in page 2's
        // 60 mm. 11 rows also fill page 2, which pushes the summary onto a third page.
        QTest::newRow("empty dataset") << 0 << QList<int> {0};
        QTest::newRow("page 1 full, summary moves on") << 5 << QList<int> {5, 0};
        QTest::newRow("two pages") << 8 << QList<int> {5, 3};
        QTest::newRow("exactly two pages and a summary page") << 11 << QList<int> {5, 6, 0};
    }
    void masterRowsOverflowOntoNewPages()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, rowsPerPage);
        openBills(rows);
        Report report;
        report.SetTemplate(pagedTemplate());
        // The dataset name differs in case from the template's frDBDataSet1 and must still bind.
        report.SetDataset(QStringLiteral("FRDBDATASET1"), m_bills.get());
        const PreparedReport pages = report.Prepare();
        QList<int> counts;
        for (const PreparedPage &page : pages.pages)
            counts << int(std::count_if(
                page.ops.begin(), page.ops.end(), [](const DrawOp &op) { return op.name == QLatin1String("Row"); }));
        QCOMPARE(counts, rowsPerPage);
        // every page has its header and footer; the summary is on the last page, inside its body
        QCOMPARE(texts(pages, QStringLiteral("Head")).size(), rowsPerPage.size());
        QCOMPARE(texts(pages, QStringLiteral("Foot")).size(), rowsPerPage.size());
        const QString last = dumpPage(pages.pages.last());
        QVERIFY(last.contains(QLatin1String("text Sum ")));
        // 90 is the page height of 100 less the 10 mm bottom margin; the epsilon absorbs
        // floating-point error.
        QVERIFY(std::all_of(pages.pages.last().ops.begin(), pages.pages.last().ops.end(),
            [](const DrawOp &op) { return op.rect.bottom() <= 90.0 + 1e-9; }));
    }

    void groupsSubtotalAndPageBreaks()
    {
        openBills(7); // A: 10..50 (150), B: 60, 70 (130)
        // The group header shows the count and sum of its own group before the group's rows, which
        // needs the two passes set below; the footer breaks the page after each group.
        Template t = makeTemplate(band(QStringLiteral("groupHeader"), 10,
                                      {memo(QStringLiteral("GH"), QStringLiteral("[glc] [COUNT()]户 [SUM(ysje)]"))},
                                      QStringLiteral(R"("condition": "[glc]")"))
            + QLatin1Char(',')
            + band(QStringLiteral("masterData"), 10, {memo(QStringLiteral("Row"), QStringLiteral("[LINE#]:[fw_code]"))},
                QStringLiteral(R"("dataset": "cds")"))
            + QLatin1Char(',')
            + band(QStringLiteral("groupFooter"), 10,
                {memo(QStringLiteral("GF"), QStringLiteral("小计[glc] [SUM(ysje)]"))},
                QStringLiteral(R"("pageBreakAfter": true)"))
            + QLatin1Char(',')
            + band(QStringLiteral("summary"), 10,
                {memo(QStringLiteral("Sum"), QStringLiteral("总计[SUM(ysje)] [MAX(ysje)]"))}));
        Report report;
        report.SetTemplate(t);
        report.SetDataset(QStringLiteral("cds"), m_bills.get());
        report.SetTwoPass(true);
        const PreparedReport pages = report.Prepare();
        QCOMPARE(texts(pages, QStringLiteral("GH")),
            QStringList({QStringLiteral("A 5户 150"), QStringLiteral("B 2户 130")}));
        QCOMPARE(texts(pages, QStringLiteral("GF")),
            QStringList({QStringLiteral("小计A 150"), QStringLiteral("小计B 130")}));
        // LINE# counts across groups: the seventh row is numbered 7, not by its place within group
        // B.
        QCOMPARE(texts(pages, QStringLiteral("Row")).last(), QStringLiteral("7:107"));
        QCOMPARE(texts(pages, QStringLiteral("Sum")), QStringList {QStringLiteral("总计280 70")});
        // a page break after each group: A, B, then the summary; none left empty at the end
        QCOMPARE(pages.pages.size(), 3);
        // The last page holds only the summary op, because this template has no page header or
        // footer, and no empty page follows the break after group B.
        QCOMPARE(pages.pages.at(2).ops.size(), 1);
    }

    void stretchedMemoGrowsItsBand()
    {
        openBills(2);
        // The repeated notice is far longer than one line of an 80 mm memo, so it has to wrap onto
        // several lines.
        const QString longText
            = QStringLiteral("公告：") + QString(QStringLiteral("请各位租户按时交纳房租和水电费用。")).repeated(6);
        Report report;
        report.SetTemplate(makeTemplate(band(QStringLiteral("masterData"), 6,
            {memo(QStringLiteral("Note"), QStringLiteral("[lxr] ") + longText, 0, 6,
                QStringLiteral(R"("stretch": true)"))},
            QStringLiteral(R"("dataset": "cds")"))));
        report.SetDataset(QStringLiteral("cds"), m_bills.get());
        const QList<DrawOp> &ops = report.Prepare().pages.at(0).ops;
        QCOMPARE(ops.size(), 2);
        // The 6 mm band has grown past twice its height, and the second row starts at the bottom
        // of the stretched first one rather than 6 mm down.
        QVERIFY2(ops.at(0).rect.height() > 12, qPrintable(QString::number(ops.at(0).rect.height())));
        QCOMPARE(ops.at(1).rect.top(), ops.at(0).rect.bottom());
    }

    void namedMemosAreSetByName()
    {
        openBills(1);
        Report report;
        // The memo names differ in case on purpose, and Line1 is a line object, not a memo.
        report.SetTemplate(makeTemplate(
            band(QStringLiteral("reportTitle"), 10,
                {memo(QStringLiteral("Memo_tz"), QStringLiteral("默认")),
                    memo(QStringLiteral("memo_kdr"), QStringLiteral("[lxr]"), 10),
                    QStringLiteral(R"({"type": "line", "name": "Line1", "x": 0, "y": 9, "width": 80, "height": 0})")})
            + QLatin1Char(',')
            + band(QStringLiteral("masterData"), 10, {memo(QStringLiteral("Row"), QStringLiteral("[fw_code]"))},
                QStringLiteral(R"("dataset": "frDBDataSet1")"))));
        report.SetDataset(QStringLiteral("frDBDataSet1"), m_bills.get());
        QCOMPARE(texts(report.Prepare(), QStringLiteral("memo_kdr")), QStringList {QStringLiteral("租户1")});

        // a set text stands as given: brackets typed into a notice are not expressions
        report.SetMemoText(QStringLiteral("Memo_tz"), QStringLiteral("公告：请于[5号]前交费"));
        // Lookup by name ignores case: MEMO_KDR reaches memo_kdr.
        report.SetMemoText(QStringLiteral("MEMO_KDR"), QStringLiteral("张三"));
        const PreparedReport pages = report.Prepare();
        QCOMPARE(texts(pages, QStringLiteral("Memo_tz")), QStringList {QStringLiteral("公告：请于[5号]前交费")});
        QCOMPARE(texts(pages, QStringLiteral("memo_kdr")), QStringList {QStringLiteral("张三")});

        // Setting text on a missing name, or on an object that is not a memo, is an error naming
        // the object and the template file.
        for (const QString &name : {QStringLiteral("Memo_hj1"), QStringLiteral("Line1")}) {
            const QString message = errorOf([&] { report.SetMemoText(name, QStringLiteral("x")); });
            QVERIFY2(message.contains(name) && message.contains(QLatin1String("test.frf")), qPrintable(message));
        }
        // a new template forgets the texts set on the old one
        report.SetTemplate(report.GetTemplate());
        // Setting even the same template again clears the texts set before, so the memo's default
        // text comes back.
        QCOMPARE(texts(report.Prepare(), QStringLiteral("Memo_tz")), QStringList {QStringLiteral("默认")});
    }

    void datasetsAreReadByNameAndMustBeThere()
    {
        openBills(3);
        // A one-row dataset whose field company is reached both bare and as cdsOffice.company.
        Dataset office(QStringLiteral("cdsOffice"), QStringLiteral("select 'Kelvora 物业' as company"), 0);
        office.Open();
        Template t
            = makeTemplate(band(QStringLiteral("reportTitle"), 10,
                               {memo(QStringLiteral("Company"), QStringLiteral("[company]/[cdsOffice.company]"))})
                + QLatin1Char(',')
                + band(QStringLiteral("masterData"), 10, {memo(QStringLiteral("Row"), QStringLiteral("[cds.fw_code]"))},
                    QStringLiteral(R"("dataset": "cds")")));
        Report report;
        report.SetTemplate(t);
        // Without SetDataset the master band cannot bind, and the error quotes the dataset name.
        QString message = errorOf([&] { report.Prepare(); });
        QVERIFY2(message.contains(QLatin1String("\"cds\"")), qPrintable(message));

        report.SetDataset(QStringLiteral("cds"), m_bills.get());
        report.SetDataset(QStringLiteral("cdsOffice"), &office);
        m_bills->Last(); // the report walks the rows itself and leaves the caller's row alone
        const PreparedReport pages = report.Prepare();
        QCOMPARE(texts(pages, QStringLiteral("Company")), QStringList {QStringLiteral("Kelvora 物业/Kelvora 物业")});
        QCOMPARE(texts(pages, QStringLiteral("Row")),
            QStringList({QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")}));
        // Last() on 3 rows put the cursor at Row() 2, and it is still there after Prepare.
        QCOMPARE(m_bills->Row(), 2);

        // A closed dataset is refused at Prepare with its own message.
        m_bills->Close();
        message = errorOf([&] { report.Prepare(); });
        QVERIFY2(message.contains(QStringLiteral("未打开")), qPrintable(message));
    }

    void badTemplateFilesNameTheFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << QByteArray() << "不存在";
        // Bytes that are not JSON, and JSON without the marker key, both get the same
        // not-a-template message.
        QTest::newRow("not JSON") << QByteArray("TfrReport binary \x01\x02") << "不是报表模板文件";
        QTest::newRow("JSON without marker") << QByteArray(R"({"bands": []})") << "不是报表模板文件";
        // Version 9 is beyond what the reader accepts, and the message mentions the version.
        QTest::newRow("newer version") << QByteArray(R"({"kelvoraReport": 9})") << "版本";
        QTest::newRow("unknown band") << QByteArray(R"({"kelvoraReport": 1, "bands": [{"type": "detail"}]})")
                                      << "detail";
        QTest::newRow("master without dataset")
            << QByteArray(R"({"kelvoraReport": 1, "bands": [{"type": "masterData", "height": 5}]})") << "dataset";
        // M1 and m1 clash because object names are compared without regard to case.
        QTest::newRow("duplicate names") << QByteArray(
            R"({"kelvoraReport": 1, "bands": [{"type": "summary", "objects": [
                 {"type": "memo", "name": "M1"}, {"type": "line", "name": "m1"}]}]})")
                                         << "重复";
        // A height given as a string is refused by its type, and the message names the key.
        QTest::newRow("wrong value type")
            << QByteArray(R"({"kelvoraReport": 1, "bands": [{"type": "summary", "height": "10"}]})") << "height";
        QTest::newRow("bad page") << QByteArray(R"({"kelvoraReport": 1, "page": {"size": "A9"}})") << "A9";
    }
    void badTemplateFilesNameTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = m_env->dataFolder() + QStringLiteral("report/bill.frf");
        QDir().mkpath(m_env->dataFolder() + QStringLiteral("report"));
        // A row with empty content writes nothing, so the missing case really has no file.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        Report report;
        const QString message = errorOf([&] { report.LoadFromFile(path); });
        // Every message must contain the full path, not just the file name.
        QVERIFY2(message.contains(path) && message.contains(expected), qPrintable(message));
    }

    void templateSurvivesSaveAndLoad()
    {
        openBills(3);
        const Template original = pagedTemplate();
        const QString path = m_env->dataFolder() + QStringLiteral("copy.frf");
        // Saving and then loading must give the same JSON and the same prepared pages as using the
        // template directly.
        original.save(path);
        Report report;
        report.LoadFromFile(path);
        QCOMPARE(report.GetTemplate().toJson(), original.toJson());
        report.SetDataset(QStringLiteral("frDBDataSet1"), m_bills.get());
        Report direct;
        direct.SetTemplate(original);
        direct.SetDataset(QStringLiteral("frDBDataSet1"), m_bills.get());
        QCOMPARE(dumpReport(report.Prepare()), dumpReport(direct.Prepare()));

        // Saving into a folder that does not exist throws platform::FileError.
        QVERIFY_THROWS_EXCEPTION(
            platform::FileError, original.save(m_env->dataFolder() + QStringLiteral("no/such/dir/x.frf")));
    }

    void picturesComeFromTheTemplateFolderOrTheTemplate()
    {
        const QString folder = m_env->dataFolder() + QStringLiteral("report/");
        QDir().mkpath(folder);
        QImage logo(20, 10, QImage::Format_RGB32);
        logo.fill(Qt::red);
        // Logo is 20 x 10 pixels and Stamp is 4 x 8, so the pixel sizes in the dump show which
        // source each picture came from.
        QVERIFY(logo.save(folder + QStringLiteral("logo.png")));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(4, 8, QImage::Format_RGB32).save(&buffer, "PNG");

        // Logo is found relative to the folder of slip.frf, while Stamp carries its PNG inline as
        // base64 in data.
        const QString json = QStringLiteral(R"({"kelvoraReport": 1, "bands": [{"type": "reportTitle", "height": 20,
            "objects": [{"type": "picture", "name": "Logo", "x": 0, "y": 0, "width": 40, "height": 20, "file": "logo.png"},
                        {"type": "picture", "name": "Stamp", "x": 50, "y": 0, "width": 10, "height": 10, "data": "%1"}]}]})")
                                 .arg(QString::fromLatin1(png.toBase64()));
        QFile file(folder + QStringLiteral("slip.frf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json.toUtf8());
        file.close();

        Report report;
        report.LoadFromFile(file.fileName());
        // Offsets include the 10 mm margin: Logo at x 0 is drawn at 10, and Stamp at x 50 is drawn
        // at 60.
        QCOMPARE(dumpPage(report.Prepare().pages.at(0)),
            QStringLiteral("image Logo (10.0,10.0 40.0x20.0) 20x10\n"
                           "image Stamp (60.0,10.0 10.0x10.0) 4x8\n"));

        // With the file gone, Prepare fails, and the message names the picture and the full path
        // it looked for.
        QFile::remove(folder + QStringLiteral("logo.png"));
        const QString message = errorOf([&] { report.Prepare(); });
        QVERIFY2(message.contains(QStringLiteral("Logo")) && message.contains(folder + QStringLiteral("logo.png")),
            qPrintable(message));
    }

    void documentedExampleTemplatePrepares()
    {
        QFile doc(QStringLiteral(KELVORA_DOCS_DIR "/report-format.md"));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(doc.readAll());
        // A lazy match up to the closing fence; only blocks whose first key, indented by two
        // spaces, is the marker are taken as templates.
        const QRegularExpression block(QStringLiteral("```json\\n(\\{\\n  \"kelvoraReport\".*?)```"),
            QRegularExpression::DotMatchesEverythingOption);
        QRegularExpressionMatch match;
        QString json;
        for (auto it = block.globalMatch(text); it.hasNext();) {
            match = it.next();
            json = match.captured(1); // the last complete template: the bill example
        }
        QVERIFY(!json.isEmpty());

        openBills(3);
        // The documented example reads a thismonth field that the test table lacks, so the column
        // is added and Requery lets the open dataset see it.
        QVERIFY(testsql::exec(QStringLiteral("ALTER TABLE cb ADD COLUMN thismonth INTEGER")));
        QVERIFY(testsql::exec(QStringLiteral("UPDATE cb SET thismonth = 202603")));
        m_bills->Requery();
        Report report;
        report.SetTemplate(Template::fromJson(json.toUtf8(), QStringLiteral("bill.frf")));
        // The example template itself asks for two passes.
        QVERIFY(report.TwoPass());
        report.SetDataset(QStringLiteral("frDBDataSet1"), m_bills.get());
        report.SetMemoText(QStringLiteral("Memo_tz"), QStringLiteral("公告：本月起水费调整。"));
        const PreparedReport pages = report.Prepare();
        QCOMPARE(pages.pages.size(), 1);
        QCOMPARE(pages.pages.at(0).size, QSizeF(210, 148));
        QCOMPARE(texts(pages, QStringLiteral("Amount")),
            QStringList({QStringLiteral("10.00"), QStringLiteral("20.00"), QStringLiteral("30.00")}));
        // Rows of 10, 20 and 30 give a count of 3 and a total of 60.00.
        QCOMPARE(texts(pages, QStringLiteral("Total")), QStringList {QStringLiteral("合计：3 笔，应收 60.00 元")});
        QCOMPARE(texts(pages, QStringLiteral("MemoDate")), QStringList {QStringLiteral("打印日期：2026年3月15日")});
        QCOMPARE(texts(pages, QStringLiteral("PageNo")), QStringList {QStringLiteral("第 1 页 / 共 1 页")});
    }

    void chineseTextRendersWithACjkFont()
    {
        const QString family = defaultFamily();
        // The default family must cover Simplified Chinese.
        QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese), qPrintable(family));
        // a Windows family of old templates is replaced by an installed one
        QVERIFY(QFontDatabase::writingSystems(makeFont(FontSpec {QStringLiteral("宋体"), 12}).families().value(0))
                    .contains(QFontDatabase::SimplifiedChinese));

        Report report;
        report.SetTemplate(makeTemplate(band(QStringLiteral("reportTitle"), 20,
            {memo(QStringLiteral("M"), QStringLiteral("收费通知单"), 0, 20,
                QStringLiteral(R"("font": {"size": 20})"))})));
        const PreparedReport pages = report.Prepare();
        const double scale = 4; // pixels per mm
        // At 4 pixels per mm, an A4 page is 840 x 1188 pixels.
        QImage image(QSize(210, 297) * scale, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        render(pages.pages.at(0), painter, scale);
        painter.end();
        // ink inside the memo (10..90 x 10..30 mm), none outside its rectangle
        int inside = 0;
        int outside = 0;
        // Every second pixel in each direction is sampled, and a pixel with gray below 128 counts
        // as ink.
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                if (qGray(image.pixel(x, y)) >= 128)
                    continue;
                // The memo is 80 x 20 at a 10 mm offset, so ink is expected in x 40..360 and y
                // 40..120 pixels.
                const bool in = x >= 10 * scale && x < 90 * scale && y >= 10 * scale && y < 30 * scale;
                (in ? inside : outside)++;
            }
        }
        // More than 200 sampled ink pixels means glyphs were drawn, and none outside means nothing
        // spilled past the memo.
        QVERIFY2(inside > 200, qPrintable(QString::number(inside)));
        QCOMPARE(outside, 0);
    }

    void pdfAndPrinterOutput()
    {
        openBills(12);
        Report report;
        report.SetTemplate(pagedTemplate());
        report.SetDataset(QStringLiteral("frDBDataSet1"), m_bills.get());
        const PreparedReport pages = report.Prepare();

        const QString pdf = m_env->dataFolder() + QStringLiteral("bill.pdf");
        // 12 rows give 3 pages, so the file must start with the PDF header and hold 3 page
        // objects.
        exportPdf(pages, pdf);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // The four suffixes after /Type /Page leave out /Type /Pages, so only page objects are
        // counted, whatever whitespace or delimiter follows them.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page>")
                + bytes.count("/Type /Page "),
            3);

        const QString bad = m_env->dataFolder() + QStringLiteral("no/such/dir/bill.pdf");
        // A failed export reports the path it could not write.
        const QString message = errorOf([&] { exportPdf(pages, bad); });
        QVERIFY2(message.contains(bad), qPrintable(message));

        // printing a page range through a printer
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_env->dataFolder() + QStringLiteral("printed.pdf"));
        // Only pages 2 and 3 are printed, and printTo has to give the printer the report's 100 x
        // 100 mm page.
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        printTo(pages, printer);
        QVERIFY(QFileInfo(printer.outputFileName()).size() > 0);
        // The sizes are compared in points, so 100 mm is about 283.5 points per side.
        QCOMPARE(printer.pageLayout().fullRectPoints().size(),
            QPageSize(QSizeF(100, 100), QPageSize::Millimeter).sizePoints());
    }
};

QTEST_MAIN(ReportTest)
#include "test_report.moc"
