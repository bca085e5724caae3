#include "client/billing/uSf2Data.h"
#include "platform/data/LikePattern.h"

#include "client/billing/LateFee.h"
#include "client/billing/StaleBills.h"
#include "client/core/AppState.h"
#include "client/core/Balances.h"
#include "client/core/DataModule.h"
#include "client/core/LockOrder.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "lib/Money.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Guarded.h"

#include <QSqlQuery>

namespace arrears {

namespace {

const QString kBills = QStringLiteral("select * from cb where isover=1 and yskye<>0");
const QString kNotANumber = QStringLiteral("输入不正确,请输入数值型!");

// A stored or typed amount; raises the numeric-input message when it is none. Empty counts as 0 unless required.
double amountOf(const QVariant &value, bool required)
{
    const QString text = platform::plainText(value).trimmed();
    if (text.isEmpty()) {
        if (required)
            throw platform::AppError(kNotANumber);
        return 0;
    }
    const std::optional<double> number = platform::NumberFromText(text);
    if (!number)
        throw platform::AppError(kNotANumber);
    return *number;
}

} // namespace

SqlStatement AllBillsSql()
{
    return {kBills, {}};
}

SqlStatement BillsSql(const QString &roomText, const QString &internalText)
{
    return {kBills + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("fw_code"))
            + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("fwcode")),
        {platform::LikeContains(roomText), platform::LikeContains(internalText)}};
}

SqlStatement InstalmentsSql(qint64 billId, bool byDate)
{
    QString sql = QStringLiteral("select * from baseinfo where flag=117 and bm_id=?");
    if (byDate)
        sql += QStringLiteral(" order by expand9");
    return {sql, {billId}};
}

SqlStatement ReceiptSql(qint64 rowId)
{
    return {QStringLiteral("select * from baseinfo where flag=117 and id=?"), {rowId}};
}

double ArrearsLateFee(double outstanding, int days, double dailyRate)
{
    latefee::BillFees fees;
    fees.Others[0] = outstanding;
    latefee::LateFeeSettings settings;
    settings.OtherLateRate = dailyRate;
    return latefee::CalcLateFee(fees, days, settings).Fee;
}

ArrearsCharge ChargeArrears(const ArrearsBill &bill, int days, double dailyRate, bool wholeYuan)
{
    ArrearsCharge charge {bill.ChargedDays, bill.Outstanding, bill.LateFee};
    const int charged = bill.ChargedDays > 0 ? bill.ChargedDays : 0;
    if (days <= charged)
        return charge;
    charge.ChargedDays = days;
    const double fee = ArrearsLateFee(bill.Outstanding, days - charged, dailyRate);
    if (fee == 0)
        return charge;
    charge.Outstanding = money::RoundMoney(bill.Outstanding + fee, wholeYuan);
    // the late fee grows by what the outstanding amount grew, rounding included
    const std::int64_t added = money::Minus(money::ToUnits(charge.Outstanding), money::ToUnits(bill.Outstanding));
    charge.LateFee = money::FromUnits(money::Plus(money::ToUnits(bill.LateFee), added));
    return charge;
}

namespace {

// The late fee just charged on the bill's arrears, dated, in the charge's transaction.
void recordArrearsLateFee(platform::Dataset &bill, std::int64_t units, const QDate &day)
{
    const QSqlDatabase db = bill.Database();
    RunQueryOrRaise(db,
        QStringLiteral("insert into baseinfo (id, flag, name, bm_id, expand8, expand2, expand12, expand9, clientflag, "
                       "expand30) values (?, ?, '滞纳金', ?, ?, ?, ?, ?, ?, ?)"),
        {NextIdOn(db, QStringLiteral("baseinfo")), kArrearsLateFeeFlag, bill.FieldByName(QStringLiteral("id")).Value(),
            bill.FieldByName(QStringLiteral("fw_id")).Value(),
            bill.FieldByName(QStringLiteral("fw_code")).AsString() + QStringLiteral("滞纳金"), money::FromUnits(units),
            day.toString(Qt::ISODate), kSaveStamp, appState().OperatorName});
}

// One run of the late fee's charge, inside its transaction; true when the bill's row was posted.
bool addLateFeeOnce(platform::Dataset &bills, const QDate &today, const std::optional<double> &rate)
{
    LockMoneyRows({.Bills = {bills.FieldByName(QStringLiteral("id")).AsLargeInt()},
        .Room = bills.FieldByName(QStringLiteral("fw_id")).Value()});
    // the bill as the list shows it, or refused: settled by a check-out, charged, collected on, corrected or deleted
    // meanwhile
    stale::RequireBillAsRead(stale::ReadBill(bills), stale::kArrearsLateFeeChanged);
    QSqlQuery stored
        = RunQueryOrRaise(bills.Database(), QStringLiteral("select cldate, qfday, yskye, znj from cb where id=?"),
            {bills.FieldByName(QStringLiteral("id")).Value()});
    if (!stored.next())
        throw stale::Changed(stale::kArrearsLateFeeChanged);
    const QDate paid = QDate::fromString(platform::plainText(stored.value(0)).left(10), Qt::ISODate);
    if (!paid.isValid())
        throw platform::AppError(QStringLiteral("该收费记录没有财务收费日期，不能计算滞纳金！"));
    const ArrearsBill bill {stored.value(1).toInt(), stored.value(2).toDouble(), stored.value(3).toDouble()};
    const ArrearsCharge charge = ChargeArrears(bill, int(paid.daysTo(today)), *rate, appState().RoundMoney);
    if (charge.ChargedDays == bill.ChargedDays)
        return false; // every day up to today is charged already

    // the room owes what the bill now owes more, while the bill's tenancy is the room's
    const std::int64_t added = money::Minus(money::ToUnits(charge.Outstanding), money::ToUnits(bill.Outstanding));
    if (BillOwedByRoom(bills.FieldByName(QStringLiteral("id")).Value()))
        MoveRoomBalance(bills.FieldByName(QStringLiteral("fw_id")).Value(), added);
    recordArrearsLateFee(bills, added, today);
    bills.Edit();
    try {
        bills.FieldByName(QStringLiteral("qfday")).SetValue(charge.ChargedDays);
        bills.FieldByName(QStringLiteral("znj")).SetValue(charge.LateFee);
        bills.FieldByName(QStringLiteral("yskye")).SetValue(charge.Outstanding);
        bills.Post();
    } catch (...) {
        bills.Cancel();
        throw;
    }
    return true;
}

} // namespace

void AddLateFee(platform::Dataset &bills, const QDate &today)
{
    const std::optional<double> rate = platform::NumberFromText(appState().OtherLateRate.trimmed());
    if (!rate)
        throw platform::AppError(QStringLiteral("非房租滞纳金率设置不正确：") + appState().OtherLateRate);
    bool posted = false;
    platform::RunOperation(
        bills.Database(), [&] { posted = addLateFeeOnce(bills, today, rate); },
        [&] {
            // a row posted in the transaction that was rolled back is read again: it is not charged
            if (posted) {
                bills.Requery();
                throw platform::SqlError(platform::kDatabaseBusyText);
            }
        });
}

void FillNewInstalment(platform::Dataset &row, platform::Dataset &bill, const QDate &today)
{
    row.FieldByName(QStringLiteral("flag")).SetValue(kArrearsFlag);
    row.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("补收租费用"));
    row.FieldByName(QStringLiteral("expand2"))
        .SetValue(bill.FieldByName(QStringLiteral("fw_code")).AsString() + QStringLiteral("补收租费用"));
    row.FieldByName(QStringLiteral("bm_id")).SetValue(bill.FieldByName(QStringLiteral("id")).Value());
    row.FieldByName(QStringLiteral("expand8")).SetValue(bill.FieldByName(QStringLiteral("fw_id")).Value());
    row.FieldByName(QStringLiteral("expand12")).SetValue(bill.FieldByName(QStringLiteral("yskye")).AsFloat());
    row.FieldByName(QStringLiteral("expand13")).SetValue(0);
    row.FieldByName(QStringLiteral("expand9")).SetValue(today.toString(Qt::ISODate));
    row.FieldByName(QStringLiteral("expand30")).SetValue(appState().OperatorName); // who takes the money
}

double RemainingAfter(double outstanding, double collected)
{
    return money::FromUnits(money::Minus(money::ToUnits(outstanding), money::ToUnits(collected)));
}

namespace {

// One run of an instalment's save, inside its transaction; the row's id.
qint64 saveInstalmentOnce(platform::Dataset &row, const stale::BillAsRead &bill)
{
    const double collected = amountOf(row.FieldByName(QStringLiteral("expand12")).Value(), true);
    const double typedRemaining = amountOf(row.FieldByName(QStringLiteral("expand13")).Value(), false);
    const qint64 billId = row.FieldByName(QStringLiteral("bm_id")).AsLargeInt();
    const qint64 roomId = row.FieldByName(QStringLiteral("expand8")).AsLargeInt();

    LockMoneyRows({.Bills = {billId}, .Room = roomId});
    // the bill as the window showed it, or refused: a check-out settled it, another desk collected on it, charged a
    // late fee, corrected or deleted it meanwhile
    stale::RequireBillAsRead(bill, stale::kArrearsChanged);
    const std::optional<std::int64_t> owed
        = LockedAmount(QStringLiteral("cb"), QStringLiteral("yskye"), QStringLiteral("id=?"), billId);
    if (!owed)
        throw stale::Changed(stale::kArrearsChanged);
    const std::int64_t change = money::Minus(money::ToUnits(typedRemaining), *owed);
    const QList<std::int64_t> moved = MoveAmounts(QStringLiteral("cb"), QStringLiteral("id=?"), billId,
        {{QStringLiteral("ssje"), money::ToUnits(collected)}, {QStringLiteral("yskye"), change}});
    const double remaining = money::FromUnits(moved.at(1));
    // the room owes what the bill owes: it moves by the bill's change, whatever was collected
    if (BillOwedByRoom(billId))
        MoveRoomBalance(roomId, change);
    qint64 id = row.FieldByName(QStringLiteral("id")).AsLargeInt();
    if (id == 0) {
        id = NextIdOn(row.Database(), QStringLiteral("baseinfo"));
        row.FieldByName(QStringLiteral("id")).SetValue(id);
    }
    row.FieldByName(QStringLiteral("expand12")).SetValue(collected);
    row.FieldByName(QStringLiteral("expand13")).SetValue(remaining);
    row.FieldByName(QStringLiteral("dxze"))
        .SetValue(GetAllClass().FormBase().MoneyToChinese(money::FloatToText(collected)));
    try {
        PostRecord(row);
    } catch (...) {
        // the row stays pending, to be corrected and saved again
        if (row.state() == platform::Dataset::State::Insert)
            row.FieldByName(QStringLiteral("id")).Clear();
        throw;
    }
    return id;
}

} // namespace

qint64 SaveInstalment(platform::Dataset &row, const stale::BillAsRead &bill)
{
    const QVariant startId = row.FieldByName(QStringLiteral("id")).Value();
    qint64 id = 0;
    platform::RunOperation(
        row.Database(), [&] { id = saveInstalmentOnce(row, bill); },
        [&] {
            RequirePending(row);
            row.FieldByName(QStringLiteral("id")).SetValue(startId); // an id issued in the rolled-back run is void
        });
    return id;
}

} // namespace arrears
