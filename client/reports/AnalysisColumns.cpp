/*
 * Builds the column lists of the analysis window's grids from the text, money, number, date and
 * counted helpers of reports::columns. Each function returns a fresh list of platform::GridColumn
 * in display order, field name first and caption second. Every public list starts with a counted
 * column that carries an extra caption besides its own. The groups that several grids share (the
 * fixed fees, the meter fees, the check-in readings and fees, the deposits) come from the helpers
 * in the anonymous namespace and are joined on with operator+, so a change there reaches every
 * grid that uses them.
 */
#include "client/reports/AnalysisColumns.h"

#include "client/reports/ReportColumns.h"

namespace reports::analysis {

using namespace reports::columns;

namespace {

// The fixed and custom fees under the captions a new data folder starts with.
Columns fixedFees()
{
    Columns list {money("dsf", QStringLiteral("管理费")), money("swf", QStringLiteral("卫生费"))};
    // Six custom fee columns, field1 to field6, each captioned 费用 with the same number.
    for (int i = 1; i <= 6; ++i)
        list << money(qPrintable(QStringLiteral("field%1").arg(i)), QStringLiteral("费用%1").arg(i));
    return list;
}

Columns meterFees()
{
    // The four meter charges, shown in the same order in each of the grids that use them.
    return {money("rsfy", QStringLiteral("热水费用")), money("lsfy", QStringLiteral("冷水费用")),
        money("ydfy", QStringLiteral("电表费用")), money("mqfy", QStringLiteral("煤气费用"))};
}

Columns checkInFees()
{
    // The four meter readings as plain numbers, then the two fixed fees in their check-in fields
    // rzds and rzqt under the same captions that dsf and swf get in fixedFees.
    Columns list {number("rs", QStringLiteral("热水刻度")), number("ls", QStringLiteral("冷水刻度")),
        number("df", QStringLiteral("电表刻度")), number("mq", QStringLiteral("煤气刻度")),
        money("rzds", QStringLiteral("管理费")), money("rzqt", QStringLiteral("卫生费"))};
    for (int i = 1; i <= 6; ++i)
        list << money(qPrintable(QStringLiteral("field%1").arg(i)), QStringLiteral("费用%1").arg(i));
    return list;
}

// Only the caption of yj2 varies: the profit tab passes 门卡押金 and the check-in tab passes 水电押金.
Columns deposits(const QString &second)
{
    return {money("yj1", QStringLiteral("房屋押金")), money("yj2", second), money("yj3", QStringLiteral("设备押金")),
        money("yj4", QStringLiteral("其他押金")), text("memo", QStringLiteral("详细说明"))};
}

} // namespace

Columns ProfitIncomeColumns(bool expense)
{
    // expense switches the three captions between the expense and the income wording; the field
    // names stay the same.
    return {
        counted("name", expense ? QStringLiteral("支出标题") : QStringLiteral("收费项目"), QStringLiteral("记录数：")),
        text("expand2", expense ? QStringLiteral("支出类型") : QStringLiteral("收入类型")),
        money("expand12", QStringLiteral("金额")),
        date("expand9", expense ? QStringLiteral("支出日期") : QStringLiteral("收费日期"))};
}

Columns ProfitBillColumns()
{
    // Six fixed columns, then four meter fees, eight fixed fees and the late fee: nineteen columns
    // in all.
    return Columns {counted("glc", QStringLiteral("管理处"), QStringLiteral("记录数：")),
               text("fw_code", QStringLiteral("房号")), text("lxr", QStringLiteral("客户名称")),
               text("thismonth", QStringLiteral("抄表月份")), money("ysje", QStringLiteral("应收金额")),
               money("fwzj", QStringLiteral("房租"))}
    + meterFees() + fixedFees() + Columns {money("znj", QStringLiteral("滞纳金"))};
}

Columns ProfitCheckInColumns()
{
    // Differs from CheckInColumns only in its column order and in the yj2 caption; the field set
    // is the same.
    return Columns {counted("glc", QStringLiteral("管理处"), QStringLiteral("记录数：")),
               text("fw_code", QStringLiteral("房号")), text("zkhname", QStringLiteral("主要客户")),
               money("ysje", QStringLiteral("应收金额")), money("hj", QStringLiteral("财务实收金额")),
               date("kdrq", QStringLiteral("财务收费日期")), money("fwzj", QStringLiteral("每月租金"), false),
               text("jzlx", QStringLiteral("收费类型")), text("jfdate", QStringLiteral("结算时间")),
               date("zjdzrq", QStringLiteral("租金递增日期")), date("startdate", QStringLiteral("合同开始日期")),
               date("zjyxq_zx", QStringLiteral("租金有效期")), date("enddate", QStringLiteral("合同结束日期")),
               money("sbyj", QStringLiteral("入住押金")), money("yjfy", QStringLiteral("入住租金")),
               number("jznum", QStringLiteral("居住人数"))}
    + checkInFees() + deposits(QStringLiteral("门卡押金"));
}

Columns ProfitCheckOutColumns()
{
    // Shares its fields with CheckOutColumns in a different order, with the refund and the penalty
    // moved forward.
    return Columns {counted("glc", QStringLiteral("管理处"), QStringLiteral("退房数：")),
               text("fw_code", QStringLiteral("房号")), text("lxr", QStringLiteral("联系人")),
               money("tfje", QStringLiteral("退还金额")), money("wyj", QStringLiteral("违约金")),
               date("tfdate", QStringLiteral("退房日期")), text("jzlx", QStringLiteral("收费类型")),
               money("fwzj", QStringLiteral("每月租金"), false), money("yj", QStringLiteral("应退押金"), false),
               money("thfz", QStringLiteral("应收租金"), false)}
    + meterFees() + fixedFees() + Columns {date("cldate", QStringLiteral("收费日期"))};
}

Columns VacancyColumns()
{
    Columns list {
        counted("glc", QStringLiteral("管理处"), QStringLiteral("房间数：")), text("fw_code", QStringLiteral("房号"))};
    // The format "0" shows the total of idle days as a whole number.
    platform::GridColumn days = number("hjts", QStringLiteral("合计闲置天数"), true);
    days.format = QStringLiteral("0");
    list << days;
    // Always 31 day columns, day1 to day31, whatever the month's length, each 26 wide so that a
    // whole month fits across the grid.
    for (int d = 1; d <= 31; ++d) {
        platform::GridColumn day = number(qPrintable(QStringLiteral("day%1").arg(d)), QString::number(d));
        day.width = 26;
        list << day;
    }
    return list;
}

Columns RentInTransitColumns()
{
    // The same fields, fwzj, jfdate, jzlx and startdate, as the check-in grids, under captions for
    // rent still to be collected.
    return {counted("glc", QStringLiteral("管理处"), QStringLiteral("房间数：")),
        text("fw_code", QStringLiteral("房号")), text("zkhname", QStringLiteral("客户名称")),
        money("fwzj", QStringLiteral("应收租金")), text("jfdate", QStringLiteral("结算日")),
        text("jzlx", QStringLiteral("缴费类型")), date("startdate", QStringLiteral("入住开始日期")),
        date("enddate", QStringLiteral("合同结束日期")), date("zjyxq", QStringLiteral("租金有效期"))};
}

Columns DailyRentColumns()
{
    // Fields and captions follow the received-money rows that the daily rent query returns, so
    // renaming a field there needs the same change here.
    return Columns {counted("glc", QStringLiteral("管理处"), QStringLiteral("记录数：")),
               text("fw_code", QStringLiteral("房号")), text("fwcode", QStringLiteral("内部编码")),
               text("lxr", QStringLiteral("客户名称")), text("thismonth", QStringLiteral("抄表月份")),
               money("ssje", QStringLiteral("财务实收金额")), date("cldate", QStringLiteral("财务收费日期")),
               money("ysje", QStringLiteral("应收金额")), money("yskye", QStringLiteral("欠费余额")),
               money("fwzj", QStringLiteral("房租"))}
    + meterFees() + fixedFees() + Columns {money("znj", QStringLiteral("滞纳金"))};
}

Columns PenaltyColumns()
{
    // the refund under "财务退还金额"; 0 marks a tenant who left without settling
    return {counted("glc", QStringLiteral("管理处"), QStringLiteral("房间数：")),
        text("fw_code", QStringLiteral("房号")), text("lxr", QStringLiteral("客户名称")),
        money("wyj", QStringLiteral("违约金")), money("tfje", QStringLiteral("财务退还金额"), false),
        date("tfdate", QStringLiteral("退房日期"))};
}

Columns CheckInColumns()
{
    return Columns {counted("glc", QStringLiteral("管理处"), QStringLiteral("记录数：")),
               text("fw_code", QStringLiteral("房号")), text("fwcode", QStringLiteral("内部编码")),
               text("zkhname", QStringLiteral("主要客户")), money("fwzj", QStringLiteral("每月租金")),
               text("jzlx", QStringLiteral("收费类型")), text("jfdate", QStringLiteral("结算时间")),
               date("zjdzrq", QStringLiteral("租金递增日期")), date("startdate", QStringLiteral("合同开始日期")),
               date("zjyxq_zx", QStringLiteral("租金有效期")), date("enddate", QStringLiteral("合同结束日期")),
               date("kdrq", QStringLiteral("财务收费日期")), money("ysje", QStringLiteral("应收金额")),
               money("hj", QStringLiteral("财务实收金额")), money("sbyj", QStringLiteral("入住押金")),
               money("yjfy", QStringLiteral("入住租金"))}
    + checkInFees() + deposits(QStringLiteral("水电押金"));
}

Columns CheckOutColumns()
{
    return Columns {counted("glc", QStringLiteral("管理处"), QStringLiteral("退房数：")),
               text("fw_code", QStringLiteral("房号")), text("lxr", QStringLiteral("联系人")),
               text("jzlx", QStringLiteral("收费类型")), money("fwzj", QStringLiteral("每月租金")),
               money("tfje", QStringLiteral("退还金额")), date("tfdate", QStringLiteral("退房日期")),
               money("yj", QStringLiteral("应退押金")), money("wyj", QStringLiteral("违约金")),
               money("thfz", QStringLiteral("应收租金"))}
    + meterFees() + fixedFees() + Columns {date("cldate", QStringLiteral("收费日期"))};
}

Columns DepositColumns()
{
    // The deposit grid shows only the total sbyj, not the deposits group's separate yj1 to yj4.
    return {counted("glc", QStringLiteral("管理处"), QStringLiteral("房间数：")),
        text("fw_code", QStringLiteral("房号")), text("zkhname", QStringLiteral("客户名称")),
        text("fwcode", QStringLiteral("内部编码")), money("sbyj", QStringLiteral("押金合计")),
        date("startdate", QStringLiteral("合同开始日期")), date("enddate", QStringLiteral("合同结束日期")),
        text("memo", QStringLiteral("详细说明"))};
}

Columns MoneyTypeColumns(bool expense)
{
    // Tabs 8 and 9 are the profit tab's income or expense columns plus the detail text, so a
    // change to ProfitIncomeColumns reaches them too.
    return ProfitIncomeColumns(expense) + Columns {text("expand20", QStringLiteral("详细说明"))};
}

Columns TenantColumns(platform::Dataset *rooms)
{
    // expand8 is a lookup column over the rooms dataset, built with the fields id and code.
    return {counted("name", QStringLiteral("客户名称"), QStringLiteral("客户数：")),
        platform::GridColumn::lookup(
            QStringLiteral("expand8"), QStringLiteral("房号"), rooms, QStringLiteral("id"), QStringLiteral("code")),
        text("dxze", QStringLiteral("企业类型")), text("expand3", QStringLiteral("联系人")),
        text("expand4", QStringLiteral("联系电话")), text("expand1", QStringLiteral("性别")),
        text("expand5", QStringLiteral("籍贯")), date("expand9", QStringLiteral("出生日期")),
        date("expand15", QStringLiteral("登记时间")), text("expand2", QStringLiteral("身份证号")),
        text("expand19", QStringLiteral("银行帐号")), text("expand20", QStringLiteral("详细说明"))};
}

} // namespace reports::analysis
