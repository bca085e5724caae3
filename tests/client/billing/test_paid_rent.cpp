/*
 * Drives the operator desk's single and batch reading windows against a seeded database, to check
 * the answers `RentPeriodAlreadyPaid` gives and how the windows act on them. Every test gets a
 * fresh `ClientFixture` with the seed rows and the clock set to the check-in morning, plus an
 * `OperatorDesk` built on that fixture. `cleanup` tears both down and resets the application
 * state. Small helpers read back the bill count, one bill's columns and the room's paid-to date,
 * so each test can tell what was written.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "SqlTestHelpers.h"

#include "client/billing/BatchReading.h"
#include "client/billing/PaidRent.h"
#include "client/core/AppState.h"
#include "platform/workbook/XlsxWriter.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QtTest>

// A new bill whose rent period begins before the day the room's rent is paid to: the reading windows ask before
// saving it, the batch reading refuses its row; the next period's readings go through as before.

using namespace desk;

namespace {

using testsql::exec;

// 张三 checked into A#101 (id 101) on 13 December 2026, monthly, settling on the 5th: the first charge paid the rent
// to 5 January 2027. Readings at check-in: cold water 100, electricity 2000.
bool seed()
{
    // The inserts are chained with `&&`, so the first failing statement stops the rest and
    // `init`'s `QVERIFY` fails.
    return exec("insert into baseinfo (id, flag, code, expand4) values (90, 16, 'A', 'A')")
        && exec("insert into baseinfo (id, flag, code, expand7, expand10, expand5, expand13, expand14, z1, z2, z3, z4, "
                "zjyxq, expand30) values (101, 4, 'A#101', 'A', 1, 1500, 0, 0, 5, 3.5, 1.2, 0, '2027-01-05', '一处')")
        && exec("insert into baseinfo (id, flag, name, expand4, istrue) values (301, 2, '张三', '13800000000', 1)")
        && exec("insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, jfdate, startdate, enddate, "
                "jznum, ls, df, cs_cb_date, zjyxq, zjyxq_zx, yjfy, istrue) values (401, 101, 'A#101', 301, '张三', "
                "'月交租', 5, '2026-12-13', '2027-12-13', 1, 100, 2000, '2026-12-13', '2027-01-05', '2027-01-05', "
                "1161.29, 1)")
        && exec("insert into maxvalue (tablename, id) values ('cb', 600)");
}

QString roomDate()
{
    // This is the room's paid-to date. Saving a bill for an already paid month must leave it at
    // 2027-01-05.
    return testsql::scalar(QStringLiteral("select zjyxq from baseinfo where id = 101")).toString();
}

int bills()
{
    // A count of zero after the question is answered "否" shows that nothing was written.
    return testsql::scalar(QStringLiteral("select count(*) from cb")).toInt();
}

QString bill(int month)
{
    // The month is passed as a yyyymm integer such as 202612. The columns come back joined by
    // single spaces: rent, cold water, electricity, rent period start, rent period end, paid-to
    // date.
    return testsql::row(QStringLiteral("select fwzj, ls, df, cb_update, cb_thisdate, zjyxq from cb "
                                       "where fw_id = 101 and thismonth = ?"),
        QStringLiteral(" "), {month});
}

// The full text of the question is compared, so any change to its wording breaks both save checks.
const QString kQuestion = QStringLiteral("本次账单的房租期从2026-12-05开始，而该房间的房租已交至2027-01-05，"
                                         "已交的房租将被重复收取。是否仍要保存？");

} // namespace

class PaidRentTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    // The desk is built on `*m_fx`, so `cleanup` resets it before the fixture.
    std::unique_ptr<OperatorDesk> m_desk;

    // Records every message shown and hands out queued answers to questions.
    RecordingMessages &messages() { return m_fx->env().messages(); }

    // "单个抄表" of A#101 for a month, the room chosen with "选", the cold-water and electricity readings typed.
    void typeReading(QWidget *reading, int year, int month, const QString &cold, const QString &power)
    {
        // A new reading is started first, so the year, month and room fields are editable.
        press(reading, "btnAdd");
        typeSpin(reading, "seYear", year);
        typeSpin(reading, "seMonth", month);
        WALK(pickRow(reading, "btnSel", "frmSel_fw", "cxGrid2", "code", QStringLiteral("A#101")));
        // Confirms the pick put the room on the reading before any readings are typed.
        QCOMPARE(control<QLineEdit>(reading, "DBEdtRoom")->text(), QStringLiteral("A#101"));
        type(reading, "edtLs", cold);
        type(reading, "edtDf", power);
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        seatOperator();
        QVERIFY(seed());
        // The clock is set before the desk is built, to 09:00 on the check-in day.
        m_fx->env().clock().setNow(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    void cleanup()
    {
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    // A period counts as already paid only when there is rent, both dates are valid and the start
    // is before the paid-to date. A start of 2027-01-04 counts as paid; a start on 2027-01-05
    // itself does not.
    void rentPeriodAgainstPaidToDate_data()
    {
        QTest::addColumn<double>("rent");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("paidTo");
        QTest::addColumn<bool>("alreadyPaid");
        const QDate paidTo(2027, 1, 5);
        QTest::newRow("the check-in month") << 1500.0 << QDate(2026, 12, 5) << paidTo << true;
        QTest::newRow("one day paid") << 1500.0 << QDate(2027, 1, 4) << paidTo << true;
        QTest::newRow("from the paid-to day") << 1500.0 << paidTo << paidTo << false;
        QTest::newRow("after it") << 1500.0 << QDate(2027, 1, 6) << paidTo << false;
        QTest::newRow("a month without rent") << 0.0 << QDate(2026, 12, 5) << paidTo << false;
        QTest::newRow("room paid to no date") << 1500.0 << QDate(2026, 12, 5) << QDate() << false;
        QTest::newRow("no rent period") << 1500.0 << QDate() << paidTo << false;
    }
    void rentPeriodAgainstPaidToDate()
    {
        QFETCH(double, rent);
        QFETCH(QDate, start);
        QFETCH(QDate, paidTo);
        QFETCH(bool, alreadyPaid);
        QCOMPARE(RentPeriodAlreadyPaid(rent, start, paidTo), alreadyPaid);
    }

    // "每月抄表" of December: the question names both dates; "否" writes nothing and leaves the typed readings, "是"
    // saves the bill. January's reading, and a correction of the December bill, ask nothing.
    void monthlyReadingOfAPaidMonthAsks()
    {
        QPointer<QWidget> reading = m_desk->runAction("act_sf_cb");
        QVERIFY(reading);
        typeReading(reading, 2026, 12, QStringLiteral("112"), QStringLiteral("2150"));
        // A failing `QCOMPARE` inside `typeReading` only returns from that helper, so the test
        // checks here and stops.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(messages().texts(), QStringList());

        // The answer must be queued before the save asks, or the question has no reply.
        messages().queueAnswer(false);
        press(reading, "btnSave");
        // `texts("ask")` picks out the questions alone, and the next line proves no other message
        // was shown.
        QCOMPARE(messages().texts(QStringLiteral("ask")), QStringList {kQuestion});
        QCOMPARE(messages().texts().size(), 1);
        QCOMPARE(bills(), 0);
        QCOMPARE(roomDate(), QStringLiteral("2027-01-05"));
        // An enabled group box means the window is still editing, with the typed readings kept for
        // a second try.
        QVERIFY(control<QGroupBox>(reading, "GroupBox1")->isEnabled());
        QCOMPARE(control<QLineEdit>(reading, "edtLs")->text(), QStringLiteral("112"));
        QCOMPARE(control<QLineEdit>(reading, "edtDf")->text(), QStringLiteral("2150"));

        messages().clear();
        messages().queueAnswer(true);
        press(reading, "btnSave");
        QCOMPARE(messages().texts(), QStringList {kQuestion});
        // After the save the group box is disabled, which shows the window left editing.
        QVERIFY(!control<QGroupBox>(reading, "GroupBox1")->isEnabled());
        QCOMPARE(bills(), 1);
        QCOMPARE(bill(202612), QStringLiteral("1500 112 2150 2026-12-05 2027-01-05 2027-01-05"));
        // December's own paid-to date equals the room's, so saving it leaves the room at
        // 2027-01-05.
        QCOMPARE(roomDate(), QStringLiteral("2027-01-05"));

        // the December bill corrected
        messages().clear();
        // Editing the saved December bill reuses its existing rent period and asks nothing.
        clickRow(reading, "cxGrid1", "thismonth", 202612);
        press(reading, "btnEdit");
        type(reading, "edtLs", QStringLiteral("113"));
        press(reading, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(bill(202612), QStringLiteral("1500 113 2150 2026-12-05 2027-01-05 2027-01-05"));

        // January follows the paid period
        typeReading(reading, 2027, 1, QStringLiteral("120"), QStringLiteral("2200"));
        if (QTest::currentTestFailed())
            return;
        press(reading, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        // January's period starts on the paid-to date, so it is not already paid. Saving it moves
        // the room's paid-to date on a month to 2027-02-05.
        QCOMPARE(bill(202701), QStringLiteral("1500 120 2200 2027-01-05 2027-02-05 2027-02-05"));
        QCOMPARE(roomDate(), QStringLiteral("2027-02-05"));
    }

    // "批量抄表" with December and January of the room: December is refused with a line naming both dates,
    // January is billed.
    void batchRefusesAPaidMonthAndBillsTheNext()
    {
        const QString path = m_fx->dataFolder() + QStringLiteral("readings.xlsx");
        // Each sheet row holds the month, room, tenant, then the start and end readings of cold
        // water and electricity. The starts, 100 and 2000, are the check-in readings.
        const auto row = [](const QString &month, double cold0, double cold1, double power0, double power1) {
            return QVariantList {month, QStringLiteral("A#101"), QStringLiteral("张三"), 0, 0, cold0, cold1, power0,
                power1, 0, 0, QStringLiteral("一处")};
        };
        QString error;
        QVERIFY2(platform::writeXlsx(path, BatchColumnCaptions(appState().MeterNames),
                     {row(QStringLiteral("202612"), 100, 112, 2000, 2150),
                         row(QStringLiteral("202701"), 100, 120, 2000, 2200)},
                     &error),
            qPrintable(error));
        QPointer<QWidget> batch = m_desk->runAction("act_plcb");
        QVERIFY(batch);
        // The file is queued before pressing import, so the import's file choice gets this path.
        messages().queueFile(path);
        press(batch, "btnImport");
        press(batch, "btnReview");
        // `Memo1` logs refused rows by their position in the sheet. Only the first row is named,
        // so the January row raised nothing.
        QCOMPARE(control<QPlainTextEdit>(batch, "Memo1")->toPlainText(),
            QStringLiteral("第1条数据：A#101的202612房租期从2026-12-05开始，早于房租已交至日期2027-01-05，"
                           "处理失败，如确需收取，请单个抄表处理"));
        // One bill in all, January's, shows the refused December row wrote nothing.
        QCOMPARE(bills(), 1);
        QCOMPARE(bill(202701), QStringLiteral("1500 120 2200 2027-01-05 2027-02-05 2027-02-05"));
        QCOMPARE(roomDate(), QStringLiteral("2027-02-05"));
    }
};

// A full `QApplication` main is used because the tests open widgets.
QTEST_MAIN(PaidRentTest)
#include "test_paid_rent.moc"
