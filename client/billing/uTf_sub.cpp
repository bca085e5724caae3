/*
 * Runs the check-out reading dialog for the selected room's four meters. FormShow loads the room's
 * tenancy and last bill, and shows each meter's previous reading in both its previous and its
 * final edit. It also clears the shared checkout::handover() record and stores the loaded previous
 * texts there. BitBtn1Click checks all eight edits, works out usages and fees with
 * checkout::ComputeFinalFees, writes the final readings, usages and fees into the same handover
 * record, and only then accepts. Execute shows the dialog only after FormShow has run without
 * failing.
 */
#include "client/billing/uTf_sub.h"

#include "client/core/AppState.h"
#include "client/core/MeterReading.h"
#include "lib/FormBase.h"
#include "platform/base/FloatText.h"
#include "platform/base/Values.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Set by each constructor. A destructor clears it only while it still points at that dialog, so
// destroying an older instance leaves a newer one reachable.
TfrmTf_sub *g_instance = nullptr;

QString readingText(double value)
{
    return platform::FloatToText(value);
}

} // namespace

TfrmTf_sub *frmTf_sub()
{
    return g_instance;
}

// With CustomizeWindowHint and only WindowTitleHint, Qt shows a title bar without its close
// button. Together with the empty reject(), "确定" is the only way the dialog closes.
TfrmTf_sub::TfrmTf_sub(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_date(new QLabel(this))
    , m_room(new QLabel(this))
{
    g_instance = this;
    setObjectName(QStringLiteral("frmTf_sub"));
    setWindowTitle(QStringLiteral("退房水电刻度录入"));
    m_date->setObjectName(QStringLiteral("lblDate"));
    m_room->setObjectName(QStringLiteral("lblRoom"));

    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("最后抄表时间："), this));
    head->addWidget(m_date);
    head->addSpacing(24);
    head->addWidget(new QLabel(QStringLiteral("房号："), this));
    head->addWidget(m_room);
    head->addStretch();

    auto *box = new QGroupBox(QStringLiteral("抄刻度"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(box);
    // Row i of the grid holds meter i: the previous edit, the caption label and the final edit.
    // The edits' object names come from the checkout column tables at the same index.
    for (std::size_t i = 0; i < 4; ++i) {
        const int row = int(i);
        m_previous[i] = new QLineEdit(box);
        m_previous[i]->setObjectName(QString::fromLatin1(checkout::kPreviousColumns[i]));
        m_final[i] = new QLineEdit(box);
        m_final[i]->setObjectName(QString::fromLatin1(checkout::kFinalColumns[i]));
        // a meter's range, checked on "确定" with its own message
        platform::BoundNumberEdit::setOwnRange(m_previous[i]);
        platform::BoundNumberEdit::setOwnRange(m_final[i]);
        m_finalLabels[i] = new QLabel(box);
        grid->addWidget(new QLabel(QStringLiteral("前刻度："), box), row, 0);
        grid->addWidget(m_previous[i], row, 1);
        grid->addWidget(m_finalLabels[i], row, 2);
        grid->addWidget(m_final[i], row, 3);
    }

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    platform::OnClickGuarded(ok, this, &TfrmTf_sub::BitBtn1Click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(box);
    layout->addLayout(buttons);
    platform::EnterMovesFocus::install(this);
}

TfrmTf_sub::~TfrmTf_sub()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void TfrmTf_sub::Execute()
{
    // When FormShow fails, guarded returns false and nothing is shown, so a half-filled form is
    // never offered.
    if (!platform::guarded([this] { FormShow(); }))
        return;
    // exec() returns only after the dialog closes; open() shows it window-modal and returns at
    // once.
    if (ShowFormBlocking())
        exec();
    else
        open();
    m_final[0]->setFocus();
}

void TfrmTf_sub::FormShow()
{
    const AppState &app = appState();
    for (std::size_t i = 0; i < 4; ++i)
        m_finalLabels[i]->setText(MeterCaption(i) + QStringLiteral("现刻度："));
    m_room->setText(app.SelectedRoomCode);

    // A room with no tenancy gets a default Tenancy instead of an error, and the previous readings
    // are still worked out from it.
    m_tenancy = checkout::LoadTenancy(app.SelectedRoomId).value_or(checkout::Tenancy {});
    const checkout::PreviousReadings previous = checkout::CheckoutPreviousReadings(
        m_tenancy, checkout::LoadLastBill(app.SelectedRoomId, m_tenancy.TenantName));
    m_date->setText(previous.Date.toString(QStringLiteral("yyyy-MM-dd")));
    checkout::Handover &h = checkout::handover();
    // The handover is cleared before it is filled, so no readings, usages or fees of an earlier
    // check-out remain in it.
    h = checkout::Handover {};
    // Each final edit starts equal to its previous one, so an untouched meter shows no change.
    // BitBtn1Click later writes only the final readings, so the handover keeps the previous texts
    // loaded here.
    for (std::size_t i = 0; i < 4; ++i) {
        const QString text = readingText(previous.Values[i]);
        m_previous[i]->setText(text);
        m_final[i]->setText(text);
        h.CheckoutPreviousReadings[i] = text;
    }
}

void TfrmTf_sub::BitBtn1Click()
{
    // The edits go in on-screen order, previous then final for each meter, so the number check
    // visits them as the operator sees them.
    QList<QLineEdit *> edits;
    for (std::size_t i = 0; i < 4; ++i)
        edits << m_previous[i] << m_final[i];
    if (!platform::CheckNumberTexts(edits, false))
        return;
    checkout::Readings previous {};
    checkout::Readings final {};
    for (std::size_t i = 0; i < 4; ++i) {
        // The texts have already passed CheckNumberTexts, so the 0 fallback only covers a parse
        // that yields nothing.
        previous[i] = platform::NumberFromText(m_previous[i]->text()).value_or(0);
        final[i] = platform::NumberFromText(m_final[i]->text()).value_or(0);
    }
    // Previous is checked before final for each meter, and the first value that meter::IsReading
    // refuses stops the click. For example, a bad final cold-water value shows MeterCaption(1) +
    // "现刻度" + ReadingRule() + "!", focuses that edit, and writes nothing to the handover.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::pair<double, QLineEdit *> readings[] = {{previous[i], m_previous[i]}, {final[i], m_final[i]}};
        for (const auto &[value, edit] : readings) {
            if (meter::IsReading(value))
                continue;
            platform::messages().messageBox(MeterCaption(i)
                + (edit == m_previous[i] ? QStringLiteral("前刻度") : QStringLiteral("现刻度")) + meter::ReadingRule()
                + QStringLiteral("!"));
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Unit prices are loaded for the selected room at click time, not when the dialog was filled.
    const checkout::FinalFees fees
        = checkout::ComputeFinalFees(m_tenancy, previous, final, checkout::LoadUnitPrices(appState().SelectedRoomId));
    checkout::Handover &h = checkout::handover();
    // Each final reading is stored as NumberTextFromInput's text of what was typed, or an empty
    // string when that gives nothing.
    for (std::size_t i = 0; i < 4; ++i)
        h.CheckoutFinalReadings[i] = platform::NumberTextFromInput(m_final[i]->text()).value_or(QString());
    h.CheckoutUsages = fees.Usages;
    h.CheckoutMeterFees = fees.Fees;
    // Accepting comes last, so the settlement window only ever finds a complete handover.
    accept();
}
