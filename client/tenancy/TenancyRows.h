#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform {
class Dataset;
}

// Reading and writing the tenancy row (client_into) of a query, and the statements that tie a tenancy to its
// room and tenant. Shared by check-in, its correction and the supplementary payments.
namespace tenancy {

QString Text(platform::Dataset &row, const char *field);
double Number(platform::Dataset &row, const char *field);
QDate Date(platform::Dataset &row, const char *field);
void Set(platform::Dataset &row, const char *field, const QVariant &value);
// A date, or null when it is not valid.
QVariant DateOrNull(const QDate &date);
// A stored text as a number; 0 when it is empty or no number.
double NumberOrZero(const QString &text);

// The tenant the tenant picker chose, into a tenancy row being inserted or edited (nothing when none was chosen).
void TakeChosenClient(platform::Dataset &row);

// The code of the room's building (kind 16, its number expand4 matched by the room's expand7); empty when none.
QString BuildingCodeOfRoom(const QVariant &roomId);
// The tenant lives in the room: expand8, zdb and expand6 of the tenant row.
void LinkTenantToRoom(
    const QVariant &tenantId, const QVariant &roomId, const QString &roomCode, const QString &buildingCode);
// The room's kind-27 records are marked done by the check-in.
void CloseRoomRecords(const QVariant &roomId);

// Runs an operation's statements and then posts the row (save stamp), all in one transaction. Anything that
// fails rolls the whole operation back, leaves the row pending with the values it had, and shows failureText
// with the reason ("提示信息"). True when everything landed.
bool CommitWithRow(platform::Dataset &row, const QString &failureText, const std::function<void()> &statements);

// Runs statements in one transaction; a failure rolls back and shows failureText with the reason. True when
// everything landed.
bool Commit(const QString &failureText, const std::function<void()> &statements);

} // namespace tenancy
