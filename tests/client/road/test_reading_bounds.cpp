/*
 * Checks that every way a meter reading can come in refuses a value no meter shows, and that a
 * bill keeps every cent at the largest reading. The ways are the monthly reading window, the
 * replaced-meter usage box, the check-out's final readings, and batch workbooks in xlsx and ods
 * form. Each test starts from a fresh fixture seeded with one let room, every meter priced 1, and
 * a clock on the room's paid-to date. The helpers type into windows the desk opens and press their
 * buttons. They then compare the recorded messages, the count of cb rows and the room's paid-to
 * date, so a refusal is proven both by its text and by nothing being stored.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "SqlTestHelpers.h"
#include "ZipBytes.h"

#include "client/billing/BatchReading.h"
#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

// A meter shows 0 to 999,999,999.99. A reading outside that (not finite, negative, too large), typed into a reading
// window or handed over by a batch workbook, is refused with a message naming it, and nothing is written; the bill
// engine never clamps or wraps such a number into a bill.

using namespace desk;

namespace {

using testsql::exec;

// 张三 in A#101 (id 101) since 13 December 2026, monthly, settling on the 5th, paid to 5 January 2027. Readings at
// check-in: cold water 100, electricity 2000; every meter priced 1.
bool seed()
{
    return exec("insert into baseinfo (id, flag, code, expand4) values (90, 16, 'A', 'A')")
        && exec("insert into baseinfo (id, flag, code, expand7, expand10, expand5, expand13, expand14, z1, z2, z3, z4, "
                "zjyxq, expand30) values (101, 4, 'A#101', 'A', 1, 1500, 0, 0, 1, 1, 1, 1, '2027-01-05', '一处')")
        && exec("insert into baseinfo (id, flag, name, expand4, istrue) values (301, 2, '张三', '13800000000', 1)")
        && exec("insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, jfdate, startdate, enddate, "
                "jznum, ls, df, cs_cb_date, zjyxq, zjyxq_zx, istrue) values (401, 101, 'A#101', 301, '张三', "
                "'月交租', 5, '2026-12-13', '2027-12-13', 1, 100, 2000, '2026-12-13', '2027-01-05', '2027-01-05', 1)")
        && exec("insert into maxvalue (tablename, id) values ('cb', 600)");
}

// Counts every cb row; the seed writes none, so after a refused save any count but 0 means a bill
// got through.
int bills()
{
    return testsql::scalar(QStringLiteral("select count(*) from cb")).toInt();
}

// A saved reading moves the room's zjyxq on, so a refused one must leave the seeded value in
// place.
QString roomDate()
{
    return testsql::scalar(QStringLiteral("select zjyxq from baseinfo where id = 101")).toString();
}

// The shared middle of every range refusal; each path wraps it in its own caption and ending
// (",请核对!", "!" or "，该行没有导入。"), so the expected texts are built from it rather than repeating the
// bound.
const QString kRule = QStringLiteral("必须是0到999999999.99之间的数");

// Row 2 of a batch workbook: January 2027 of A#101 with the electricity reading given as it stands in the file;
// row 3 the same month with readings a meter shows.
QByteArray xlsxRows(const QByteArray &power)
{
    const auto cells = [](int row, const QByteArray &powerCell) {
        const QByteArray r = QByteArray::number(row);
        return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>202701</t></is></c><c r=\"B" + r
            + "\" t=\"inlineStr\"><is><t>A#101</t></is></c><c r=\"F" + r + "\"><v>100</v></c><c r=\"G" + r
            + "\"><v>112</v></c><c r=\"H" + r + "\"><v>2000</v></c><c r=\"I" + r + "\"><v>" + powerCell
            + "</v></c></row>";
    };
    // Row 1 is a header, so the reading under test sits in row 2 and its refusal names 第2行; row 3
    // always holds 2150, which the import must still bill.
    return xlsxWithSheet(sheetWithRows("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>抄表月份</t></is></c></row>"
        + cells(2, power) + cells(3, "2150")));
}

QByteArray odsRows(const QByteArray &power)
{
    // Float cells keep their value in office:value; the power value is put there unchecked, so INF
    // or -1 reaches the reader as written.
    const auto number = [](const QByteArray &value) {
        return "<table:table-cell office:value-type=\"float\" office:value=\"" + value + "\"/>";
    };
    const auto text = [](const QByteArray &value) {
        return "<table:table-cell office:value-type=\"string\"><text:p>" + value + "</text:p></table:table-cell>";
    };
    // Both rows share one layout: month, room code, name, two zeros, then 100, 112 and 2000 ahead
    // of the electricity reading that varies.
    const auto row = [&](const QByteArray &powerValue) {
        return "<table:table-row>" + text("202701") + text("A#101") + text("张三") + number("0") + number("0")
            + number("100") + number("112") + number("2000") + number(powerValue) + "</table:table-row>";
    };
    return odsWithRows("<table:table-row>" + text("抄表月份") + "</table:table-row>" + row(power) + row("2150"));
}

} // namespace

// Each test builds its own fixture and desk in init and drops them in cleanup, so what one row of
// data saves or refuses never carries into the next.
class ReadingBoundsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;

    // Recorded message boxes of the fixture's environment; tests clear them before a press so only
    // that press's texts are compared.
    RecordingMessages &messages() { return m_fx->env().messages(); }

    // 保存: refused with the text and nothing written (no bill, the room's date kept), or saved without a word.
    void save(QWidget *reading, const QString &refusal)
    {
        // Cleared first so texts raised while typing or picking the room do not count against the
        // save.
        messages().clear();
        press(reading, "btnSave");
        // An empty refusal means the save must raise no message at all; the stored bill is then
        // checked by the caller.
        if (refusal.isEmpty()) {
            QCOMPARE(messages().texts(), QStringList());
            return;
        }
        QCOMPARE(messages().texts(), QStringList {refusal});
        // Nothing written: no cb row, and the room's paid-to date unchanged, which a completed
        // save would advance.
        QCOMPARE(bills(), 0);
        QCOMPARE(roomDate(), QStringLiteral("2027-01-05"));
    }

    // "单个抄表" of A#101 for January 2027, the room chosen with "选", the electricity reading typed.
    void typeJanuaryReading(QWidget *reading, const QString &power)
    {
        // btnAdd opens a new record before year, month and room can be set on it.
        press(reading, "btnAdd");
        typeSpin(reading, "seYear", 2027);
        typeSpin(reading, "seMonth", 1);
        // The room is picked through btnSel's selection window, by its code in cxGrid2, as an
        // operator picks it, rather than set directly.
        WALK(pickRow(reading, "btnSel", "frmSel_fw", "cxGrid2", "code", QStringLiteral("A#101")));
        // Cold water goes from the seeded 100 to 112, giving 12 units at price 1 in every saved
        // bill.
        type(reading, "edtLs", QStringLiteral("112"));
        type(reading, "edtDf", power);
    }

private Q_SLOTS:
    void init()
    {
        // The seed needs the fixture's database, and the desk is built last, on the seeded
        // fixture.
        m_fx = std::make_unique<ClientFixture>();
        seatOperator();
        QVERIFY(seed());
        // The clock is set to the room's seeded paid-to date.
        m_fx->env().clock().setNow(QDateTime(QDate(2027, 1, 5), QTime(9, 0)));
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    void cleanup()
    {
        // The desk refers to the fixture, so it goes first; resetAppState then clears the shared
        // application state the windows wrote, so nothing reaches the next test.
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    void monthlyWindowTakesOnlyWhatAMeterShows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: saved as shown
        const QString noNumber = QStringLiteral("电表现刻度：输入不正确,请输入数值型!");
        const QString outside = QStringLiteral("电表现刻度") + kRule + QStringLiteral(",请核对!");
        // Infinities and NaN get the not-a-number text; finite values outside the range get the
        // range text.
        QTest::newRow("inf") << QStringLiteral("inf") << noNumber;
        QTest::newRow("-inf") << QStringLiteral("-inf") << noNumber;
        QTest::newRow("nan") << QStringLiteral("nan") << noNumber;
        QTest::newRow("1e300") << QStringLiteral("1e300") << outside;
        QTest::newRow("5e14") << QStringLiteral("5e14") << outside;
        QTest::newRow("-1") << QStringLiteral("-1") << outside;
        // 1e9 is 1,000,000,000.00, one cent above the largest reading 999,999,999.99 and so the
        // nearest refused value; 5e14 and 1e300 show large finite numbers are refused, not
        // clamped.
        QTest::newRow("1e9") << QStringLiteral("1e9") << outside;
        // The bound itself, typed with thousands separators, must be accepted.
        QTest::newRow("the largest reading") << QStringLiteral("999,999,999.99") << QString();
    }
    void monthlyWindowTakesOnlyWhatAMeterShows()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        // runAction returns a guarded pointer, so a window that failed to open shows as null here.
        QPointer<QWidget> reading = m_desk->runAction("act_sf_cb");
        QVERIFY(reading);
        typeJanuaryReading(reading, typed);
        // A failing QCOMPARE inside the helper only returns from the helper, so the test must stop
        // here itself.
        if (QTest::currentTestFailed())
            return;
        WALK(save(reading, refusal));
        if (!refusal.isEmpty())
            return;
        // Trace: usage 999999999.99 − 2000 = 999997999.99, the same as fee at price 1, and the
        // total adds the room's 1500 and 12 of cold water to reach 999999511.99 with every cent
        // kept.
        QCOMPARE(testsql::row(
                     QStringLiteral("select df, ydl, ydfy, zj from cb where thismonth = 202701"), QStringLiteral(" ")),
            QStringLiteral("999999999.99 999997999.99 999997999.99 999999511.99"));
    }

    // "换表": the usage is typed, from 0 to twice the largest reading, and refused by its caption outside that.
    void replacedMeterUsageLiesWithinTwiceTheReadingBound_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: saved as typed
        // The usage bound is twice the largest reading: 2 × 999999999.99 = 1999999999.98.
        const QString outside = QStringLiteral("电表用量必须是0到1999999999.98之间的数,请核对!");
        QTest::newRow("-100") << QStringLiteral("-100") << outside;
        QTest::newRow("1e12") << QStringLiteral("1e12") << outside;
        QTest::newRow("1e300") << QStringLiteral("1e300") << outside;
        // One cent above the bound, the nearest refused value.
        QTest::newRow("just above twice the bound") << QStringLiteral("1999999999.99") << outside;
        QTest::newRow("twice the bound") << QStringLiteral("1999999999.98") << QString();
        // 0 is the lowest usage allowed.
        QTest::newRow("0") << QStringLiteral("0") << QString();
    }
    void replacedMeterUsageLiesWithinTwiceTheReadingBound()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QPointer<QWidget> reading = m_desk->runAction("act_sf_cb");
        QVERIFY(reading);
        // The reading 20 lies below the check-in's 2000, yet an accepted save stores the typed
        // usage as ydl, not any difference of readings.
        typeJanuaryReading(reading, QStringLiteral("20"));
        if (QTest::currentTestFailed())
            return;
        // chkDb must be usable and is checked by a real mouse click, so the window reacts as to an
        // operator before the usage is typed.
        auto *replaced = control<QCheckBox>(reading, "chkDb");
        usable(replaced, "chkDb");
        QTest::mouseClick(replaced, Qt::LeftButton);
        QVERIFY(replaced->isChecked());
        type(reading, "edtYdl", typed);
        WALK(save(reading, refusal));
        if (!refusal.isEmpty())
            return;
        // the typed usage, priced at 1, beside the readings as typed
        QCOMPARE(
            testsql::row(QStringLiteral("select df, ydl, ydfy from cb where thismonth = 202701"), QStringLiteral(" ")),
            QStringLiteral("20 ") + typed + QLatin1Char(' ') + typed);
    }

    // "退房": the final readings are held to the same range before any fee is worked out from them.
    void checkOutRefusesAFinalReadingNoMeterShows()
    {
        // The check-out starts from the room list: room 101's row is clicked and BitBtn6 opens
        // frmSfTf.
        QPointer<QWidget> rooms = m_desk->runAction("act_client_fw");
        QVERIFY(rooms);
        clickRow(rooms, "cxGrid2", "id", 101);
        press(rooms, "BitBtn6");
        QPointer<QWidget> window = opened("frmSfTf");
        QVERIFY(window);
        QWidget *finalReadings = &m_desk->finalReadings();
        // The final-readings dialog appears after the check-out window, so its visibility is
        // awaited rather than checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(finalReadings->isVisible(), 2000);
        // 1e300 as the electricity reading must be refused by name and keep the dialog open for a
        // correction.
        type(finalReadings, "dbkd", QStringLiteral("1e300"));
        messages().clear();
        press(finalReadings, "BitBtn1");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("电表现刻度") + kRule + QStringLiteral("!")});
        QVERIFY(finalReadings->isVisible());
        // 2150, a reading a meter shows, lets the dialog close.
        type(finalReadings, "dbkd", QStringLiteral("2150"));
        press(finalReadings, "BitBtn1");
        QTRY_VERIFY(!finalReadings->isVisible());
        // Closing the dialog stores no check-out; no tf row exists until the check-out window
        // itself is saved, which this test never does.
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from tf")).toInt(), 0);
    }

    void batchRefusesAReadingNoMeterShows_data()
    {
        QTest::addColumn<QByteArray>("workbook");
        QTest::addColumn<QString>("suffix");
        // Lower- and upper-case spellings are mixed across the rows, so the refusal cannot rest on
        // one spelling of infinity or of exponents.
        QTest::newRow("xlsx inf") << xlsxRows("inf") << QStringLiteral(".xlsx");
        QTest::newRow("xlsx -INF") << xlsxRows("-INF") << QStringLiteral(".xlsx");
        QTest::newRow("xlsx nan") << xlsxRows("nan") << QStringLiteral(".xlsx");
        QTest::newRow("xlsx 1E+300") << xlsxRows("1E+300") << QStringLiteral(".xlsx");
        QTest::newRow("xlsx 5e14") << xlsxRows("5e14") << QStringLiteral(".xlsx");
        QTest::newRow("xlsx -1") << xlsxRows("-1") << QStringLiteral(".xlsx");
        QTest::newRow("xlsx 1e9") << xlsxRows("1e9") << QStringLiteral(".xlsx");
        QTest::newRow("ods INF") << odsRows("INF") << QStringLiteral(".ods");
        QTest::newRow("ods 1E+300") << odsRows("1E+300") << QStringLiteral(".ods");
        QTest::newRow("ods -1") << odsRows("-1") << QStringLiteral(".ods");
    }
    void batchRefusesAReadingNoMeterShows()
    {
        QFETCH(QByteArray, workbook);
        QFETCH(QString, suffix);
        // The workbook is written into the fixture's data folder under the suffix of its format.
        const QString path = m_fx->dataFolder() + QStringLiteral("readings") + suffix;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(workbook), workbook.size());
        file.close();

        QPointer<QWidget> batch = m_desk->runAction("act_plcb");
        QVERIFY(batch);
        // The path is queued before the press, as the answer to the file prompt the import raises.
        messages().queueFile(path);
        press(batch, "btnImport");
        // The summary counts two data rows read and one imported; the header row is not counted.
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("数据导入完毕！\n读取 2 行，导入 1 行，跳过 0 行（第一列为空）。\n"
                                        "有 1 行没有导入，见处理结果。")});
        // The refused row is reported by its sheet row number with the shared rule text.
        QCOMPARE(control<QPlainTextEdit>(batch, "Memo1")->toPlainText(),
            QStringLiteral("第2行：电表现刻度") + kRule + QStringLiteral("，该行没有导入。"));
        press(batch, "btnReview");
        // the refused row wrote nothing; the other one is billed with its own readings
        QCOMPARE(bills(), 1);
        // Row 3's 2150 against the seeded 2000 gives usage 150, priced 1, so a fee of 150.
        QCOMPARE(
            testsql::row(QStringLiteral("select df, ydl, ydfy from cb where thismonth = 202701"), QStringLiteral(" ")),
            QStringLiteral("2150 150 150"));
    }
};

QTEST_MAIN(ReadingBoundsTest)
#include "test_reading_bounds.moc"
