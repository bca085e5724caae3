/*
 * Registers a check-in as a new row in the data module's tenancy query cdsClient_into, filled from
 * the room chosen in appState. The operator then sets the tenant, payment type, contract dates and
 * charges. Leaving a date, the settlement day, a fee, a deposit or the received amount has the
 * checkin functions work out the dependent amounts again, but only while the row is being edited.
 * m_typedFees and m_receivedTyped record what the operator typed, so those recalculations keep it.
 * OK commits through checkin::CommitCheckIn; closing the window while the row is still inserted
 * cancels it.
 */
#include "client/tenancy/uRz.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/HomePage.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/CheckIn.h"
#include "client/tenancy/TenancyControls.h"
#include "client/tenancy/TenancyRows.h"
#include "client/tenancy/uSel_client.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/bound/BoundComboBox.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace tenancyui;
using platform::BoundDateEdit;
using platform::BoundLineEdit;
using platform::BoundNumberEdit;
using State = platform::Dataset::State;

namespace {

// Holds the card-reading dialog set by SetCheckInCardDialog; it is empty until set and shared by
// every check-in window.
std::function<void()> &cardDialog()
{
    static std::function<void()> dialog;
    return dialog;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #800000"));
    return label;
}

} // namespace

void SetCheckInCardDialog(std::function<void()> dialog)
{
    cardDialog() = std::move(dialog);
}

void OpenCheckIn()
{
    GetAllClass().FormBase().ShowForm([] { return static_cast<QWidget *>(new TfrmRz); });
}

TfrmRz::TfrmRz(ActionFinder findAction, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRz"));
    setWindowTitle(QStringLiteral("客户入住登记"));
    resize(980, 720);
    // An empty finder falls back to the main window's actions; BitBtn4 is bound through it to
    // "act_client_lr".
    if (!findAction)
        findAction = MainWindowAction;

    auto *ok = button("BitBtn3", QStringLiteral("确定"), this);
    auto *clients = button("BitBtn4", QStringLiteral("客户资料"), this);
    platform::OnClickGuarded(ok, this, &TfrmRz::btnOkClick);
    BindButtonToAction(clients, findAction(QStringLiteral("act_client_lr")));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(
        note(QStringLiteral("说明：如多次收入住款，则第一次先收房租，押金进行多次收款，入住不进行滞纳金核算。"), this),
        1);
    buttons->addWidget(clients);
    buttons->addWidget(ok);

    auto *lower = new QHBoxLayout;
    lower->addWidget(buildCharges(), 3);
    lower->addWidget(buildReadings(), 1, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildTop());
    layout->addLayout(lower, 1);
    layout->addLayout(buttons);

    platform::EnterMovesFocus::install(this);
}

TfrmRz::~TfrmRz()
{
    // a check-in not confirmed leaves nothing behind
    if (HasDM() && query()->state() == State::Insert)
        platform::guarded([this] { query()->Cancel(); });
    RefreshHomeCountersIfShown(); // rooms, tenancies or bills may have changed
}

platform::Dataset *TfrmRz::query() const
{
    return DM().cdsClient_into;
}

QWidget *TfrmRz::buildTop()
{
    auto *top = new QWidget(this);
    LabelGrid grid(top, 3);
    platform::Dataset *q = query();

    auto *roomCode = bound<BoundLineEdit>(q, "fw_code", top);
    roomCode->setReadOnly(true);
    grid.add(QStringLiteral("房号："), roomCode);

    auto *client = bound<BoundLineEdit>(q, "zkhname", top);
    client->setReadOnly(true);
    auto *pick = button("BitBtn1", QStringLiteral("选"), top);
    auto *card = button("BitBtn2", QStringLiteral("读身份证扫描卡"), top);
    platform::OnClickGuarded(pick, this, &TfrmRz::BitBtn1Click);
    platform::OnClickGuarded(card, this, &TfrmRz::BitBtn2Click);
    auto *pickers = new QWidget(top);
    auto *pickerRow = new QHBoxLayout(pickers);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->addWidget(pick);
    pickerRow->addWidget(card);
    grid.add(QStringLiteral("主要客户："), client, pickers);

    m_jzlxOld = bound<platform::BoundComboBox>(q, "jzlx_old", top);
    m_jzlxOld->setItems(PaymentTypeItems());
    // Focus leaving this list runs jzlxOldExit through eventFilter.
    m_jzlxOld->installEventFilter(this);
    grid.add(QStringLiteral("入住时收费类型："), m_jzlxOld);

    grid.add(QStringLiteral("入住时租金有效期："), bound<BoundDateEdit>(q, "zjyxq", top));
    auto *start = bound<BoundDateEdit>(q, "startdate", top);
    auto *end = bound<BoundDateEdit>(q, "enddate", top);
    grid.add(QStringLiteral("合同开始日期："), start);
    grid.add(QStringLiteral("合同结束日期："), end);

    m_jfdate = bound<BoundNumberEdit>(q, "jfdate", top);
    auto *settlementNote = new QLabel(QStringLiteral("（号）<0到31的整数，\n0表示月底结算，超过\n当月天数按月底结算>"), top);
    grid.add(QStringLiteral("每月结算时间："), m_jfdate, settlementNote);
    // Leaving either contract date or the settlement day runs chargeDatesExit, which checks the
    // day and then works out the first charge and the rent dates again.
    for (QAbstractSpinBox *date : std::initializer_list<QAbstractSpinBox *> {start, end})
        connect(date, &QAbstractSpinBox::editingFinished, this,
            [this] { platform::guarded([this] { chargeDatesExit(); }); });
    connect(m_jfdate, &QLineEdit::editingFinished, this, [this] { platform::guarded([this] { chargeDatesExit(); }); });

    auto *type = bound<platform::BoundComboBox>(q, "jzlx", top);
    type->setItems(PaymentTypeItems());
    grid.add(QStringLiteral("收费类型："), type);
    grid.add(QStringLiteral("租金有效期："), bound<BoundDateEdit>(q, "zjyxq_zx", top));

    auto *rent = bound<BoundNumberEdit>(q, "fwzj", top);
    m_rentLabel = grid.add(QStringLiteral("每月租金："), rent,
        note(QStringLiteral("这里如果改变每月租金信息\n，点保存后，房屋信息里的\n房屋租金信息也跟着变化。"), top));
    m_rzfzts = bound<BoundNumberEdit>(q, "rzfzts", top);
    grid.add(QStringLiteral("入住收房租天数："), m_rzfzts, new QLabel(QStringLiteral("（天）"), top));
    return top;
}

QWidget *TfrmRz::buildCharges()
{
    auto *box = new QGroupBox(QStringLiteral("入住缴费"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    LabelGrid grid(box, 3);
    platform::Dataset *q = query();
    auto onLeave = [this](QLineEdit *edit, void (TfrmRz::*handler)()) {
        connect(edit, &QLineEdit::editingFinished, this,
            [this, handler] { platform::guarded([this, handler] { (this->*handler)(); }); });
    };

    for (std::size_t i = 0; i < kFeeFields.size(); ++i) {
        auto *fee = bound<BoundNumberEdit>(q, kFeeFields[i], box);
        onLeave(fee, &TfrmRz::amountExit);
        // typed by the operator: kept when the first charge is worked out again
        const QString field = QString::fromLatin1(kFeeFields[i]);
        // Only textEdited, which comes from the operator's typing and not from programmatic
        // changes, marks a fee; once marked, a field stays marked for the life of the window.
        connect(fee, &QLineEdit::textEdited, this, [this, field] {
            if (!m_typedFees.contains(field))
                m_typedFees << field;
        });
        // The label starts empty; FormShow sets it to the fee caption at the same index.
        m_feeLabels[i] = grid.add(QString(), fee);
    }
    for (std::size_t i = 0; i < kDepositFields.size(); ++i) {
        auto *deposit = bound<BoundNumberEdit>(q, kDepositFields[i], box);
        onLeave(deposit, &TfrmRz::depositExit);
        grid.add(QString::fromUtf8(kDepositLabels[i]), deposit);
    }
    auto *total = bound<BoundNumberEdit>(q, "sbyj", box);
    // Disabled: the total is worked out from the deposits when one of them is left.
    total->setEnabled(false);
    grid.add(QStringLiteral("押金合计："), total);
    auto *firstRent = bound<BoundNumberEdit>(q, "yjfy", box);
    onLeave(firstRent, &TfrmRz::amountExit);
    grid.add(QStringLiteral("入住租金："), firstRent);
    grid.add(QStringLiteral("应收金额："), bound<BoundNumberEdit>(q, "ysje", box));
    grid.add(QStringLiteral("租金递增日期："), bound<BoundDateEdit>(q, "zjdzrq", box));
    auto *received = bound<BoundNumberEdit>(q, "hj", box);
    onLeave(received, &TfrmRz::hjExit);
    // typed by the operator: the cash taken, which a later change of the charges must not replace
    connect(received, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_receivedTyped = !text.trimmed().isEmpty(); });
    grid.add(QStringLiteral("财务实收金额："), received);
    grid.add(QStringLiteral("财务收费日期："), bound<BoundDateEdit>(q, "kdrq", box));
    grid.add(QStringLiteral("欠费余额："), bound<BoundNumberEdit>(q, "yskye", box));
    auto *memo = bound<platform::BoundTextEdit>(q, "memo", box);
    memo->setMaximumHeight(70);
    grid.add(QStringLiteral("详细说明："), memo);
    return box;
}

QWidget *TfrmRz::buildReadings()
{
    auto *box = new QGroupBox(QStringLiteral("刻度初始化"), this);
    box->setObjectName(QStringLiteral("GroupBox2"));
    LabelGrid grid(box, 1);
    for (std::size_t i = 0; i < kMeterFields.size(); ++i) {
        auto *reading = bound<BoundNumberEdit>(query(), kMeterFields[i], box);
        BoundNumberEdit::setOwnRange(reading); // a meter's range, checked on "确定"
        m_meterLabels[i] = grid.add(QString(), reading);
    }
    return box;
}

void TfrmRz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first non-spontaneous show starts a new tenancy; showing the window again keeps the
    // row being entered.
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TfrmRz::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_jzlxOld && event->type() == QEvent::FocusOut)
        platform::guarded([this] { jzlxOldExit(); });
    return QDialog::eventFilter(watched, event);
}

void TfrmRz::FormShow()
{
    const AppState &app = appState();
    for (std::size_t i = 0; i < m_feeLabels.size(); ++i)
        m_feeLabels[i]->setText(app.FeeCaptions.at(i) + QStringLiteral("："));
    for (std::size_t i = 0; i < m_meterLabels.size(); ++i)
        m_meterLabels[i]->setText(app.MeterNames.at(i) + QStringLiteral("刻度："));

    // The guard handles an error from any step, and the steps after it are skipped. The new row is
    // appended before the room fills it, and the first charge is worked out from the room's values
    // before the rent dates.
    platform::guarded([this, &app] {
        platform::Dataset &t = *query();
        ReopenQuery(t);
        checkin::AppendNewTenancy(
            t, NextId(QStringLiteral("client_into")), platform::clock().today(), app.DefaultSettlementDay);
        // Focus starts on the check-in payment type, so leaving it runs jzlxOldExit for the fresh
        // row.
        m_jzlxOld->setFocus();
        checkin::FillFromRoom(
            t, {app.SelectedRoomId, app.SelectedRoomCode, app.SelectedRoomInternalCode, app.SelectedRoomOffice});
        checkin::ApplyFirstCharge(t);
        checkin::ApplyRentDates(t);
    });
}

void TfrmRz::takeChosenClient()
{
    tenancy::TakeChosenClient(*query());
}

void TfrmRz::BitBtn1Click()
{
    OpenPicker(new TfrmSel_client, this, [this] { takeChosenClient(); });
}

void TfrmRz::BitBtn2Click()
{
    if (!cardDialog()) {
        platform::messages().messageBox(QStringLiteral("该功能尚未开放!"));
        return;
    }
    // Cleared before the card dialog runs, so a client id from an earlier pick does not remain
    // when the card dialog sets none; takeChosenClient runs after the dialog returns.
    appState().SelectedClientId.clear();
    cardDialog()();
    takeChosenClient();
}

checkin::Received TfrmRz::received() const
{
    return m_receivedTyped ? checkin::Received::Typed : checkin::Received::FollowsTotal;
}

void TfrmRz::setDailyPayer(bool daily)
{
    // A daily payer has no monthly settlement day and no check-in rent days, so both edits are
    // disabled.
    m_rentLabel->setText(daily ? QStringLiteral("每天租金:") : QStringLiteral("每月租金:"));
    m_jfdate->setEnabled(!daily);
    m_rzfzts->setEnabled(!daily);
}

void TfrmRz::jzlxOldExit()
{
    // jzlxOldExit, chargeDatesExit, amountExit and depositExit all do nothing while the query is
    // only browsed.
    if (query()->state() == State::Browse)
        return;
    // The payment type is compared by its shown text; any type other than "按天交租" counts as
    // monthly.
    setDailyPayer(m_jzlxOld->text() == QStringLiteral("按天交租"));
    checkin::ApplyPaymentType(*query(), received(), m_typedFees);
}

void TfrmRz::chargeDatesExit()
{
    if (query()->state() == State::Browse)
        return;
    // a day that is no settlement day is said in the window's own box, and nothing is worked out from it
    if (!checkin::CheckSettlementDay(*query()))
        return;
    checkin::ApplyFirstCharge(*query(), received(), m_typedFees);
    // The first charge is worked out before the rent dates, in the same order as in FormShow.
    checkin::ApplyRentDates(*query());
}

void TfrmRz::amountExit()
{
    if (query()->state() != State::Browse)
        checkin::ApplyTotals(*query(), received());
}

void TfrmRz::depositExit()
{
    if (query()->state() == State::Browse)
        return;
    checkin::ApplyDepositTotal(*query());
    checkin::ApplyTotals(*query(), received());
}

void TfrmRz::hjExit()
{
    // Runs in any state, unlike the other handlers for leaving a field.
    checkin::ApplyBalance(*query());
}

void TfrmRz::btnOkClick()
{
    // Only a row in Insert is committed, and CheckNumberEdits must accept every number edit,
    // including the meter readings' own ranges; otherwise OK returns without committing.
    if (query()->state() != State::Insert || !platform::CheckNumberEdits(this))
        return;
    // A failed commit leaves the window open with the row still inserted.
    if (checkin::CommitCheckIn(*query()))
        accept();
}
