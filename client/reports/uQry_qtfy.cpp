/*
 * Other-fees report: a month range and one column per kind of fee. The refresh reads the range and
 * calls reports::OpenOtherFees.
 */
#include "client/reports/uQry_qtfy.h"

#include "client/reports/ReportColumns.h"
#include "client/reports/StatisticsQueries.h"
#include "platform/grid/DataGrid.h"

using namespace reports::columns;

TfrmQry_qtfy::TfrmQry_qtfy(QWidget *parent)
    : TfrmBase_Qry(QStringLiteral("frmQry_qtfy"), parent)
{
    resize(760, 450);
    AddMonthRange();
    // The hj column holds the signed total, where OpenOtherFees negates the expense kinds.
    grid()->setColumns({
        counted("title", QStringLiteral("标题"), QStringLiteral("记录数：")),
        money("qtsr", QStringLiteral("其他收入")),
        money("zjys", QStringLiteral("租金预收")),
        money("qtzc", QStringLiteral("其他支出")),
        money("zj", QStringLiteral("资产折旧及摊销支出")),
        money("df", QStringLiteral("中途押金支出")),
        money("hj", QStringLiteral("合计")),
    });
}

void TfrmQry_qtfy::FormShow()
{
    SetMonthsToCurrent();
}

void TfrmQry_qtfy::btnRefreshClick()
{
    const std::optional<reports::MonthRange> range = ReadMonthRange();
    // An invalid range leaves the grid as it was.
    if (!range)
        return;
    ShowRows([&](platform::Dataset &rows) { reports::OpenOtherFees(rows, *range); });
}
