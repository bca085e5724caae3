/*
 * Overwrites a room's reference rent, balance, rent-valid-until date and check-out date directly
 * on the data module's room query cdsFw. The grid, the bound editors and the buttons all work on
 * that one dataset. btnEditClick puts the current row into Edit, btnSaveClick posts it and
 * btnCancelClick cancels it. setEditing swaps which controls are enabled, so the row cannot move
 * or the list reload while a change is pending. The list opens itself on the first non-spontaneous
 * show.
 */
#include "client/tenancy/uYskbg.h"
#include "client/core/HomePage.h"
#include "client/core/Buttons.h"

#include "client/core/DataModule.h"
#include "client/core/EditMode.h"
#include "client/tenancy/RoomRecords.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <tuple>

namespace {

using platform::GridColumn;
using State = platform::Dataset::State;

} // namespace

TfrmYskbg::TfrmYskbg(QWidget *parent)
    : QDialog(parent)
    , m_grid(new platform::DataGrid(this))
    , m_filter(new QGroupBox(QStringLiteral("快速定位"), this))
    , m_box(new QGroupBox(QStringLiteral("房屋信息编辑框"), this))
    , m_edit1(new QLineEdit(m_filter))
    , m_edit2(new QLineEdit(m_filter))
    , m_btnEdit(NamedButton("btnEdit", QStringLiteral("编辑"), this))
    , m_btnSave(NamedButton("btnSave", QStringLiteral("保存"), this))
    , m_btnCancel(NamedButton("btnCancel", QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("frmYskbg"));
    setWindowTitle(QStringLiteral("房屋信息强行变更"));
    resize(1000, 680);
    using Kind = GridColumn::Kind;

    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setColumns({GridColumn::of("code", QStringLiteral("房号")),
        GridColumn::of("expand30", QStringLiteral("管理处")), GridColumn::of("dxze", QStringLiteral("内部编码")),
        GridColumn::of("yskye", QStringLiteral("预收款余额"), Kind::Money),
        GridColumn::of("zjyxq", QStringLiteral("租金有效期"), Kind::Date),
        GridColumn::of("expand9", QStringLiteral("退房日期"), Kind::Date),
        GridColumn::of("expand5", QStringLiteral("房屋租金"), Kind::Money),
        GridColumn::of("ckzj", QStringLiteral("参考租金"), Kind::Money),
        GridColumn::of("expand18", QStringLiteral("出租类型")),
        GridColumn::of("expand1", QStringLiteral("面积"), Kind::Number),
        GridColumn::of("expand2", QStringLiteral("朝向")),
        GridColumn::of("expand10", QStringLiteral("已入住"), Kind::Check)});
    // The grid and every bound editor use query(), the same DM().cdsFw, so they share one current
    // row.
    m_grid->setDataset(query());

    m_filter->setObjectName(QStringLiteral("GroupBox2"));
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    auto *all = NamedButton("btnRefresh", QStringLiteral("全部数据"), m_filter);
    auto *filter = NamedButton("BitBtn22", QStringLiteral("查询显示"), m_filter);
    auto *filterRow = new QHBoxLayout(m_filter);
    filterRow->addWidget(new QLabel(QStringLiteral("房号："), m_filter));
    filterRow->addWidget(m_edit1);
    filterRow->addWidget(new QLabel(QStringLiteral("内部编码："), m_filter));
    filterRow->addWidget(m_edit2);
    filterRow->addWidget(filter);
    filterRow->addWidget(all);
    filterRow->addStretch();

    m_box->setObjectName(QStringLiteral("GroupBox1"));
    auto *form = new QFormLayout(m_box);
    auto *code = new platform::BoundLineEdit(m_box);
    code->setObjectName(QStringLiteral("edtcode"));
    // The room number is shown in the edit box but can never be changed here.
    code->bind(query(), QStringLiteral("code"));
    code->setReadOnly(true);
    form->addRow(QStringLiteral("房号："), code);
    // m_numbers keeps creation order, so m_numbers.first() is edtckzj, the editor btnEditClick
    // focuses.
    for (const auto &[name, field, caption] :
        {std::tuple {"edtckzj", "ckzj", "参考租金："}, std::tuple {"edtyskye", "yskye", "预收款余额："}}) {
        auto *e = new platform::BoundNumberEdit(m_box);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(query(), QString::fromLatin1(field));
        m_numbers << e;
        form->addRow(QString::fromUtf8(caption), e);
    }
    for (const auto &[name, field, caption] :
        {std::tuple {"edtzjyxq", "zjyxq", "租金有效期："}, std::tuple {"edtexpand9", "expand9", "退房日期："}}) {
        auto *e = new platform::BoundDateEdit(m_box);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(query(), QString::fromLatin1(field));
        m_dates << e;
        form->addRow(QString::fromUtf8(caption), e);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnEdit);
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_box);
    layout->addLayout(buttons);
    platform::OnClickGuarded(all, this, &TfrmYskbg::btnRefreshClick);
    platform::OnClickGuarded(filter, this, &TfrmYskbg::BitBtn22Click);
    platform::OnClickGuarded(m_btnEdit, this, &TfrmYskbg::btnEditClick);
    platform::OnClickGuarded(m_btnSave, this, &TfrmYskbg::btnSaveClick);
    platform::OnClickGuarded(m_btnCancel, this, &TfrmYskbg::btnCancelClick);
    // Starts in browsing: Edit, the grid and the filter are enabled; Save, Cancel and the edit box
    // are disabled.
    setEditing(false);
    // The check is whether Save is enabled, that is whether the window thinks it is editing; the
    // action puts the controls back to browsing so they match the dataset again.
    LeaveEditModeWhenRowEnds(
        this, query(), [this] { return m_btnSave->isEnabled(); }, [this] { setEditing(false); });
    platform::EnterMovesFocus::install(this);
}

// HasDM is checked first so no cancel is tried once the data module is gone; the home counters are
// refreshed either way.
TfrmYskbg::~TfrmYskbg()
{
    // a change left unsaved when the window closes is dropped
    if (HasDM() && editing())
        platform::guarded([] { DM().cdsFw->Cancel(); });
    RefreshHomeCountersIfShown(); // rooms, tenancies or bills may have changed
}

platform::Dataset *TfrmYskbg::query() const
{
    return DM().cdsFw;
}

bool TfrmYskbg::editing() const
{
    // The state is read from the dataset, not from the buttons: Edit or Insert counts as editing,
    // every other state does not.
    const State s = query()->state();
    return s == State::Edit || s == State::Insert;
}

void TfrmYskbg::setEditing(bool on)
{
    m_btnEdit->setEnabled(!on);
    m_grid->setEnabled(!on);
    m_filter->setEnabled(!on); // a new list would drop the change being made
    m_btnSave->setEnabled(on);
    m_btnCancel->setEnabled(on);
    m_box->setEnabled(on);
}

void TfrmYskbg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first non-spontaneous show loads the list; later shows, such as restoring from
    // minimized, keep the current list and row.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    platform::guarded([this] { btnRefreshClick(); });
}

void TfrmYskbg::btnRefreshClick()
{
    // Replaces the list with every room; both loaders pass false to the SQL builder in the same
    // way.
    rooms::OpenStatement(*query(), rooms::AllRoomsSql(false));
}

void TfrmYskbg::BitBtn22Click()
{
    // The filter box is disabled while editing, so this reload can never discard a pending change.
    rooms::OpenStatement(*query(), rooms::RoomFilterSql(m_edit1->text(), m_edit2->text(), false));
}

void TfrmYskbg::btnEditClick()
{
    platform::Dataset &room = *query();
    // A closed dataset, an empty result or no current row (Row() below zero) only shows a message,
    // and the window stays in browsing.
    if (!room.Active() || room.IsEmpty() || room.Row() < 0) {
        platform::messages().messageBox(QStringLiteral("没有需要编辑的房屋信息！"));
        return;
    }
    room.Edit();
    setEditing(true);
    m_numbers.first()->setFocus();
}

void TfrmYskbg::btnSaveClick()
{
    // A click with nothing pending does nothing, not even a reset of the buttons.
    if (!editing())
        return;
    // nothing is written while a number is wrong
    if (!platform::CheckNumberEdits(this))
        return;
    // setEditing(false) runs only after Post returns, so if Post throws, the window stays in
    // editing with the change still pending.
    query()->Post();
    setEditing(false);
}

void TfrmYskbg::btnCancelClick()
{
    // Cancel is called only when a change is pending; the controls return to browsing in both
    // cases.
    if (editing())
        query()->Cancel();
    setEditing(false);
}
