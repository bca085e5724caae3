/*
 * Lets the user tick unpaid bills and prints the ticked ones in one run. m_cdsBill holds the
 * tickable bills and is put back into edit state after each reopen, so a click in the editable
 * isqdtf column writes into the current row. The select-all and select-none buttons set every tick
 * through SetAllPrintTicks and then reopen the list. Printing posts any pending tick, opens the
 * ticked bills into m_cdsTzd and hands that dataset, with the grand total, to the bill template.
 */
#include "client/billing/uPl_dysfd.h"
#include "client/core/Buttons.h"

#include "client/billing/PaymentData.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/PrintReport.h"
#include "client/tenancy/RoomRecords.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

using platform::GridColumn;
using Kind = GridColumn::Kind;
using State = platform::Dataset::State;

} // namespace

TfrmPl_dysfd::TfrmPl_dysfd(QWidget *parent)
    : QDialog(parent)
    , m_cdsBill(new platform::Dataset(this))
    , m_cdsTzd(new platform::Dataset(this))
    , m_grid(new platform::DataGrid(this))
{
    setObjectName(QStringLiteral("frmPl_dysfd"));
    setWindowTitle(QStringLiteral("批量选择要打印通知单"));
    resize(1000, 600);
    m_cdsBill->setObjectName(QStringLiteral("cdsBill"));
    m_cdsTzd->setObjectName(QStringLiteral("cdsTzd"));

    m_grid->setObjectName(QStringLiteral("cxGrid3"));
    GridColumn month = GridColumn::of(QStringLiteral("thismonth"), QStringLiteral("抄表月份"));
    month.summary = GridColumn::Summary::RowCount;
    month.summaryText = QStringLiteral("记录数：%1");
    // This is the only editable column; the rest of the grid is display only.
    GridColumn tick = GridColumn::of(QStringLiteral("isqdtf"), QStringLiteral("选择打印"), Kind::Check);
    tick.editable = true;
    m_grid->setColumns({month, GridColumn::of(QStringLiteral("glc"), QStringLiteral("管理处")),
        GridColumn::of(QStringLiteral("fw_code"), QStringLiteral("房号")),
        GridColumn::of(QStringLiteral("fwcode"), QStringLiteral("内部编码")),
        GridColumn::of(QStringLiteral("lxr"), QStringLiteral("联系人")),
        GridColumn::lookup(QStringLiteral("kh_id"), QStringLiteral("银行帐号"), DM().cdsClient, QStringLiteral("id"),
            QStringLiteral("expand19")),
        GridColumn::of(QStringLiteral("ysje"), QStringLiteral("应收金额"), Kind::Money),
        GridColumn::of(QStringLiteral("jzlx"), QStringLiteral("收费类型")),
        GridColumn::of(QStringLiteral("jfdate1"), QStringLiteral("结算时间")), tick});
    m_grid->setDataset(m_cdsBill);

    auto *btnAll = NamedButton("BitBtn1", QStringLiteral("选择全部"), this);
    auto *btnPrint = NamedButton("BitBtn2", QStringLiteral("确定打印"), this);
    auto *btnNone = NamedButton("BitBtn3", QStringLiteral("选择取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAll);
    buttons->addWidget(btnNone);
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    platform::OnClickGuarded(btnAll, this, &TfrmPl_dysfd::BitBtn1Click);
    platform::OnClickGuarded(btnNone, this, &TfrmPl_dysfd::BitBtn3Click);
    platform::OnClickGuarded(btnPrint, this, &TfrmPl_dysfd::BitBtn2Click);
}

TfrmPl_dysfd::~TfrmPl_dysfd() = default;

void TfrmPl_dysfd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show the program makes loads the list; later shows keep the current ticks and
    // rows.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    platform::guarded([this] { FormShow(); });
}

void TfrmPl_dysfd::done(int result)
{
    // a tick not yet posted is dropped
    if (m_cdsBill->state() == State::Edit)
        platform::guarded([this] { m_cdsBill->Cancel(); });
    QDialog::done(result);
}

bool TfrmPl_dysfd::setAllTicks(bool ticked)
{
    // On failure the ticks are left as the database has them, and the caller skips the reopen.
    try {
        payments::SetAllPrintTicks(ticked);
    } catch (const platform::AppError &) {
        platform::messages().messageBox(QStringLiteral("选择打印标记没有改成功,请再试一次!"));
        return false;
    }
    return true;
}

void TfrmPl_dysfd::reopen()
{
    // A pending, unposted tick is dropped rather than carried into the reopened list.
    if (m_cdsBill->state() == State::Edit)
        m_cdsBill->Cancel();
    rooms::OpenStatement(*m_cdsBill, payments::TickableBillsSql());
    // Edit state is entered only for a non-empty list; an empty one stays browse-only.
    if (!m_cdsBill->IsEmpty())
        m_cdsBill->Edit();
}

void TfrmPl_dysfd::FormShow()
{
    // The tick column is coloured with the background and text of the second row style.
    const RowStyle &style = DM().RowStyles[1];
    m_grid->setColumnStyle(QStringLiteral("isqdtf"), {style.Background, style.Text});
    // Each opening starts with every tick cleared. If clearing fails, the message has been shown
    // and the list still opens.
    setAllTicks(false);
    reopen();
}

void TfrmPl_dysfd::BitBtn1Click()
{
    if (setAllTicks(true))
        reopen();
}

void TfrmPl_dysfd::BitBtn3Click()
{
    if (setAllTicks(false))
        reopen();
}

void TfrmPl_dysfd::BitBtn2Click()
{
    // The last tick is posted before the query, so the print includes it.
    if (m_cdsBill->state() == State::Edit)
        m_cdsBill->Post();

    const SqlStatement statement = payments::TickedBillsPrintSql(appState().OperatorName, platform::clock().now());
    rooms::OpenStatement(*m_cdsTzd, statement);
    // With nothing ticked, nothing is printed and the template is never opened.
    if (m_cdsTzd->IsEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有数据打印"));
        return;
    }
    // the grand total of exactly the bills printed
    const QString total = payments::AmountDueTotalText(*m_cdsTzd);

    PrintJob job;
    job.TemplateFile = QStringLiteral("bill.frf");
    job.Data = m_cdsTzd;
    job.DatasetName = QStringLiteral("frDBDataSet1");
    // The template field Memo_hj1 receives the total computed from m_cdsTzd.
    job.Memos = {{QStringLiteral("Memo_hj1"), total}};
    job.Notice = true;
    PrintTemplate(job);
}
