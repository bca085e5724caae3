/*
 * Builds the tenant-record window over the shared tenant query DM().cdsClient; a separate room
 * dataset serves only to show room codes in the list. Add, edit, save and cancel go through the
 * baseinfo controller, and save first asks the blacklist server about the identity number. Delete
 * deregisters the tenant with today's date after a question, and leaving the identity field fills
 * fields from the number. The photo, card-reader and import functions run through openers set from
 * outside and report themselves unavailable when none is set. Because the query is shared, the
 * window refuses to re-read the list or to close by Escape while a row is pending.
 */
#include "client/tenancy/uClient.h"
#include "client/core/Buttons.h"

#include "client/core/ActionBinding.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/ClientData.h"
#include "client/tenancy/PickerData.h"
#include "client/tenancy/ctr_baseinfo.h"
#include "lib/AllClass.h"
#include "platform/appserver/AppServerClient.h"
#include "platform/base/Clock.h"
#include "platform/bound/BoundComboBox.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using platform::BoundInput;
using platform::MakeBound;

namespace {

using platform::GridColumn;
using State = platform::Dataset::State;

// The function number stamped on the window and on the controls switched by tag, so edit-mode
// switching touches only the controls of this function.
constexpr int kFunctionNo = 13;
// Passed to AddRow and SaveRow as the kind of baseinfo row.
constexpr int kTenantKind = 2;
const QString kLabel = QStringLiteral("客户资料");
const QString kNotAvailable = QStringLiteral("没有该功能,请于供应商联系!");

// Each opener is a process-wide function slot, empty until its Set...Opener call; a click on an
// empty slot shows kNotAvailable.
TfrmClient::Opener &cardOpener()
{
    static TfrmClient::Opener open;
    return open;
}
TfrmClient::Opener &photoOpener()
{
    static TfrmClient::Opener open;
    return open;
}
TfrmClient::Opener &importOpener()
{
    static TfrmClient::Opener open;
    return open;
}

// Only the Text role changes, so the typed text is coloured but the background is not.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QAction *popupItem(QMenu *menu, const char *objectName, const QString &text, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    // An empty QKeySequence gives the action no shortcut.
    action->setShortcut(shortcut);
    return action;
}

// The wait cursor while the window waits for the vendor's server.
class BusyCursor
{
public:
    // Qt stacks override cursors, so each construction is matched by exactly one restore in the
    // destructor, even when the wrapped call throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

void TfrmClient::SetCardDialogOpener(Opener open)
{
    // The slot is read at every click, so this also takes effect in windows that are already open.
    cardOpener() = std::move(open);
}

void TfrmClient::SetPhotoOpener(Opener open)
{
    photoOpener() = std::move(open);
}

void TfrmClient::SetImportOpener(Opener open)
{
    importOpener() = std::move(open);
}

TfrmClient::TfrmClient(QWidget *parent)
    : QDialog(parent)
    , m_clients(DM().cdsClient)
    , m_rooms(new platform::Dataset(this))
    , m_grid(new platform::DataGrid(this))
    , m_popup(new QMenu(this))
    , m_server(new platform::appserver::AppServerClient(this))
{
    setObjectName(QStringLiteral("frmClient"));
    SetWindowFunctionNo(this, kFunctionNo);
    // When the row stops being pending, the window goes back to browsing, then the popup items and
    // filter buttons follow.
    LeaveEditModeWhenRowEnds(this, m_clients, {}, [this] {
        LeaveEditMode(this, true);
        popupFollows();
        followPendingState();
    });
    setWindowTitle(kLabel);
    resize(1000, 680);

    // the input box, enabled only while editing
    auto *input = new QGroupBox(QStringLiteral("客户资料输入框"), this);
    input->setObjectName(QStringLiteral("GroupBox1"));
    input->setProperty("Tag", kFunctionNo);
    // The box starts disabled; its Tag of kFunctionNo puts it among the controls that edit mode
    // switches.
    input->setEnabled(false);
    m_name = MakeBound<platform::BoundLineEdit>("name2", m_clients, "name", BoundInput::AutoEdit, input);
    setTextColour(m_name, Qt::red);
    auto *contact = MakeBound<platform::BoundLineEdit>("RzDBEdit2", m_clients, "expand3", BoundInput::AutoEdit, input);
    m_idNumber = MakeBound<platform::BoundLineEdit>("RzDBEdit3", m_clients, "expand2", BoundInput::AutoEdit, input);
    // The window filters this field's events so that its focus-out can fill fields from the
    // number; see eventFilter.
    m_idNumber->installEventFilter(this);
    auto *sex = MakeBound<platform::BoundComboBox>("RzDBComboBox1", m_clients, "expand1", BoundInput::AutoEdit, input);
    sex->setItems({QStringLiteral("男"), QStringLiteral("女")});
    // Free text keeps a value other than the two listed ones in the field.
    sex->setFreeText(true);
    auto *nativePlace
        = MakeBound<platform::BoundLineEdit>("RzDBEdit5", m_clients, "expand5", BoundInput::AutoEdit, input);
    auto *birthDate
        = MakeBound<platform::BoundDateEdit>("RzDBDateTimeEdit1", m_clients, "expand9", BoundInput::AutoEdit, input);
    auto *account = MakeBound<platform::BoundLineEdit>("RzDBEdit6", m_clients, "expand19", BoundInput::AutoEdit, input);
    auto *phone = MakeBound<platform::BoundLineEdit>("RzDBEdit4", m_clients, "expand4", BoundInput::AutoEdit, input);
    m_tenantType = MakeBound<platform::BoundComboBox>("RzDBComboBox2", m_clients, "dxze", BoundInput::AutoEdit, input);
    m_tenantType->setFreeText(true);
    setTextColour(m_tenantType, QColor(0x80, 0, 0));
    auto *registered
        = MakeBound<platform::BoundDateEdit>("RzDBDateTimeEdit2", m_clients, "expand15", BoundInput::AutoEdit, input);
    auto *memo = MakeBound<platform::BoundTextEdit>("RzDBMemo1", m_clients, "expand20", BoundInput::AutoEdit, input);
    memo->setMaximumHeight(80);
    m_code = MakeBound<platform::BoundLineEdit>("RzDBEdit1", m_clients, "code", BoundInput::AutoEdit, input);
    // The code editor is hidden but stays bound: btnSaveClick takes its trimmed text as the new
    // code.
    m_code->hide();

    m_photo = new QLabel(input);
    m_photo->setObjectName(QStringLiteral("Image1"));
    m_photo->setFixedSize(120, 150);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setAlignment(Qt::AlignCenter);
    // Scaled contents stretch any picture to the fixed 120 by 150 box, whatever its proportions.
    m_photo->setScaledContents(true);
    m_photoButton = new QToolButton(input);
    m_photoButton->setObjectName(QStringLiteral("SpeedButton1"));
    m_photoButton->setText(QStringLiteral("拍照"));
    auto *photoColumn = new QVBoxLayout;
    photoColumn->addWidget(new QLabel(QStringLiteral("照片"), input));
    photoColumn->addWidget(m_photo);
    photoColumn->addWidget(m_photoButton, 0, Qt::AlignHCenter);
    photoColumn->addStretch();

    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("客户名称："), m_name);
    left->addRow(QStringLiteral("联系人："), contact);
    left->addRow(QStringLiteral("身份证号："), m_idNumber);
    left->addRow(QStringLiteral("性别："), sex);
    left->addRow(QStringLiteral("籍贯："), nativePlace);
    left->addRow(QStringLiteral("出生日期："), birthDate);
    auto *right = new QFormLayout;
    right->addRow(QStringLiteral("银行账号："), account);
    right->addRow(QStringLiteral("联系电话："), phone);
    right->addRow(QStringLiteral("企业类型："), m_tenantType);
    right->addRow(QStringLiteral("登记时间："), registered);
    right->addRow(QStringLiteral("详细说明："), memo);
    auto *inputLayout = new QHBoxLayout(input);
    inputLayout->addLayout(left, 1);
    inputLayout->addLayout(right, 1);
    inputLayout->addLayout(photoColumn);

    // the name filter, usable in both modes (its buttons only while no row is pending)
    auto *filter = new QGroupBox(QStringLiteral("快速定位"), this);
    filter->setObjectName(QStringLiteral("GroupBox2"));
    // A Tag other than kFunctionNo keeps this box out of the switching by function 13.
    filter->setProperty("Tag", 14);
    m_nameFilter = new QLineEdit(filter);
    m_nameFilter->setObjectName(QStringLiteral("Edit3"));
    m_btnSearch = NamedButton("BitBtn22", QStringLiteral("查询显示"), filter, 27);
    m_btnAll = NamedButton("BitBtn2", QStringLiteral("全部数据"), filter, 27);
    auto *filterLayout = new QHBoxLayout(filter);
    filterLayout->addWidget(new QLabel(QStringLiteral("客户名称："), filter));
    filterLayout->addWidget(m_nameFilter, 1);
    filterLayout->addWidget(m_btnSearch);
    filterLayout->addWidget(m_btnAll);

    // the list
    GridColumn name = GridColumn::of("name", QStringLiteral("客户名称"));
    // The footer counts the rows: 42 rows show as "客户数：42".
    name.summary = GridColumn::Summary::RowCount;
    name.summaryText = QStringLiteral("客户数：%1");
    GridColumn room = GridColumn::of("expand8", QStringLiteral("房号"));
    // The room column shows a room code: the row's expand8 is matched against id in m_rooms and
    // that row's code is displayed, so m_rooms is opened before the list.
    room.lookupDataset = m_rooms;
    room.lookupKey = QStringLiteral("id");
    room.lookupResult = QStringLiteral("code");
    m_grid->setObjectName(QStringLiteral("cxGrid3"));
    m_grid->view()->setObjectName(QStringLiteral("cxGridEmpType"));
    m_grid->setProperty("Tag", kFunctionNo);
    m_grid->setColumns({
        name,
        room,
        GridColumn::of("expand3", QStringLiteral("联系人")),
        GridColumn::of("expand4", QStringLiteral("联系电话")),
        GridColumn::of("expand1", QStringLiteral("性别")),
        GridColumn::of("expand5", QStringLiteral("籍贯")),
        GridColumn::of("expand9", QStringLiteral("出生日期"), GridColumn::Kind::Date),
        GridColumn::of("dxze", QStringLiteral("企业类型")),
        GridColumn::of("expand15", QStringLiteral("登记时间"), GridColumn::Kind::Date),
        GridColumn::of("expand2", QStringLiteral("身份证号")),
        GridColumn::of("expand19", QStringLiteral("银行帐号")),
        GridColumn::of("expand20", QStringLiteral("详细说明")),
    });
    m_grid->setDataset(m_clients);

    // the buttons
    m_btnAdd = NamedButton("btnAdd", QStringLiteral("新增"), this, kFunctionNo);
    auto *btnEdit = NamedButton("btnEdit", QStringLiteral("编辑"), this, kFunctionNo);
    auto *btnDel = NamedButton("btnDel", QStringLiteral("删除"), this, kFunctionNo);
    auto *btnSave = NamedButton("btnSave", QStringLiteral("保存"), this, kFunctionNo);
    auto *btnCancel = NamedButton("btnCancel", QStringLiteral("取消"), this, kFunctionNo);
    auto *btnExcel = NamedButton("btnExcel", QStringLiteral("导出"), this, kFunctionNo);
    auto *bitBtn3 = NamedButton("BitBtn3", QStringLiteral("企业类型"), this, kFunctionNo);
    auto *bitBtn4 = NamedButton("BitBtn4", QStringLiteral("读身份证扫描卡"), this, kFunctionNo);
    auto *bitBtn5 = NamedButton("BitBtn5", QStringLiteral("客户资料批量导入"), this, kFunctionNo);
    // No row is pending when the window opens, so Save and Cancel start disabled.
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_btnAdd, btnEdit, btnDel, btnSave, btnCancel, btnExcel, bitBtn3, bitBtn4, bitBtn5})
        buttons->addWidget(b);
    buttons->addStretch();

    // the list's popup menu; its shortcuts work in the whole window
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *menuAdd = popupItem(m_popup, "menuAdd", QStringLiteral("新增"), QKeySequence(QStringLiteral("Ctrl+A")));
    QAction *menuEdit = popupItem(m_popup, "menuEdit", QStringLiteral("编辑"), QKeySequence(QStringLiteral("Ctrl+E")));
    QAction *menuDel = popupItem(m_popup, "menuDel", QStringLiteral("删除"), QKeySequence(QStringLiteral("Ctrl+D")));
    QAction *excel1 = popupItem(m_popup, "Excel1", QStringLiteral("用Excel导出数据"), QKeySequence());
    addActions(m_popup->actions());
    // The grid's context menu reuses the same QAction objects, so popupFollows enables or disables
    // both at once; the row number the hook receives is ignored.
    m_grid->setContextMenuHook([this](QMenu &menu, int) { menu.addActions(m_popup->actions()); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(input);
    layout->addWidget(filter);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // Wraps a member-function pointer in platform::guarded, so every connection below calls its
    // handler the same way.
    auto on = [this](auto handler) {
        return [this, handler] { platform::guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(m_btnAll, &QPushButton::clicked, this, on(&TfrmClient::BitBtn2Click));
    connect(m_btnSearch, &QPushButton::clicked, this, on(&TfrmClient::BitBtn22Click));
    connect(m_btnAdd, &QPushButton::clicked, this, on(&TfrmClient::menuAddClick));
    connect(btnEdit, &QPushButton::clicked, this, on(&TfrmClient::menuEditClick));
    connect(btnDel, &QPushButton::clicked, this, on(&TfrmClient::menuDelClick));
    connect(btnSave, &QPushButton::clicked, this, on(&TfrmClient::btnSaveClick));
    connect(btnCancel, &QPushButton::clicked, this, on(&TfrmClient::btnCancelClick));
    connect(btnExcel, &QPushButton::clicked, this, on(&TfrmClient::Excel1Click));
    connect(bitBtn3, &QPushButton::clicked, this, on(&TfrmClient::BitBtn3Click));
    connect(bitBtn4, &QPushButton::clicked, this, on(&TfrmClient::BitBtn4Click));
    connect(bitBtn5, &QPushButton::clicked, this, on(&TfrmClient::BitBtn5Click));
    connect(m_photoButton, &QToolButton::clicked, this, on(&TfrmClient::SpeedButton1Click));
    connect(menuAdd, &QAction::triggered, this, on(&TfrmClient::menuAddClick));
    connect(menuEdit, &QAction::triggered, this, on(&TfrmClient::menuEditClick));
    connect(menuDel, &QAction::triggered, this, on(&TfrmClient::menuDelClick));
    connect(excel1, &QAction::triggered, this, on(&TfrmClient::Excel1Click));
    connect(m_grid->view(), &QTableView::clicked, this, [this] { showPhoto(); });
    // The photo follows both a click on the grid and each current-row change the dataset reports.
    connect(m_clients, &platform::Dataset::currentChanged, this, [this] { showPhoto(); });
    // The filter buttons follow every state change of the shared query.
    connect(m_clients, &platform::Dataset::stateChanged, this, [this] { followPendingState(); });

    platform::EnterMovesFocus::install(this);
    // Runs once at construction so the filter buttons match the state the shared query already
    // has.
    followPendingState();
}

TfrmClient::~TfrmClient()
{
    // the shared tenant query is not left with a half-typed row
    if (rowPending())
        platform::guarded([this] { m_clients->Cancel(); });
}

void TfrmClient::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show sent by the program reloads; restoring a minimised window keeps the rows and any
    // typed row.
    if (!event->spontaneous())
        FormShow();
}

void TfrmClient::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the window over a typed row: it is saved or cancelled first
    if (event->key() == Qt::Key_Escape && rowPending()) {
        // Accepting stops QDialog's own Escape handling, which would reject and close the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmClient::eventFilter(QObject *watched, QEvent *event)
{
    // Only this field's focus-out is acted on, and the event still goes on to the base class.
    if (watched == m_idNumber && event->type() == QEvent::FocusOut)
        RzDBEdit3Exit();
    return QDialog::eventFilter(watched, event);
}

bool TfrmClient::rowPending() const
{
    return m_clients->state() == State::Insert || m_clients->state() == State::Edit;
}

void TfrmClient::followPendingState()
{
    // reading the list again would discard the typed row
    const bool browsing = !rowPending();
    m_btnAll->setEnabled(browsing);
    m_btnSearch->setEnabled(browsing);
}

void TfrmClient::popupFollows()
{
    // The popup items follow the add button, whose enabled state the edit-mode switching sets.
    SetPopupItemsEnabled(m_popup, m_btnAdd->isEnabled());
}

void TfrmClient::loadTenantTypes()
{
    m_tenantType->setItems(TenantTypeCodes());
}

// The photo of the file, or an empty box when there is no readable one: never the previous tenant's.
void TfrmClient::loadPhoto(const QString &path)
{
    QPixmap picture;
    if (!path.isEmpty())
        picture.load(QFileInfo(path).isRelative() ? appState().AppPath + path : path);
    // A failed load leaves the pixmap null, so a missing or unreadable file clears the box.
    if (picture.isNull())
        m_photo->clear();
    else
        m_photo->setPixmap(picture);
}

void TfrmClient::showPhoto()
{
    // Without a current row the box is cleared instead of keeping the last photo.
    if (!m_clients->Active() || m_clients->IsEmpty() || m_clients->Row() < 0) {
        m_photo->clear();
        return;
    }
    loadPhoto(m_clients->FieldByName(QStringLiteral("tp")).AsString());
}

void TfrmClient::FormShow()
{
    platform::guarded([this] { loadTenantTypes(); });
    // Two separate guarded calls, so a failure to load the tenant types does not keep the list
    // from opening.
    platform::guarded([this] { BitBtn2Click(); });
}

void TfrmClient::BitBtn2Click()
{
    // Re-opening would drop the pending row; the buttons are already disabled then, but FormShow
    // and the card and import paths also reach here.
    if (rowPending())
        return;
    // The rooms are opened first, so the room column has its lookup rows when the list is shown.
    OpenRoomCodes(*m_rooms);
    OpenAllClients(*m_clients);
    showPhoto();
}

void TfrmClient::BitBtn22Click()
{
    if (rowPending())
        return;
    OpenRoomCodes(*m_rooms);
    OpenClientsMatching(*m_clients, m_nameFilter->text());
    showPhoto();
}

void TfrmClient::menuAddClick()
{
    // The types are reloaded before each add or edit, so the combo box lists types added since,
    // e.g. through BitBtn3.
    loadTenantTypes();
    const QString id = GetCtrBaseinfo().AddRow(*m_clients, m_name, kTenantKind, this, true);
    // FillNewTenant receives the id AddRow issued and today's date from the application clock.
    FillNewTenant(*m_clients, id, platform::clock().today());
    popupFollows();
}

void TfrmClient::menuEditClick()
{
    loadTenantTypes();
    GetCtrBaseinfo().EditRow(*m_clients, m_name, this, true);
    popupFollows();
}

void TfrmClient::menuDelClick()
{
    // A no leaves the row untouched; a yes deregisters it through DeregisterTenant instead of
    // going through the controller's DeleteRow.
    if (!platform::messages().ask(QStringLiteral("是否要注销该客户资料!")))
        return;
    DeregisterTenant(*m_clients, platform::clock().today());
}

void TfrmClient::btnSaveClick()
{
    // The name and the identity number must both be filled before the server is asked.
    if (!CheckAllNotEmpty(
            {m_name->text(), m_idNumber->text()}, {QStringLiteral("客户名称"), QStringLiteral("身份证号")}))
        return;

    // The settings are read again on every save, so a change takes effect without reopening the
    // window.
    m_server->setSettings(BlacklistServerSettings());
    BlacklistResult blacklist;
    {
        // The wait cursor covers only the server call and is restored before any message box
        // appears.
        BusyCursor busy;
        blacklist = AskBlacklist(*m_server, m_idNumber->text());
    }
    switch (blacklist.answer) {
    case BlacklistAnswer::Listed:
        platform::messages().messageBox(QStringLiteral("此客户已列入Halsgrove的黑名单,不可入住"));
        return;
    case BlacklistAnswer::Failed:
        // nothing is saved; the row stays for another try or Cancel
        platform::messages().showError(blacklist.error);
        return;
    // NotAsked continues like NotListed, so the save goes ahead when no check is made.
    case BlacklistAnswer::NotAsked:
    case BlacklistAnswer::NotListed:
        break;
    }

    // For a new row SaveRow ignores OldCode; for an edited row OldCode is the code EditRow
    // recorded. SaveRow shows its own refusal messages.
    GetCtrBaseinfo().SaveRow(kTenantKind, *m_clients, m_code->text().trimmed(), appState().OldCode, kLabel, this, true);
    // Called whatever SaveRow returned, since the row may still be pending.
    popupFollows();
}

void TfrmClient::btnCancelClick()
{
    GetCtrBaseinfo().CancelRow(*m_clients, this, true);
    popupFollows();
    // a photo taken for the cancelled row goes with it
    showPhoto();
}

void TfrmClient::Excel1Click()
{
    GetAllClass().Form().ExportGridToExcel(*m_grid);
}

void TfrmClient::BitBtn3Click()
{
    // the tenant-type editor, through the main window's action and its right
    if (QAction *action = MainWindowAction(QStringLiteral("act_zhlx")); action && action->isEnabled())
        action->trigger();
    else
        platform::messages().messageBox(kNotAvailable);
}

void TfrmClient::BitBtn4Click()
{
    if (!cardOpener()) {
        platform::messages().messageBox(kNotAvailable);
        return;
    }
    // only a tenant saved in the dialog is looked for afterwards
    appState().SelectedClientId.clear();
    // The dialog reports a saved tenant by setting appState().SelectedClientId.
    cardOpener()();
    // The list is read again with the current name filter before locating, so a new tenant outside
    // that filter is not found.
    BitBtn22Click();
    const QString id = appState().SelectedClientId;
    if (!id.isEmpty() && m_clients->Active())
        m_clients->Locate(QStringLiteral("id"), id.toLongLong());
}

void TfrmClient::BitBtn5Click()
{
    if (!importOpener()) {
        platform::messages().messageBox(kNotAvailable);
        return;
    }
    importOpener()();
    BitBtn22Click(); // the imported tenants
}

void TfrmClient::RzDBEdit3Exit()
{
    // a number that does not parse fills nothing and says nothing
    try {
        FillFromIdNumber(*m_clients, m_idNumber->text().trimmed());
    } catch (...) { }
}

void TfrmClient::SpeedButton1Click()
{
    if (!photoOpener()) {
        platform::messages().messageBox(kNotAvailable);
        return;
    }
    // Cleared first, so a dialog closed without taking a photo is not mistaken for a new one.
    appState().CapturedPhotoPath.clear();
    photoOpener()();
    const QString path = appState().CapturedPhotoPath;
    // A photo taken while no row is pending is not stored in any record.
    if (path.isEmpty() || !rowPending())
        return;
    // Only the path is stored in tp; showPhoto and loadPhoto read the picture from it later.
    m_clients->FieldByName(QStringLiteral("tp")).SetValue(path);
    loadPhoto(path);
}
