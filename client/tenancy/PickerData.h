#pragma once

#include <QString>

namespace platform {
class Dataset;
}

// The lists of the room and tenant pickers and the hand-over of a chosen row. Typed filter texts are plain text
// (quotes, "%" and "_" match themselves); a NULL column compares as an empty text, so empty filters list every row.

// Every room (occupied or vacant).
void OpenAllRooms(platform::Dataset &query);
// Rooms whose number contains roomCode and whose internal code contains internalCode.
void OpenRoomsMatching(platform::Dataset &query, const QString &roomCode, const QString &internalCode);
// Every registered tenant that is not deregistered.
void OpenAllClients(platform::Dataset &query);
// Those of them whose name contains name.
void OpenClientsMatching(platform::Dataset &query, const QString &name);
// Every room's id and number, for showing a tenant's room.
void OpenRoomCodes(platform::Dataset &query);

// Copies the current row into the room (tenant) picker results, all values together. False, touching nothing, when
// the list has no current row.
bool ChooseRoom(platform::Dataset &rooms);
bool ChooseClient(platform::Dataset &clients);
