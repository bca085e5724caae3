/*
 * Lists the unpaid bills of table cb next to the history table dx, and sends a payment notice by
 * SMS for each ticked bill. Ticks live in the database: the select-all, select-none and load
 * buttons write isqdtf for every unpaid row and then reopen the grid, while a single tick is an
 * edit of the bill dataset. Sending checks the account fields and the gateway address, copies the
 * ticked bills into a list once, and hands that list to a notices::NoticeRun. The run's signals
 * drive the progress bar, the result memo and the closing runFinished. While a run exists, the
 * other buttons and the bill grid are disabled; on destruction the corporation id and account are
 * written back to the ini.
 */
#include "client/billing/uDx.h"
#include "client/core/Buttons.h"

#include "client/billing/UntCosms.h"
#include "client/billing/uDxData.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/tenancy/RoomRecords.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

using platform::GridColumn;
using Kind = platform::GridColumn::Kind;

QLineEdit *lineEdit(const char *objectName, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    return e;
}

} // namespace

// Each child is created with this dialog as parent and regrouped below with setParent. The gateway
// starts with the address stored under kGatewayKey and is given it again at each send, so an edit
// to the ini takes effect without reopening the dialog.
TfrmDx::TfrmDx(QWidget *parent)
    : QDialog(parent)
    , m_cdsBill(new platform::Dataset(this))
    , m_cdsStat(new platform::Dataset(this))
    , m_billGrid(new platform::DataGrid(this))
    , m_historyGrid(new platform::DataGrid(this))
    , m_corpId(lineEdit("edtCheck", this))
    , m_account(lineEdit("Edit1", this))
    , m_password(lineEdit("Edit2", this))
    , m_memo(new QPlainTextEdit(this))
    , m_progress(new QProgressBar(this))
    , m_gateway(new sms::Gateway(notices::StoredText(notices::kGatewayKey), this))
{
    setObjectName(QStringLiteral("frmDx"));
    setWindowTitle(QStringLiteral("短信群发收费通知"));
    resize(1100, 720);
    m_cdsBill->setObjectName(QStringLiteral("cdsBill"));
    m_cdsBill->SetTableName(QStringLiteral("cb"));
    m_cdsStat->setObjectName(QStringLiteral("cdsStat"));

    // the account; the password is masked and never stored
    auto *account = new QGroupBox(QStringLiteral("短信帐号"), this);
    m_password->setEchoMode(QLineEdit::Password);
    m_corpId->setParent(account);
    m_account->setParent(account);
    m_password->setParent(account);
    // Only the corporation id and the account are prefilled, so the password box starts empty each
    // time the dialog opens.
    m_corpId->setText(notices::StoredText(notices::kCorpIdKey));
    m_account->setText(notices::StoredText(notices::kAccountKey));
    m_btnSend = NamedButton("btnSend", QStringLiteral("发送短信"), account);
    m_btnStop = NamedButton("btnStop", QStringLiteral("停止发送"), account);
    auto *all = NamedButton("btnSelectAll", QStringLiteral("选择全部"), account);
    auto *none = NamedButton("btnSelectNone", QStringLiteral("选择取消"), account);
    auto *clear = NamedButton("btnClear", QStringLiteral("清除历史短信记录"), account);
    auto *load = NamedButton("btnRefresh", QStringLiteral("全部数据"), account);
    // The button stays hidden, but its handler still runs on the first show, and it is listed with
    // the idle buttons.
    load->setVisible(false);
    // Every button except stop; setSending disables them all during a run.
    m_idleButtons = {m_btnSend, all, none, clear, load};
    auto *accountRow = new QHBoxLayout(account);
    accountRow->addWidget(new QLabel(QStringLiteral("企业编号："), account));
    accountRow->addWidget(m_corpId);
    accountRow->addWidget(new QLabel(QStringLiteral("短信帐号："), account));
    accountRow->addWidget(m_account);
    accountRow->addWidget(new QLabel(QStringLiteral("密码："), account));
    accountRow->addWidget(m_password);
    for (QPushButton *b : {m_btnSend, m_btnStop, all, none, clear, load})
        accountRow->addWidget(b);

    auto *billBox = new QGroupBox(QStringLiteral("未缴款或欠费的信息"), this);
    m_billGrid->setParent(billBox);
    m_billGrid->setObjectName(QStringLiteral("cxGrid2"));
    GridColumn month = GridColumn::of(QStringLiteral("thismonth"), QStringLiteral("抄表月份"));
    // Under the month column the footer shows the row count, as 记录数：N.
    month.summary = GridColumn::Summary::RowCount;
    month.summaryText = QStringLiteral("记录数：%1");
    GridColumn ticked = GridColumn::of(QStringLiteral("isqdtf"), QStringLiteral("选择群发"), Kind::Check);
    // The only editable column. Ticking a row puts m_cdsBill into Edit, and btnSendClick posts
    // that edit before it reads the ticked bills.
    ticked.editable = true;
    m_billGrid->setColumns({month, GridColumn::of(QStringLiteral("glc"), QStringLiteral("管理处")),
        GridColumn::of(QStringLiteral("fw_code"), QStringLiteral("房号")),
        GridColumn::of(QStringLiteral("fwcode"), QStringLiteral("内部编码")),
        GridColumn::of(QStringLiteral("lxr"), QStringLiteral("联系人")),
        GridColumn::of(QStringLiteral("lxdh"), QStringLiteral("联系电话")),
        GridColumn::of(QStringLiteral("ysje"), QStringLiteral("应收金额"), Kind::Money),
        GridColumn::of(QStringLiteral("zjyxq"), QStringLiteral("租金有效期"), Kind::Date),
        GridColumn::of(QStringLiteral("jzlx"), QStringLiteral("收费类型")),
        GridColumn::of(QStringLiteral("jfdate1"), QStringLiteral("结算时间")),
        GridColumn::of(QStringLiteral("otherfy_dq"), QStringLiteral("通知次数"), Kind::Number), ticked});
    m_billGrid->setDataset(m_cdsBill);
    // The tick column takes the background and text colours of the data module's RowStyles[1].
    const RowStyle &style = DM().RowStyles[1];
    m_billGrid->setColumnStyle(QStringLiteral("isqdtf"), {style.Background, style.Text});
    (new QVBoxLayout(billBox))->addWidget(m_billGrid);

    auto *historyBox = new QGroupBox(QStringLiteral("群发的历史短信"), this);
    m_historyGrid->setParent(historyBox);
    m_historyGrid->setObjectName(QStringLiteral("cxGrid1"));
    m_historyGrid->setColumns({GridColumn::of(QStringLiteral("thismonth"), QStringLiteral("抄表月份")),
        GridColumn::of(QStringLiteral("glc"), QStringLiteral("管理处")),
        GridColumn::of(QStringLiteral("fw_code"), QStringLiteral("房号")),
        GridColumn::of(QStringLiteral("lxr"), QStringLiteral("联系人")),
        GridColumn::of(QStringLiteral("lxdh"), QStringLiteral("联系电话")),
        GridColumn::of(QStringLiteral("ysje"), QStringLiteral("应收金额"), Kind::Money),
        GridColumn::of(QStringLiteral("fbr"), QStringLiteral("发送人")),
        GridColumn::of(QStringLiteral("fbrq"), QStringLiteral("发送日期"), Kind::Date)});
    m_historyGrid->setDataset(m_cdsStat);
    (new QVBoxLayout(historyBox))->addWidget(m_historyGrid);

    auto *resultBox = new QGroupBox(QStringLiteral("发送结果"), this);
    m_memo->setParent(resultBox);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    (new QVBoxLayout(resultBox))->addWidget(m_memo);

    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // With a range of 0..1 and value 0 the bar shows empty; equal bounds would make QProgressBar
    // show a busy indicator.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    auto *lower = new QHBoxLayout;
    // Stretch 3 to 1 between history and result, and 3 to 2 between the bill group and this lower
    // row.
    lower->addWidget(historyBox, 3);
    lower->addWidget(resultBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(account);
    layout->addWidget(billBox, 3);
    layout->addLayout(lower, 2);
    layout->addWidget(m_progress);

    // Each click handler runs inside platform::guarded, and the handler is copied into the
    // connection's lambda.
    auto on = [this](QPushButton *b, auto handler) {
        connect(b, &QPushButton::clicked, this, [this, handler] { platform::guarded([this, handler] { handler(); }); });
    };
    on(load, [this] { btnAllClick(); });
    on(all, [this] { tick(true); });
    on(none, [this] { tick(false); });
    on(clear, [this] { btnClearClick(); });
    on(m_btnSend, [this] { btnSendClick(); });
    on(m_btnStop, [this] { btnStopClick(); });
    setSending(false);
}

// dropRun comes first, so a live run emits nothing into a dialog that is being destroyed. The
// password is not written to the ini.
TfrmDx::~TfrmDx()
{
    dropRun();
    notices::StoreText(notices::kCorpIdKey, m_corpId->text());
    notices::StoreText(notices::kAccountKey, m_account->text());
}

void TfrmDx::setRequestTimeout(int milliseconds)
{
    m_gateway->setTimeout(milliseconds);
}

bool TfrmDx::sending() const
{
    return m_run && m_run->running();
}

void TfrmDx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading happens once, on the first show that is not spontaneous. Shows coming from the
    // window system and later shows do not reload, which matters because btnAllClick clears every
    // tick.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    platform::guarded([this] { btnAllClick(); });
}

void TfrmDx::reject()
{
    // closing stops a run; what was accepted so far stays recorded
    dropRun();
    // Re-enables the controls in case the dialog is shown again.
    setSending(false);
    QDialog::reject();
}

// Disconnects before cancelling, because cancel emits finished(true) at once through end().
// Without the disconnect, runFinished would show its message and reload during closing. Deletion
// is deferred to the event loop.
void TfrmDx::dropRun()
{
    if (!m_run)
        return;
    m_run->disconnect(this);
    m_run->cancel();
    m_run->deleteLater();
    m_run = nullptr;
}

void TfrmDx::openBills()
{
    rooms::OpenStatement(*m_cdsBill, notices::UnpaidBillsSql());
}

void TfrmDx::btnAllClick()
{
    // Every unpaid row is unticked in the database before both reloads, so a full load starts with
    // nothing ticked.
    notices::SetAllTicks(false);
    rooms::OpenStatement(*m_cdsStat, notices::HistorySql());
    openBills();
}

void TfrmDx::tick(bool on)
{
    // Writes the tick to every unpaid row, then reopens the bills so the grid shows the stored
    // values.
    notices::SetAllTicks(on);
    openBills();
}

void TfrmDx::btnClearClick()
{
    // Answering no deletes nothing. Yes deletes every dx row, and the bills' notice counts in
    // otherfy_dq stay as they are.
    if (!platform::messages().ask(QStringLiteral("确定要清空全部历史短信记录吗？")))
        return;
    notices::ClearHistory();
    rooms::OpenStatement(*m_cdsStat, notices::HistorySql());
}

void TfrmDx::btnSendClick()
{
    if (sending())
        return;
    // The fields are trimmed and checked in the order corporation id, account, password; the first
    // empty one shows its message and stops the send.
    notices::Account account {m_corpId->text().trimmed(), m_account->text().trimmed(), m_password->text().trimmed()};
    const std::pair<const QString *, const char *> required[] = {{&account.CorpId, "请输入企业编号！"},
        {&account.LoginName, "请输入短信帐号！"}, {&account.Password, "请输入密码！"}};
    for (const auto &[value, message] : required) {
        if (value->isEmpty()) {
            platform::messages().messageBox(QString::fromUtf8(message));
            return;
        }
    }
    // The stored address must give a valid URL through sms::PutMtUrl. Otherwise the message names
    // the ini path, its [TfrmDx] section and the key.
    if (!sms::PutMtUrl(notices::StoredText(notices::kGatewayKey)).isValid()) {
        platform::messages().messageBox(QStringLiteral("没有设置短信网关地址，请在") + notices::DxIniPath()
            + QStringLiteral("的[TfrmDx]中设置") + notices::kGatewayKey + QStringLiteral("！"));
        return;
    }
    // Posts a pending tick edit, so that TickedBillsSql, which reads the database, sees it.
    if (m_cdsBill->state() == platform::Dataset::State::Edit)
        m_cdsBill->Post();
    platform::Dataset &ticked = *DM().cdsTemp;
    rooms::OpenStatement(ticked, notices::TickedBillsSql());
    // The ticked bills are copied out of the shared DM().cdsTemp right away, so the run never
    // reads that dataset again.
    const QList<notices::NoticeBill> bills = notices::ReadNoticeBills(ticked);

    m_gateway->setAddress(notices::StoredText(notices::kGatewayKey));
    m_run = new notices::NoticeRun(*m_gateway, account, bills, this);
    // With zero ticked bills the range stays 0..1 rather than 0..0. The run then ends on its first
    // turn with 短信群发发送完毕.
    m_progress->setRange(0, qMax(1, int(bills.size())));
    m_progress->setValue(0);
    // progressed carries the count of bills handled so far, skipped ones included, which matches
    // the range of bills.size().
    connect(m_run, &notices::NoticeRun::progressed, m_progress, &QProgressBar::setValue);
    connect(m_run, &notices::NoticeRun::noted, m_memo, &QPlainTextEdit::appendPlainText);
    connect(m_run, &notices::NoticeRun::finished, this,
        [this](bool cancelled) { platform::guarded([this, cancelled] { runFinished(cancelled); }); });
    // Controls are switched before start; start only schedules the first send, so nothing is sent
    // inside this click.
    setSending(true);
    m_run->start();
}

void TfrmDx::btnStopClick()
{
    // cancel emits finished(true) right away, so runFinished shows 短信群发已停止.
    if (m_run)
        m_run->cancel();
}

void TfrmDx::runFinished(bool cancelled)
{
    // Called from within the run's own finished emission, so freeing the run waits for the event
    // loop. History and bills are reloaded so that new dx rows and raised notice counts appear.
    m_run->deleteLater();
    m_run = nullptr;
    setSending(false);
    platform::messages().messageBox(
        cancelled ? QStringLiteral("短信群发已停止！") : QStringLiteral("短信群发发送完毕！"));
    rooms::OpenStatement(*m_cdsStat, notices::HistorySql());
    m_cdsBill->Requery();
}

void TfrmDx::setSending(bool on)
{
    // std::as_const keeps the range-for from detaching the list. Stop is enabled only during a
    // run, and the grid is locked so ticks cannot change meanwhile.
    for (QPushButton *b : std::as_const(m_idleButtons))
        b->setEnabled(!on);
    m_btnStop->setEnabled(on);
    m_billGrid->setEnabled(!on);
}
