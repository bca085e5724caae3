#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace platform {
class Dataset;
namespace appserver {
class AppServerClient;
struct ServerSettings;
} // namespace appserver
} // namespace platform

// What the tenant window does to the data, without the window.

// The codes of the tenant types (kind 115), in query order.
QStringList TenantTypeCodes();

// Fills the values of a new tenant row: its code (the id as text), the operator's company, the room mark 1 and
// today as the registration date.
void FillNewTenant(platform::Dataset &clients, const QString &id, const QDate &today);

// Fills birth date, sex and, when the region table knows the code, native place of the pending tenant row from a
// valid identity number. False, filling nothing, when the number is not valid or no row is pending.
bool FillFromIdNumber(platform::Dataset &clients, const QString &idNumber);

// Deregisters the current tenant: istrue false, expand16 today, posted with the save stamp and the list read again
// (the tenant leaves the list of current tenants). The row is never deleted. Nothing happens on an empty list
// (false). A failed post raises, leaving the row as it was.
bool DeregisterTenant(platform::Dataset &clients, const QDate &today);

// The blacklist question to the vendor's application server.
enum class BlacklistAnswer {
    NotAsked, // no server configured: nothing was sent
    NotListed,
    Listed,
    Failed, // the server could not be reached or did not answer properly; `error` says why
};

struct BlacklistResult
{
    BlacklistAnswer answer = BlacklistAnswer::NotAsked;
    QString error;
};

// The server of login.ini (server1, dk, zjc).
platform::appserver::ServerSettings BlacklistServerSettings();

// Asks whether the identity number is on the blacklist and waits for the answer (user input is held back
// meanwhile). The number is sent as typed and written nowhere else.
BlacklistResult AskBlacklist(platform::appserver::AppServerClient &client, const QString &idNumber);
