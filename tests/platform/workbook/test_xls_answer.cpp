#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/XlsAnswer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using platform::WorkbookCell;
using platform::WorkbookError;
using platform::WorksheetCells;
using platform::WorksheetLimits;
using platform::workbook_formats::XlsAnswer;

namespace {

const QString kBook = QStringLiteral(WORKBOOK_TEST_DATA "/tenants.xls");

bool writeScript(const QString &path, const QByteArray &script)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n" + script + "\n") > 0
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The answer given in pieces of `piece` bytes (0: whole).
WorksheetCells readAnswer(const QByteArray &answer, const WorksheetLimits &limits, qsizetype piece = 0)
{
    WorksheetCells cells(limits);
    XlsAnswer reader(cells, kBook);
    const qsizetype step = piece > 0 ? piece : qMax<qsizetype>(answer.size(), 1);
    for (qsizetype at = 0; at < answer.size(); at += step)
        reader.read(QByteArrayView(answer).sliced(at, qMin(step, answer.size() - at)));
    reader.finish();
    return cells;
}

} // namespace

// How the client reads the answer of kelvora-xls: as it comes, keeping only what the limits keep, refusing an answer
// past what they can hold as soon as it passes that, and stopping when the caller says so.
class XlsAnswerTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Stands a script in for the helper; it touches `written` once it has written all it writes.
    void useHelper(const QByteArray &answer)
    {
        const QString program = path(QStringLiteral("helper.sh"));
        QFile::remove(written());
        QVERIFY(writeScript(program, answer + "\ntouch '" + QFile::encodeName(written()) + "'"));
        platform::workbook_formats::setXlsHelperProgram(program);
    }
    QString written() const { return path(QStringLiteral("written")); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup() { platform::workbook_formats::setXlsHelperProgram(QString()); }

    // Escapes, characters of several bytes and the last line without its newline read the same wherever the pieces
    // are cut; a cell outside the columns is dropped and one past the last row marks the sheet cut off.
    void anAnswerReadsTheSameWhereverItIsCut()
    {
        const QByteArray answer = "1\t1\tT\t张三\\t李\\\\四\\n\n"
                                  "1\t2\tN\t13800138000\n"
                                  "\n"
                                  "2\t1\tE\t#DIV/0!\n"
                                  "2\t2\tF\t\n"
                                  "3\t1\tT\tend\\\n"
                                  "3\t3\tT\tbeyond the columns\n"
                                  "4\t2\tT\t尾";
        for (const qsizetype piece : {0, 1, 2, 3, 5, 7}) {
            const WorksheetCells cells = readAnswer(answer, {4, 2}, piece);
            const QByteArray at = "piece " + QByteArray::number(piece);
            QVERIFY2(cells.text(1, 1) == QStringLiteral("张三\t李\\四\n"), at);
            QVERIFY2(cells.cell(1, 2).kind == WorkbookCell::Kind::Number, at);
            QVERIFY2(cells.text(1, 2) == QStringLiteral("13800138000"), at);
            QVERIFY2(
                cells.cell(2, 1).kind == WorkbookCell::Kind::Error && cells.text(2, 1) == QStringLiteral("#DIV/0!"),
                at);
            QVERIFY2(cells.cell(2, 2).kind == WorkbookCell::Kind::FormulaWithoutValue, at);
            QVERIFY2(cells.text(3, 1) == QStringLiteral("end\\"), at);
            QVERIFY2(cells.text(4, 2) == QStringLiteral("尾"), at);
            QVERIFY2(cells.columnCount() == 2 && cells.rowCount() == 4 && !cells.cutOff(), at);
        }
        QVERIFY(readAnswer("3\t1\tT\tpast the last row\n", {2, 2}).cutOff());
        QVERIFY(readAnswer("CUT\n", {2, 2}).cutOff());
    }

    void aLineNotTheHelpersIsDamage_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("fewer than four fields") << QByteArray("1\t1\tT");
        QTest::newRow("no row number") << QByteArray("x\t1\tT\ta\n");
        QTest::newRow("no column number") << QByteArray("1\t\tT\ta\n");
        QTest::newRow("a row number without end") << QByteArray(30, '1') + "\t1\tT\ta\n";
        QTest::newRow("a number without end") << "1\t1\tN\t" + QByteArray(40, '1') + "\n";
        QTest::newRow("a word that is not the helper's") << QByteArray("CUTS\n");
    }

    void aLineNotTheHelpersIsDamage()
    {
        QFETCH(QByteArray, answer);
        try {
            readAnswer(answer, {10, 3});
            QFAIL("read");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.message(), platform::workbook_formats::damagedMessage(kBook));
        }
    }

    // More than the limits can hold (more lines than cells, more text than the readers keep) is refused as too large
    // while the helper still writes, not once it is done.
    void anAnswerPastTheLimitsEndsEarlyAsTooLarge_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("the same cell over and over")
            << QByteArray("yes \"$(printf '2\\t1\\tN\\t1')\" | head -n 100000") << 10 << 3;
        QTest::newRow("rows past the last one read")
            << QByteArray("seq 11 200000 | sed 's/$/\\t1\\tT\\tx/'") << 10 << 3;
        QTest::newRow("one text cell longer than all the text kept")
            << QByteArray("printf '2\\t1\\tT\\t'; head -c 20000000 /dev/zero | tr '\\0' x") << 10 << 3;
        QTest::newRow("3000 cells of 21 KB")
            << QByteArray("x=$(head -c 21504 /dev/zero | tr '\\0' x); seq 2 3001 | sed \"s/$/\\t1\\tT\\t$x/\"") << 3000
            << 12;
    }

    void anAnswerPastTheLimitsEndsEarlyAsTooLarge()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, rows);
        QFETCH(int, columns);
        useHelper(answer);
        try {
            platform::readFirstWorksheet(kBook, {rows, columns});
            QFAIL("read");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.message(), platform::workbook_formats::tooLargeMessage(kBook));
        }
        QVERIFY(!QFile::exists(written()));
    }

    // A cell outside the columns read is dropped as it passes, its text never kept nor counted: a long one does not
    // make the workbook too large.
    void aLongTextOutsideTheColumnsReadCostsNothing()
    {
        useHelper("printf '1\\t1\\tT\\t张三\\n1\\t4\\tT\\t'; head -c 17000000 /dev/zero | tr '\\0' x; "
                  "printf '\\n2\\t2\\tN\\t5\\n'");
        const WorksheetCells cells = platform::readFirstWorksheet(kBook, {10, 3});
        QCOMPARE(cells.text(1, 1), QStringLiteral("张三"));
        QCOMPARE(cells.text(2, 2), QStringLiteral("5"));
        QCOMPARE(cells.columnCount(), 2);
        QVERIFY(QFile::exists(written()));
    }

    // The caller is asked after every piece of a long answer, and a "no" ends the reading there and the helper with
    // it.
    void stoppingDuringAFloodEndsTheReading()
    {
        useHelper("yes \"$(printf '2\\t1\\tN\\t1')\" | head -c 8000000");
        int asked = 0;
        QElapsedTimer clock;
        clock.start();
        try {
            platform::readFirstWorksheet(kBook, {}, [&asked] { return ++asked < 3; });
            QFAIL("not stopped");
        } catch (const platform::WorkbookCancelled &e) {
            QCOMPARE(e.message(), QStringLiteral("已取消读取工作簿，没有导入任何数据。"));
        }
        QCOMPARE(asked, 3);
        QVERIFY(!QFile::exists(written()));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(XlsAnswerTest)
#include "test_xls_answer.moc"
