/*
 * Opens the room and tenant picker lists: every room (baseinfo flag 4) and every current tenant
 * (flag 2, istrue 1), with optional contains-filters. Choosing copies the picked row's fields into
 * the shared application state. The copy happens only after every field has been read, so a failed
 * read changes no selection.
 */
#include "client/tenancy/PickerData.h"
#include "platform/data/LikePattern.h"

#include "client/core/AppState.h"
#include "lib/AllClass.h"
#include "platform/data/Dataset.h"

namespace {

// The filters are appended to these bases with " and ".
const QString kRooms = QStringLiteral("select * from baseinfo where flag=4");
const QString kClients = QStringLiteral("select * from baseinfo where flag=2 and istrue=1");

void open(platform::Dataset &query, const QString &sql, const QVariantList &params = {})
{
    GetAllClass().DataType().OpenSql(sql, query, params);
}

bool hasCurrentRow(const platform::Dataset &query)
{
    // Row() < 0 covers a non-empty list with no row selected.
    return query.Active() && !query.IsEmpty() && query.Row() >= 0;
}

QString text(platform::Dataset &query, const char *field)
{
    return query.FieldByName(QString::fromLatin1(field)).AsString();
}

} // namespace

void OpenAllRooms(platform::Dataset &query)
{
    open(query, kRooms);
}

void OpenRoomsMatching(platform::Dataset &query, const QString &roomCode, const QString &internalCode)
{
    // The dxze column is the one filtered by the internal code; parameters follow the clause
    // order.
    open(query,
        kRooms + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("code")) + QStringLiteral(" and ")
            + platform::LikeContainsSql(QStringLiteral("dxze")),
        {platform::LikeContains(roomCode), platform::LikeContains(internalCode)});
}

void OpenAllClients(platform::Dataset &query)
{
    open(query, kClients);
}

void OpenClientsMatching(platform::Dataset &query, const QString &name)
{
    open(query, kClients + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("name")),
        {platform::LikeContains(name)});
}

void OpenRoomCodes(platform::Dataset &query)
{
    open(query, QStringLiteral("select id, code from baseinfo where flag=4"));
}

bool ChooseRoom(platform::Dataset &rooms)
{
    if (!hasCurrentRow(rooms))
        return false;
    // read first, so a failing read changes nothing
    const QString values[] = {text(rooms, "id"), text(rooms, "code"), text(rooms, "expand30"), text(rooms, "dxze"),
        text(rooms, "expand6"), text(rooms, "zdb")};
    AppState &app = appState();
    // The assignments run only after all six reads have succeeded.
    app.SelectedRoomId = values[0];
    app.SelectedRoomCode = values[1];
    app.SelectedRoomOffice = values[2];
    app.SelectedRoomInternalCode = values[3];
    app.SelectedRoomWaterMeter = values[4];
    app.SelectedRoomPowerMeter = values[5];
    return true;
}

bool ChooseClient(platform::Dataset &clients)
{
    if (!hasCurrentRow(clients))
        return false;
    // The same read-first order applies as in ChooseRoom.
    const QString values[]
        = {text(clients, "id"), text(clients, "name"), text(clients, "expand4"), text(clients, "expand2")};
    AppState &app = appState();
    app.SelectedClientId = values[0];
    app.SelectedClientName = values[1];
    app.SelectedClientPhone = values[2];
    app.SelectedClientIdNumber = values[3];
    return true;
}
