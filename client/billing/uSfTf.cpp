/*
 * Runs a room's check-out settlement as a dialog over the data module's cdsTf dataset, with every
 * edit bound to that one dataset. After the first real show, the reading dialog is opened. When it
 * finishes, the meter and fee captions are filled in and a settlement row is started for the
 * selected room. Leaving any amount that affects the refund either recomputes the refund or clears
 * it through the checkout helpers. OK validates the input, commits the check-out, may print the
 * slip through cdsTzd and then accepts. A row still in Insert or Edit is cancelled when the dialog
 * is destroyed.
 */
#include "client/billing/uSfTf.h"

#include "client/billing/Checkout.h"
#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/HomePage.h"
#include "client/core/PrintReport.h"
#include "client/core/RecordHelpers.h"
#include "client/core/SqlCatalogue.h"
#include "lib/StatementError.h"
#include "platform/base/Error.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Widens the ASCII column names, used both as field names and in object names, into QString.
QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

TfrmSfTf::TfrmSfTf(QWidget *parent)
    : QDialog(parent)
    , m_cdsTzd(new platform::Dataset(QStringLiteral("cdsTzd"), QString(), 0, this))
{
    setObjectName(QStringLiteral("frmSfTf"));
    setWindowTitle(QStringLiteral("退房处理"));
    // Every bound edit below is tied to this dataset, but no value is needed from it until
    // readingsTaken starts a row.
    platform::Dataset *tf = query();

    auto *outer = new QGroupBox(QStringLiteral("收费信息框"), this);
    outer->setObjectName(QStringLiteral("GroupBox1"));
    auto *info = new QGroupBox(QStringLiteral("退房信息输入"), outer);
    info->setObjectName(QStringLiteral("GroupBox2"));
    auto *fees = new QGroupBox(QStringLiteral("费用框"), outer);
    fees->setObjectName(QStringLiteral("GroupBox3"));

    auto *infoGrid = new QGridLayout(info);
    int row = 0;
    // Puts a caption, a control and an optional unit label on one row of the info grid. Because
    // row is captured by reference, each call lands one row below the previous one.
    auto addRow = [&](const QString &label, QWidget *control, const QString &unit = {}) {
        infoGrid->addWidget(new QLabel(label, info), row, 0);
        infoGrid->addWidget(control, row, 1);
        if (!unit.isEmpty())
            infoGrid->addWidget(new QLabel(unit, info), row, 2);
        ++row;
    };
    // Builds a text edit named "edt" plus the field name and bound to that field of tf; readOnly
    // is chosen per call.
    auto lineEdit = [&](const char *field, bool readOnly) {
        auto *e = new platform::BoundLineEdit(info);
        e->setObjectName(QStringLiteral("edt") + latin(field));
        e->bind(tf, latin(field));
        e->setReadOnly(readOnly);
        return e;
    };
    auto dateEdit = [&](const char *field) {
        auto *e = new platform::BoundDateEdit(info);
        e->setObjectName(QStringLiteral("edt") + latin(field));
        e->bind(tf, latin(field));
        return e;
    };
    const QString yuan = QStringLiteral("（元）");
    addRow(QStringLiteral("房号："), lineEdit("fw_code", true));
    addRow(QStringLiteral("联系人："), lineEdit("lxr", false));
    addRow(QStringLiteral("收费类型："), lineEdit("jzlx", true));
    // Passing false keeps the rent out of m_refunding, so leaving it never recomputes the refund.
    // The edit is also made read-only.
    auto *rent = numberEdit("fwzj", info, false);
    rent->setReadOnly(true);
    addRow(QStringLiteral("每月房租："), rent, yuan);
    addRow(QStringLiteral("财务退费日期："), dateEdit("cldate"));
    addRow(QStringLiteral("退房日期："), dateEdit("tfdate"));
    // Deposit and rent owed use the default refunds = true, so leaving either one recomputes the
    // refund. m_rentOwed also gets the first focus once the readings are taken.
    m_deposit = numberEdit("yj", info);
    addRow(QStringLiteral("应退押金："), m_deposit, yuan);
    m_rentOwed = numberEdit("thfz", info);
    addRow(QStringLiteral("应收房租："), m_rentOwed, yuan);
    addRow(QStringLiteral("违约金："), numberEdit("wyj", info), yuan);
    // what the tenancy still owes (a credit negative) comes off the refund; it is read, not typed
    auto *debt = numberEdit("yskye", info, false);
    debt->setReadOnly(true);
    addRow(QStringLiteral("欠费余额："), debt, yuan);
    // The refund total is what ApplyRefund fills in, so it is created with refunds = false and
    // leaving it does not trigger a recomputation.
    addRow(QStringLiteral("财务退还金额："), numberEdit("tfje", info, false), yuan);

    auto *feeGrid = new QGridLayout(fees);
    // Four meter rows, each with its usage in grid columns 0–1 and its fee in columns 2–3. The
    // captions stay empty until readingsTaken fills them from MeterCaption.
    for (std::size_t i = 0; i < 4; ++i) {
        const int r = int(i);
        m_usageLabels[i] = new QLabel(fees);
        m_meterFeeLabels[i] = new QLabel(fees);
        feeGrid->addWidget(m_usageLabels[i], r, 0);
        feeGrid->addWidget(numberEdit(checkout::kUsageColumns[i], fees), r, 1);
        feeGrid->addWidget(m_meterFeeLabels[i], r, 2);
        feeGrid->addWidget(numberEdit(checkout::kMeterFeeColumns[i], fees), r, 3);
    }
    // Eight further fees are laid out two per row below the meters. For example, i = 5 goes to row
    // 4 + 5/2 = 6 and column (5 % 2) * 2 = 2, with its edit in column 3.
    for (std::size_t i = 0; i < 8; ++i) {
        const int r = 4 + int(i / 2);
        const int c = int(i % 2) * 2;
        m_feeLabels[i] = new QLabel(fees);
        feeGrid->addWidget(m_feeLabels[i], r, c);
        feeGrid->addWidget(numberEdit(checkout::kFeeColumns[i], fees), r, c + 1);
    }

    auto *outerLayout = new QHBoxLayout(outer);
    outerLayout->addWidget(info);
    outerLayout->addWidget(fees, 1);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    // Without auto-default, pressing Enter in an edit does not click OK as the dialog's default
    // button.
    ok->setAutoDefault(false);
    platform::OnClickGuarded(ok, this, &TfrmSfTf::BitBtn1Click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(outer);
    layout->addLayout(buttons);
    platform::EnterMovesFocus::install(this);
}

TfrmSfTf::~TfrmSfTf()
{
    // a settlement left unconfirmed is dropped
    if (HasDM()) {
        platform::Dataset *tf = query();
        const auto s = tf->state();
        if (s == platform::Dataset::State::Insert || s == platform::Dataset::State::Edit)
            platform::guarded([tf] { tf->Cancel(); });
    }
    RefreshHomeCountersIfShown(); // rooms, tenancies or bills may have changed
}

platform::Dataset *TfrmSfTf::query() const
{
    return DM().cdsTf;
}

// Creates a number edit bound to field of cdsTf and records it in m_numbers. When refunds is true,
// it is also added to m_refunding and this dialog becomes its event filter, so its FocusOut
// reaches eventFilter.
platform::BoundNumberEdit *TfrmSfTf::numberEdit(const char *field, QWidget *parent, bool refunds)
{
    auto *e = new platform::BoundNumberEdit(parent);
    e->setObjectName(QStringLiteral("edt") + latin(field));
    e->bind(query(), latin(field));
    // room for an amount such as "-12345.67" however narrow the window opens
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-123456.78")) + 12);
    m_numbers << e;
    if (refunds) {
        m_refunding << e;
        e->installEventFilter(this);
    }
    return e;
}

bool TfrmSfTf::eventFilter(QObject *watched, QEvent *event)
{
    // Acts only on FocusOut of a refund-affecting edit while tf is open on a current row. The
    // out-of-reach test runs over all of m_refunding, not just the edit being left. The event is
    // passed on to QDialog either way, so the edit still handles its own focus loss.
    auto *edit = qobject_cast<platform::BoundNumberEdit *>(watched);
    if (event->type() == QEvent::FocusOut && edit && m_refunding.contains(edit)
        && query()->state() != platform::Dataset::State::Inactive && query()->Row() >= 0) {
        const auto outOfReach = [](const platform::BoundNumberEdit *e) {
            return platform::BoundNumberEdit::refusalOf(e, e->text()) == platform::BoundNumberEdit::outOfReachText();
        };
        // an amount out of reach leaves no refund shown that it is not part of; a text that is no number gets the
        // edit's own message and changes nothing
        if (std::any_of(m_refunding.cbegin(), m_refunding.cend(), outOfReach))
            platform::guarded([this] { checkout::ClearRefund(*query()); });
        else if (edit->isValidNumber())
            platform::guarded([this] { checkout::ApplyRefund(*query(), appState().RoundMoney); });
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSfTf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, and m_shown blocks every later show, so
    // FormShow is queued once per dialog.
    if (event->spontaneous() || m_shown)
        return;
    // The flag is set before the zero-delay timer is queued, so a second show before the timer
    // fires cannot queue FormShow twice.
    m_shown = true;
    // the reading dialog comes once this window is up
    QTimer::singleShot(0, this, [this] { platform::guarded([this] { FormShow(); }); });
}

void TfrmSfTf::FormShow()
{
    // Reuses a reading dialog if frmTf_sub returns one; otherwise a new one is created with this
    // dialog as its parent.
    TfrmTf_sub *readings = frmTf_sub();
    if (!readings)
        readings = new TfrmTf_sub(this);
    // The QPointer covers this dialog being destroyed while the reading dialog is still open.
    // SingleShotConnection means a reused reading dialog calls readingsTaken only for this
    // opening, whatever result it closes with.
    QPointer<TfrmSfTf> self(this);
    connect(
        readings, &QDialog::finished, this,
        [self] {
            if (self)
                platform::guarded([self] { self->readingsTaken(); });
        },
        Qt::SingleShotConnection);
    readings->Execute();
}

void TfrmSfTf::readingsTaken()
{
    // Captions are read here, after the reading dialog has closed, so both the panel labels and
    // the fee labels reflect whatever MeterCaption and FeeCaption return at that point.
    for (std::size_t i = 0; i < 4; ++i) {
        m_usageLabels[i]->setText(MeterCaption(i) + QStringLiteral("用量："));
        m_meterFeeLabels[i]->setText(MeterCaption(i) + QStringLiteral("费用："));
    }
    for (std::size_t i = 0; i < 8; ++i)
        m_feeLabels[i]->setText(FeeCaption(i) + QStringLiteral("："));
    const AppState &app = appState();
    // The settlement row is started for the room held in AppState. Focus then goes to rent owed
    // with its text selected, so the first amount typed replaces it.
    checkout::StartSettlementRow(*query(), app.SelectedRoomId, app.SelectedRoomCode, app.SelectedRoomOffice);
    m_rentOwed->setFocus();
    m_rentOwed->selectAll();
}

void TfrmSfTf::BitBtn1Click()
{
    platform::Dataset &tf = *query();
    // Only a row still being inserted can be committed. If no row was started, or it already left
    // Insert, the click does nothing.
    if (tf.state() != platform::Dataset::State::Insert)
        return;
    // Number edits are checked first, then the check-out date, and only then is the commit
    // attempted. Any refusal leaves the dialog open.
    if (!platform::CheckNumberEdits(this))
        return;
    if (!CheckNotEmpty(tf.FieldByName(QStringLiteral("tfdate")).AsString(), QStringLiteral("退房日期")))
        return;

    checkout::CommitResult result = checkout::CommitResult::Done;
    // Any std::exception from CommitCheckout is shown with the sentence that nothing was changed,
    // and the dialog stays open.
    try {
        result = checkout::CommitCheckout(tf);
    } catch (const std::exception &e) {
        platform::messages().messageBox(RefusalText(QStringLiteral("退房处理没有完成,数据未作任何改动!"), e));
        return;
    }
    // UnpaidBills and DebtChanged each show their message and keep the dialog open; any other
    // result goes on to printing and accept().
    if (result == checkout::CommitResult::UnpaidBills) {
        platform::messages().messageBox(checkout::kUnpaidBillsText);
        return;
    }
    if (result == checkout::CommitResult::DebtChanged) {
        platform::messages().messageBox(checkout::kDebtChangedText);
        return;
    }
    // The id is read after CommitCheckout, from the row it committed, and is used as the only
    // argument of the slip query.
    const QString id = tf.FieldByName(QStringLiteral("id")).AsString();
    // The slip is printed only when the PrintCheckoutSlip setting is exactly "1". Printing is
    // attempted under guarded before accept().
    if (appState().PrintCheckoutSlip == QStringLiteral("1"))
        platform::guarded([this, &id] { printSlip(id); });
    accept();
}

void TfrmSfTf::printSlip(const QString &id)
{
    // The query and its parameters come from GetSql for this id. The Check-out.frf template is
    // filled through cdsTzd, which this dialog owns.
    const SqlStatement statement = GetSql(4, id);
    PrintJob job;
    job.TemplateFile = QStringLiteral("Check-out.frf");
    job.Data = m_cdsTzd;
    job.Sql = statement.Sql;
    job.Params = statement.Params;
    PrintTemplate(job);
}
