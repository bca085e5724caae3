/*
 * Check-in browser over a range of collection dates. The constructor relabels the date edits and
 * adds the two filters, the query button and the columns. FormShow sets the dates and the captions
 * and then clicks btnRefresh. The refresh reads the date range and passes it with both filter
 * texts to reports::OpenCheckIns.
 */
#include "client/reports/uQry_rz.h"

#include "client/core/AppState.h"
#include "client/reports/BrowserQueries.h"
#include "client/reports/ReportColumns.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace reports::columns;

TfrmQry_rz::TfrmQry_rz(QWidget *parent)
    : TfrmBase_Qry(QStringLiteral("frmQry_rz"), parent)
{
    resize(900, 500);
    btnRefresh->hide();
    SetDateLabels(QStringLiteral("收费开始日期："), QStringLiteral("收费结束日期："));
    edtCheck = AddFilterEdit(QStringLiteral("edtCheck"), QStringLiteral("房号："));
    Edit1 = AddFilterEdit(QStringLiteral("Edit1"), QStringLiteral("内部编码："));
    BitBtn22 = AddQueryButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"));
    grid()->setColumns({
        counted("glc", QStringLiteral("管理处"), QStringLiteral("入住数：")),
        text("fw_code", QStringLiteral("房号")),
        text("fwcode", QStringLiteral("内部编码")),
        text("zkhname", QStringLiteral("客户名称")),
        text("jzlx", QStringLiteral("收费类型")),
        money("ysje", QStringLiteral("应收金额")),
        money("hj", QStringLiteral("财务实收金额")),
        money("sbyj", QStringLiteral("押金")),
        money("yjfy", QStringLiteral("入住租金")),
        date("kdrq", QStringLiteral("财务收费日期")),
        money("fwzj", QStringLiteral("每月租金"), false),
        date("zjyxq", QStringLiteral("租金有效期")),
        date("startdate", QStringLiteral("合同开始日期")),
        date("enddate", QStringLiteral("合同结束日期")),
        text("jznum", QStringLiteral("居住人数")),
        text("jfdate", QStringLiteral("结算时间")),
        number("rs", {}),
        number("ls", {}),
        number("df", {}),
        number("mq", {}),
        money("rzds", {}, false),
        money("rzqt", {}, false),
        money("field1", {}, false),
        money("field2", {}, false),
        money("field3", {}, false),
        money("field4", {}, false),
        money("field5", {}, false),
        money("field6", {}, false),
        text("memo", QStringLiteral("详细说明")),
    });
    platform::OnClickGuarded(BitBtn22, this, &TfrmQry_rz::btnRefreshClick);
}

void TfrmQry_rz::FormShow()
{
    SetMonthToDate();
    // SetFeeCaptions is given rzqt as well. The next line sets the caption of rzds separately,
    // from the first AppState fee caption.
    SetFeeCaptions(QStringLiteral("rzqt"));
    const AppState &app = appState();
    grid()->setCaption(QStringLiteral("rzds"), app.FeeCaptions[0]);
    // The meter columns were created without captions and receive them here.
    SetMeterCaptions({QStringLiteral("rs"), QStringLiteral("ls"), QStringLiteral("df"), QStringLiteral("mq")},
        QStringLiteral("刻度"));
    btnRefresh->click();
}

void TfrmQry_rz::btnRefreshClick()
{
    QDate first;
    QDate last;
    // When ReadDateRange refuses the dates, nothing is queried.
    if (!ReadDateRange(first, last))
        return;
    const QString room = edtCheck->text();
    const QString internal = Edit1->text();
    ShowRows([&](platform::Dataset &rows) { reports::OpenCheckIns(rows, first, last, room, internal); });
}
