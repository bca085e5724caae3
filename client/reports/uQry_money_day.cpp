/*
 * Daily receipts report. The constructor builds the query button, the fee columns and a note below
 * the grid. FormShow sets the dates with SetMonthToDate, sets the captions and then clicks the
 * query button, so the grid fills as soon as the window shows. The query passes the two dates to
 * reports::OpenDailyReceipts.
 */
#include "client/reports/uQry_money_day.h"

#include "client/reports/BrowserQueries.h"
#include "client/reports/ReportColumns.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace reports::columns;

TfrmQry_money_day::TfrmQry_money_day(QWidget *parent)
    : TfrmBase_Qry(QStringLiteral("frmQry_money_day"), parent)
{
    resize(900, 500);
    btnRefresh->hide();
    BitBtn22 = AddQueryButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"));
    grid()->setColumns({
        text("thismonth", QStringLiteral("收费日期")),
        money("ysje", QStringLiteral("应收金额")),
        money("ssje", QStringLiteral("财务实收金额")),
        money("fwzj", QStringLiteral("房租")),
        money("rsfy"),
        money("lsfy"),
        money("ydfy"),
        money("mqfy"),
        money("dsf"),
        money("swf"),
        money("field1"),
        money("field2"),
        money("field3"),
        money("field4"),
        money("field5"),
        money("field6"),
        money("znj", QStringLiteral("滞纳金")),
    });
    auto *note = new QLabel(QStringLiteral("此报表只汇总每月收租的情况，不汇总入住及退房等等情况。"), this);
    note->setObjectName(QStringLiteral("Label1"));
    AddBelowGrid(note);
    platform::OnClickGuarded(BitBtn22, this, &TfrmQry_money_day::btnRefreshClick);
}

void TfrmQry_money_day::FormShow()
{
    SetMonthToDate();
    SetFeeCaptions();
    SetMeterCaptions({QStringLiteral("rsfy"), QStringLiteral("lsfy"), QStringLiteral("ydfy"), QStringLiteral("mqfy")},
        QStringLiteral("费用"));
    // A click goes through the guarded connection made in the constructor. Unlike the other
    // browsers, this FormShow does not call TfrmBase_Qry::FormShow.
    BitBtn22->click();
}

void TfrmQry_money_day::btnRefreshClick()
{
    // The dates are taken as they stand; unlike the month browsers, nothing here checks the range
    // before querying.
    const QDate first = dtStart->date();
    const QDate last = dtEnd->date();
    ShowRows([&](platform::Dataset &rows) { reports::OpenDailyReceipts(rows, first, last); });
}
