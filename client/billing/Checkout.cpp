#include "client/billing/Checkout.h"

#include "client/billing/ctr_CB.h"
#include "client/core/AppState.h"
#include "client/core/Balances.h"
#include "client/core/DataModule.h"
#include "client/core/LockOrder.h"
#include "client/core/PaymentType.h"
#include "client/core/RecordHelpers.h"
#include "client/core/StaleRows.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "lib/Money.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Guarded.h"

#include <QSqlQuery>
#include <QVariant>

#include <cstdint>

namespace checkout {

namespace {

using Units = std::int64_t; // 1/10000 yuan

Units units(double value)
{
    return money::ToUnits(value);
}

TclassDataType &data()
{
    return GetAllClass().DataType();
}

platform::Dataset &scratch()
{
    return *DM().cdsTemp;
}

double numberOf(const QVariant &value)
{
    if (value.isNull())
        return 0;
    if (platform::IsNumericValue(value))
        return value.toDouble();
    return platform::NumberFromText(value.toString()).value_or(0);
}

double field(platform::Dataset &query, const char *name)
{
    return numberOf(query.FieldByName(QString::fromLatin1(name)).Value());
}

void set(platform::Dataset &query, const char *name, const QVariant &value)
{
    query.FieldByName(QString::fromLatin1(name)).SetValue(value);
}

// A stored text amount (the room's rent) as a number; null when it holds none.
QVariant amountOrNull(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (platform::IsNumericValue(value))
        return value.toDouble();
    const auto n = platform::NumberFromText(value.toString());
    return n ? QVariant(*n) : QVariant();
}

} // namespace

Handover &handover()
{
    static Handover value;
    return value;
}

// --- Readings ------------------------------------------------------------------------------------------------------

PreviousReadings CheckoutPreviousReadings(const Tenancy &tenancy, const std::optional<LastBill> &bill)
{
    if (bill && tenancy.PayType != QStringLiteral("按天交租"))
        return {bill->Current, bill->ReadingDate};
    return {tenancy.Initial, tenancy.StartDate};
}

std::optional<Tenancy> LoadTenancy(const QString &roomId)
{
    platform::Dataset &q = scratch();
    if (!data().HasRows(QStringLiteral("select a.rs, a.ls, a.df, a.mq, a.zkhname, a.startdate, a.jzlx, a.jznum, "
                                       "b.expand18, b.expand12, b.expand11 from client_into a, baseinfo b "
                                       "where a.istrue = 1 and a.fw_id = b.id and b.flag = 4 and a.fw_id = ?"),
            q, {roomId}))
        return std::nullopt;
    Tenancy t;
    t.Initial = {field(q, "rs"), field(q, "ls"), field(q, "df"), field(q, "mq")};
    t.TenantName = q.FieldByName(QStringLiteral("zkhname")).AsString();
    t.StartDate = q.FieldByName(QStringLiteral("startdate")).AsDate();
    t.PayType = q.FieldByName(QStringLiteral("jzlx")).AsString();
    t.RentalType = q.FieldByName(QStringLiteral("expand18")).AsString();
    t.AmountPerPerson = field(q, "expand12");
    t.Persons = q.FieldByName(QStringLiteral("jznum")).AsInteger();
    t.Headcount = q.FieldByName(QStringLiteral("expand11")).AsBoolean();
    return t;
}

std::optional<LastBill> LoadLastBill(const QString &roomId, const QString &tenantName)
{
    // bills of an earlier tenancy were retired at its check-out and do not count, also for a returning tenant
    platform::Dataset &q = scratch();
    if (!data().HasRows(QStringLiteral("select rs, ls, df, mq, cbdatetime from cb where fw_id = ? and lxr = ? "
                                       "and istrue = 1 order by id desc"),
            q, {roomId, tenantName}))
        return std::nullopt;
    LastBill b;
    b.Current = {field(q, "rs"), field(q, "ls"), field(q, "df"), field(q, "mq")};
    b.ReadingDate = q.FieldByName(QStringLiteral("cbdatetime")).AsDate();
    return b;
}

Readings LoadUnitPrices(const QString &roomId)
{
    platform::Dataset &q = scratch();
    if (!data().HasRows(QStringLiteral("select z1, z2, z3, z4 from baseinfo where flag = 4 and id = ?"), q, {roomId}))
        return {};
    return {field(q, "z1"), field(q, "z2"), field(q, "z3"), field(q, "z4")};
}

// --- Final usage and fees ------------------------------------------------------------------------------------------

int CycleMultiplier(const QString &payType)
{
    const auto type = PaymentTypeFromText(payType);
    return type ? CycleMonths(*type) : 0;
}

FinalFees ComputeFinalFees(
    const Tenancy &tenancy, const Readings &previous, const Readings &final, const Readings &unitPrices)
{
    FinalFees out;
    const bool metered = tenancy.RentalType == kHouseRental;
    for (std::size_t i = 0; i < out.Usages.size(); ++i) {
        const Units usage = units(final[i]) - units(previous[i]);
        out.Usages[i] = money::FromUnits(usage);
        out.Fees[i] = metered ? money::Multiply(unitPrices[i], out.Usages[i]) : 0.0;
    }
    if (tenancy.Headcount) {
        constexpr std::size_t cold = 1;
        out.Usages[cold] = 0;
        out.Fees[cold]
            = Tclass_ctr_CB::HeadcountFee(tenancy.AmountPerPerson, tenancy.Persons, CycleMultiplier(tenancy.PayType));
    }
    return out;
}

// --- The refund ----------------------------------------------------------------------------------------------------

double ComputeRefund(const Amounts &amounts, bool wholeYuan)
{
    // checked: fees out of reach are refused, never wrapped into a refund
    Units refund = money::Minus(units(amounts.Deposit), units(amounts.RentOwed));
    for (double fee : amounts.MeterFees)
        refund = money::Minus(refund, units(fee));
    for (double fee : amounts.Fees)
        refund = money::Minus(refund, units(fee));
    refund = money::Minus(refund, units(amounts.Debt));
    return money::RoundMoney(money::FromUnits(refund), wholeYuan);
}

Amounts AmountsOfRow(platform::Dataset &tf)
{
    Amounts a;
    a.Deposit = field(tf, "yj");
    a.RentOwed = field(tf, "thfz");
    a.Penalty = field(tf, "wyj");
    for (std::size_t i = 0; i < a.MeterFees.size(); ++i)
        a.MeterFees[i] = field(tf, kMeterFeeColumns[i]);
    for (std::size_t i = 0; i < a.Fees.size(); ++i)
        a.Fees[i] = field(tf, kFeeColumns[i]);
    a.Debt = field(tf, "yskye");
    return a;
}

namespace {

// What the paid bills of the room's current tenancy still owe, each amount taken to 1/10000 yuan before it is added.
Units billsOwe(const QString &roomId)
{
    QSqlQuery q = RunQueryOrRaise(DM().cdsPublic->Database(),
        QStringLiteral("select yskye from cb where fw_id = ? and istrue = 1 and isover = 1"), {roomId});
    Units owed = 0;
    while (q.next())
        owed = money::Plus(owed, units(numberOf(q.value(0))));
    return owed;
}

// The check-in remainder of the room's current tenancy.
Units checkInOwes(const QString &roomId)
{
    QSqlQuery q = RunQueryOrRaise(DM().cdsPublic->Database(),
        QStringLiteral("select yskye from client_into where fw_id = ? and istrue = 1"), {roomId});
    Units owed = 0;
    while (q.next())
        owed = money::Plus(owed, units(numberOf(q.value(0))));
    return owed;
}

} // namespace

std::int64_t TenancyDebt(const QString &roomId)
{
    return money::Plus(billsOwe(roomId), checkInOwes(roomId));
}

void ApplyRefund(platform::Dataset &tf, bool wholeYuan)
{
    if (tf.state() == platform::Dataset::State::Browse)
        tf.Edit();
    try {
        set(tf, "tfje", ComputeRefund(AmountsOfRow(tf), wholeYuan));
    } catch (const money::OutOfReach &) {
        ClearRefund(tf); // no figure of amounts that were refused
        throw;
    }
}

void ClearRefund(platform::Dataset &tf)
{
    if (tf.state() == platform::Dataset::State::Browse)
        tf.Edit();
    set(tf, "tfje", QVariant());
}

// --- The settlement row --------------------------------------------------------------------------------------------

void StartSettlementRow(platform::Dataset &tf, const QString &roomId, const QString &roomCode, const QString &office)
{
    // an unsaved row of an earlier check-out is dropped here
    if (tf.state() == platform::Dataset::State::Edit || tf.state() == platform::Dataset::State::Insert)
        tf.Cancel();
    data().OpenSql(QStringLiteral("select * from tf where 0 = 1"), tf);

    platform::Dataset &q = scratch();
    const bool found = data().HasRows(
        QStringLiteral("select a.yj1, a.yj2, a.yj3, a.yj4, a.zkhname, a.jzlx, a.sbyj, b.expand5, c.expand4 as lxdh, "
                       "b.expand13, b.expand14, b.field1, b.field2, b.field3, b.field4, b.field5, b.field6 "
                       "from client_into a join baseinfo b on a.fw_id = b.id and b.flag = 4 "
                       "left join baseinfo c on a.kh_id = c.id "
                       "where a.istrue = 1 and a.fw_id = ?"),
        q, {roomId});

    tf.Append();
    const QString today = platform::clock().today().toString(Qt::ISODate);
    set(tf, "cldate", today);
    set(tf, "tfdate", today);
    set(tf, "fw_id", roomId.toLongLong());
    set(tf, "fw_code", roomCode);
    set(tf, "glc", office);
    set(tf, "thfz", 0);
    set(tf, "kdr", appState().OperatorName);
    if (found) {
        set(tf, "lxr", q.FieldByName(QStringLiteral("zkhname")).Value());
        set(tf, "lxdh", q.FieldByName(QStringLiteral("lxdh")).Value());
        set(tf, "jzlx", q.FieldByName(QStringLiteral("jzlx")).Value());
        set(tf, "fwzj", amountOrNull(q.FieldByName(QStringLiteral("expand5")).Value()));
        set(tf, "yj", field(q, "sbyj"));
        for (const char *deposit : {"yj1", "yj2", "yj3", "yj4"})
            set(tf, deposit, field(q, deposit));
        const char *const roomFees[]
            = {"expand13", "expand14", "field1", "field2", "field3", "field4", "field5", "field6"};
        for (std::size_t i = 0; i < std::size(roomFees); ++i)
            set(tf, kFeeColumns[i], field(q, roomFees[i]));
    }

    set(tf, "yskye", money::FromUnits(TenancyDebt(roomId)));

    const Handover &h = handover();
    for (std::size_t i = 0; i < 4; ++i) {
        set(tf, kPreviousColumns[i], amountOrNull(h.CheckoutPreviousReadings[i]));
        set(tf, kFinalColumns[i], amountOrNull(h.CheckoutFinalReadings[i]));
        set(tf, kUsageColumns[i], h.CheckoutUsages[i]);
        set(tf, kMeterFeeColumns[i], h.CheckoutMeterFees[i]);
    }
    ApplyRefund(tf, appState().RoundMoney);
}

QString RefundInWords(platform::Dataset &tf)
{
    return GetAllClass().FormBase().MoneyToChinese(money::FloatToText(field(tf, "tfje")));
}

namespace {

// The pending row's values, to put back when the post landed but its transaction did not.
QVariantList rowValues(platform::Dataset &tf)
{
    QVariantList values;
    for (int i = 0; i < tf.FieldCount(); ++i)
        values << tf.Fields(i).Value();
    return values;
}

void restorePendingRow(platform::Dataset &tf, const QVariantList &values)
{
    if (tf.state() == platform::Dataset::State::Insert)
        return;
    if (tf.state() == platform::Dataset::State::Browse && tf.Row() >= 0)
        tf.Requery(); // the posted row is gone with the rollback
    tf.Append();
    for (int i = 0; i < tf.FieldCount() && i < values.size(); ++i)
        if (!values.at(i).isNull())
            tf.Fields(i).SetValue(values.at(i));
}

} // namespace

CommitResult CommitCheckout(platform::Dataset &tf)
{
    const QString roomId = tf.FieldByName(QStringLiteral("fw_id")).AsString();
    const QString date = tf.FieldByName(QStringLiteral("tfdate")).AsDate().toString(Qt::ISODate);
    const QVariantList entered = rowValues(tf);
    ComputeRefund(AmountsOfRow(tf), false); // fees whose sum is out of reach are refused before anything is written
    CommitResult result = CommitResult::Done;
    const auto checkOutOnce = [&] {
        result = CommitResult::Done;
        // another workstation may have checked the room out since this one chose it; one doing so now finishes first.
        // The room's bills first, then the room and its tenancy, as a payment of one of its bills locks them: a
        // payment or an instalment on them waits, or has landed before the debt is read.
        LockMoneyRows({.BillsOfRoom = roomId, .Room = roomId, .CurrentTenancyOfRoom = roomId});
        if (IsRoomVacant(roomId))
            throw platform::AppError(tf.FieldByName(QStringLiteral("fw_code")).AsString() + QStringLiteral("房号")
                + QStringLiteral("还没出租，请核对!"));
        if (data().HasRows(QStringLiteral("select id from cb where istrue = 1 and isover = 0 and fw_id = ?"), scratch(),
                {roomId})) {
            result = CommitResult::UnpaidBills; // nothing written
            return;
        }
        // read under the locks above: a payment or an instalment of another workstation waits, or has landed
        const Units debt = TenancyDebt(roomId);
        if (debt != units(field(tf, "yskye"))) {
            set(tf, "yskye", money::FromUnits(debt));
            ApplyRefund(tf, appState().RoundMoney);
            result = CommitResult::DebtChanged; // nothing written
            return;
        }
        // the settlement takes the debt from the deposit: the tenancy and its bills owe nothing more, nor the room
        ExecSqlOrRaise(
            QStringLiteral("update cb set yskye = 0 where fw_id = ? and istrue = 1 and isover = 1 and yskye <> 0"),
            {roomId});
        MoveRoomBalance(roomId, -debt);
        // earlier tenancies of the room keep their own check-out dates
        ExecSqlOrRaise(QStringLiteral("update client_into set istrue = 0, tfdate = ?, yskye = 0 "
                                      "where fw_id = ? and istrue = 1"),
            {date, roomId});
        ExecSqlOrRaise(
            QStringLiteral("update baseinfo set expand10 = 0, expand9 = ? where flag = 4 and id = ?"), {date, roomId});
        ExecSqlOrRaise(QStringLiteral("update baseinfo set expand8 = 0 where flag = 2 and expand8 = ?"), {roomId});
        ExecSqlOrRaise(QStringLiteral("delete from baseinfo where expand8 = ? and flag = 14"), {roomId});
        ExecSqlOrRaise(QStringLiteral("update cb set istrue = 0 where fw_id = ?"), {roomId});
        set(tf, "id", NextIdOn(DM().cdsPublic->Database(), QStringLiteral("tf")));
        set(tf, "dxze", RefundInWords(tf));
        PostRecord(tf);
    };
    try {
        platform::RunOperation(DM().cdsPublic->Database(), checkOutOnce, [&] { restorePendingRow(tf, entered); });
    } catch (...) {
        restorePendingRow(tf, entered);
        throw;
    }
    if (result != CommitResult::Done)
        return result;
    // the room list shows the room vacant
    if (DM().cdsFw->Active() && DM().cdsFw->state() == platform::Dataset::State::Browse)
        DM().cdsFw->Requery();
    return CommitResult::Done;
}

// --- Corrections ---------------------------------------------------------------------------------------------------

void SaveCorrection(platform::Dataset &tf)
{
    ComputeRefund(AmountsOfRow(tf), false); // fees whose sum is out of reach are refused before anything is written
    const auto saveOnce = [&] {
        // another desk's correction or deletion of the row since this one read it is not written over
        stale::RequireRowAsRead(tf, stale::kCheckoutChangedText);
        set(tf, "dxze", RefundInWords(tf));
        PostRecord(tf);
    };
    try {
        platform::RunOperation(tf.Database(), saveOnce, [&] { RequirePending(tf); });
    } catch (...) {
        // a post that landed in a transaction that did not: show what the table holds
        if (tf.state() == platform::Dataset::State::Browse)
            tf.Requery();
        throw;
    }
}

void DeleteSettlementRow(platform::Dataset &tf)
{
    const QVariant id = tf.FieldByName(QStringLiteral("id")).Value();
    platform::RunOperation(tf.Database(), [&] {
        // a run again after the server ended the first one: the row left the list with it
        if (tf.IsEmpty() || tf.FieldByName(QStringLiteral("id")).Value() != id)
            throw platform::SqlError(platform::kDatabaseBusyText);
        stale::RequireRowAsRead(tf, stale::kCheckoutChangedDeleteText);
        tf.Delete();
    });
}

} // namespace checkout
