/*
 * Tests the report windows against the shared report fixture. Each test opens a window with
 * FormShow, drives it by setting widgets found by object name and clicking buttons, then checks
 * its dataset, grid footers, column captions and the messages the environment recorded. init
 * builds a fresh fixture and global app state for every test and makes form display non-blocking;
 * cleanup undoes each of these. Printing is checked through the preview window, whose prepared
 * report is flattened into "name=text" lines.
 */
#include "ClientFixture.h"
#include "ReportFixture.h"
#include "SqlTestHelpers.h"

#include "RecordingMessages.h"
#include "client/core/AppState.h"
#include "client/core/PrintReport.h"
#include "client/core/uPreView.h"
#include "client/reports/uQry_cb.h"
#include "client/reports/uQry_money.h"
#include "client/reports/uQry_money_day.h"
#include "client/reports/uQry_rz.h"
#include "client/reports/uQry_tf.h"
#include "client/reports/uStat_day.h"
#include "client/reports/uStat_mx.h"
#include "client/reports/uStat_yb.h"
#include "lib/FormBase.h"
#include "platform/grid/DataGrid.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

namespace {

// Searches every descendant by object name; on a miss it only warns and returns null, and the
// callers here dereference the result directly, so the warning is what names the widget that was
// not found.
template <class T> T *child(QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// The spin box names do not follow the argument order: RzSpinEdit1 and 2 take the start year and
// month, RzSpinEdit4 the end year and RzSpinEdit3 the end month.
void setMonths(QObject *window, int y1, int m1, int y2, int m2)
{
    child<QSpinBox>(window, "RzSpinEdit1")->setValue(y1);
    child<QSpinBox>(window, "RzSpinEdit2")->setValue(m1);
    child<QSpinBox>(window, "RzSpinEdit4")->setValue(y2);
    child<QSpinBox>(window, "RzSpinEdit3")->setValue(m2);
}

// Walks pages, then ops, in order and trims each text, so tests can match whole lines such as
// "Memo_tz=请于月底前交费" with contains.
QStringList textsOf(const platform::report::PreparedReport &report)
{
    QStringList out;
    for (const auto &page : report.pages)
        for (const auto &op : page.ops)
            out << op.name + QLatin1Char('=') + op.text.trimmed();
    return out;
}

} // namespace

// The report windows on the fixture: what they show when they open, the range checks, a failing refresh and
// printing.
class ReportWindowsTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init for every test, so a dropped table or deleted row in one test never reaches
    // the next.
    std::unique_ptr<ClientFixture> m_fx;
    // Tests read what a print button produced from this preview's report, so it has to exist
    // before any window prints.
    std::unique_ptr<TFrmPreView> m_preview;

    RecordingMessages &messages() { return m_fx->env().messages(); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        // A failing fixture statement fails init, and with it the test that follows.
        for (const char *sql : kReportFixture)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        appState().OperatorName = QStringLiteral("张会计");
        appState().FeeCaptions
            = {QStringLiteral("卫生费"), QStringLiteral("管理费"), QStringLiteral("网费"), QStringLiteral("停车"),
                QStringLiteral("f3"), QStringLiteral("f4"), QStringLiteral("f5"), QStringLiteral("f6")};
        appState().MeterNames
            = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电"), QStringLiteral("煤气")};
        // Showing a form is set non-blocking so the windows can be driven from the test; cleanup
        // sets it back to blocking.
        SetShowFormBlocking(false);
        m_preview = std::make_unique<TFrmPreView>();
    }
    void cleanup()
    {
        // The hook set in billReprint captures a local of that test by reference, so it is cleared
        // first, before that local can be used again. The preview is then destroyed before the
        // fixture, and the global app state is reset last.
        SetPrintNoticeDialog({});
        SetShowFormBlocking(true);
        m_preview.reset();
        m_fx.reset();
        resetAppState();
    }

    void ledgerOpensOnTheMonthToDate()
    {
        TfrmStat_mx window;
        window.FormShow();
        QCOMPARE(child<QLabel>(&window, "Label4")->text(), QStringLiteral("150.5"));
        // Opening fills dtStart with the first of the current month, so the ledger shows the month
        // up to today.
        QCOMPARE(child<QDateEdit>(&window, "dtStart")->date(), QDate(2026, 3, 1));
        QCOMPARE(window.cdsBill()->RecordCount(), 11);
        QCOMPARE(window.grid()->footerText(QStringLiteral("ssje")), QStringLiteral("11473.00"));
        QCOMPARE(window.grid()->column(QStringLiteral("dsf"))->caption, QStringLiteral("卫生费"));
        QCOMPARE(window.grid()->column(QStringLiteral("qtf"))->caption, QStringLiteral("管理费"));
        QCOMPARE(window.grid()->column(QStringLiteral("rsf"))->caption, QStringLiteral("热水费用"));
        QVERIFY(messages().texts().isEmpty());

        // A filter text followed by a refresh narrows the same dataset from 11 rows to 2.
        child<QLineEdit>(&window, "edtCheck")->setText(QStringLiteral("收租"));
        child<QAbstractButton>(&window, "BitBtn22")->click();
        QCOMPARE(window.cdsBill()->RecordCount(), 2);
    }

    void failedRefreshShowsTheReasonAndKeepsTheRows()
    {
        TfrmStat_mx window;
        window.FormShow();
        // With the table gone the refresh query fails. Exactly one message, carrying the
        // missing-table text, must appear, and the dataset and footer must still hold what opening
        // loaded.
        QVERIFY(testsql::exec(QStringLiteral("drop table tf")));
        child<QAbstractButton>(&window, "BitBtn22")->click();
        QCOMPARE(messages().entries().size(), 1);
        QCOMPARE(messages().entries().first().title, QStringLiteral("提示信息"));
        QVERIFY(messages().entries().first().text.contains(missingTableText(QStringLiteral("tf"))));
        QCOMPARE(window.cdsBill()->RecordCount(), 11);
        QCOMPARE(window.grid()->footerText(QStringLiteral("ssje")), QStringLiteral("11473.00"));
    }

    void rangesAreChecked()
    {
        TfrmStat_mx ledger;
        ledger.FormShow();
        // A start date later than the end date is refused with a message, and the rows from
        // opening are kept.
        child<QDateEdit>(&ledger, "dtStart")->setDate(QDate(2026, 3, 16));
        child<QAbstractButton>(&ledger, "BitBtn22")->click();
        QCOMPARE(messages().texts(), QStringList {"开始日期不能大于结束日期"});
        QCOMPARE(ledger.cdsBill()->RecordCount(), 11);

        TfrmQry_money payments;
        payments.FormShow();
        QCOMPARE(payments.cdsBill()->RecordCount(), 1);
        // Start month April 2026 after end month March 2026 is refused the same way, keeping the
        // single row.
        setMonths(&payments, 2026, 4, 2026, 3);
        child<QAbstractButton>(&payments, "BitBtn22")->click();
        QCOMPARE(messages().texts().last(), QStringLiteral("开始月份不能大于结束月份!"));
        QCOMPARE(payments.cdsBill()->RecordCount(), 1);
        // December to January of the next year is a range
        setMonths(&payments, 2025, 12, 2026, 3);
        child<QAbstractButton>(&payments, "BitBtn22")->click();
        QCOMPARE(payments.cdsBill()->RecordCount(), 3);
        // The valid December-to-March range adds no message, so the count stays at the ledger's
        // one plus the month check's one.
        QCOMPARE(messages().texts().size(), 2);
    }

    void monthlyReportViewsAndStatement()
    {
        TfrmStat_yb window;
        window.FormShow();
        QCOMPARE(child<QSpinBox>(&window, "RzSpinEdit2")->value(), 3);
        QCOMPARE(window.cdsBill()->RecordCount(), 3);
        QCOMPARE(window.grid()->footerText(QStringLiteral("ys_hj")), QStringLiteral("6197.50"));
        // 王芳's unpaid bill and the 160 李明's check-in still owes
        QCOMPARE(window.grid()->footerText(QStringLiteral("qf_hj")), QStringLiteral("1535.00"));
        // Both view buttons refill the same dataset. The first leaves one row; the second leaves
        // the rows that still owe, 1375 plus 160, which makes the 1535 footer.
        child<QAbstractButton>(&window, "BitBtn2")->click();
        QCOMPARE(window.cdsBill()->RecordCount(), 1);
        child<QAbstractButton>(&window, "BitBtn1")->click();
        QCOMPARE(sorted(rowsOf(*window.cdsBill(), {"khname", "qf_hj"})), sorted({"李明|160", "王芳|1375"}));

        // the statement prints every group the views fill, each with its room
        child<QAbstractButton>(&window, "ToolButton4")->click();
        // Joined into one string so that a failed check prints the whole report.
        const QString printed = textsOf(m_preview->Preview()->Report()).join(QLatin1Char('\n'));
        QVERIFY2(printed.contains(QStringLiteral("王芳")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("李明")));
        QVERIFY(printed.contains(QStringLiteral("A#101")));
        QVERIFY(messages().texts().isEmpty());
    }

    void dailyStatisticsWindow()
    {
        TfrmStat_day window;
        window.FormShow();
        QCOMPARE(window.cdsBill()->RecordCount(), 7);
        QCOMPARE(window.grid()->footerText(QStringLiteral("ssje")), QStringLiteral("6872.00"));
        QCOMPARE(window.grid()->column(QStringLiteral("mqf"))->caption, QStringLiteral("煤气费用"));
    }

    void browsersOpenOnTheirDefaults()
    {
        TfrmQry_cb readings;
        readings.FormShow();
        QCOMPARE(sorted(rowsOf(*readings.cdsBill(), {"id", "lx"})), QStringList({"50|月交租", "51|季交租"}));
        QCOMPARE(readings.grid()->column(QStringLiteral("ydl"))->caption, QStringLiteral("电用量"));
        QCOMPARE(readings.grid()->footerText(QStringLiteral("thismonth")), QStringLiteral("抄表数：2"));

        TfrmQry_money_day receipts;
        receipts.FormShow();
        QCOMPARE(rowsOf(*receipts.cdsBill(), {"thismonth"}), QStringList({"20260301", "20260310"}));
        QCOMPARE(receipts.grid()->footerText(QStringLiteral("ssje")), QStringLiteral("4374.50"));

        TfrmQry_rz checkIns;
        checkIns.FormShow();
        QCOMPARE(rowsOf(*checkIns.cdsBill(), {"id"}), QStringList({"41", "40"}));
        QCOMPARE(checkIns.grid()->footerText(QStringLiteral("glc")), QStringLiteral("入住数：2"));

        // the check-out browser opens on today only and has no range check
        TfrmQry_tf checkOuts;
        checkOuts.FormShow();
        // No check-out falls on today, so the browser opens empty. Moving the start back to 1
        // March finds row 60. A start of 20 March after the end date just returns nothing, with no
        // message.
        QCOMPARE(checkOuts.cdsBill()->RecordCount(), 0);
        child<QDateEdit>(&checkOuts, "dtStart")->setDate(QDate(2026, 3, 1));
        child<QAbstractButton>(&checkOuts, "BitBtn22")->click();
        QCOMPARE(rowsOf(*checkOuts.cdsBill(), {"id"}), QStringList {"60"});
        child<QDateEdit>(&checkOuts, "dtStart")->setDate(QDate(2026, 3, 20));
        child<QAbstractButton>(&checkOuts, "BitBtn22")->click();
        QCOMPARE(checkOuts.cdsBill()->RecordCount(), 0);
        QVERIFY(messages().texts().isEmpty());
    }

    void billReprint()
    {
        int notices = 0;
        // Replaces the notice dialog: it counts each call and sets the text that the print places
        // in Memo_tz.
        SetPrintNoticeDialog([&] {
            ++notices;
            appState().PrintNoticeText = QStringLiteral("请于月底前交费");
        });
        // With this flag set to "1", printing asks for the notice, and the check below expects
        // exactly one call.
        appState().AskNoticeOnPrint = QStringLiteral("1");
        TfrmQry_money window;
        window.FormShow();
        child<QAbstractButton>(&window, "ToolButton6")->click();
        QCOMPARE(notices, 1);
        const QStringList texts = textsOf(m_preview->Preview()->Report());
        QVERIFY2(texts.contains(QStringLiteral("Memo_tz=请于月底前交费")), qPrintable(texts.join('\n')));
        QVERIFY(texts.contains(QStringLiteral("MemoMonth=抄表月份：202603")));
        QVERIFY(messages().texts().isEmpty());

        // nothing listed: nothing to print
        setMonths(&window, 2025, 1, 2025, 1);
        child<QAbstractButton>(&window, "BitBtn22")->click();
        child<QAbstractButton>(&window, "ToolButton6")->click();
        QCOMPARE(messages().texts(), QStringList {"没有数据打印"});
        // a bill deleted since the list was made
        setMonths(&window, 2026, 3, 2026, 3);
        child<QAbstractButton>(&window, "BitBtn22")->click();
        // The bill is still listed but its row is gone, so printing finds nothing. Messages are
        // never cleared here, so the second notice is appended after the first.
        QVERIFY(testsql::exec(QStringLiteral("delete from cb where id = 50")));
        child<QAbstractButton>(&window, "ToolButton6")->click();
        QCOMPARE(messages().texts(), QStringList({"没有数据打印", "没有数据打印"}));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ReportWindowsTest)
#include "test_report_windows.moc"
