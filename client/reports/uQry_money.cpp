/*
 * Paid-bill browser with a bill reprint. The constructor builds the reprint tool button, a month
 * range, the two filters, the query button and the fee columns, and creates a second dataset
 * (cdsTzd) that serves as the print data. FormShow sets the months, the fee captions and the meter
 * captions. The query button passes the range and both filter texts to reports::OpenPayments.
 * ToolButton6 reprints the bill of the current row.
 */
#include "client/reports/uQry_money.h"

#include "client/core/PrintReport.h"
#include "client/core/SqlCatalogue.h"
#include "client/reports/BrowserQueries.h"
#include "client/reports/ReportColumns.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace reports::columns;

namespace {
// The same text serves both the local guard and the print job when its statement returns no rows.
const QString kNothingToPrint = QStringLiteral("没有数据打印");
}

TfrmQry_money::TfrmQry_money(QWidget *parent)
    : TfrmBase_Qry(QStringLiteral("frmQry_money"), parent)
    , m_print(new platform::Dataset(this))
{
    resize(900, 500);
    m_print->setObjectName(QStringLiteral("cdsTzd"));
    btnRefresh->hide();
    ToolButton6 = AddToolButton(QStringLiteral("ToolButton6"), QStringLiteral("补收费单"));
    AddMonthRange();
    edtCheck = AddFilterEdit(QStringLiteral("edtCheck"), QStringLiteral("房号："));
    Edit1 = AddFilterEdit(QStringLiteral("Edit1"), QStringLiteral("内部编码："));
    BitBtn22 = AddQueryButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"));
    grid()->setColumns({
        counted("glc", QStringLiteral("管理处"), QStringLiteral("房间数：")),
        text("fw_code", QStringLiteral("房号")),
        text("fwcode", QStringLiteral("内部编码")),
        text("thismonth", QStringLiteral("抄表月份")),
        money("ssje", QStringLiteral("财务实收金额")),
        date("cldate", QStringLiteral("财务收费日期")),
        text("upthismonth", QStringLiteral("上次抄表月份")),
        text("lxr", QStringLiteral("客户名称")),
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
        money("field6"),
        money("field5"),
        money("znj", QStringLiteral("滞纳金")),
    });
    platform::OnClickGuarded(BitBtn22, this, &TfrmQry_money::btnRefreshClick);
    // The tool button is wrapped in platform::guarded by hand, because it is a QToolButton rather
    // than the push button OnClickGuarded receives elsewhere.
    connect(ToolButton6, &QToolButton::clicked, this, [this] { platform::guarded([this] { ToolButton6Click(); }); });
}

void TfrmQry_money::FormShow()
{
    SetMonthsToCurrent();
    SetFeeCaptions();
    SetMeterCaptions({QStringLiteral("rsfy"), QStringLiteral("lsfy"), QStringLiteral("ydfy"), QStringLiteral("mqfy")},
        QStringLiteral("费用"));
    TfrmBase_Qry::FormShow();
}

void TfrmQry_money::btnRefreshClick()
{
    const std::optional<reports::MonthRange> range = ReadMonthRange();
    if (!range)
        return;
    const QString room = edtCheck->text();
    const QString internal = Edit1->text();
    ShowRows([&](platform::Dataset &rows) { reports::OpenPayments(rows, *range, room, internal); });
}

void TfrmQry_money::ToolButton6Click()
{
    platform::Dataset &rows = *cdsBill();
    // The checks short-circuit in this order, so fw_id is read only when the data is open, not
    // empty and has a current row. A row with an empty fw_id is treated as nothing to print.
    if (!rows.Active() || rows.IsEmpty() || rows.Row() < 0 || rows.FieldByName(QStringLiteral("fw_id")).IsNull()) {
        platform::messages().messageBox(kNothingToPrint);
        return;
    }
    // Fetches the bill statement and its parameters for the current row's id. The print job runs
    // that statement into m_print to fill bill.frf.
    const SqlStatement bill = GetSql(20, rows.FieldByName(QStringLiteral("id")).Value());
    PrintJob job;
    job.TemplateFile = QStringLiteral("bill.frf");
    job.Data = m_print;
    job.Sql = bill.Sql;
    job.Params = bill.Params;
    job.Notice = true;
    job.NoRowMessage = kNothingToPrint;
    PrintTemplate(job);
}
