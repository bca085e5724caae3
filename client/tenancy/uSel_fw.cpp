/*
 * Backs the room picker on the shared picker base. The constructor lays out the room grid and two
 * filters, room number and internal code. The overrides load every room, filter by both texts,
 * clear the chosen room in AppState or pass on the current row, all through the PickerData
 * helpers.
 */
#include "client/tenancy/uSel_fw.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/tenancy/PickerData.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QLineEdit>

namespace {

using platform::GridColumn;

} // namespace

TfrmSel_fw::TfrmSel_fw(QWidget *parent)
    : TfrmSelBase(QStringLiteral("frmSel_fw"), QStringLiteral("房屋选择窗体"), QStringLiteral("cxGrid2"),
        QStringLiteral("cxGridDBTableView2"), parent)
    , cdsFw(new platform::Dataset(
          QStringLiteral("cdsFw"), QStringLiteral("select * from baseinfo where flag=4"), 0, this))
    , m_edit1(addFilterEdit(QStringLiteral("Edit1"), QStringLiteral("房号：")))
    , m_edit2(addFilterEdit(QStringLiteral("Edit2"), QStringLiteral("内部编码：")))
{
    // expand23 is one of the grid's columns but is never shown.
    GridColumn hidden = GridColumn::of("expand23", QStringLiteral("expand23"));
    hidden.visible = false;
    grid()->setColumns({
        GridColumn::of("expand30", QStringLiteral("管理处")),
        GridColumn::lookup("expand7", QStringLiteral("楼栋号"), DM().cdsAdd, "expand4", "expand4"),
        GridColumn::of("code", QStringLiteral("房号")),
        GridColumn::of("dxze", QStringLiteral("内部编码")),
        GridColumn::of("expand18", QStringLiteral("出租类型")),
        GridColumn::lookup("expand8", QStringLiteral("房屋类型"), DM().cdsHx, "id", "code"),
        GridColumn::of("expand5", QStringLiteral("房屋租金"), GridColumn::Kind::Money),
        GridColumn::of("expand10", QStringLiteral("已入住"), GridColumn::Kind::Check),
        hidden,
    });
    grid()->setDataset(cdsFw);
}

TfrmSel_fw::~TfrmSel_fw() = default;

void TfrmSel_fw::clearChoice()
{
    appState().SelectedRoomId.clear();
}

void TfrmSel_fw::loadAll()
{
    OpenAllRooms(*cdsFw);
}

void TfrmSel_fw::search()
{
    // Both filter texts are passed exactly as typed, empty ones included.
    OpenRoomsMatching(*cdsFw, m_edit1->text(), m_edit2->text());
}

void TfrmSel_fw::choose()
{
    ChooseRoom(*cdsFw);
}
