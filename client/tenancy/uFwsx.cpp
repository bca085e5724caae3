/*
 * Lets the operator set each room's order number bm_id directly in a grid over the data module's
 * room query, keep it, or clear every order number at once. The first non-spontaneous show opens
 * the query with all rooms. Save posts an edit that is still pending. Reset clears the numbers
 * through rooms::ResetRoomOrder and opens the query again, so the grid shows the cleared values.
 */
#include "client/tenancy/uFwsx.h"

#include "client/core/DataModule.h"
#include "client/tenancy/RoomRecords.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

using platform::GridColumn;
using State = platform::Dataset::State;

// True only for an open query with at least one row and a current row; both buttons do nothing
// otherwise, so an unopened or empty list gives no message at all.
bool hasRooms(platform::Dataset &rooms)
{
    return rooms.Active() && !rooms.IsEmpty() && rooms.Row() >= 0;
}

} // namespace

TfrmFwsx::TfrmFwsx(QWidget *parent)
    : QDialog(parent)
    , m_grid(new platform::DataGrid(this))
{
    setObjectName(QStringLiteral("frmFwsx"));
    setWindowTitle(QStringLiteral("房屋信息显示的顺序调整窗体"));
    resize(640, 600);

    GridColumn order = GridColumn::of("bm_id", QStringLiteral("顺序序号"));
    order.kind = GridColumn::Kind::Number;
    order.format = QStringLiteral("0");
    order.editable = true;
    order.wholeNumber = true;
    order.minimum = 0; // counted from 0, the first room
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setColumns({GridColumn::of("expand30", QStringLiteral("管理处")),
        GridColumn::of("code", QStringLiteral("房号")), GridColumn::of("dxze", QStringLiteral("内部编码")), order});
    m_grid->setDataset(query());
    const RowStyle &style = DM().RowStyles[1];
    m_grid->setColumnStyle(QStringLiteral("bm_id"), {style.Background, style.Text});

    auto *note = new QLabel(QStringLiteral("房屋信息功能的房屋顺序将按照顺序序号进行前后显示，直接改变顺序序号，"
                                           "序号输入整数，从0开始输入，0为最上面第一个。"),
        this);
    note->setWordWrap(true);
    auto *save = new QPushButton(QStringLiteral("保存新序号"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setAutoDefault(false);
    auto *reset = new QPushButton(QStringLiteral("清除全部顺序序号"), this);
    reset->setObjectName(QStringLiteral("BitBtn3"));
    reset->setAutoDefault(false);
    platform::OnClickGuarded(save, this, &TfrmFwsx::btnSaveClick);
    platform::OnClickGuarded(reset, this, &TfrmFwsx::BitBtn3Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(reset);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(note);
    layout->addLayout(buttons);
}

TfrmFwsx::~TfrmFwsx() = default;

platform::Dataset *TfrmFwsx::query() const
{
    return DM().cdsFw;
}

void TfrmFwsx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, and every show after the first do
    // not open the query again, so a list that was scrolled or edited is kept.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    platform::guarded([this] { FormShow(); });
}

void TfrmFwsx::FormShow()
{
    // an order typed into the list is written at once
    rooms::OpenStatement(*query(), rooms::AllRoomsSql());
}

void TfrmFwsx::btnSaveClick()
{
    platform::Dataset &rooms = *query();
    if (!hasRooms(rooms))
        return;
    // A number typed into the current row may still be pending in the dataset; posting it here
    // writes it before the success message.
    if (rooms.state() == State::Edit || rooms.state() == State::Insert)
        rooms.Post();
    platform::messages().messageBox(QStringLiteral("新序号保存成功！"));
}

void TfrmFwsx::BitBtn3Click()
{
    if (!hasRooms(*query()))
        return;
    if (!platform::messages().confirm(QStringLiteral("确定要清除所有的顺序序号吗？")))
        return;
    rooms::ResetRoomOrder();
    platform::messages().messageBox(QStringLiteral("序号清除成功！"));
    // Opens the list again so the grid shows the order numbers as they are after the reset.
    FormShow();
}
