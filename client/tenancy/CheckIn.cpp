/*
 * Keeps the check-in row of a tenancy dataset consistent while the operator fills it, then writes
 * it together with the room's changes. AppendNewTenancy starts a row with defaults, and
 * FillFromRoom takes the chosen room's rent, deposits and the readings of its last check-out.
 * ApplyPaymentType, ApplyRentDates and ApplyFirstCharge work out the rent dates and the first
 * charge from the row and the room's stored fees, while ApplyDepositTotal, ApplyTotals and
 * ApplyBalance keep the sums. CommitCheckIn runs the Check functions in turn, each showing its own
 * message, and only then commits the row with the room updates.
 */
#include "client/tenancy/CheckIn.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/MeterReading.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/CheckInCharge.h"
#include "client/tenancy/RoomRecords.h"
#include "client/core/PaymentType.h"
#include "client/tenancy/TenancyRows.h"
#include "lib/AllClass.h"
#include "lib/Money.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Messages.h"

#include <array>
#include <optional>

namespace checkin {

namespace {

using tenancy::Date;
using tenancy::Number;
using tenancy::Set;
using tenancy::Text;

// The payment type that charges by day; choosing it drops the settlement day and ends the tenancy
// on its start date.
const QString kDaily = QStringLiteral("按天交租");
const std::array<const char *, 6> kCustomFees {"field1", "field2", "field3", "field4", "field5", "field6"};
const std::array<const char *, 4> kDeposits {"yj1", "yj2", "yj3", "yj4"};

void box(const QString &text)
{
    platform::messages().messageBox(text);
}

CheckInRoomFee fee(platform::Dataset &room, const char *on, const char *value, int caption)
{
    // caption is an index into FeeCaptions, so it must be below that list's size.
    return {room.FieldByName(QString::fromLatin1(on)).AsBoolean(),
        room.FieldByName(QString::fromLatin1(value)).AsString(), appState().FeeCaptions.at(std::size_t(caption))};
}

CheckInRoom readRoom(const QVariant &roomId)
{
    // A dataset of its own on the shared connection leaves cdsPublic's current rows untouched.
    platform::Dataset room;
    room.SetConnectionName(DM().cdsPublic->ConnectionName());
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from baseinfo where flag=4 and id=?"), room, {roomId});
    CheckInRoom result;
    if (room.IsEmpty())
        return result; // a room that is gone charges no fees
    result.fee0 = fee(room, "expand21", "expand13", 0);
    result.fee01 = fee(room, "expand22", "expand14", 1);
    // Custom fee i is switched by is_field(i+1), valued by field(i+1) and captioned by
    // FeeCaptions[i+2]: i = 0 reads is_field1, field1 and caption 2.
    for (int i = 0; i < 6; ++i) {
        const QByteArray on = "is_field" + QByteArray::number(i + 1);
        result.customFees[std::size_t(i)] = fee(room, on.constData(), kCustomFees[std::size_t(i)], i + 2);
    }
    return result;
}

// The amount due becomes the total; the amount received and the balance follow it.
void settle(platform::Dataset &t, double total, Received received)
{
    // With Received::Typed, the hj the row holds before it is overwritten is passed as the typed
    // amount.
    std::optional<double> typed;
    if (received == Received::Typed)
        typed = Number(t, "hj");
    const CheckInAmounts amounts = SettleCheckInAmounts(total, typed);
    Set(t, "hj", amounts.hj);
    Set(t, "ysje", amounts.ysje);
    if (t.state() == platform::Dataset::State::Edit || t.state() == platform::Dataset::State::Insert)
        Set(t, "yskye", amounts.yskye);
}

std::array<double, 6> customFees(platform::Dataset &t)
{
    std::array<double, 6> out {};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Number(t, kCustomFees[i]);
    return out;
}

// The first charge of the row as it stands, from the room's fees as stored.
CheckInCharge firstCharge(platform::Dataset &t)
{
    CheckInTenancy values;
    values.jzlx = Text(t, "jzlx");
    values.fwzj = Number(t, "fwzj");
    values.startdate = Date(t, "startdate");
    values.enddate = Date(t, "enddate");
    values.jfdate = Text(t, "jfdate");
    values.sbyj = Number(t, "sbyj");
    // The room is read by fw_id, so FillFromRoom must have set it for the room's fees to count.
    return CalcCheckInCharge(values, readRoom(t.FieldByName(QStringLiteral("fw_id")).Value()), {appState().RoundMoney});
}

} // namespace

int DefaultSettlementDay(const QString &setting, const QDate &today)
{
    // An empty setting or -1 means today's day, as does a text SettlementDayFromText refuses: on
    // 15 March either gives 15.
    const QString text = setting.trimmed();
    if (text.isEmpty() || text == QLatin1String("-1"))
        return today.day();
    try {
        return SettlementDayFromText(text);
    } catch (const platform::AppError &) {
        return today.day();
    }
}

void AppendNewTenancy(platform::Dataset &t, qint64 id, const QDate &today, const QString &settlementSetting)
{
    t.Append();
    Set(t, "id", id);
    Set(t, "startdate", today);
    Set(t, "cs_cb_date", today);
    Set(t, "enddate", today.addYears(1)); // 29 February gives 28 February
    Set(t, "jfdate", DefaultSettlementDay(settlementSetting, today));
    Set(t, "sbyj", 0);
    Set(t, "jznum", 1);
    Set(t, "zpq", 0);
    Set(t, "fwzj", 0);
    // jzlx_old holds the type the operator picks, and ApplyPaymentType copies it into jzlx, so
    // both start as monthly.
    Set(t, "jzlx_old", QStringLiteral("月交租"));
    Set(t, "jzlx", QStringLiteral("月交租"));
    for (const char *field : {"ls", "rs", "czje", "df", "mq", "yjfy", "yskye"})
        Set(t, field, 0);
    Set(t, "yjfz", 1);
    Set(t, "kdrq", today);
}

void FillFromRoom(platform::Dataset &t, const RoomChoice &choice)
{
    Set(t, "fw_id", choice.id);
    Set(t, "fwcode", choice.internalCode);
    Set(t, "fw_code", choice.code);
    Set(t, "glc", choice.office);

    platform::Dataset &room = *DM().cdsPublic;
    GetAllClass().DataType().OpenSql(
        QStringLiteral("select * from baseinfo where flag=4 and id = ?"), room, {choice.id});
    // With the room gone, rent and deposits keep the row's values, but the readings below are
    // still reset.
    if (!room.IsEmpty()) {
        // expand5 is both the rent and the first period's rent yjfy, and expand4 is the deposit
        // total sbyj; a text that is no number gives 0.
        const double rent = tenancy::NumberOrZero(room.FieldByName(QStringLiteral("expand5")).AsString());
        Set(t, "sbyj", tenancy::NumberOrZero(room.FieldByName(QStringLiteral("expand4")).AsString()));
        Set(t, "fwzj", rent);
        Set(t, "yjfy", rent);
        for (const char *field : kDeposits)
            Set(t, field, room.FieldByName(QString::fromLatin1(field)).AsFloat());
    }

    // the readings the last tenant left the room with
    platform::Dataset &checkOut = *DM().cdsPublic1;
    // Takes the latest check-out by date, the higher id winning on the same date; a room never
    // checked out starts all four readings at 0.
    GetAllClass().DataType().OpenSql(
        QStringLiteral("select rskd, lskd, dbkd, mqkd from tf where fw_id=? order by tfdate desc, id desc limit 1"),
        checkOut, {choice.id});
    const bool any = !checkOut.IsEmpty();
    Set(t, "rs", any ? checkOut.FieldByName(QStringLiteral("rskd")).AsFloat() : 0.0);
    Set(t, "ls", any ? checkOut.FieldByName(QStringLiteral("lskd")).AsFloat() : 0.0);
    Set(t, "df", any ? checkOut.FieldByName(QStringLiteral("dbkd")).AsFloat() : 0.0);
    Set(t, "mq", any ? checkOut.FieldByName(QStringLiteral("mqkd")).AsFloat() : 0.0);
    Set(t, "jznum", 1);
}

void ApplyFirstCharge(platform::Dataset &t, Received received, const QStringList &typedFees)
{
    const CheckInCharge charge = firstCharge(t);

    Set(t, "yjfy", charge.yjfy);
    // The day count is written only when the charge computed one.
    if (charge.rzfzts)
        Set(t, "rzfzts", *charge.rzfzts);
    // A fee the operator typed, named in typedFees, keeps its value.
    const auto setFee = [&t, &typedFees](const char *field, double amount) {
        if (!typedFees.contains(QLatin1String(field)))
            Set(t, field, amount);
    };
    setFee("rzds", charge.rzds);
    setFee("rzqt", charge.rzqt);
    for (std::size_t i = 0; i < charge.field.size(); ++i)
        setFee(kCustomFees[i], charge.field[i]);
    // With nothing typed, the charge's own total is used; otherwise the total is summed again from
    // the row, so the typed fees count in it.
    if (typedFees.isEmpty()) {
        settle(t, charge.hj, received);
        return;
    }
    settle(t,
        CheckInTotal(Number(t, "sbyj"), charge.yjfy, Number(t, "rzds"), Number(t, "rzqt"), customFees(t),
            appState().RoundMoney),
        received);
}

void ApplyRentDates(platform::Dataset &t)
{
    const QString type = Text(t, "jzlx");
    const QDate until
        = type == kDaily ? Date(t, "enddate") : RentValidUntil(type, Text(t, "jfdate"), Date(t, "startdate"));
    Set(t, "zjyxq", tenancy::DateOrNull(until));
    Set(t, "zjyxq_zx", tenancy::DateOrNull(until));
}

bool ApplyPaymentType(platform::Dataset &t, Received received, const QStringList &typedFees)
{
    const QString type = Text(t, "jzlx_old");
    Set(t, "jzlx", type);
    const bool daily = type == kDaily;
    // The daily resets come before ApplyRentDates and ApplyFirstCharge, which read jfdate and the
    // end date.
    if (daily) {
        Set(t, "jfdate", 0);
        Set(t, "rzfzts", 0);
        Set(t, "enddate", tenancy::DateOrNull(Date(t, "startdate")));
    }
    ApplyRentDates(t);
    ApplyFirstCharge(t, received, typedFees);
    return daily;
}

void ApplyDepositTotal(platform::Dataset &t)
{
    // Summed in whole money units rather than doubles, so the four deposits give sbyj without
    // float drift.
    std::int64_t units = 0;
    for (const char *field : kDeposits)
        units = money::Plus(units, money::ToUnits(Number(t, field)));
    Set(t, "sbyj", money::FromUnits(units));
}

void ApplyTotals(platform::Dataset &t, Received received)
{
    const double total = CheckInTotal(Number(t, "sbyj"), Number(t, "yjfy"), Number(t, "rzds"), Number(t, "rzqt"),
        customFees(t), appState().RoundMoney);
    settle(t, total, received);
}

void ApplyBalance(platform::Dataset &t)
{
    if (t.state() == platform::Dataset::State::Browse || t.state() == platform::Dataset::State::Inactive)
        return;
    // yskye = ysje − hj: 1000 received on 800 due leaves 200.
    Set(t, "yskye", money::FromUnits(money::Minus(money::ToUnits(Number(t, "ysje")), money::ToUnits(Number(t, "hj")))));
}

bool CheckSettlementDay(platform::Dataset &t)
{
    try {
        SettlementDayFromText(Text(t, "jfdate"));
    } catch (const platform::AppError &error) {
        box(error.message());
        return false;
    }
    return true;
}

bool CheckInitialReadings(platform::Dataset &t)
{
    const char *const fields[] = {"rs", "ls", "df", "mq"}; // in the order of MeterNames
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        // An empty reading is allowed; only a value that is not a valid reading stops the save, at
        // the first such field.
        const QVariant value = t.FieldByName(QString::fromLatin1(fields[i])).Value();
        if (value.isNull() || meter::IsReading(value.toDouble()))
            continue;
        box(MeterCaption(i) + QStringLiteral("刻度") + meter::ReadingRule() + QStringLiteral("!"));
        return false;
    }
    return true;
}

bool CheckFirstCharge(platform::Dataset &t)
{
    try {
        // Run only for its exception; the result is dropped.
        firstCharge(t);
    } catch (const platform::AppError &error) {
        box(error.message());
        return false;
    }
    return true;
}

bool CheckAmountsInReach(platform::Dataset &t)
{
    try {
        // Repeats the sums of ApplyDepositTotal, ApplyTotals and ApplyBalance without rounding and
        // drops the results. An amount out of money's reach is thus refused before the commit
        // rather than inside it.
        std::int64_t deposits = 0;
        for (const char *field : kDeposits)
            deposits = money::Plus(deposits, money::ToUnits(Number(t, field)));
        CheckInTotal(Number(t, "sbyj"), Number(t, "yjfy"), Number(t, "rzds"), Number(t, "rzqt"), customFees(t), false);
        money::Minus(money::ToUnits(Number(t, "ysje")), money::ToUnits(Number(t, "hj")));
    } catch (const money::OutOfReach &error) {
        box(QStringLiteral("应收金额：") + error.message());
        return false;
    }
    return true;
}

bool CommitCheckIn(platform::Dataset &t)
{
    const QString settlement = Text(t, "jfdate");
    // The order is blanks first, then settlement day, readings and amounts, then dates and the
    // charge; the first failure shows one message and stops.
    if (!CheckAllNotEmpty({Text(t, "zkhname"), Text(t, "jzlx_old"), settlement},
            {QStringLiteral("客户名称"), QStringLiteral("收费类型"), QStringLiteral("收费时间")}))
        return false;
    if (!CheckSettlementDay(t) || !CheckInitialReadings(t) || !CheckAmountsInReach(t))
        return false;
    const QDate start = Date(t, "startdate");
    const QDate end = Date(t, "enddate");
    if (!start.isValid()) {
        box(QStringLiteral("合同开始日期不能为空!"));
        return false;
    }
    // An empty end date is accepted; only a start after a set end date is refused.
    if (end.isValid() && start > end) {
        box(QStringLiteral("开始日期不能大于结束日期"));
        return false;
    }
    // amounts that were never worked out (a room fee that is no number) are not saved as if they were
    if (!CheckFirstCharge(t))
        return false;

    return tenancy::CommitWithRow(t, QStringLiteral("入住登记没有完成,所有数据保持原样!"), [&t, &start] {
        const QVariant roomId = t.FieldByName(QStringLiteral("fw_id")).Value();
        const QString roomCode = Text(t, "fw_code");
        // another workstation may have let the room since the rooms window looked; one that is letting it now
        // finishes first
        rooms::LockRoom(roomId);
        // The vacancy check runs after the lock, so it sees what other check-ins left; failing it
        // throws before any update.
        if (!IsRoomVacant(roomId.toString()))
            throw platform::AppError(roomCode + QStringLiteral("房号已出租,请核对!"));
        // Marks the room let and gives it the row's rent and its rent-valid date zjyxq_zx.
        ExecSqlOrRaise(QStringLiteral("update baseinfo set expand10=1, expand5=?, zjyxq=? where flag=4 and id=?"),
            {money::FloatToText(Number(t, "fwzj")), tenancy::DateOrNull(Date(t, "zjyxq_zx")), roomId});
        tenancy::LinkTenantToRoom(
            t.FieldByName(QStringLiteral("kh_id")).Value(), roomId, roomCode, tenancy::BuildingCodeOfRoom(roomId));
        tenancy::CloseRoomRecords(roomId);
        // The row's further tenant links kh_id1 to kh_id5 are emptied, leaving kh_id.
        for (const char *field : {"kh_id1", "kh_id2", "kh_id3", "kh_id4", "kh_id5"})
            Set(t, field, QVariant());
        const QString operatorName = appState().OperatorName;
        Set(t, "kdr", operatorName);
        Set(t, "oprname", operatorName);
        Set(t, "cs_cb_date", tenancy::DateOrNull(start));
        // dxze is hj in capital numerals, set after every amount is final.
        Set(t, "dxze", GetAllClass().FormBase().MoneyToChinese(money::FloatToText(Number(t, "hj"))));
        // The room's balance takes the row's yskye.
        ExecSqlOrRaise(
            QStringLiteral("update baseinfo set yskye=? where flag=4 and id=?"), {Number(t, "yskye"), roomId});
    });
}

} // namespace checkin
