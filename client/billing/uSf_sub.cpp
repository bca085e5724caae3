/*
 * Collects a payment on a bill row. A single dialog, registered in s_instance and created on
 * demand by PaymentDialog, binds the received amount, charge date and balance edits to the bill
 * passed to Execute. Execute puts the bill into Edit if needed, remembers its three old values and
 * the amount due, then runs blocking or not depending on ShowFormBlocking. Leaving the received
 * amount recomputes the balance. OK records the payment and then runs the caller's callback.
 * Return either cancels the edit it started or writes the old values back.
 */
#include "client/billing/uSf_sub.h"

#include "client/billing/LateFee.h"
#include "client/billing/PaymentData.h"
#include "client/billing/StaleBills.h"
#include "client/core/AppState.h"
#include "client/core/PaymentType.h"
#include "lib/FormBase.h"
#include "lib/StatementError.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The one registered dialog. Each constructor overwrites it, and a destructor clears it only if it
// still points at that dialog.
TfrmSf_sub *s_instance = nullptr;

// Wraps an edit and an optional unit label into a margin-free row where the edit takes the
// stretch. The row has no parent until the form layout adopts it.
QWidget *withUnit(QWidget *edit, const QString &unit)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    if (!unit.isEmpty())
        layout->addWidget(new QLabel(unit, row));
    return row;
}

} // namespace

TfrmSf_sub::TfrmSf_sub(QWidget *parent)
    : QDialog(parent)
    , m_ssje(new platform::BoundNumberEdit(this))
    , m_cldate(new platform::BoundDateEdit(this))
    , m_yskye(new platform::BoundNumberEdit(this))
    , m_btnOk(new QPushButton(QStringLiteral("确定"), this))
    , m_btnCancel(new QPushButton(QStringLiteral("返回"), this))
{
    setObjectName(QStringLiteral("frmSf_sub"));
    setWindowTitle(QStringLiteral("财务收费"));
    m_ssje->setObjectName(QStringLiteral("edtssje"));
    m_cldate->setObjectName(QStringLiteral("edtcldate"));
    m_yskye->setObjectName(QStringLiteral("edtyskye"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnOk->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("财务实收金额："), withUnit(m_ssje, QStringLiteral("（元）")));
    form->addRow(QStringLiteral("财务收费日期："), withUnit(m_cldate, QString()));
    form->addRow(QStringLiteral("欠费余额："), withUnit(m_yskye, QStringLiteral("（元）")));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Only the received amount is filtered, so leaving it is the one thing that recomputes the
    // balance.
    m_ssje->installEventFilter(this);
    platform::OnClickGuarded(m_btnOk, this, &TfrmSf_sub::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmSf_sub::reject);
    platform::EnterMovesFocus::install(this);
    s_instance = this;
}

TfrmSf_sub::~TfrmSf_sub()
{
    if (s_instance == this)
        s_instance = nullptr;
}

TfrmSf_sub *FrmSf_sub()
{
    return s_instance;
}

// On first use the dialog is built without a parent; its constructor registers it in s_instance,
// which is what this returns.
TfrmSf_sub &PaymentDialog()
{
    if (!s_instance)
        new TfrmSf_sub(); // kept for the rest of the run, like the main block's
    return *s_instance;
}

bool TfrmSf_sub::editing() const
{
    // True only while a bill is attached and in Edit; Insert does not count.
    return m_bill && m_bill->state() == platform::Dataset::State::Edit;
}

void TfrmSf_sub::Execute(platform::Dataset &bill, std::function<void()> afterPayment)
{
    m_bill = &bill;
    m_afterPayment = std::move(afterPayment);
    // Records whether this call put the bill into Edit, which is what decides in reject between
    // Cancel and writing the old values back.
    m_startedEdit = bill.state() != platform::Dataset::State::Edit;
    m_oldSsje = bill.FieldByName(QStringLiteral("ssje")).Value();
    m_oldYskye = bill.FieldByName(QStringLiteral("yskye")).Value();
    m_oldCldate = bill.FieldByName(QStringLiteral("cldate")).Value();
    if (m_startedEdit)
        bill.Edit();
    // A missing or invalid charge date is set to today in ISO form before the edits are bound, so
    // the date edit shows it.
    if (!bill.FieldByName(QStringLiteral("cldate")).AsDate().isValid())
        bill.FieldByName(QStringLiteral("cldate")).SetValue(platform::clock().today().toString(Qt::ISODate));
    // The amount due is ssje as it stands when the dialog opens, and each later balance is worked
    // out against it.
    m_amountToCollect = bill.FieldByName(QStringLiteral("ssje")).AsFloat();

    m_ssje->bind(&bill, QStringLiteral("ssje"));
    m_cldate->bind(&bill, QStringLiteral("cldate"));
    m_yskye->bind(&bill, QStringLiteral("yskye"));
    m_ssje->setFocus();
    // When blocking, Execute returns only after the dialog closes. Otherwise it returns at once,
    // and the callback is then the only sign that a payment was completed.
    if (ShowFormBlocking())
        exec();
    else
        open();
}

bool TfrmSf_sub::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ssje && event->type() == QEvent::FocusOut)
        platform::guarded([this] { edtSsjeExit(); });
    return QDialog::eventFilter(watched, event);
}

void TfrmSf_sub::edtSsjeExit()
{
    // Nothing is recomputed unless the bill is in Edit and the typed text parses. The balance
    // comes from PaymentBalance of the amount due and the ssje value now in the bill, and is
    // written through the balance edit.
    if (!editing() || !m_ssje->isValidNumber())
        return;
    const double received = m_bill->FieldByName(QStringLiteral("ssje")).AsFloat();
    m_yskye->setFieldValue(latefee::PaymentBalance(m_amountToCollect, received));
}

void TfrmSf_sub::btnOkClick()
{
    // Nothing happens unless a bill is attached, open and not empty.
    if (!m_bill || !m_bill->Active() || m_bill->IsEmpty())
        return;
    if (!platform::CheckNumberEdits(this))
        return;
    // Edit is entered again if the bill is no longer in it, before ssje is read.
    if (m_bill->state() != platform::Dataset::State::Edit)
        m_bill->Edit();
    const double received = m_bill->FieldByName(QStringLiteral("ssje")).AsFloat();
    // The balance is taken from the balance edit's text. If BalanceFromText gives no value, the
    // invalid-number message is shown and focus returns to that edit.
    const std::optional<double> balance = latefee::BalanceFromText(m_yskye->text(), m_amountToCollect, received);
    if (!balance) {
        platform::messages().messageBox(platform::BoundNumberEdit::invalidNumberText());
        m_yskye->setFocus();
        return;
    }
    if (!PaymentTypeFromText(m_bill->FieldByName(QStringLiteral("jzlx")).AsString())) {
        platform::messages().messageBox(
            QStringLiteral("收费类型不正确,请选择月交租、双月交租、季度交租、半年交租、年交租或按天交租!"));
        return;
    }
    try {
        payments::RecordPayment(*m_bill, appState().OperatorName, *balance);
    } catch (const stale::Changed &e) {
        // nothing written: the list shows the bill as it now stands, and the dialog closes
        platform::messages().messageBox(RefusalText(QStringLiteral("收费没有完成,数据没有保存!"), e));
        platform::guarded([this] {
            if (m_bill->state() == platform::Dataset::State::Edit)
                m_bill->Cancel();
            m_bill->Requery();
        });
        // QDialog::reject is called directly, bypassing this class's reject, so the bill just
        // reloaded is neither cancelled nor rewritten. The callback is dropped without running.
        m_bill = nullptr;
        m_afterPayment = {};
        QDialog::reject();
        return;
    } catch (const platform::AppError &e) {
        platform::messages().messageBox(RefusalText(QStringLiteral("收费没有完成,数据没有保存!"), e));
        return;
    }
    m_bill = nullptr;
    // The callback is moved out before accept(), so the dialog holds none afterwards, and it runs
    // only once the dialog has closed.
    const std::function<void()> afterPayment = std::exchange(m_afterPayment, {});
    QDialog::accept();
    if (afterPayment)
        afterPayment();
}

void TfrmSf_sub::reject()
{
    // Acts only while the bill is in Edit. An edit started by Execute is cancelled; otherwise the
    // three remembered values are written back and the caller's edit stays open.
    if (editing()) {
        platform::guarded([this] {
            if (m_startedEdit) {
                m_bill->Cancel();
            } else {
                m_bill->FieldByName(QStringLiteral("ssje")).SetValue(m_oldSsje);
                m_bill->FieldByName(QStringLiteral("yskye")).SetValue(m_oldYskye);
                m_bill->FieldByName(QStringLiteral("cldate")).SetValue(m_oldCldate);
            }
        });
    }
    m_bill = nullptr;
    m_afterPayment = {};
    QDialog::reject();
}
