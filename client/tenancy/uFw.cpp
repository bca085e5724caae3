/*
 * Maintains rooms through the shared query DM().cdsFw. A grid lists the rooms, with tenant columns
 * looked up from m_cdsStat1, and an input box of bound controls edits the current room. Lists come
 * from loadRooms with statements from rooms. Add, edit, delete, save and cancel go through
 * GetCtrBaseinfo. Leaving certain fields while editing fills derived fields. Check-in and
 * check-out run openers registered through SetCheckInOpener and SetCheckOutOpener, pass the room
 * on through appState and reload the list afterwards, while FormShow runs once at the first show
 * to open lookups, set captions and load every room.
 */
#include "client/tenancy/uFw.h"
#include "client/core/HomePage.h"
#include "client/core/Buttons.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/PrintReport.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/RoomRecords.h"
#include "client/tenancy/ctr_baseinfo.h"
#include "client/tenancy/uPlfh.h"
#include "lib/AllClass.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundLookupComboBox.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using platform::GridColumn;
using State = platform::Dataset::State;

// The window's function number, given to SetWindowFunctionNo, set as Tag on the grid and both
// group boxes, and passed to NamedButton for most command buttons.
constexpr int kFunctionNo = 14;

// A function-local static keeps one check-in opener for the whole program; while it is empty, the
// check-in button only reports that the function is not open yet.
std::function<void()> &checkInOpener()
{
    static std::function<void()> open;
    return open;
}

std::function<void()> &checkOutOpener()
{
    static std::function<void()> open;
    return open;
}

// The fee columns in the order of FeeCaptions, and the texts they show without a caption of their own.
const char *const kFeeFields[] = {"expand13", "expand14", "field1", "field2", "field3", "field4", "field5", "field6"};
// Meter price fields, in the order of MeterCaption(0..3).
const char *const kMeterFields[] = {"z1", "z2", "z3", "z4"};
// Paired by index with kDepositLabels; leaving any of the four edits made from them recomputes the
// expand4 total.
const char *const kDepositFields[] = {"yj1", "yj2", "yj3", "yj4"};
const char *const kDepositLabels[] = {"房屋押金：", "水电押金：", "设备押金：", "其他押金："};

// Field and object names here are ASCII, so Latin-1 is enough; the Chinese texts in the tables go
// through utf8 instead.
QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// A caption of fields.ini, or the design's text when it is empty.
GridColumn lookupColumn(const QString &caption, platform::Dataset *tenancies, const char *result)
{
    // Each room row shows the result field of the tenancies row whose fw_id equals the room's id;
    // a room with id 7 shows, for zkhname, the zkhname of the m_cdsStat1 row with fw_id 7.
    GridColumn c = GridColumn::of("id", caption);
    c.lookupDataset = tenancies;
    c.lookupKey = QStringLiteral("fw_id");
    c.lookupResult = latin(result);
    return c;
}

// Opens only a dataset that is not yet active, and ignores a null pointer.
void openIfClosed(platform::Dataset *query)
{
    if (query && !query->Active())
        query->Open();
}

} // namespace

// Registering replaces any earlier opener; an empty function brings back the "not open yet"
// message.
void SetCheckInOpener(std::function<void()> open)
{
    checkInOpener() = std::move(open);
}

void SetCheckOutOpener(std::function<void()> open)
{
    checkOutOpener() = std::move(open);
}

// m_cdsStat1 holds the current tenancies for the lookup columns and m_cdsPrint the contract's
// print data; both belong to the window, while the room rows live in the shared DM().cdsFw.
TfrmFw::TfrmFw(ActionFinder findAction, QWidget *parent)
    : QDialog(parent)
    , m_cdsStat1(new platform::Dataset(QStringLiteral("cdsStat1"), QString(), 0, this))
    , m_cdsPrint(new platform::Dataset(QStringLiteral("cdsPrint"), QString(), 0, this))
    , m_grid(new platform::DataGrid(this))
{
    setObjectName(QStringLiteral("frmFw"));
    SetWindowFunctionNo(this, kFunctionNo);
    // When a row edit ends, edit mode is left and the popup items follow the add button again.
    LeaveEditModeWhenRowEnds(this, query(), {}, [this] {
        LeaveEditMode(this, true);
        followAddButton();
    });
    setWindowTitle(QStringLiteral("房屋信息"));
    resize(1180, 780);
    // Without a finder, actions are looked up through MainWindowAction.
    if (!findAction)
        findAction = MainWindowAction;

    m_grid->setObjectName(QStringLiteral("cxGrid2"));
    m_grid->setProperty("Tag", kFunctionNo);
    buildGridColumns();
    m_grid->setDataset(query());
    // Rows whose expand10 is non-zero get the colours of DM().RowStyles[1].
    const RowStyle &occupied = DM().RowStyles[1];
    m_grid->addRowStyle(
        [](platform::Dataset &ds, int row) {
            // When the dataset has no expand10 column, FieldIndex gives a negative index and no
            // row is styled.
            const int col = ds.FieldIndex(QStringLiteral("expand10"));
            return col >= 0 && ds.Value(row, col).toInt() != 0;
        },
        {occupied.Background, occupied.Text});
    buildPopupMenu();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildFilterBox());
    layout->addWidget(m_grid, 1);
    layout->addWidget(buildCommandButtons(findAction));
    layout->addWidget(buildInputBox());

    platform::EnterMovesFocus::install(this);
}

TfrmFw::~TfrmFw()
{
    // a room left unsaved when the window closes is dropped, so the shared query is left browsing
    if (HasDM() && editing())
        platform::guarded([] { DM().cdsFw->Cancel(); });
    RefreshHomeCountersIfShown(); // rooms, tenancies or bills may have changed
}

platform::Dataset *TfrmFw::query() const
{
    return DM().cdsFw;
}

// Edit and Insert both count, so every guard below treats a new room like an edited one.
bool TfrmFw::editing() const
{
    const State s = query()->state();
    return s == State::Edit || s == State::Insert;
}

// --- Building the window -----------------------------------------------------------------------------------------

QWidget *TfrmFw::buildFilterBox()
{
    auto *box = new QGroupBox(QStringLiteral("快速定位"), this);
    box->setObjectName(QStringLiteral("GroupBox2"));
    box->setProperty("Tag", kFunctionNo);
    m_edit1 = new QLineEdit(box);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2 = new QLineEdit(box);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    // BitBtn22 filters by the room number and internal code typed in Edit1 and Edit2, btnRefresh
    // reloads every room, and BitBtn1 lists the vacant rooms.
    auto *filter = NamedButton("BitBtn22", QStringLiteral("查询显示"), box);
    auto *all = NamedButton("btnRefresh", QStringLiteral("全部数据"), box);
    auto *vacant = NamedButton("BitBtn1", QStringLiteral("闲置房"), box);
    platform::OnClickGuarded(filter, this, &TfrmFw::BitBtn22Click);
    platform::OnClickGuarded(all, this, &TfrmFw::btnRefreshClick);
    platform::OnClickGuarded(vacant, this, &TfrmFw::BitBtn1Click);

    auto *row = new QHBoxLayout(box);
    row->addWidget(new QLabel(QStringLiteral("房号："), box));
    row->addWidget(m_edit1);
    row->addWidget(new QLabel(QStringLiteral("内部编码："), box));
    row->addWidget(m_edit2);
    row->addWidget(filter);
    row->addWidget(all);
    row->addWidget(vacant);
    row->addStretch();
    return box;
}

QWidget *TfrmFw::buildCommandButtons(const ActionFinder &findAction)
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    // m_btnAdd is kept because followAddButton copies its enabled state to the popup items.
    m_btnAdd = NamedButton("btnAdd", QStringLiteral("新增房间"), bar, kFunctionNo);
    auto *edit = NamedButton("btnEdit", QStringLiteral("编辑"), bar, kFunctionNo);
    auto *del = NamedButton("btnDel", QStringLiteral("删除"), bar, kFunctionNo);
    auto *save = NamedButton("btnSave", QStringLiteral("保存"), bar, kFunctionNo);
    auto *cancel = NamedButton("btnCancel", QStringLiteral("取消"), bar, kFunctionNo);
    auto *checkIn = NamedButton("BitBtn3", QStringLiteral("入住登记"), bar, kFunctionNo);
    auto *checkOut = NamedButton("BitBtn6", QStringLiteral("退房处理"), bar, kFunctionNo);
    auto *batch = NamedButton("BitBtn4", QStringLiteral("批量新增房间"), bar, kFunctionNo);
    auto *contract = NamedButton("BitBtn7", QStringLiteral("打印合同"), bar);
    auto *settings = NamedButton("BitBtn5", QStringLiteral("基本设置"), bar, kFunctionNo);
    auto *buildings = NamedButton("BitBtn2", QStringLiteral("房屋楼栋"), bar, kFunctionNo);
    // Save and cancel start disabled, since no room is being edited when the window opens.
    save->setEnabled(false);
    cancel->setEnabled(false);
    platform::OnClickGuarded(m_btnAdd, this, &TfrmFw::menuAddClick);
    platform::OnClickGuarded(edit, this, &TfrmFw::menuEditClick);
    platform::OnClickGuarded(del, this, &TfrmFw::menuDelClick);
    platform::OnClickGuarded(save, this, &TfrmFw::btnSaveClick);
    platform::OnClickGuarded(cancel, this, &TfrmFw::btnCancelClick);
    platform::OnClickGuarded(checkIn, this, &TfrmFw::BitBtn3Click);
    platform::OnClickGuarded(checkOut, this, &TfrmFw::BitBtn6Click);
    platform::OnClickGuarded(batch, this, &TfrmFw::BitBtn4Click);
    platform::OnClickGuarded(contract, this, &TfrmFw::BitBtn7Click);
    // These two buttons run actions found by name through findAction rather than handlers of this
    // window.
    BindButtonToAction(settings, findAction(QStringLiteral("act_start_system")));
    BindButtonToAction(buildings, findAction(QStringLiteral("act_base_add")));

    for (QPushButton *b : {m_btnAdd, edit, del, save, cancel, checkIn, checkOut, batch, contract, settings, buildings})
        row->addWidget(b);
    row->addStretch();
    return bar;
}

// Creates a number edit bound to a cdsFw field and named edt plus the field; expand1 gives
// edtexpand1.
platform::BoundNumberEdit *TfrmFw::numberEdit(const char *field, QWidget *parent)
{
    auto *e = new platform::BoundNumberEdit(parent);
    e->setObjectName(QStringLiteral("edt") + latin(field));
    e->bind(query(), latin(field));
    return e;
}

QGroupBox *TfrmFw::buildInputBox()
{
    auto *box = new QGroupBox(QStringLiteral("房屋信息输入框"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    box->setProperty("Tag", kFunctionNo);
    box->setEnabled(false);
    auto *grid = new QGridLayout(box);
    int cell = 0;
    // Lays out four label/control pairs per grid row: cell 5 lands on row 1, with its label in
    // column 2 and its control in column 3.
    auto place = [grid, &cell](QWidget *label, QWidget *control) {
        const int row = cell / 4;
        const int col = (cell % 4) * 2;
        grid->addWidget(label, row, col);
        grid->addWidget(control, row, col + 1);
        ++cell;
    };
    auto text = [box](const QString &caption) { return new QLabel(caption, box); };

    m_building = new platform::BoundLookupComboBox(box);
    m_building->setObjectName(QStringLiteral("RzDBEdit12"));
    // m_building and m_address both bind expand7 against cdsAdd keyed by expand4; the first shows
    // expand4, the second shows that row's code and is read-only and unfocusable, so it follows
    // the building chosen here.
    m_building->bind(query(), QStringLiteral("expand7"));
    m_building->setLookup(DM().cdsAdd, QStringLiteral("expand4"), QStringLiteral("expand4"));
    m_building->installEventFilter(this);
    // Picking a building from the list runs the same update as leaving the field.
    connect(m_building, &QComboBox::activated, this, [this] { platform::guarded([this] { RzDBEdit12Exit(); }); });
    place(text(QStringLiteral("楼栋号：")), m_building);

    m_code = new platform::BoundLineEdit(box);
    m_code->setObjectName(QStringLiteral("code4"));
    m_code->bind(query(), QStringLiteral("code"));
    m_code->installEventFilter(this);
    place(text(QStringLiteral("房号：")), m_code);

    m_internalCode = new platform::BoundLineEdit(box);
    m_internalCode->setObjectName(QStringLiteral("edtdxze"));
    m_internalCode->bind(query(), QStringLiteral("dxze"));
    place(text(QStringLiteral("内部编码：")), m_internalCode);

    m_roomType = new platform::BoundLookupComboBox(box);
    m_roomType->setObjectName(QStringLiteral("edtexpand8"));
    m_roomType->bind(query(), QStringLiteral("expand8"));
    m_roomType->setLookup(DM().cdsHx, QStringLiteral("id"), QStringLiteral("code"));
    place(text(QStringLiteral("房屋类型：")), m_roomType);

    m_area = numberEdit("expand1", box);
    place(text(QStringLiteral("面积：")), m_area);
    auto *office = new platform::BoundLineEdit(box);
    office->setObjectName(QStringLiteral("edtexpand30"));
    office->bind(query(), QStringLiteral("expand30"));
    place(text(QStringLiteral("管理处：")), office);
    m_unitPrice = numberEdit("expand2", box);
    place(text(QStringLiteral("租金单价：")), m_unitPrice);
    m_feeUnitPrice = numberEdit("ckzj", box);
    place(text(QStringLiteral("管理费单价：")), m_feeUnitPrice);
    // Leaving area or either unit price recomputes the rent and the first fee in eventFilter.
    for (auto *e : {m_area, m_unitPrice, m_feeUnitPrice})
        e->installEventFilter(this);

    // The four deposits are filtered too, so leaving any of them recomputes the read-only total
    // below.
    for (int i = 0; i < 4; ++i) {
        m_deposits[i] = numberEdit(kDepositFields[i], box);
        m_deposits[i]->installEventFilter(this);
        place(text(utf8(kDepositLabels[i])), m_deposits[i]);
    }
    auto *total = new platform::BoundLineEdit(box);
    total->setObjectName(QStringLiteral("edtexpand4"));
    total->bind(query(), QStringLiteral("expand4"));
    total->setReadOnly(true);
    place(text(QStringLiteral("押金合计：")), total);

    m_rent = numberEdit("expand5", box);
    place(text(QStringLiteral("房屋租金：")), m_rent);

    m_address = new platform::BoundLookupComboBox(box);
    m_address->setObjectName(QStringLiteral("edtAddress"));
    m_address->bind(query(), QStringLiteral("expand7"));
    m_address->setLookup(DM().cdsAdd, QStringLiteral("expand4"), QStringLiteral("code"));
    m_address->setReadOnly(true);
    m_address->setFocusPolicy(Qt::NoFocus);
    place(text(QStringLiteral("房屋地址：")), m_address);

    // Eight fee edits follow, labelled by FeeCaption; m_fee0 keeps the first one (expand13),
    // because RzDBEdit8Exit writes into it.
    for (int i = 0; i < 8; ++i) {
        auto *e = numberEdit(kFeeFields[i], box);
        if (i == 0)
            m_fee0 = e;
        // The labels are kept so applyCaptions can rename them later.
        m_feeLabels[i] = text(FeeCaption(std::size_t(i)) + QStringLiteral("："));
        place(m_feeLabels[i], e);
    }
    for (int i = 0; i < 4; ++i) {
        auto *e = numberEdit(kMeterFields[i], box);
        m_meterLabels[i] = text(MeterCaption(std::size_t(i)) + QStringLiteral("单价："));
        place(m_meterLabels[i], e);
    }

    auto *memo = new platform::BoundTextEdit(box);
    memo->setObjectName(QStringLiteral("edtexpand20"));
    memo->bind(query(), QStringLiteral("expand20"));
    memo->setMaximumHeight(56);
    // The memo takes the first row after the last used one: 27 pairs end with cell 27 on row 6,
    // and (27 + 3) / 4 = 7 rounds up to a fresh row, where the memo spans columns 1 to 7.
    const int memoRow = (cell + 3) / 4;
    grid->addWidget(text(QStringLiteral("详细说明：")), memoRow, 0);
    grid->addWidget(memo, memoRow, 1, 1, 7);
    return box;
}

void TfrmFw::buildGridColumns()
{
    using Kind = GridColumn::Kind;
    // The tenant name, settlement time and charge type come from m_cdsStat1 through lookupColumn;
    // the other columns are cdsFw fields.
    QList<GridColumn> columns {
        GridColumn::of("expand30", QStringLiteral("管理处")),
        GridColumn::of("expand7", QStringLiteral("楼栋号")),
        GridColumn::of("code", QStringLiteral("房号")),
        GridColumn::of("dxze", QStringLiteral("内部编码")),
        lookupColumn(QStringLiteral("客户名称"), m_cdsStat1, "zkhname"),
        GridColumn::of("fwlx", QStringLiteral("房屋类型")),
        GridColumn::of("yskye", QStringLiteral("欠费余额"), Kind::Money),
        lookupColumn(QStringLiteral("结算时间"), m_cdsStat1, "jfdate"),
        GridColumn::of("zjyxq", QStringLiteral("租金有效期"), Kind::Date),
        lookupColumn(QStringLiteral("收费类型"), m_cdsStat1, "jzlx"),
        GridColumn::of("expand9", QStringLiteral("退房日期"), Kind::Date),
        GridColumn::of("expand1", QStringLiteral("面积"), Kind::Number),
        GridColumn::of("expand2", QStringLiteral("租金单价"), Kind::Money),
        GridColumn::of("ckzj", QStringLiteral("管理费单价"), Kind::Money),
        GridColumn::of("expand5", QStringLiteral("房屋租金"), Kind::Money),
        GridColumn::of("expand13", FeeCaption(0), Kind::Money),
        GridColumn::of("expand10", QStringLiteral("已入住"), Kind::Check),
        GridColumn::of("expand4", QStringLiteral("押金合计"), Kind::Money),
        GridColumn::of("expand14", FeeCaption(1), Kind::Money),
    };
    // Fees 0 and 1 already sit among the fixed columns, so the loop starts at index 2.
    for (int i = 2; i < 8; ++i)
        columns << GridColumn::of(kFeeFields[i], FeeCaption(std::size_t(i)), Kind::Money);
    for (int i = 0; i < 4; ++i)
        columns << GridColumn::of(kMeterFields[i], MeterCaption(std::size_t(i)) + QStringLiteral("单价"), Kind::Money);
    columns << GridColumn::of("yj1", QStringLiteral("房屋押金"), Kind::Money)
            << GridColumn::of("yj2", QStringLiteral("水电押金"), Kind::Money)
            << GridColumn::of("yj3", QStringLiteral("设备押金"), Kind::Money)
            << GridColumn::of("yj4", QStringLiteral("其他押金"), Kind::Money)
            << GridColumn::of("expand20", QStringLiteral("详细说明"));
    m_grid->setColumns(columns);
}

void TfrmFw::buildPopupMenu()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    struct Item
    {
        const char *Name;
        const char *Text;
        QKeySequence Key;
        void (TfrmFw::*Handler)();
    };
    // The first three items call the same handlers as the add, edit and delete buttons; export has
    // no shortcut.
    const Item items[] = {{"menuAdd", "新增房间", QKeySequence(QStringLiteral("Ctrl+A")), &TfrmFw::menuAddClick},
        {"menuEdit", "编辑房间", QKeySequence(QStringLiteral("Ctrl+E")), &TfrmFw::menuEditClick},
        {"menuDel", "删除房间", QKeySequence(QStringLiteral("Ctrl+D")), &TfrmFw::menuDelClick},
        {"Excel1", "用Excel导出数据", QKeySequence(), &TfrmFw::Excel1Click}};
    for (const Item &item : items) {
        auto *action = new QAction(utf8(item.Text), this);
        action->setObjectName(latin(item.Name));
        action->setShortcut(item.Key);
        // The member pointer is copied out of item, because the lambda runs long after this loop
        // has ended.
        const auto handler = item.Handler;
        connect(action, &QAction::triggered, this,
            [this, handler] { platform::guarded([this, handler] { (this->*handler)(); }); });
        m_popup->addAction(action);
        addAction(action); // the shortcuts work anywhere in the window
    }
    // The context menu gets the popup's own action objects, so any change made to them shows in
    // both places.
    m_grid->setContextMenuHook([this](QMenu &menu, int) { menu.addActions(m_popup->actions()); });
}

void TfrmFw::applyCaptions()
{
    // Labels and grid headers take the captions from FeeCaption and MeterCaption again at first
    // show, through the same field tables as construction.
    for (int i = 0; i < 8; ++i) {
        const QString caption = FeeCaption(std::size_t(i));
        m_feeLabels[i]->setText(caption + QStringLiteral("："));
        m_grid->setCaption(latin(kFeeFields[i]), caption);
    }
    for (int i = 0; i < 4; ++i) {
        const QString name = MeterCaption(std::size_t(i));
        m_meterLabels[i]->setText(name + QStringLiteral("单价："));
        m_grid->setCaption(latin(kMeterFields[i]), name + QStringLiteral("单价"));
    }
}

// --- Events ------------------------------------------------------------------------------------------------------

void TfrmFw::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show that the program triggers runs FormShow; spontaneous shows from the
    // window system and any later show are skipped.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    platform::guarded([this] { FormShow(); });
}

bool TfrmFw::eventFilter(QObject *watched, QEvent *event)
{
    // The field handlers run only on focus loss while editing, and the event always goes on to
    // QDialog afterwards.
    if (event->type() == QEvent::FocusOut && editing()) {
        platform::guarded([this, watched] {
            if (watched == m_building)
                RzDBEdit12Exit();
            else if (watched == m_code)
                code4Exit();
            else if (watched == m_area || watched == m_unitPrice || watched == m_feeUnitPrice)
                RzDBEdit8Exit(static_cast<platform::BoundNumberEdit *>(watched));
            else if (std::find(m_deposits.begin(), m_deposits.end(), watched) != m_deposits.end())
                RzDBEdit24Exit(static_cast<platform::BoundNumberEdit *>(watched));
        });
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFw::FormShow()
{
    // The building and room type lookups need their datasets open before any room is shown.
    openIfClosed(DM().cdsAdd);
    openIfClosed(DM().cdsHx);
    applyCaptions();
    btnRefreshClick();
}

// --- Lists -------------------------------------------------------------------------------------------------------

void TfrmFw::loadRooms(const SqlStatement &statement)
{
    // The tenancies are reloaded with every room list, so the looked-up columns match the rooms
    // now listed.
    rooms::OpenStatement(*query(), statement);
    rooms::OpenStatement(*m_cdsStat1, rooms::CurrentTenanciesSql());
}

void TfrmFw::btnRefreshClick()
{
    loadRooms(rooms::AllRoomsSql());
}

void TfrmFw::BitBtn22Click()
{
    loadRooms(rooms::RoomFilterSql(m_edit1->text(), m_edit2->text()));
}

void TfrmFw::BitBtn1Click()
{
    loadRooms(rooms::VacantRoomsSql());
}

void TfrmFw::Excel1Click()
{
    GetAllClass().Form().ExportGridToExcel(*m_grid);
}

// --- Editing -----------------------------------------------------------------------------------------------------

void TfrmFw::followAddButton()
{
    // The popup's items take the add button's enabled state.
    SetPopupItemsEnabled(m_popup, m_btnAdd->isEnabled());
}

void TfrmFw::menuAddClick()
{
    // Ignored while a room is already being edited or inserted.
    if (editing())
        return;
    platform::Dataset &room = *query();
    openIfClosed(&room);
    // After AddRow the current row gets its defaults: text "0" in several money fields, fixed
    // texts for the office and the two meters, the company name in name, and 0 in expand10, so a
    // new room does not count as occupied.
    GetCtrBaseinfo().AddRow(room, m_code, rooms::kRoomFlag, this, true);
    auto set = [&room](const char *field, const QVariant &value) { room.FieldByName(latin(field)).SetValue(value); };
    const QString zero = QStringLiteral("0");
    // These fields and expand2 and ckzj get the text "0", while the fee, meter and deposit fields
    // below get the number 0.
    for (const char *field : {"expand1", "expand4", "expand5", "expand19", "expand13", "expand14"})
        set(field, zero);
    set("expand30", QStringLiteral("管理处"));
    set("expand6", QStringLiteral("总水表"));
    set("zdb", QStringLiteral("总电表"));
    for (const char *field : {"field1", "field2", "field3", "field4", "field5", "field6", "z1", "z2", "z3", "z4", "yj1",
             "yj2", "yj3", "yj4"})
        set(field, 0);
    set("expand2", zero);
    set("ckzj", zero);
    set("name", appState().CompanyName);
    set("expand10", 0);
    followAddButton();
}

void TfrmFw::menuEditClick()
{
    if (editing())
        return;
    platform::Dataset &room = *query();
    if (!room.Active() || room.IsEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有需要编辑的房屋信息!"));
        return;
    }
    // The internal code before editing goes into appState, where btnSaveClick reads it as the old
    // code to compare with.
    appState().OldInternalCode = room.FieldByName(QStringLiteral("dxze")).AsString();
    GetCtrBaseinfo().EditRow(room, m_code, this, true);
    followAddButton();
}

void TfrmFw::menuDelClick()
{
    if (editing())
        return;
    platform::Dataset &room = *query();
    // Deletion goes ahead only when rooms::RoomMayBeDeleted allows it for the current row.
    if (!rooms::RoomMayBeDeleted(room))
        return;
    GetCtrBaseinfo().DeleteRow(rooms::kRoomFlag, room, rooms::kRoomLabel, true);
}

void TfrmFw::btnSaveClick()
{
    if (!editing())
        return;
    // An invalid number edit stops the save before any room check.
    if (!platform::CheckNumberEdits(this))
        return;
    platform::Dataset &room = *query();
    // PrepareRoomSave gets the texts the controls show, such as the lookup display texts, besides
    // the row itself.
    rooms::RoomShown shown;
    shown.RoomText = m_code->text();
    shown.RoomTypeName = m_roomType->displayText();
    shown.BuildingNo = m_building->displayText();
    shown.Address = m_address->displayText();
    shown.InternalCode = m_internalCode->text();
    shown.OldInternalCode = appState().OldInternalCode;
    if (!rooms::PrepareRoomSave(room, shown))
        return;
    const QString code = room.FieldByName(QStringLiteral("code")).AsString().trimmed();
    // the internal code again where no other workstation can take it before this room is saved
    const bool newRoom = room.state() == platform::Dataset::State::Insert;
    const QString internalCode = shown.InternalCode.trimmed();
    // SaveRow is given the lambda as a check; an empty internal code always passes, otherwise
    // CheckInternalCodeFree decides with the insert flag and the old code taken before the call.
    GetCtrBaseinfo().SaveRow(rooms::kRoomFlag, room, code, appState().OldCode, rooms::kRoomLabel, this, true,
        [&] {
            return internalCode.isEmpty()
                || rooms::CheckInternalCodeFree(internalCode, newRoom, shown.OldInternalCode);
        });
    followAddButton();
}

void TfrmFw::btnCancelClick()
{
    GetCtrBaseinfo().CancelRow(*query(), this, true);
    followAddButton();
}

// --- Leaving a field ---------------------------------------------------------------------------------------------

void TfrmFw::RzDBEdit12Exit()
{
    if (!editing())
        return;
    platform::Dataset &room = *query();
    const QString building = m_building->displayText();
    // The rental type and category are looked up from the building text shown and copied into
    // expand18 and tp1.
    room.FieldByName(QStringLiteral("expand18")).SetValue(GetBuildingRentalType(building));
    room.FieldByName(QStringLiteral("tp1")).SetValue(GetBuildingCategory(building));
}

void TfrmFw::code4Exit()
{
    platform::Dataset &room = *query();
    // A default internal code is filled in only while dxze is still empty and a room number is
    // present, so an existing internal code is never overwritten.
    if (!room.FieldByName(QStringLiteral("dxze")).AsString().isEmpty())
        return;
    const QString code = room.FieldByName(QStringLiteral("code")).AsString().trimmed();
    if (code.isEmpty())
        return;
    room.FieldByName(QStringLiteral("dxze")).SetValue(rooms::DefaultInternalCode(m_building->displayText(), code));
}

void TfrmFw::RzDBEdit8Exit(platform::BoundNumberEdit *left)
{
    // a text that is no number is reported by the field itself, and nothing is worked out
    if (!left->isValidNumber())
        return;
    // Rent and the first fee each come from ProductText with the area, and each field is written
    // only when a value comes back.
    if (const auto rent = rooms::ProductText(m_unitPrice->text(), m_area->text()))
        m_rent->setFieldValue(*rent);
    if (const auto fee = rooms::ProductText(m_feeUnitPrice->text(), m_area->text()))
        m_fee0->setFieldValue(*fee);
}

void TfrmFw::RzDBEdit24Exit(platform::BoundNumberEdit *left)
{
    if (!left->isValidNumber())
        return;
    QStringList deposits;
    for (auto *e : m_deposits)
        deposits << e->text();
    // expand4 is set only when SumText returns a value for the four deposit texts.
    if (const auto total = rooms::SumText(deposits))
        query()->FieldByName(QStringLiteral("expand4")).SetValue(*total);
}

// --- Check-in, check-out, batch rooms and the contract -------------------------------------------------------------

void TfrmFw::BitBtn3Click()
{
    platform::Dataset &room = *query();
    if (!rooms::RoomMayCheckIn(room))
        return;
    // The registered opener is copied, so the empty check and the call use the same function.
    const auto open = checkInOpener();
    if (!open) {
        platform::messages().messageBox(QStringLiteral("该功能尚未开放!"));
        return;
    }
    AppState &app = appState();
    // The room's id, internal code, number and office go into appState before the opener runs.
    app.SelectedRoomId = room.FieldByName(QStringLiteral("id")).AsString();
    app.SelectedRoomInternalCode = room.FieldByName(QStringLiteral("dxze")).AsString();
    app.SelectedRoomCode = room.FieldByName(QStringLiteral("code")).AsString();
    app.SelectedRoomOffice = room.FieldByName(QStringLiteral("expand30")).AsString();
    open();
    // The full list is reloaded once the opener returns.
    btnRefreshClick();
}

void TfrmFw::BitBtn6Click()
{
    platform::Dataset &room = *query();
    if (!rooms::RoomMayCheckOut(room))
        return;
    const auto open = checkOutOpener();
    if (!open) {
        platform::messages().messageBox(QStringLiteral("该功能尚未开放!"));
        return;
    }
    AppState &app = appState();
    const QString id = room.FieldByName(QStringLiteral("id")).AsString();
    app.SelectedRoomId = id;
    app.SelectedRoomCode = room.FieldByName(QStringLiteral("code")).AsString();
    app.SelectedRoomOffice = room.FieldByName(QStringLiteral("expand30")).AsString();
    open();
    // The filtered list is reloaded from Edit1 and Edit2, and the cursor goes back to the same
    // room by id, unlike check-in, which reloads every room.
    BitBtn22Click();
    query()->Locate(QStringLiteral("id"), id);
}

void TfrmFw::BitBtn4Click()
{
    // Without a dialog from frmPlfh the click does nothing.
    TfrmPlfh *batch = frmPlfh();
    if (!batch)
        return;
    // the list is read again once the dialog closes, however it is shown
    connect(
        batch, &QDialog::finished, this, [this] { platform::guarded([this] { btnRefreshClick(); }); },
        Qt::SingleShotConnection);
    // The single-shot connection is dropped after its first call, so opening the dialog again does
    // not stack reloads.
    batch->Execute();
}

void TfrmFw::BitBtn7Click()
{
    platform::Dataset &room = *query();
    // Printing needs an active, non-empty query with a current row.
    if (!room.Active() || room.IsEmpty() || room.Row() < 0)
        return;
    // Only checked-in rooms, with expand10 true, can print a contract.
    if (!room.FieldByName(QStringLiteral("expand10")).AsBoolean()) {
        platform::messages().messageBox(QStringLiteral("房号还没入住,不能打印"));
        return;
    }
    // GetSql(19, id) gives the statement whose SQL and parameters fill m_cdsPrint for
    // contract.frf; the Memofh and Memocz memos get the room number shown and the company name.
    const SqlStatement statement = GetSql(19, room.FieldByName(QStringLiteral("id")).AsLargeInt());
    PrintJob job;
    job.TemplateFile = QStringLiteral("contract.frf");
    job.Data = m_cdsPrint;
    job.Sql = statement.Sql;
    job.Params = statement.Params;
    job.DatasetName = QStringLiteral("frDBDataSet2");
    job.Memos = {{QStringLiteral("Memofh"), m_code->text()}, {QStringLiteral("Memocz"), appState().CompanyName}};
    // An empty NoRowMessage leaves no text set for a result without rows.
    job.NoRowMessage.clear();
    PrintTemplate(job);
}
