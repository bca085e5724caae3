/*
 * Carries out the tenant window's data work. It reads the tenant-type codes, fills a new row, and
 * fills a pending row from a parsed identity number. It also deregisters a tenant with a rollback
 * on failure, and asks the application server whether a number is blacklisted. AskBlacklist folds
 * every outcome of the call into one of four answers.
 */
#include "client/tenancy/ClientData.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/ascidnum.h"
#include "lib/AllClass.h"
#include "platform/appserver/AppServerClient.h"
#include "platform/appserver/CallWithLocalLoop.h"
#include "platform/appserver/ServerSettings.h"
#include "platform/data/Dataset.h"

namespace {

using State = platform::Dataset::State;

// Only a row being inserted or edited may be written by FillFromIdNumber.
bool isPending(const platform::Dataset &query)
{
    return query.state() == State::Insert || query.state() == State::Edit;
}

void set(platform::Dataset &query, const char *field, const QVariant &value)
{
    query.FieldByName(QString::fromLatin1(field)).SetValue(value);
}

} // namespace

QStringList TenantTypeCodes()
{
    // The shared cdsPublic dataset is reopened here, so its previous contents are replaced.
    platform::Dataset &types = *DM().cdsPublic;
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from baseinfo where flag=115"), types);
    QStringList codes;
    const int code = types.FieldIndex(QStringLiteral("code"));
    // Values are read by row index, so the dataset's cursor is never moved.
    for (int row = 0; row < types.RecordCount(); ++row)
        codes << types.Value(row, code).toString();
    return codes;
}

void FillNewTenant(platform::Dataset &clients, const QString &id, const QDate &today)
{
    set(clients, "code", id);
    set(clients, "expand7", appState().CompanyName);
    set(clients, "expand8", 1);
    set(clients, "expand15", today.toString(Qt::ISODate));
}

bool FillFromIdNumber(platform::Dataset &clients, const QString &idNumber)
{
    if (!isPending(clients) || idNumber.isEmpty())
        return false;
    TIDNumInfo info;
    if (!ParseIdNumber(idNumber, info))
        return false;
    // The native place is written only when the area lookup succeeds. Birth date is always written
    // once the number parses, and any sex value other than 1 or 2 leaves expand1 untouched.
    if (FillAreaName(info))
        set(clients, "expand5", info.AreaName);
    set(clients, "expand9", info.BirthDate.toString(Qt::ISODate));
    if (info.Sex == 1)
        set(clients, "expand1", QStringLiteral("男"));
    else if (info.Sex == 2)
        set(clients, "expand1", QStringLiteral("女"));
    return true;
}

bool DeregisterTenant(platform::Dataset &clients, const QDate &today)
{
    if (!clients.Active() || clients.IsEmpty() || clients.Row() < 0)
        return false;
    // If the edit or the post throws, Cancel restores the row and the error goes on to the caller.
    // The list is reread only after a successful post.
    clients.Edit();
    try {
        set(clients, "istrue", 0);
        set(clients, "expand16", today.toString(Qt::ISODate));
        PostRecord(clients);
    } catch (...) {
        clients.Cancel();
        throw;
    }
    ReopenQuery(clients);
    return true;
}

platform::appserver::ServerSettings BlacklistServerSettings()
{
    const AppState &app = appState();
    return platform::appserver::ServerSettings::FromTexts(app.AppServerAddress, app.AppServerPort, app.AppServerName);
}

BlacklistResult AskBlacklist(platform::appserver::AppServerClient &client, const QString &idNumber)
{
    // An unconfigured client sends nothing at all.
    if (!client.isConfigured())
        return {BlacklistAnswer::NotAsked, QString()};
    const platform::appserver::CallResult result
        = platform::appserver::CallWithLocalLoop(client, platform::appserver::FIsHmd(idNumber));
    // A call that finds no configuration counts as not asked rather than as failed.
    if (result.status == platform::appserver::CallStatus::NotConfigured)
        return {BlacklistAnswer::NotAsked, QString()};
    if (!result.ok())
        return {BlacklistAnswer::Failed, result.error};
    return {result.isListed() ? BlacklistAnswer::Listed : BlacklistAnswer::NotListed, QString()};
}
