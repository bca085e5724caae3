/*
 * Shows income and expense columns summed per day over a date range, using the inherited date
 * range and refresh button. FormShow presets the range, applies captions from the settings and
 * then presses the refresh button. That button ends in btnRefreshClick, which validates the range
 * and fills the grid through reports::OpenDailyStatistics.
 */
#include "client/reports/uStat_day.h"

#include "client/reports/LedgerQueries.h"
#include "client/reports/ReportColumns.h"
#include "platform/grid/DataGrid.h"

#include <QDateEdit>
#include <QToolButton>

using namespace reports::columns;

TfrmStat_day::TfrmStat_day(QWidget *parent)
    : TfrmBase_Stat(QStringLiteral("frmStat_day"), parent)
{
    resize(900, 500);
    grid()->setColumns({
        text("thismonth", QStringLiteral("日期")),
        money("yj", QStringLiteral("押金")),
        money("zj", QStringLiteral("租金")),
        money("rsf"),
        money("lsf"),
        money("df"),
        money("mqf"),
        money("dsf"),
        money("qtf"),
        money("field1"),
        money("field2"),
        money("field3"),
        money("field4"),
        money("field5"),
        money("field6"),
        money("znj", QStringLiteral("滞纳金")),
        money("pcf", QStringLiteral("其他收入")),
        money("wx", QStringLiteral("租金预收")),
        money("zjtx", QStringLiteral("折旧摊销")),
        money("wh", QStringLiteral("其他支出")),
        money("hj", QStringLiteral("应收金额")),
        money("ssje", QStringLiteral("实收金额")),
    });
}

void TfrmStat_day::FormShow()
{
    SetMonthToDate();
    // qtf is passed as the extra fee column to caption, alongside the meter columns set next.
    SetFeeCaptions(QStringLiteral("qtf"));
    SetMeterCaptions({QStringLiteral("rsf"), QStringLiteral("lsf"), QStringLiteral("df"), QStringLiteral("mqf")},
        QStringLiteral("费用"));
    // Clicking the button rather than calling btnRefreshClick sends the first query down the same
    // path as a user click.
    btnRefresh->click();
}

void TfrmStat_day::btnRefreshClick()
{
    QDate first;
    QDate last;
    // If ReadDateRange rejects the dates the method returns early, and the grid keeps its previous
    // rows.
    if (!ReadDateRange(first, last))
        return;
    ShowRows([&](platform::Dataset &rows) { reports::OpenDailyStatistics(rows, first, last); });
}
