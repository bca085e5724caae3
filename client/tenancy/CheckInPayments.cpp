/*
 * Lists the current tenancies that still owe a balance, stages a new instalment row (baseinfo flag
 * 116) for the selected one, posts it, and describes its charge sheet. The calls run in that
 * order. AppendInstalment reads the tenancies' current row, and SaveInstalment later reads back
 * only the ids that AppendInstalment copied into the pending row. Inside one transaction the save
 * locks the room and the tenancy, checks that the tenancy is still the room's current one, and
 * then moves the amount. ChargeSheetJob takes the id returned by the save. The operator's name
 * comes from the shared application state.
 */
#include "client/tenancy/CheckInPayments.h"
#include "platform/data/LikePattern.h"

#include "client/core/AppState.h"
#include "client/core/Balances.h"
#include "client/core/DataModule.h"
#include "client/core/LockOrder.h"
#include "client/core/PrintReport.h"
#include "client/core/RecordHelpers.h"
#include "client/core/StaleRows.h"
#include "client/tenancy/TenancyRows.h"
#include "lib/AllClass.h"
#include "lib/Money.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Messages.h"

namespace payments {

namespace {

using tenancy::Set;

// Converts once to integer units, so every balance move of one save subtracts exactly the same
// whole number.
std::int64_t units(double amount)
{
    return money::ToUnits(amount);
}

// Lowers the balance of one row (and raises another column, when named) by the amount, exactly to the cent.
void moveBalance(
    const QString &table, const QString &where, const QVariant &id, std::int64_t amount, const char *received = nullptr)
{
    // The same value moves in opposite directions: yskye falls by amount and the named column
    // rises by it.
    QList<AmountMove> moves {{QStringLiteral("yskye"), -amount}};
    if (received)
        moves.append({QString::fromLatin1(received), amount});
    // Every move applies to the single row that `where` selects with `id` as its only parameter.
    MoveAmounts(table, where, id, moves);
}

} // namespace

void OpenOwingTenancies(
    platform::Dataset &tenancies, const QString &roomCode, const QString &internalCode, const QString &clientName)
{
    // The three LIKE clauses take their parameters in list order: room code, internal code, client
    // name.
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from client_into where istrue=1 and yskye<>0 and ")
            + platform::LikeContainsSql(QStringLiteral("fw_code")) + QStringLiteral(" and ")
            + platform::LikeContainsSql(QStringLiteral("fwcode")) + QStringLiteral(" and ")
            + platform::LikeContainsSql(QStringLiteral("zkhname")) + QStringLiteral(" order by kdrq"),
        tenancies,
        {platform::LikeContains(roomCode), platform::LikeContains(internalCode), platform::LikeContains(clientName)});
}

bool AppendInstalment(platform::Dataset &tenancies, platform::Dataset &rows)
{
    if (!tenancies.Active() || tenancies.IsEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有要补入住收款的入住信息！"));
        return false;
    }
    const QVariant tenancyId = tenancies.FieldByName(QStringLiteral("id")).Value();
    // The instalment list is opened only when it is closed, scoped to this tenancy's flag-116
    // rows; an open list is appended to as it stands.
    if (!rows.Active())
        GetAllClass().DataType().OpenSql(
            QStringLiteral("select * from baseinfo where flag=116 and bm_id = ?"), rows, {tenancyId});
    // The id is taken before Append, so the pending row carries it from the start.
    const qint64 id = NextId(QStringLiteral("baseinfo"));
    rows.Append();
    Set(rows, "id", id);
    Set(rows, "flag", 116);
    Set(rows, "name", QStringLiteral("补入住费用"));
    // The tenancy's whole remaining yskye is the default amount; the operator may overwrite it,
    // and SaveInstalment reads the field back as text.
    Set(rows, "expand12", tenancies.FieldByName(QStringLiteral("yskye")).AsFloat());
    Set(rows, "bm_id", tenancyId);
    Set(rows, "expand8", tenancies.FieldByName(QStringLiteral("fw_id")).Value());
    Set(rows, "expand2", tenancies.FieldByName(QStringLiteral("fw_code")).AsString() + QStringLiteral("补入住费用"));
    Set(rows, "expand9", platform::clock().today());
    Set(rows, "expand30", appState().OperatorName); // who takes the money, as other income keeps it
    return true;
}

QString SaveInstalment(platform::Dataset &rows, bool *tenancyChanged)
{
    // Cleared first, so every early return reports false.
    if (tenancyChanged)
        *tenancyChanged = false;
    // The field may hold text typed by the operator, so it is parsed here. A non-number is refused
    // before the confirmation is asked.
    const QString typed = platform::plainText(rows.FieldByName(QStringLiteral("expand12")).Value()).trimmed();
    const std::optional<double> amount = platform::NumberFromText(typed);
    if (!amount) {
        platform::messages().messageBox(QStringLiteral("输入不正确,请输入数值型!"));
        return {};
    }
    if (!platform::messages().ask(QStringLiteral("此功能将关联很多数据的变化，是否确认输入正确？")))
        return {};

    // These values are read before the commit, because the row is reread afterwards and the id is
    // what gets returned.
    const QString id = rows.FieldByName(QStringLiteral("id")).AsString();
    const QVariant roomId = rows.FieldByName(QStringLiteral("expand8")).Value();
    const QVariant tenancyId = rows.FieldByName(QStringLiteral("bm_id")).Value();
    bool changed = false;
    const bool saved = tenancy::CommitWithRow(rows, QStringLiteral("补入住费用没有保存,所有数据保持原样!"), [&] {
        // Reset at the start of the body, so each run of it begins with no change recorded.
        changed = false;
        // The locks come before the check below, so the check sees the state that the rest of the
        // body writes against.
        LockMoneyRows({.Room = roomId, .Tenancy = tenancyId});
        // the balance is paid on the room's current tenancy only: once checked out, the check-out has settled it
        // from the deposit, and a room let again owes for its new tenancy
        if (!stale::TenancyIsCurrentIn(tenancyId, roomId)) {
            changed = true;
            throw stale::Changed(stale::kInstalmentTenancyEndedText);
        }
        const std::int64_t paid = units(*amount);
        // The parsed number replaces the typed text, so the stored amount is the same value that
        // was subtracted.
        Set(rows, "expand12", *amount);
        // a room that is gone has no balance to lower; the tenancy must be there
        platform::Dataset &q = *DM().cdsPublic;
        // The existence check uses the shared cdsPublic dataset. Without a room row, only the
        // tenancy moves.
        if (GetAllClass().DataType().HasRows(
                QStringLiteral("select id from baseinfo where flag=4 and id=?"), q, {roomId}))
            moveBalance(QStringLiteral("baseinfo"), QStringLiteral("flag=4 and id=?"), roomId, paid);
        // On the tenancy, yskye falls and hj rises by the same units.
        moveBalance(QStringLiteral("client_into"), QStringLiteral("id=?"), tenancyId, paid, "hj");
        Set(rows, "dxze", GetAllClass().FormBase().MoneyToChinese(money::FloatToText(*amount)));
    });
    if (!saved) {
        // Only a refusal by the currency check sets this; any other failure leaves it false.
        if (tenancyChanged)
            *tenancyChanged = changed;
        return {};
    }
    // Rereading after the commit makes the list show the values as stored.
    ReopenQuery(rows);
    return id;
}

// Only describes the job. The template's query reads the one instalment by the id that
// SaveInstalment returned, and data is filled when the job runs.
PrintJob ChargeSheetJob(platform::Dataset &data, const QString &instalmentId)
{
    PrintJob job;
    job.TemplateFile = QStringLiteral("Other.frf");
    job.Data = &data;
    job.Sql = QStringLiteral("select * from baseinfo where flag=116 and id = ?");
    job.Params = {instalmentId};
    job.Memos = {{QStringLiteral("memo_kdr"), appState().OperatorName}};
    job.NoRowMessage = QStringLiteral("没有数据打印");
    return job;
}

} // namespace payments
