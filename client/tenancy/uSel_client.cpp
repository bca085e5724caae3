/*
 * Backs the tenant picker on the shared picker base. The constructor builds the grid and the one
 * name filter. The four overrides load, filter, clear or pass on the choice through the PickerData
 * helpers.
 */
#include "client/tenancy/uSel_client.h"

#include "client/core/AppState.h"
#include "client/tenancy/PickerData.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QLineEdit>

using platform::GridColumn;

TfrmSel_client::TfrmSel_client(QWidget *parent)
    : TfrmSelBase(QStringLiteral("frmSel_client"), QStringLiteral("客户选择窗体"), QStringLiteral("cxGrid3"),
        QStringLiteral("cxGridEmpType"), parent)
    , cdsClient(new platform::Dataset(
          QStringLiteral("cdsClient"), QStringLiteral("select * from baseinfo where flag=4"), 0, this))
    , m_rooms(new platform::Dataset(this))
    , m_edit1(addFilterEdit(QStringLiteral("Edit1"), QStringLiteral("客户名称：")))
{
    grid()->setColumns({
        // The room column shows the code of the m_rooms row whose id matches expand8, and loadAll
        // opens m_rooms before the tenants.
        GridColumn::lookup("expand8", QStringLiteral("房号"), m_rooms, "id", "code"),
        GridColumn::of("name", QStringLiteral("客户名称")),
        GridColumn::of("expand1", QStringLiteral("性别")),
        GridColumn::of("expand2", QStringLiteral("身份证号")),
    });
    grid()->setDataset(cdsClient);
}

TfrmSel_client::~TfrmSel_client() = default;

void TfrmSel_client::clearChoice()
{
    appState().SelectedClientId.clear();
}

void TfrmSel_client::loadAll()
{
    OpenRoomCodes(*m_rooms);
    OpenAllClients(*cdsClient);
}

void TfrmSel_client::search()
{
    // Only cdsClient is reloaded; m_rooms keeps the rows loadAll opened.
    OpenClientsMatching(*cdsClient, m_edit1->text());
}

void TfrmSel_client::choose()
{
    ChooseClient(*cdsClient);
}
