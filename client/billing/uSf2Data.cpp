#include "client/billing/uSf2Data.h"
#include "platform/data/LikePattern.h"

#include "client/core/AppState.h"
#include "client/core/Balances.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "lib/Money.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"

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
    const double fee = outstanding * days * dailyRate;
    return fee < 0 ? 0 : fee;
}

void AddLateFee(platform::Dataset &bills, const QDate &today)
{
    const QDate paid = bills.FieldByName(QStringLiteral("cldate")).AsDate();
    if (!paid.isValid())
        throw platform::AppError(QStringLiteral("该收费记录没有财务收费日期，不能计算滞纳金！"));
    const std::optional<double> rate = platform::NumberFromText(appState().OtherLateRate.trimmed());
    if (!rate)
        throw platform::AppError(QStringLiteral("非房租滞纳金率设置不正确：") + appState().OtherLateRate);
    const int days = int(paid.daysTo(today));
    const double outstanding = bills.FieldByName(QStringLiteral("yskye")).AsFloat();
    const double fee = ArrearsLateFee(outstanding, days, *rate);

    platform::Transaction tx(bills.Database());
    bills.Edit();
    try {
        bills.FieldByName(QStringLiteral("qfday")).SetValue(days);
        bills.FieldByName(QStringLiteral("znj")).SetValue(fee);
        bills.FieldByName(QStringLiteral("yskye"))
            .SetValue(money::RoundMoney(outstanding + fee, appState().RoundMoney));
        bills.Post();
        tx.commit();
    } catch (...) {
        bills.Cancel();
        throw;
    }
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
}

double RemainingAfter(double outstanding, double collected)
{
    return money::FromUnits(money::ToUnits(outstanding) - money::ToUnits(collected));
}

qint64 SaveInstalment(platform::Dataset &row, double shownOutstanding)
{
    const double collected = amountOf(row.FieldByName(QStringLiteral("expand12")).Value(), true);
    const double typedRemaining = amountOf(row.FieldByName(QStringLiteral("expand13")).Value(), false);
    const qint64 billId = row.FieldByName(QStringLiteral("bm_id")).AsLargeInt();
    const qint64 roomId = row.FieldByName(QStringLiteral("expand8")).AsLargeInt();

    platform::Transaction tx(row.Database());
    const std::int64_t units = money::ToUnits(collected);
    // The bill as it is now, locked: what another workstation collected on it since the window read it stays
    // collected, and the remainder the operator saw moves by the same amount.
    const std::int64_t change = money::ToUnits(typedRemaining) - money::ToUnits(shownOutstanding);
    const QList<std::int64_t> bill = MoveAmounts(QStringLiteral("cb"), QStringLiteral("id=?"), billId,
        {{QStringLiteral("ssje"), units}, {QStringLiteral("yskye"), change}});
    const double remaining = money::FromUnits(bill.at(1));
    MoveAmounts(QStringLiteral("baseinfo"), QStringLiteral("flag=4 and id=?"), roomId,
        {{QStringLiteral("yskye"), -units}}, MissingRow::Skipped);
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
        tx.commit();
    } catch (...) {
        // the row stays pending, to be corrected and saved again
        if (row.state() == platform::Dataset::State::Insert)
            row.FieldByName(QStringLiteral("id")).Clear();
        throw;
    }
    return id;
}

} // namespace arrears
