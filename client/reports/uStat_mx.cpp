/*
 * Lists money movements in a date range, optionally narrowed by a source name typed into edtCheck.
 * It derives from TfrmReportWindow with grid Grid1 rather than the statistics base, hides the
 * inherited refresh button, and queries through BitBtn22. Label4 shows a total of current arrears,
 * fetched only in FormShow. Each query reads the dates and name and refills the grid through
 * reports::OpenLedger.
 */
#include "client/reports/uStat_mx.h"

#include "client/reports/LedgerQueries.h"
#include "client/reports/ReportColumns.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace reports::columns;

TfrmStat_mx::TfrmStat_mx(QWidget *parent)
    : TfrmReportWindow(QStringLiteral("frmStat_mx"), QStringLiteral("Grid1"), parent)
{
    resize(798, 500);
    btnRefresh->hide();
    edtCheck = AddFilterEdit(QStringLiteral("edtCheck"), QStringLiteral("收支名称："));
    BitBtn22 = AddQueryButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"));
    // The caption label and the value label are both added to the filter row, so the arrears total
    // sits beside the name filter.
    auto *arrears = new QLabel(QStringLiteral("目前欠费合计："), this);
    Label4 = new QLabel(QStringLiteral("0"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    // Label4 starts at "0" and keeps whatever FormShow set; a later query does not update it.
    Label4->setStyleSheet(QStringLiteral("text-decoration: underline;"));
    AddFilterWidget(arrears);
    AddFilterWidget(Label4);

    grid()->setColumns({
        text("thismonth", QStringLiteral("日期")),
        text("glc", QStringLiteral("管理处")),
        text("czy", QStringLiteral("收支名称")),
        text("sfr", QStringLiteral("收费人")),
        money("ysje", QStringLiteral("应收金额")),
        money("ssje", QStringLiteral("实收金额")),
        money("gz", QStringLiteral("欠费余额")),
        money("yj", QStringLiteral("押金")),
        money("wyj", QStringLiteral("违约金")),
        money("zj", QStringLiteral("租金")),
        money("rsf", QStringLiteral("热水费")),
        money("lsf", QStringLiteral("冷水费")),
        money("df", QStringLiteral("电费")),
        money("mqf", QStringLiteral("煤气费")),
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
        [] {
            // money() returns a visible column, so this lambda builds it, turns visibility off and
            // yields the column in place in the list; the column stays in the grid but is not
            // shown.
            platform::GridColumn hidden = money("cqgf", QStringLiteral("押金支出"));
            hidden.visible = false;
            return hidden;
        }(),
        money("wh", QStringLiteral("其他支出")),
    });

    platform::OnClickGuarded(BitBtn22, this, &TfrmStat_mx::btnRefreshClick);
}

void TfrmStat_mx::FormShow()
{
    // The arrears text is fetched once per show, before the first query.
    Label4->setText(reports::RoomArrearsText());
    SetMonthToDate();
    SetFeeCaptions(QStringLiteral("qtf"));
    SetMeterCaptions({QStringLiteral("rsf"), QStringLiteral("lsf"), QStringLiteral("df"), QStringLiteral("mqf")},
        QStringLiteral("费用"));
    // Column sizing runs after the captions are set, so the new caption texts exist when the
    // columns are sized.
    SizeMoneyColumns();
    // Called directly, not through a click, so this first query runs in FormShow's own context
    // without the guarded wrapper that BitBtn22 uses.
    btnRefreshClick();
}

void TfrmStat_mx::btnRefreshClick()
{
    grid()->setFocus();
    QDate first;
    QDate last;
    if (!ReadDateRange(first, last))
        return;
    // The name is passed as typed, including an empty string; what an empty name selects is up to
    // OpenLedger.
    const QString name = edtCheck->text();
    ShowRows([&](platform::Dataset &rows) { reports::OpenLedger(rows, first, last, name); });
}
