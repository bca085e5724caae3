/*
 * Lists the check-outs between the base window's start and end dates. Unlike the monthly reports
 * it keeps the inherited date pickers and hides only the refresh button, querying through
 * BitBtn22. FormShow runs the base show first and then overrides the fee and meter captions from
 * the settings. Each query reads the two dates and replaces the grid rows with
 * reports::OpenCheckOuts.
 */
#include "client/reports/uQry_tf.h"

#include "client/reports/BrowserQueries.h"
#include "client/reports/ReportColumns.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>

using namespace reports::columns;

TfrmQry_tf::TfrmQry_tf(QWidget *parent)
    : TfrmBase_Qry(QStringLiteral("frmQry_tf"), parent)
{
    resize(900, 500);
    btnRefresh->hide();
    BitBtn22 = AddQueryButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"));
    // Renames the inherited grid to cxGrid3, so anything that looks the grid up by object name
    // must use this name.
    grid()->setObjectName(QStringLiteral("cxGrid3"));
    grid()->setColumns({
        // Most money columns pass false as their third argument, unlike the fee statistics report,
        // which uses the default.
        counted("glc", QStringLiteral("管理处"), QStringLiteral("退房数：")),
        text("fw_code", QStringLiteral("房号")),
        text("lxr", QStringLiteral("联系人")),
        text("jzlx", QStringLiteral("收费类型")),
        money("fwzj", QStringLiteral("每月租金"), false),
        money("tfje", QStringLiteral("退还金额"), false),
        date("tfdate", QStringLiteral("退房日期")),
        money("yj", QStringLiteral("应退押金"), false),
        money("thfz", QStringLiteral("应收租金"), false),
        money("rsfy", {}, false),
        money("lsfy", {}, false),
        money("ydfy", {}, false),
        money("mqfy", {}, false),
        money("dsf", {}, false),
        money("swf", {}, false),
        money("field1", {}, false),
        money("field2", {}, false),
        money("field3", {}, false),
        money("field4", {}, false),
        money("field5", {}, false),
        money("field6", {}, false),
        date("cldate", QStringLiteral("收费日期")),
    });
    // Connects through OnClickGuarded, the same guarded route the other reports build by hand.
    platform::OnClickGuarded(BitBtn22, this, &TfrmQry_tf::btnRefreshClick);
}

void TfrmQry_tf::FormShow()
{
    // The base FormShow comes first, so the caption calls after it are the last to set these
    // captions.
    TfrmBase_Qry::FormShow();
    SetFeeCaptions();
    SetMeterCaptions({QStringLiteral("rsfy"), QStringLiteral("lsfy"), QStringLiteral("ydfy"), QStringLiteral("mqfy")},
        QStringLiteral("费用"));
}

void TfrmQry_tf::btnRefreshClick()
{
    grid()->setFocus();
    // no range check: an end before the start lists nothing
    const QDate first = dtStart->date();
    const QDate last = dtEnd->date();
    ShowRows([&](platform::Dataset &rows) { reports::OpenCheckOuts(rows, first, last); });
}
