/*
 * Builds and drives the "客户入住纠正" window: a search box, an upper grid of tenancies from the data
 * module's tenancy query, a command bar, an input group bound to that same query, and a lower grid
 * of the chosen tenancy's supplementary payments from the shared cdsRzysk. The grid columns are
 * set on the first non-spontaneous show, when the meter names and fee captions come from the app
 * state, and then the list is loaded. m_listing remembers which listing the operator last asked
 * for, so that reloadList can repeat it after a save or a delete finds that the row has changed.
 * An edit runs as Edit, then the number-range check, then correction::SaveCorrection. Clicking a
 * grid cell loads the supplementary rows of the current tenancy.
 */
#include "client/tenancy/uRz1.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/HomePage.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/CheckIn.h"
#include "client/tenancy/CheckInCorrection.h"
#include "client/tenancy/TenancyControls.h"
#include "client/tenancy/TenancyRows.h"
#include "client/tenancy/uSel_client.h"
#include "lib/AllClass.h"
#include "platform/bound/BoundCheckBox.h"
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

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

using namespace tenancyui;
using platform::BoundDateEdit;
using platform::BoundLineEdit;
using platform::BoundNumberEdit;
using platform::GridColumn;
using State = platform::Dataset::State;

namespace {

// The window, the upper grid, the group boxes and the command buttons are all tagged with this
// number.
constexpr int kFunctionNo = 26;

} // namespace

TfrmRz1::TfrmRz1(QWidget *parent)
    : QDialog(parent)
    , m_grid(new platform::DataGrid(this))
{
    setObjectName(QStringLiteral("frmRz1"));
    SetWindowFunctionNo(this, kFunctionNo);
    // Hooked to the tenancy query, the dataset that the input group and the command buttons edit.
    LeaveEditModeWhenRowEnds(this, query());
    setWindowTitle(QStringLiteral("客户入住纠正"));
    resize(1200, 860);

    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setProperty("Tag", kFunctionNo);
    m_grid->setDataset(query());
    // Wrapped in platform::guarded in the same way as every other handler in this window.
    connect(m_grid->view(), &QTableView::clicked, this, [this] { platform::guarded([this] { gridCellClick(); }); });
    // The menu is built each time it opens, and its items are enabled only while the grid itself
    // is enabled, so disabling the grid also disables these shortcuts to edit, delete and export.
    // The int argument is ignored.
    m_grid->setContextMenuHook([this](QMenu &menu, int) {
        const bool on = m_grid->isEnabled();
        // The member-function pointer is captured by value in the triggered lambda, so each action
        // calls its own handler on this window.
        auto add = [this, &menu, on](const QString &caption, void (TfrmRz1::*handler)()) {
            QAction *action = menu.addAction(caption);
            action->setEnabled(on);
            connect(action, &QAction::triggered, this,
                [this, handler] { platform::guarded([this, handler] { (this->*handler)(); }); });
        };
        add(QStringLiteral("入住编辑"), &TfrmRz1::btnEditClick);
        add(QStringLiteral("删除入住"), &TfrmRz1::btnDelClick);
        add(QStringLiteral("入住数据导出"), &TfrmRz1::btnExportClick);
    });

    // The left column (search, the grid with stretch 1, commands) takes 3 parts of the width and
    // the input group 2. Below, the supplementary area takes 1 part of the height against 3 for
    // the upper half.
    auto *upper = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(buildSearch());
    left->addWidget(m_grid, 1);
    left->addWidget(buildCommands());
    upper->addLayout(left, 3);
    upper->addWidget(buildInput(), 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(upper, 3);
    layout->addWidget(buildSupplementary(), 1);

    platform::EnterMovesFocus::install(this);
}

TfrmRz1::~TfrmRz1()
{
    // HasDM is checked first because query() dereferences DM(). Closing the window during an edit
    // cancels the pending changes, so the shared query is not left in Edit or Insert.
    if (HasDM() && editing())
        platform::guarded([this] { query()->Cancel(); });
    RefreshHomeCountersIfShown(); // rooms, tenancies or bills may have changed
}

platform::Dataset *TfrmRz1::query() const
{
    // The window does not own the query; each call reads it again from the data module.
    return DM().cdsClient_into;
}

bool TfrmRz1::editing() const
{
    // Only Edit and Insert count, so a browsing or inactive query gives false.
    const State s = query()->state();
    return s == State::Edit || s == State::Insert;
}

QGroupBox *TfrmRz1::buildSearch()
{
    auto *box = new QGroupBox(QStringLiteral("快速定位"), this);
    box->setObjectName(QStringLiteral("GroupBox3"));
    box->setProperty("Tag", kFunctionNo);
    m_edtCheck = new QLineEdit(box);
    m_edtCheck->setObjectName(QStringLiteral("edtCheck"));
    m_edit1 = new QLineEdit(box);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2 = new QLineEdit(box);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    auto *find = button("BitBtn22", QStringLiteral("查询显示"), box);
    auto *history = button("BitBtn23", QStringLiteral("查询历史"), box);
    auto *all = button("btnRefresh", QStringLiteral("全部数据"), box);
    platform::OnClickGuarded(find, this, &TfrmRz1::BitBtn22Click);
    platform::OnClickGuarded(history, this, &TfrmRz1::btnHistoryClick);
    platform::OnClickGuarded(all, this, &TfrmRz1::btnRefreshClick);

    // the search texts on a line of their own, wide enough for a room code or a name
    auto *texts = new QHBoxLayout;
    // Each pair holds a caption and one of the search edits created above. Each edit gets its
    // label in front of it and stretch 1, so the three texts share the spare width.
    for (auto [caption, edit] : {std::pair {QStringLiteral("房号："), m_edtCheck},
             std::pair {QStringLiteral("内部编码："), m_edit1}, std::pair {QStringLiteral("主要客户："), m_edit2}}) {
        edit->setMinimumWidth(120);
        texts->addWidget(new QLabel(caption, box));
        texts->addWidget(edit, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(find);
    buttons->addWidget(history);
    buttons->addWidget(all);
    auto *rows = new QVBoxLayout(box);
    rows->addLayout(texts);
    rows->addLayout(buttons);
    return box;
}

QWidget *TfrmRz1::buildCommands()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *exportButton = button("btnExport", QStringLiteral("导出"), bar, kFunctionNo);
    auto *edit = button("btnEdit", QStringLiteral("编辑"), bar, kFunctionNo);
    auto *del = button("btnDel", QStringLiteral("删除"), bar, kFunctionNo);
    auto *save = button("btnSave", QStringLiteral("保存"), bar, kFunctionNo);
    auto *cancel = button("btnCancel", QStringLiteral("取消"), bar, kFunctionNo);
    // Both start disabled, because no row is being edited when the window opens.
    save->setEnabled(false);
    cancel->setEnabled(false);
    platform::OnClickGuarded(exportButton, this, &TfrmRz1::btnExportClick);
    platform::OnClickGuarded(edit, this, &TfrmRz1::btnEditClick);
    platform::OnClickGuarded(del, this, &TfrmRz1::btnDelClick);
    platform::OnClickGuarded(save, this, &TfrmRz1::btnSaveClick);
    platform::OnClickGuarded(cancel, this, &TfrmRz1::btnCancelClick);
    row->addStretch();
    for (QPushButton *b : {exportButton, edit, del, save, cancel})
        row->addWidget(b);
    return bar;
}

QGroupBox *TfrmRz1::buildInput()
{
    auto *box = new QGroupBox(QStringLiteral("客户入住输入框"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    box->setProperty("Tag", kFunctionNo);
    // Starts disabled for the same reason as the save and cancel buttons.
    box->setEnabled(false);
    platform::Dataset *q = query();
    auto *layout = new QVBoxLayout(box);

    auto *top = new QWidget(box);
    LabelGrid grid(top, 2);
    // Room code and client name are read-only. The client changes only through "选", whose callback
    // writes the chosen tenant into the row.
    auto *roomCode = bound<BoundLineEdit>(q, "fw_code", top);
    roomCode->setReadOnly(true);
    grid.add(QStringLiteral("房号："), roomCode);
    auto *client = bound<BoundLineEdit>(q, "zkhname", top);
    client->setReadOnly(true);
    auto *pick = button("BitBtn1", QStringLiteral("选"), top);
    platform::OnClickGuarded(pick, this, &TfrmRz1::BitBtn1Click);
    grid.add(QStringLiteral("主要客户："), client, pick);
    // Both payment-type fields offer the same PaymentTypeItems. The label is chosen by comparing
    // the field name.
    for (const char *field : {"jzlx_old", "jzlx"}) {
        auto *type = bound<platform::BoundComboBox>(q, field, top);
        type->setItems(PaymentTypeItems());
        grid.add(field == QLatin1String("jzlx_old") ? QStringLiteral("入住时收费类型：") : QStringLiteral("收费类型："),
            type);
    }
    grid.add(QStringLiteral("结算时间："), bound<BoundNumberEdit>(q, "jfdate", top),
        new QLabel(QStringLiteral("（号）<0到31的整数，0表示月底结算>"), top));
    grid.add(QStringLiteral("开始日期："), bound<BoundDateEdit>(q, "startdate", top));
    grid.add(QStringLiteral("结束日期："), bound<BoundDateEdit>(q, "enddate", top));
    grid.add(QStringLiteral("入住时租金有效期："), bound<BoundDateEdit>(q, "zjyxq", top));
    grid.add(QStringLiteral("租金有效期："), bound<BoundDateEdit>(q, "zjyxq_zx", top));
    auto *valid = bound<platform::BoundCheckBox>(q, "istrue", top);
    valid->setText(QStringLiteral("有效"));
    grid.add(QString(), valid);
    layout->addWidget(top);

    auto *readings = new QGroupBox(QStringLiteral("刻度初始化"), box);
    LabelGrid readingGrid(readings, 4);
    // Meter labels are created empty here and captioned in FormShow, where index i pairs
    // kMeterFields[i] with m_meterLabels[i]. kMeterFields must therefore not have more entries
    // than the 4 label slots.
    for (std::size_t i = 0; i < kMeterFields.size(); ++i) {
        auto *reading = bound<BoundNumberEdit>(q, kMeterFields[i], readings);
        BoundNumberEdit::setOwnRange(reading); // a meter's range, checked on "保存"
        m_meterLabels[i] = readingGrid.add(QString(), reading);
    }
    layout->addWidget(readings);

    auto *charges = new QGroupBox(QStringLiteral("入住预交"), box);
    LabelGrid chargeGrid(charges, 3);
    chargeGrid.add(QStringLiteral("每月租金："), bound<BoundNumberEdit>(q, "fwzj", charges));
    chargeGrid.add(QStringLiteral("租金递增日期："), bound<BoundDateEdit>(q, "zjdzrq", charges));
    chargeGrid.add(QStringLiteral("入住收房租天数："), bound<BoundNumberEdit>(q, "rzfzts", charges),
        new QLabel(QStringLiteral("（天）"), charges));
    // The fee labels follow the same pattern: they are captioned in FormShow, and kFeeFields must
    // fit the 8 slots of m_feeLabels.
    for (std::size_t i = 0; i < kFeeFields.size(); ++i)
        m_feeLabels[i] = chargeGrid.add(QString(), bound<BoundNumberEdit>(q, kFeeFields[i], charges));
    for (std::size_t i = 0; i < kDepositFields.size(); ++i) {
        auto *deposit = bound<BoundNumberEdit>(q, kDepositFields[i], charges);
        // Only the deposit fields recompute anything when left, and they recompute only the
        // deposit total. Rent and fees are stored as typed.
        connect(deposit, &QLineEdit::editingFinished, this, [this] { platform::guarded([this] { depositExit(); }); });
        // kDepositLabels is indexed together with kDepositFields, so it needs an entry for each
        // deposit field.
        chargeGrid.add(QString::fromUtf8(kDepositLabels[i]), deposit);
    }
    auto *total = bound<BoundNumberEdit>(q, "sbyj", charges);
    // Disabled because depositExit writes it rather than the operator.
    total->setEnabled(false);
    chargeGrid.add(QStringLiteral("押金合计："), total);
    chargeGrid.add(QStringLiteral("入住租金："), bound<BoundNumberEdit>(q, "yjfy", charges));
    chargeGrid.add(QStringLiteral("应收金额："), bound<BoundNumberEdit>(q, "ysje", charges));
    chargeGrid.add(QStringLiteral("实收金额："), bound<BoundNumberEdit>(q, "hj", charges));
    chargeGrid.add(QStringLiteral("欠费余额："), bound<BoundNumberEdit>(q, "yskye", charges));
    chargeGrid.add(QStringLiteral("财务收费日期："), bound<BoundDateEdit>(q, "kdrq", charges));
    auto *memo = bound<platform::BoundTextEdit>(q, "memo", charges);
    memo->setMaximumHeight(60);
    chargeGrid.add(QStringLiteral("详细说明："), memo);
    layout->addWidget(charges);
    return box;
}

QWidget *TfrmRz1::buildSupplementary()
{
    auto *area = new QWidget(this);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    platform::Dataset *rows = DM().cdsRzysk;

    m_rowsGrid = new platform::DataGrid(area);
    m_rowsGrid->setObjectName(QStringLiteral("cxGrid2"));
    GridColumn amount = moneyColumn("expand12", "金额");
    // The sum summary makes the footer show the total of the chosen tenancy's supplementary
    // payments.
    amount.summary = GridColumn::Summary::Sum;
    m_rowsGrid->setColumns({textColumn("name", "收费项目"), amount, dateColumn("expand9", "收费日期")});
    m_rowsGrid->setDataset(rows);
    row->addWidget(m_rowsGrid, 1);

    // shown only: the payments are entered and printed in their own window
    auto *box = new QGroupBox(QStringLiteral("入住补费用输入框"), area);
    box->setObjectName(QStringLiteral("GroupBox4"));
    box->setEnabled(false);
    LabelGrid grid(box, 1);
    grid.add(QStringLiteral("收费项目："), bound<BoundLineEdit>(rows, "name", box));
    grid.add(QStringLiteral("金额："), bound<BoundNumberEdit>(rows, "expand12", box));
    grid.add(QStringLiteral("收费日期："), bound<BoundDateEdit>(rows, "expand9", box));
    auto *memo = bound<platform::BoundTextEdit>(rows, "expand20", box);
    memo->setMaximumHeight(50);
    grid.add(QStringLiteral("详细说明："), memo);
    auto *buttons = new QWidget(box);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(button("BitBtn5", QStringLiteral("打印收费单"), buttons));
    buttonRow->addWidget(button("BitBtn6", QStringLiteral("编辑"), buttons));
    buttonRow->addWidget(button("BitBtn7", QStringLiteral("保存"), buttons));
    buttonRow->addWidget(button("BitBtn8", QStringLiteral("取消"), buttons));
    grid.addWide(buttons);
    row->addWidget(box, 1);
    return area;
}

void TfrmRz1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring the window. m_shown
    // makes FormShow run only on the first show from code, even if the window is hidden and shown
    // again.
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmRz1::FormShow()
{
    const AppState &app = appState();
    // The columns are assigned here, at first show, because the meter and fee captions are read
    // from appState().
    QList<GridColumn> columns {textColumn("glc", "管理处"), textColumn("fw_code", "房号"),
        textColumn("fwcode", "内部编码"), textColumn("zkhname", "主要客户"), moneyColumn("fwzj", "每月租金"),
        moneyColumn("yskye", "欠费余额"), textColumn("jzlx", "收费类型"), textColumn("jfdate", "结算时间"),
        dateColumn("zjdzrq", "租金递增日期"), dateColumn("startdate", "合同开始日期"),
        dateColumn("zjyxq_zx", "租金有效期"), dateColumn("enddate", "合同结束日期"), dateColumn("kdrq", "财务收费日期"),
        moneyColumn("ysje", "应收金额"), moneyColumn("hj", "财务实收金额"), moneyColumn("sbyj", "入住押金"),
        moneyColumn("yjfy", "入住租金")};
    // jznum is loaded as a column but kept hidden.
    GridColumn heads = textColumn("jznum", "居住人数");
    heads.visible = false;
    columns << heads;
    for (std::size_t i = 0; i < kMeterFields.size(); ++i) {
        // MeterNames needs an entry for each meter field; the same name captions the input label
        // and the grid column.
        m_meterLabels[i]->setText(app.MeterNames.at(i) + QStringLiteral("刻度："));
        columns << GridColumn::of(
            latin(kMeterFields[i]), app.MeterNames.at(i) + QStringLiteral("刻度"), GridColumn::Kind::Number);
    }
    for (std::size_t i = 0; i < kFeeFields.size(); ++i) {
        // FeeCaptions likewise needs an entry for each fee field.
        m_feeLabels[i]->setText(app.FeeCaptions.at(i) + QStringLiteral("："));
        columns << GridColumn::of(latin(kFeeFields[i]), app.FeeCaptions.at(i), GridColumn::Kind::Money);
    }
    columns << moneyColumn("yj1", "房屋押金") << moneyColumn("yj2", "水电押金") << moneyColumn("yj3", "设备押金")
            << moneyColumn("yj4", "其他押金") << textColumn("memo", "详细说明");
    m_grid->setColumns(columns);

    // The supplementary rows are closed first, so the lower grid stays empty until a tenancy row
    // is clicked.
    platform::guarded([this] {
        DM().cdsRzysk->Close();
        btnRefreshClick();
    });
}

void TfrmRz1::btnRefreshClick()
{
    // Recorded as All so that reloadList repeats this plain listing of current tenancies with no
    // search text.
    m_listing = Listing::All;
    correction::OpenTenancies(*query(), correction::Listing::Current);
}

void TfrmRz1::search(bool history)
{
    // Search and History both pass the three texts and differ only in the listing. For example,
    // room code "A101" with "查询历史" sets History and calls OpenTenancies(History, "A101", "", "").
    m_listing = history ? Listing::History : Listing::Search;
    correction::OpenTenancies(*query(), history ? correction::Listing::History : correction::Listing::Current,
        m_edtCheck->text(), m_edit1->text(), m_edit2->text());
}

void TfrmRz1::reloadList()
{
    // Repeats whichever of the three listings was last chosen. The supplementary rows are then
    // closed, because the tenancy they belonged to may have moved or gone.
    if (m_listing == Listing::All)
        btnRefreshClick();
    else
        search(m_listing == Listing::History);
    DM().cdsRzysk->Close();
}

void TfrmRz1::BitBtn22Click()
{
    search(false);
}

void TfrmRz1::btnHistoryClick()
{
    search(true);
}

void TfrmRz1::gridCellClick()
{
    // Loads the payments of whatever row the tenancy query currently stands on.
    correction::LoadSupplementaryRows(*query(), *DM().cdsRzysk);
}

void TfrmRz1::btnEditClick()
{
    platform::Dataset &t = *query();
    // With an inactive or empty query, a message is shown and Edit is never called.
    if (!t.Active() || t.IsEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有可编辑的数据!"));
        return;
    }
    t.Edit();
    EnterEditMode(this, true);
}

void TfrmRz1::btnSaveClick()
{
    // Nothing is written unless the query is being edited and CheckNumberEdits accepts the number
    // fields of this window, including the meter ranges set in buildInput.
    if (!editing() || !platform::CheckNumberEdits(this))
        return;
    // Done leaves edit mode with the row kept. Refused stays in edit mode, so the operator can
    // correct what was typed.
    switch (correction::SaveCorrection(*query())) {
    case stale::Outcome::Done:
        LeaveEditMode(this, true);
        break;
    case stale::Outcome::Changed:
        // what was typed rests on a row that no longer holds: dropped, the list shown as it now stands
        query()->Cancel();
        LeaveEditMode(this, true);
        reloadList();
        break;
    case stale::Outcome::Refused:
        break;
    }
}

void TfrmRz1::btnCancelClick()
{
    query()->Cancel();
    LeaveEditMode(this, true);
}

void TfrmRz1::btnDelClick()
{
    // Only a Changed outcome reloads the list. Otherwise the query stays as DeleteTenancy left it.
    if (correction::DeleteTenancy(*query()) == stale::Outcome::Changed)
        reloadList();
}

void TfrmRz1::btnExportClick()
{
    // Exports the upper grid with the columns FormShow gave it.
    GetAllClass().Form().ExportGridToExcel(*m_grid);
}

void TfrmRz1::BitBtn1Click()
{
    // The picker's callback writes the chosen tenant into the query's current row through
    // tenancy::TakeChosenClient.
    OpenPicker(new TfrmSel_client, this, [this] { tenancy::TakeChosenClient(*query()); });
}

void TfrmRz1::depositExit()
{
    // Outside an edit, leaving a deposit field does not touch the row.
    if (!editing())
        return;
    checkin::ApplyDepositTotal(*query());
}
