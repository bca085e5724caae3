/*
 * Qt Test cases that open the report windows on a database loaded with kReportFixture and check
 * what each one shows. Each test builds a window and calls FormShow, then drives it as a user
 * would: clicking buttons, setting spin boxes and line edits, and switching tabs, with every
 * widget looked up by object name through child. Results are read back as row counts, footer
 * totals, column captions, chart points and the texts that RecordingMessages recorded. init and
 * cleanup rebuild the fixture and the global app state around every test, so no test sees another
 * test's rows or settings.
 */
#include "ClientFixture.h"
#include "ReportFixture.h"
#include "SqlTestHelpers.h"

#include "RecordingMessages.h"
#include "client/core/AppState.h"
#include "client/reports/AnalysisChart.h"
#include "client/reports/uQry_qtfy.h"
#include "client/reports/uQry_sd1.h"
#include "client/reports/uQry_sdykbb.h"
#include "client/reports/uylfx.h"
#include "platform/grid/DataGrid.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

// Looks a widget up by object name anywhere below window. When none matches, the warning names the
// object before the null is handed back, so a renamed widget shows up by name in the test log.
template <class T> T *child(QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// Gives the record count of the named grid's dataset. It gives -1 when the grid is not found, has
// no dataset, or its dataset is not open, so a test can tell a grid that was never queried from
// one queried to zero rows.
int rowsIn(QObject *window, const char *grid)
{
    platform::DataGrid *g = child<platform::DataGrid>(window, grid);
    return g && g->dataset() && g->dataset()->Active() ? g->dataset()->RecordCount() : -1;
}

} // namespace

// The statistics windows and the analysis window on the report fixture: what each shows when it opens and on each
// tab.
class AnalysisWindowsTest : public QObject
{
    Q_OBJECT

private:
    // Owns the client environment of one test: it is created in init, released in cleanup, and is
    // the source of the recorded messages.
    std::unique_ptr<ClientFixture> m_fx;

    RecordingMessages &messages() { return m_fx->env().messages(); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        for (const char *sql : kReportFixture)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        // The column captions compared below are built from these lists. The first fee caption
        // becomes the caption of column dsf, and the meter captions join a MeterNames entry with a
        // suffix, so editing either list changes the expected captions.
        appState().FeeCaptions
            = {QStringLiteral("卫生费"), QStringLiteral("管理费"), QStringLiteral("网费"), QStringLiteral("停车"),
                QStringLiteral("f3"), QStringLiteral("f4"), QStringLiteral("f5"), QStringLiteral("f6")};
        appState().MeterNames
            = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电"), QStringLiteral("煤气")};
        // Only the first two meters are flagged. With these flags,
        // meterTotalsRunWhenShownAndCheckTheRange expects the power summary to return no rows.
        appState().WaterSummaryMeters = {true, true, false, false};
    }
    void cleanup()
    {
        m_fx.reset();
        // appState is global, so resetting it keeps this test's captions and meter flags out of
        // the next test.
        resetAppState();
    }

    void feeStatisticsOpenEmptyAndRunOnRequest()
    {
        TfrmQry_sd1 window;
        // FormShow only prepares this window: RzSpinEdit2 starts at 3 and the bill dataset stays
        // closed until BitBtn22 is pressed.
        window.FormShow();
        QCOMPARE(child<QSpinBox>(&window, "RzSpinEdit2")->value(), 3);
        QVERIFY(!window.cdsBill()->Active());
        QCOMPARE(window.grid()->column(QStringLiteral("ydfy"))->caption, QStringLiteral("电费用"));
        QCOMPARE(window.grid()->column(QStringLiteral("db1"))->caption, QStringLiteral("电前"));
        QCOMPARE(window.grid()->column(QStringLiteral("dbyl"))->caption, QStringLiteral("电用量"));
        QCOMPARE(window.grid()->column(QStringLiteral("dsf"))->caption, QStringLiteral("卫生费"));
        child<QAbstractButton>(&window, "BitBtn22")->click();
        QCOMPARE(window.cdsBill()->RecordCount(), 3);
        // The ysje footer sums that column over the three bills and is compared as formatted text,
        // with both decimals.
        QCOMPARE(window.grid()->footerText(QStringLiteral("ysje")), QStringLiteral("3209.50"));
        QVERIFY(child<QWidget>(&window, "GroupBox1")->isEnabled());
        QVERIFY(messages().texts().isEmpty());
    }

    void meterTotalsRunWhenShownAndCheckTheRange()
    {
        // Giving every bill a zsb value puts all of them into the master-meter query, which
        // TfrmQry_sdykbb runs as soon as it is shown.
        QVERIFY(testsql::exec(QStringLiteral("update cb set zsb = 'S1'")));
        TfrmQry_sdykbb water;
        water.FormShow();
        QCOMPARE(water.cdsBill()->RecordCount(), 1);
        QCOMPARE(water.grid()->footerText(QStringLiteral("sfsr")), QStringLiteral("145.00"));
        QCOMPARE(water.grid()->column(QStringLiteral("zsb"))->caption, QStringLiteral("总水表"));
        // Setting RzSpinEdit2 to 4 makes the range invalid: the click only records the range
        // message and leaves the earlier one-row result in place.
        child<QSpinBox>(&water, "RzSpinEdit2")->setValue(4);
        child<QAbstractButton>(&water, "BitBtn22")->click();
        QCOMPARE(messages().texts(), QStringList {"开始月份不能大于结束月份!"});
        QCOMPARE(water.cdsBill()->RecordCount(), 1);

        // no meter chosen for the power summary
        TfrmQry_zdb power;
        power.FormShow();
        QCOMPARE(power.cdsBill()->RecordCount(), 0);
        QCOMPARE(power.grid()->column(QStringLiteral("sfsr"))->caption, QStringLiteral("电费收入"));
    }

    void otherFeesRunFromTheToolbar()
    {
        TfrmQry_qtfy window;
        window.FormShow();
        // Unlike the meter totals window, this one does not query on show; btnRefresh runs it,
        // giving 7 rows whose hj footer is 270.50.
        QVERIFY(!window.cdsBill()->Active());
        child<QAbstractButton>(&window, "btnRefresh")->click();
        QCOMPARE(window.cdsBill()->RecordCount(), 7);
        QCOMPARE(window.grid()->footerText(QStringLiteral("hj")), QStringLiteral("270.50"));
    }

    void analysisWindowTabs()
    {
        // Copies the date part of kdrq into startdate on every client_into row before the window
        // opens, because the window runs its first queries from FormShow.
        QVERIFY(testsql::exec(QStringLiteral("update client_into set startdate = date(kdrq)")));
        Tfrm_ylfx window;
        window.FormShow();
        // January to the current month; January has nothing
        QCOMPARE(window.chart(0)->points(),
            (QList<QPair<QString, double>> {{QStringLiteral("202602"), 2540.0}, {QStringLiteral("202603"), 9857.5}}));
        QCOMPARE(child<QSpinBox>(&window, "RzSpinEdit2")->value(), 1);
        // Grids 12 and 13 are filled by FormShow itself. The grids of the other tabs are checked
        // only after their tab is made current.
        QCOMPARE(rowsIn(&window, "cxGrid12"), 4);
        QCOMPARE(rowsIn(&window, "cxGrid13"), 2);

        QTabWidget *pages = window.pages();
        QCOMPARE(pages->count(), 11);
        pages->setCurrentIndex(1);
        QCOMPARE(rowsIn(&window, "cxGrid2"), 3);
        QCOMPARE(child<platform::DataGrid>(&window, "cxGrid2")->footerText(QStringLiteral("hjts")),
            QStringLiteral("45")); // A#101 let all month, A#102 from the 15th, B#201 never let
        QVERIFY(pages->isEnabled());
        // Typing 二区 into Edit1 and pressing btn_xz narrows this tab's grid from three rows to one.
        child<QLineEdit>(&window, "Edit1")->setText(QStringLiteral("二区"));
        child<QAbstractButton>(&window, "btn_xz")->click();
        QCOMPARE(rowsIn(&window, "cxGrid2"), 1);

        pages->setCurrentIndex(2);
        QCOMPARE(rowsIn(&window, "cxGrid3"), 0);

        pages->setCurrentIndex(3);
        // This tab's start date defaults to the first day of the fixture's current month, the same
        // last month as the first chart's points.
        QCOMPARE(child<QDateEdit>(&window, "dtStart_sz")->date(), QDate(2026, 3, 1));
        QCOMPARE(rowsIn(&window, "cxGrid1"), 3);
        QCOMPARE(window.chart(3)->points().size(), 2);
        QCOMPARE(child<platform::DataGrid>(&window, "cxGrid1")->column(QStringLiteral("rsfy"))->caption,
            QStringLiteral("热水费用"));

        pages->setCurrentIndex(4);
        QCOMPARE(rowsIn(&window, "cxGrid4"), 0);
        QCOMPARE(child<platform::DataGrid>(&window, "cxGrid4")->column(QStringLiteral("tfje"))->caption,
            QStringLiteral("财务退还金额"));

        pages->setCurrentIndex(5);
        QCOMPARE(rowsIn(&window, "cxGrid5"), 2);
        QCOMPARE(child<platform::DataGrid>(&window, "cxGrid5")->column(QStringLiteral("rs"))->caption,
            QStringLiteral("热水刻度"));

        pages->setCurrentIndex(6);
        QCOMPARE(rowsIn(&window, "cxGrid6"), 1);
        QCOMPARE(window.chart(6)->title(), QStringLiteral("退房频率分析"));
        QCOMPARE(window.chart(6)->leftAxisTitle(), QStringLiteral("退房户数"));

        pages->setCurrentIndex(7);
        QCOMPARE(rowsIn(&window, "cxGrid7"), 2);
        pages->setCurrentIndex(8);
        QCOMPARE(rowsIn(&window, "cxGrid9"), 1);
        pages->setCurrentIndex(9);
        QCOMPARE(rowsIn(&window, "cxGrid15"), 2);
        // This tab's chart holds a single point with an empty label and the value 300.
        QCOMPARE(window.chart(9)->points(), (QList<QPair<QString, double>> {{QString(), 300.0}}));
        pages->setCurrentIndex(10);
        QCOMPARE(rowsIn(&window, "cxGrid8"), 3);
        // BitBtn12 narrows the last tab's grid from three rows to one without raising a message.
        child<QAbstractButton>(&window, "BitBtn12")->click();
        QCOMPARE(rowsIn(&window, "cxGrid8"), 1);
        QVERIFY(messages().texts().isEmpty());

        // Each named button must exist; QVERIFY2 reports the missing name, and child logs it as
        // well.
        for (const char *name : {"BitBtn14", "BitBtn13", "BitBtn1", "btnExcel", "BitBtn8", "BitBtn2", "BitBtn3",
                 "BitBtn4", "BitBtn5", "BitBtn6", "BitBtn7", "BitBtn10", "BitBtn9"})
            QVERIFY2(child<QAbstractButton>(&window, name), name);
    }

    void failedTabShowsItsReason()
    {
        Tfrm_ylfx window;
        window.FormShow();
        // Table tf is dropped after FormShow, so the failure comes from the query the seventh tab
        // runs when it is made current, not from opening the window; exactly one message, carrying
        // the missing-table text, is expected.
        QVERIFY(testsql::exec(QStringLiteral("drop table tf")));
        window.pages()->setCurrentIndex(6);
        QCOMPARE(messages().entries().size(), 1);
        QVERIFY(messages().entries().first().text.contains(missingTableText(QStringLiteral("tf"))));
        // the vacancy inputs are back after a failure
        window.pages()->setCurrentIndex(1);
        QVERIFY(window.pages()->isEnabled());
    }
};

QTEST_MAIN(AnalysisWindowsTest)
#include "test_analysis_windows.moc"
