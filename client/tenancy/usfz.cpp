/*
 * Drives an identity-card dialog. Showing it reloads the tenant types, clears the fields and opens
 * the card reader; hiding it closes the reader and clears again. ReadCard repeats readOnce until a
 * name appears or four attempts pass, filling the labels and photo. SaveTenant collects the fields
 * into a CardTenantForm, saves it with SaveCardTenant and hands the new id and contact details to
 * AppState before accepting. A single instance is registered with SetIdCardDialog and shown by
 * OpenIdCardDialog.
 */
#include "client/tenancy/usfz.h"

#include "client/core/AppState.h"
#include "client/tenancy/CardTenant.h"
#include "lib/FormBase.h"
#include "platform/idcard/IdCardReader.h"
#include "platform/idcard/ReadCard.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Attempts per click of "读身份证"; once a name has been read, the remaining attempts skip the read.
constexpr int kReadAttempts = 4;
// Photo frame size; the card photo is scaled to fit inside it with its aspect ratio kept, so a
// 200x200 image becomes 102x102.
constexpr QSize kPhotoBox(102, 126);

// QPointer becomes null when the dialog is destroyed, so OpenIdCardDialog then does nothing
// instead of using a dangling pointer.
QPointer<Tfrm_sfz> g_dialog;

// A value read from the card; it is not editable, only selectable with the mouse.
QLabel *valueLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(180);
    return label;
}

QLabel *caption(const QString &text, QWidget *parent, bool red = false)
{
    auto *label = new QLabel(text, parent);
    if (red)
        label->setStyleSheet(QStringLiteral("color: red"));
    return label;
}

QLineEdit *entry(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

Tfrm_sfz::Tfrm_sfz(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_sfz"));
    setWindowTitle(QStringLiteral("身份证自动读卡"));

    auto *card = new QGroupBox(this);
    auto *cardGrid = new QGridLayout(card);
    // Unlike the other card values this is an editable line edit; its text is both the contact
    // name SaveTenant saves and the flag ReadCard uses to tell a read succeeded.
    lab_esName = entry("lab_esName", card);
    lab_esSex = valueLabel("lab_esSex", card);
    lab_esFolk = valueLabel("lab_esFolk", card);
    lab_esBirth = valueLabel("lab_esBirth", card);
    lab_esAddr = valueLabel("lab_esAddr", card);
    lab_esAddr->setWordWrap(true);
    lab_esID = valueLabel("lab_esID", card);
    lab_esIssue = valueLabel("lab_esIssue", card);
    Lab_jg = valueLabel("Lab_jg", card);
    const std::pair<QString, QWidget *> rows[] = {
        {QStringLiteral("联系人："), lab_esName},
        {QStringLiteral("性  别："), lab_esSex},
        {QStringLiteral("民  族："), lab_esFolk},
        {QStringLiteral("出  生："), lab_esBirth},
        {QStringLiteral("住  址："), lab_esAddr},
        {QStringLiteral("身份号码："), lab_esID},
        {QStringLiteral("发证机关："), lab_esIssue},
        {QStringLiteral("籍  贯："), Lab_jg},
    };
    int row = 0;
    for (const auto &[text, widget] : rows) {
        cardGrid->addWidget(caption(text, card), row, 0);
        cardGrid->addWidget(widget, row, 1);
        ++row;
    }
    Image1 = new QLabel(card);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(kPhotoBox);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::Box);
    // The photo spans rows 0 to 4 of the third column, beside the name through the address.
    cardGrid->addWidget(Image1, 0, 2, 5, 1, Qt::AlignTop);

    auto *input = new QGroupBox(this);
    auto *inputGrid = new QGridLayout(input);
    Edit2 = entry("Edit2", input);
    Edit1 = entry("Edit1", input);
    Edit3 = entry("Edit3", input);
    ComboBox1 = new QComboBox(input);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    inputGrid->addWidget(caption(QStringLiteral("客户名称："), input, true), 0, 0);
    inputGrid->addWidget(Edit2, 0, 1);
    inputGrid->addWidget(caption(QStringLiteral("联系电话："), input, true), 1, 0);
    inputGrid->addWidget(Edit1, 1, 1);
    inputGrid->addWidget(caption(QStringLiteral("银行帐号："), input), 2, 0);
    inputGrid->addWidget(Edit3, 2, 1);
    inputGrid->addWidget(caption(QStringLiteral("企业类型："), input), 3, 0);
    inputGrid->addWidget(ComboBox1, 3, 1);

    RzBitBtn5 = new QPushButton(QStringLiteral("读身份证"), this);
    RzBitBtn5->setObjectName(QStringLiteral("RzBitBtn5"));
    RzBitBtn1 = new QPushButton(QStringLiteral("保存信息"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    // With auto-default off on both buttons, pressing Enter in a field does not trigger a read or
    // a save.
    RzBitBtn1->setAutoDefault(false);
    RzBitBtn5->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn5);
    buttons->addWidget(RzBitBtn1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(card);
    layout->addWidget(input);
    layout->addLayout(buttons);

    platform::OnClickGuarded(RzBitBtn5, this, &Tfrm_sfz::ReadCard);
    platform::OnClickGuarded(RzBitBtn1, this, &Tfrm_sfz::SaveTenant);
}

Tfrm_sfz::~Tfrm_sfz()
{
    // Errors from closing are swallowed because a destructor must not throw.
    if (m_reader) {
        try {
            m_reader->CloseComm();
        } catch (...) {
            // the program is ending; nobody is left to tell
        }
    }
}

void Tfrm_sfz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore by the window system, keeps the current fields and
    // reader as they are.
    if (event->spontaneous())
        return;
    platform::guarded([this] {
        ComboBox1->clear();
        ComboBox1->addItems(LoadTenantTypes());
    });
    clearFields();
    // openPort lets no AppError out: on failure m_reader stays null and m_readerError keeps the
    // message for ReadCard to show.
    openPort();
}

void Tfrm_sfz::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    closePort();
    clearFields();
}

void Tfrm_sfz::openPort()
{
    // The previous reader is dropped first, so a failed open never leaves an older reader in
    // place.
    m_reader.reset();
    m_readerError.clear();
    try {
        m_reader = MakeCardReader(appState().AppPath);
        m_reader->InitComm(platform::idcard::IdCardReader::kPort);
    } catch (const platform::AppError &e) {
        // MakeCardReader may succeed before InitComm throws; a reader whose port failed to open is
        // not kept.
        m_reader.reset();
        m_readerError = e.message();
    }
}

void Tfrm_sfz::closePort()
{
    try {
        if (m_reader)
            m_reader->CloseComm();
    } catch (...) {
        // A close failure is reported, but the reader is still released below.
        platform::messages().messageBox(QStringLiteral("关闭端口失败！"));
    }
    m_reader.reset();
}

void Tfrm_sfz::clearFields()
{
    for (QLabel *label : {lab_esSex, lab_esFolk, lab_esBirth, lab_esAddr, lab_esID, lab_esIssue, Lab_jg})
        label->clear();
    for (QLineEdit *edit : {lab_esName, Edit2, Edit1, Edit3})
        edit->clear();
    // Clearing the edit text and then the index leaves the editable combo empty with no item
    // selected.
    ComboBox1->setEditText(QString());
    ComboBox1->setCurrentIndex(-1);
    Image1->clear();
}

void Tfrm_sfz::ReadCard()
{
    // Emptying the name first makes it the success flag for the attempts below.
    lab_esName->clear();
    QString failure;
    // If attempt two succeeds, attempts three and four skip readOnce; if all four fail, failure
    // holds the message of the last one.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
        if (lab_esName->text().isEmpty())
            readOnce(failure);
    if (lab_esName->text().isEmpty())
        platform::messages().messageBox(failure);
    // The focus moves to the phone field whether or not the read worked.
    Edit1->setFocus();
}

bool Tfrm_sfz::readOnce(QString &failure)
{
    // No reader means the port did not open when the dialog was shown; the stored open error
    // becomes the message ReadCard reports.
    if (!m_reader) {
        failure = m_readerError;
        return false;
    }
    platform::idcard::IdCard card;
    try {
        // A read error returns before any field is touched, so the name stays empty and ReadCard's
        // next attempt runs.
        card = platform::idcard::readIdCard(*m_reader);
    } catch (const platform::AppError &e) {
        failure = e.message();
        return false;
    }
    lab_esName->setText(card.name);
    lab_esSex->setText(card.sex);
    lab_esFolk->setText(card.nation);
    lab_esBirth->setText(card.birth);
    lab_esAddr->setText(card.address);
    lab_esID->setText(card.idNumber);
    lab_esIssue->setText(card.issuer);
    // The native place is derived from the address by nativePlaceOf, not taken from a separate
    // card field.
    Lab_jg->setText(platform::idcard::nativePlaceOf(card.address));
    // The photo is loaded from the file the reader reports; a missing or unreadable file clears
    // the frame instead of keeping the previous card's picture.
    const QPixmap photo(m_reader->photoPath());
    if (photo.isNull())
        Image1->clear();
    else
        Image1->setPixmap(photo.scaled(kPhotoBox, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return true;
}

void Tfrm_sfz::SaveTenant()
{
    CardTenantForm form;
    form.contactName = lab_esName->text();
    form.sex = lab_esSex->text();
    form.birth = lab_esBirth->text();
    form.nativePlace = Lab_jg->text();
    form.idNumber = lab_esID->text();
    form.tenantName = Edit2->text();
    form.phone = Edit1->text();
    form.bankAccount = Edit3->text();
    // For an editable combo, currentText is the typed text even when it matches no list item.
    form.tenantType = ComboBox1->currentText();

    SavedCardTenant saved;
    try {
        // Only CardTenantError is caught here; it is shown and the dialog stays open with the
        // fields as entered.
        saved = SaveCardTenant(form, appState().AppPath);
    } catch (const CardTenantError &e) {
        platform::messages().messageBox(e.message());
        return;
    }

    AppState &app = appState();
    // The id travels as decimal text, so id 57 becomes "57".
    app.SelectedClientId = QString::number(saved.id);
    app.SelectedClientName = form.contactName;
    app.SelectedClientPhone = form.phone;
    app.SelectedClientIdNumber = form.idNumber;
    // A failed photo copy only warns; the tenant is already saved, so the dialog still accepts.
    if (saved.photoCopyFailed)
        platform::messages().messageBox(QStringLiteral("身份证照片保存失败，客户资料已保存。"));
    // Accepting hides the dialog, and hideEvent then closes the port and clears the fields.
    accept();
}

void SetIdCardDialog(Tfrm_sfz *dialog)
{
    g_dialog = dialog;
}

void OpenIdCardDialog()
{
    if (!g_dialog)
        return;
    // exec returns only after the dialog closes; open returns at once and leaves the dialog
    // window-modal.
    if (ShowFormBlocking())
        g_dialog->exec();
    else
        g_dialog->open();
}
