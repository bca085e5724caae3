/*
 * Builds the bound SQL of the unpaid-bill lists and of bill printing, and writes payments and
 * saved bills. RecordPayment and SaveBill follow one pattern: snapshot the fields they overwrite,
 * then run the writes in platform::RunOperation after LockMoneyRows. Under those locks they
 * re-check the bill against what the window read, then post. The rollback callback and the catch
 * put the snapshot back while the row is still in edit state, or requery the row once it has been
 * posted. Money totals are added in integer units from money::ToUnits, so sums stay exact to the
 * cent.
 */
#include "client/billing/PaymentData.h"
#include "client/billing/StaleBills.h"
#include "platform/data/LikePattern.h"

#include "client/core/Balances.h"
#include "client/core/LockOrder.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/Money.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"
#include "platform/report/Format.h"

#include <QVariantList>

#include <array>

namespace payments {

namespace {

// Bills not yet paid (isover=0) and current (istrue=1). The list and the tick list use it as it
// stands, and the filter uses it as a prefix.
const QString kUnpaid = QStringLiteral("select * from cb where isover=0 and istrue=1");

// The rent period and the reading period of a bill, both empty when it has no rent.
const QString kBillPeriods = QStringLiteral(
    "CASE WHEN a.fwzj = 0 THEN '' ELSE CAST(a.cb_update AS TEXT) || '至' || CAST(a.cb_thisdate AS TEXT) END AS myrq, "
    "CASE WHEN a.fwzj = 0 THEN '' ELSE CAST(a.up_cbdatetime AS TEXT) || '至' || CAST(a.cbdatetime AS TEXT) END "
    "AS cbrq");

// Reads a field by its Latin-1 column name.
QVariant field(platform::Dataset &data, const char *name)
{
    return data.FieldByName(QString::fromLatin1(name)).Value();
}

// Writes a field by its Latin-1 column name.
void set(platform::Dataset &data, const char *name, const QVariant &value)
{
    data.FieldByName(QString::fromLatin1(name)).SetValue(value);
}

// Values of the current row, put back when an operation on it fails.
class RowSnapshot
{
public:
    // Copies each named column of the current row at construction. Only the name pointers are
    // kept, so the names must outlive the snapshot.
    RowSnapshot(platform::Dataset &data, std::initializer_list<const char *> names)
        : m_data(data)
    {
        for (const char *name : names)
            m_values.append({name, field(data, name)});
    }
    void restore()
    {
        // Only a row still in edit state is written back; a row that has left edit state is left
        // to the caller's requery.
        if (m_data.state() != platform::Dataset::State::Edit)
            return;
        for (const auto &[name, value] : std::as_const(m_values))
            set(m_data, name, value);
    }

private:
    platform::Dataset &m_data;
    QList<std::pair<const char *, QVariant>> m_values;
};

// Under the bill's lock: refuses the payment when the bill was paid or deleted meanwhile, or no longer holds the
// amounts the window read (another desk corrected it or charged its late fee).
void RequireUnpaidAsRead(const stale::BillAsRead &read)
{
    platform::Dataset bill;
    // Callers run this after LockMoneyRows, so a payment by another desk that committed first is
    // seen here.
    GetAllClass().DataType().OpenSql(QStringLiteral("select isover from cb where id=?"), bill, {read.Id});
    if (bill.IsEmpty())
        throw stale::Changed(QStringLiteral("该账单已经被删除,请刷新后再收费!"));
    if (bill.FieldByName(QStringLiteral("isover")).AsInteger() != 0)
        throw stale::Changed(QStringLiteral("该账单已经收费,不能重复收费,请核对!"));
    stale::RequireBillAsRead(read, stale::kPaymentChanged);
}

} // namespace

SqlStatement UnpaidBillsSql()
{
    return {kUnpaid, {}};
}

// The two LIKE-contains conditions are bound in order, room code first and internal code second,
// matching the parameter list at the return.
SqlStatement UnpaidBillsFilterSql(const QString &roomText, const QString &internalText, BankFilter bank)
{
    QString sql = kUnpaid + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("fw_code"))
        + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("fwcode"));
    // Any adds no bank condition. The other two keep bills whose lxr names a tenant row (flag=2)
    // whose expand19 is non-empty or empty; coalesce makes a null count as empty.
    if (bank == BankFilter::WithAccount)
        sql += QStringLiteral(" and lxr in (select name from baseinfo where flag=2 and coalesce(expand19,'')<>'')");
    else if (bank == BankFilter::WithoutAccount)
        sql += QStringLiteral(" and lxr in (select name from baseinfo where flag=2 and coalesce(expand19,'')='')");
    return {sql, {platform::LikeContains(roomText), platform::LikeContains(internalText)}};
}

void RecordPayment(platform::Dataset &bill, const QString &operatorName, double balance)
{
    // Everything the writes need is read before the operation, because the row's own fields are
    // overwritten inside it.
    const QVariant billId = field(bill, "id");
    const QVariant roomId = field(bill, "fw_id");
    const QDate paidUntil = bill.FieldByName(QStringLiteral("zjyxq")).AsDate();
    const QString paymentType = bill.FieldByName(QStringLiteral("jzlx")).AsString();
    const stale::BillAsRead read = stale::ReadBill(bill);
    // Only the columns the payment overwrites are snapshotted.
    RowSnapshot before(bill, {"oprman_sf", "isover", "yskye", "qfday", "clientflag"});
    try {
        platform::RunOperation(
            bill.Database(),
            [&] {
                // The bill, the room and the room's current tenancy are locked in one call before
                // anything is read again or written.
                LockMoneyRows({.Bills = {billId.toLongLong()}, .Room = roomId, .CurrentTenancyOfRoom = roomId});
                // another workstation may have paid the same bill: the first one's payment lands, the second is
                // refused
                RequireUnpaidAsRead(read);
                // A bill without a valid zjyxq leaves the room's and the tenancy's paid-until
                // dates alone and only sets the tenancy's payment type.
                if (paidUntil.isValid()) {
                    const QString date = paidUntil.toString(Qt::ISODate);
                    ExecSqlOrRaise(QStringLiteral("update baseinfo set zjyxq=? where flag=4 and id=?"), {date, roomId});
                    ExecSqlOrRaise(
                        QStringLiteral("update client_into set jzlx=?,zjyxq_zx=? where istrue=1 and fw_id=?"),
                        {paymentType, date, roomId});
                } else {
                    ExecSqlOrRaise(QStringLiteral("update client_into set jzlx=? where istrue=1 and fw_id=?"),
                        {paymentType, roomId});
                }
                // the room owes what it owed before and what this bill still owes
                MoveRoomBalance(roomId, money::ToUnits(balance));
                set(bill, "oprman_sf", operatorName);
                set(bill, "isover", 1);
                set(bill, "yskye", balance);
                set(bill, "qfday", 0);
                // The row is posted inside the transaction. If the commit then fails, the row is
                // no longer in edit state and the catch below requeries it.
                PostRecord(bill);
            },
            [&] {
                // Runs when the operation rolls back; RequirePending comes first, then the
                // snapshot goes back.
                RequirePending(bill);
                before.restore();
            });
    } catch (...) {
        // Edit state means the failure came before the post, so the values from before return to
        // the row.
        if (bill.state() == platform::Dataset::State::Edit)
            before.restore();
        else
            bill.Requery(); // posted, then the commit failed: show what the database holds
        // Rethrown unchanged, so callers see the SqlError or stale::Changed as it was raised.
        throw;
    }
    // Reached only when the operation returned without an error.
    ReopenQuery(bill);
}

void SaveBill(platform::Dataset &bill)
{
    // The row goes into edit first, so that the snapshot, the ssje write and the restore all act
    // on a row in edit state.
    if (bill.state() != platform::Dataset::State::Edit)
        bill.Edit();
    const stale::BillAsRead read = stale::ReadBill(bill);
    RowSnapshot before(bill, {"ssje"});
    try {
        platform::RunOperation(
            bill.Database(),
            [&] {
                // Only the bill and the current tenancy are locked; no room row is written here.
                LockMoneyRows(
                    {.Bills = {field(bill, "id").toLongLong()}, .CurrentTenancyOfRoom = field(bill, "fw_id")});
                // paid, deleted or corrected by another desk meanwhile: refused
                stale::RequireBillAsRead(read, stale::kUnpaidBillChanged);
                set(bill, "ssje", field(bill, "ysje"));
                // The tenancy takes the bill's payment type in the same transaction as the post,
                // so both land or neither does.
                ExecSqlOrRaise(QStringLiteral("update client_into set jzlx=? where istrue=1 and fw_id=?"),
                    {field(bill, "jzlx"), field(bill, "fw_id")});
                bill.Post();
            },
            [&] {
                RequirePending(bill);
                before.restore();
            });
    } catch (...) {
        if (bill.state() == platform::Dataset::State::Edit)
            before.restore();
        else
            bill.Requery();
        throw;
    }
}

void SetAllPrintTicks(bool ticked)
{
    // Touches every unpaid current bill, whatever filter the list shows.
    ExecSqlOrRaise(QStringLiteral("update cb set isqdtf=? where isover=0 and istrue=1"), {ticked ? 1 : 0});
}

SqlStatement TickableBillsSql()
{
    return {kUnpaid, {}};
}

SqlStatement TickedBillsPrintSql(const QString &operatorName, const QDateTime &printTime)
{
    // %1 takes the two period columns of kBillPeriods; the two ? bind the operator and the print
    // time. Only read bills (iscb=1) of rooms with a current tenancy join.
    return {QStringLiteral("select c.expand20 as cmemo, c.expand1 as mj, b.startdate, b.enddate, a.*, %1, "
                           "? as kdr, ? as kdrq from cb a, client_into b, baseinfo c "
                           "where a.isqdtf=1 and b.istrue=1 and a.fw_id=b.fw_id and a.isover=0 and a.iscb=1 "
                           "and c.flag=4 and a.fw_id=c.id")
                .arg(kBillPeriods),
        {operatorName, printTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
}

// Each row's ysje becomes integer units before money::Plus adds it, so rows of 0.10 and 0.20 total
// exactly 0.30 rather than a binary double sum.
QString AmountDueTotalText(platform::Dataset &printRows)
{
    qint64 units = 0;
    const int column = printRows.FieldIndex(QStringLiteral("ysje"));
    for (int row = 0; row < printRows.RecordCount(); ++row)
        units = money::Plus(units, money::ToUnits(printRows.Value(row, column).toDouble()));
    // as the template shows its own amounts
    return platform::report::formatNumber(
        money::RoundMoney(money::FromUnits(units), false), QStringLiteral("#,##0.00"));
}

} // namespace payments
