/*
 * Checks the bill engine `Tclass_ctr_CB` against an in-memory `MemoryBillLookups` world by running
 * table-driven cases through the same call order the billing screen uses. Each case starts from
 * one fixed room, tenancy and February bill, changes only what it needs, and then either compares
 * the finished row's columns with expected values or expects a specific refusal message. A last
 * test checks the static next-rent-date helper on its own, including month-end clamping.
 */
#include "client/billing/MemoryBillLookups.h"
#include "client/billing/ctr_CB.h"
#include "platform/base/Error.h"

#include <QtTest>

#include <functional>
#include <limits>

namespace {

// One room with one tenancy and a February bill; each case changes what it needs.
MemoryBillLookups baseWorld()
{
    // Meter names are listed in `Meter` index order (hot water, cold water, electricity, gas), and
    // the error messages built from them depend on that order.
    MemoryBillLookups w;
    w.settings.MeterNames
        = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电表"), QStringLiteral("燃气")};
    BillRoom room;
    room.id = 1;
    room.code = QStringLiteral("A#101");
    room.rent = 1500;
    room.fee0 = 30;
    room.fee01 = 20;
    room.field = {10, 0, 0, 0, 0, 0};
    // Prices by meter: cold water 3.5 and electricity 1.2 drive most worked totals below, while
    // gas is 0.0 but still set, so it counts as priced.
    room.prices = {5.0, 3.5, 1.2, 0.0};
    room.zjyxq = QDate(2010, 3, 15);
    w.rooms.insert(1, room);
    BillTenancy t;
    t.kh_id = 7;
    t.jzlx = QStringLiteral("月交租");
    t.jfdate = QStringLiteral("15");
    t.startdate = QDate(2010, 1, 15);
    t.jznum = 2;
    // Initial readings are the fallback "previous" readings when no earlier bill exists for the
    // room, for example in the 201002 cases.
    t.initialReadings = {0, 50, 1000, 0};
    t.cs_cb_date = QDate(2010, 1, 15);
    w.tenancies.insert(1, t);
    w.tenants.insert(7, {QStringLiteral("张三"), QStringLiteral("13800000000"), QStringLiteral("110101199001011234")});
    MemoryBillLookups::Bill feb;
    feb.id = 10;
    feb.roomId = 1;
    feb.month = 201002;
    // February readings are the previous readings for March: cold 100 and electricity 2000, so the
    // default current readings 112 and 2150 give usages 12 and 150.
    feb.values.readings = {0, 100, 2000, 0};
    feb.values.usages = {0, 12, 150, 0};
    feb.values.cbdatetime = QDate(2010, 2, 15);
    w.bills << feb;
    return w;
}

// One table row. Empty `std::function` members mean no change, and an empty error means the bill
// must succeed and match `expected`.
struct Case
{
    std::function<void(MemoryBillLookups &)> setup;
    // Billing month as yyyymm. The default 201003 is the month after the base February bill.
    int month = 201003;
    std::array<double, 4> current {0, 112, 2150, 0}; // by Meter
    std::function<void(BillRow &)> typed; // meter-change boxes and usages the operator types
    // Which screen finishes the row. The cases show that it decides whether and how the room's
    // rent-valid date moves.
    ReadingWindow window = ReadingWindow::Monthly;
    // Only the keys listed are checked, so a case names just the columns it is about.
    QVariantMap expected; // cb columns; "move" and "moveTo" for the room
    QString error; // the refusal expected
};

// Returns a reference so setup lambdas edit the base tenancy (key 1) in place.
BillTenancy &tenancy(MemoryBillLookups &w)
{
    return w.tenancies[1];
}

} // namespace

// Required so `QTest::addColumn<Case>` and `QFETCH` can carry the struct through `QVariant`.
Q_DECLARE_METATYPE(Case)

class BillEngineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bills_data()
    {
        // Each row is a whole `Case`, so the data table and the test body stay in one place.
        QTest::addColumn<Case>("c");
        // Shared by several rows and captured by copy in the lambdas that extend it.
        const auto quarterly = [](MemoryBillLookups &w) { tenancy(w).jzlx = QStringLiteral("季度交租"); };

        // Worked totals: cold 12×3.5=42, electricity 150×1.2=180, and zj = 1500 rent + 30 + 20 +
        // 10 field1 + 42 + 180 = 1782. With nothing paid in advance, ysje and ssje equal zj.
        QTest::newRow("monthly") << Case {{}, 201003, {0, 112, 2150, 0}, {}, ReadingWindow::Monthly,
            {{"upthismonth", 201002}, {"upls", 100}, {"upydl", 2000}, {"cb_update", "2010-03-15"},
                {"cb_thisdate", "2010-04-15"}, {"dsf", 30}, {"swf", 20}, {"field1", 10}, {"fwzj", 1500}, {"lsyl", 12},
                {"lsfy", 42}, {"ydl", 150}, {"ydfy", 180}, {"zj", 1782}, {"ysje", 1782}, {"ssje", 1782},
                {"jfdate1", "15"}, {"cbdatetime", "2010-03-15"}, {"zjyxq", "2010-04-15"}, {"lxr", "张三"},
                {"cb_month", "03"}, {"move", true}, {"up_ls1", 12}},
            {}};
        // At a quarter start, rent and the fixed fees are taken for three months: 1500×3=4500,
        // 30×3=90, 20×3=60, 10×3=30, so zj = 4500+90+60+30+42+180 = 4902. Even though the previous
        // bill is for February, the earlier-bill marker is 201001.
        QTest::newRow("quarterly, cycle start, months between without bills") << Case {quarterly, 201004,
            {0, 112, 2150, 0}, {}, ReadingWindow::Monthly,
            {{"fwzj", 4500}, {"dsf", 90}, {"field1", 30}, {"upthismonth", 201001}, {"upls", 100},
                {"cb_update", "2010-04-15"}, {"cb_thisdate", "2010-07-15"}, {"zj", 4902}, {"zjyxq", "2010-07-15"}},
            {}};
        // No bill is earlier than February, so the previous readings come from the tenancy's
        // initial readings: (60−50)×3.5=35 and (1100−1000)×1.2=120. No rent is charged between
        // cycle starts, but the fixed fees still appear at quarterly size.
        QTest::newRow("quarterly, between cycle starts, first reading")
            << Case {quarterly, 201002, {0, 60, 1100, 0}, {}, ReadingWindow::Monthly,
                   {{"fwzj", 0}, {"dsf", 90}, {"upls", 50}, {"upydl", 1000}, {"up_cbdatetime", "2010-01-15"},
                       {"lsfy", 35}, {"ydfy", 120}, {"zj", 0 + 90 + 60 + 30 + 35 + 120}},
                   {}};
        // With monthly reading switched on, a quarterly payer's previous bill is simply last
        // month's, and the fixed fee drops back to the single-month 30.
        QTest::newRow("quarterly, read every month: last month's bill, monthly fees")
            << Case {[quarterly](MemoryBillLookups &w) {
                         quarterly(w);
                         w.settings.ReadEveryMonth = true;
                     },
                   201003, {0, 112, 2150, 0}, {}, ReadingWindow::Monthly,
                   {{"fwzj", 0}, {"dsf", 30}, {"upthismonth", 201002}, {"upls", 100}, {"lsyl", 12}}, {}};
        // February counts as a quarter start when the check-in date is the 20th and settlement is
        // the 5th, so the full 4500 rent is charged.
        QTest::newRow("quarterly, settlement day other than check-in day")
            << Case {[quarterly](MemoryBillLookups &w) {
                         quarterly(w);
                         tenancy(w).jfdate = QStringLiteral("5");
                         tenancy(w).startdate = QDate(2010, 1, 20);
                     },
                   201002, {0, 112, 2150, 0}, {}, ReadingWindow::Monthly, {{"fwzj", 4500}}, {}};
        // In the check-in month itself no rent is taken, even though it starts the cycle.
        QTest::newRow("quarterly, check-in month pays no rent")
            << Case {quarterly, 201001, {0, 50, 1000, 0}, {}, ReadingWindow::Monthly, {{"fwzj", 0}}, {}};
        // A settlement day of "0" means month end: the shown day becomes 30 for April, and the
        // reading date is April 30.
        QTest::newRow("half-yearly, month end") << Case {[](MemoryBillLookups &w) {
                                                             tenancy(w).jzlx = QStringLiteral("半年交租");
                                                             tenancy(w).jfdate = QStringLiteral("0");
                                                         },
            201004, {0, 112, 2150, 0}, {}, ReadingWindow::Monthly,
            {{"jfdate1", "30"}, {"cb_update", "2010-05-01"}, {"cb_thisdate", "2010-10-31"},
                {"cbdatetime", "2010-04-30"}, {"zjyxq", "2010-10-31"}, {"upthismonth", 200910}},
            {}};
        // Day 31 is clamped to the month's last day: 28 in February 2010, then back to 31 for
        // March.
        QTest::newRow("settlement day 31 in February")
            << Case {[](MemoryBillLookups &w) { tenancy(w).jfdate = QStringLiteral("31"); }, 201002, {0, 60, 1100, 0},
                   {}, ReadingWindow::Monthly,
                   {{"jfdate1", "28"}, {"cbdatetime", "2010-02-28"}, {"cb_update", "2010-02-28"},
                       {"cb_thisdate", "2010-03-31"}, {"zjyxq", "2010-03-31"}},
                   {}};
        // Settlement on the 1st spans whole calendar months, so March runs from 03-01 to 03-31.
        QTest::newRow("settlement day 1: whole months from the reading month")
            << Case {[](MemoryBillLookups &w) { tenancy(w).jfdate = QStringLiteral("1"); }, 201003, {0, 112, 2150, 0},
                   {}, ReadingWindow::Monthly, {{"cb_update", "2010-03-01"}, {"cb_thisdate", "2010-03-31"}}, {}};
        // A yearly payer billed in January looks back a full year for the previous bill (201001)
        // and pays 12×1500=18000.
        QTest::newRow("yearly, January: cycle back a year")
            << Case {[](MemoryBillLookups &w) { tenancy(w).jzlx = QStringLiteral("年交租"); }, 201101,
                   {0, 112, 2150, 0}, {}, ReadingWindow::Monthly,
                   {{"upthismonth", 201001}, {"upls", 100}, {"fwzj", 18000}, {"zjyxq", "2012-01-15"},
                       {"cb_thisdate", "2012-01-15"}},
                   {}};
        // When the only other bill is moved to January, it is still used as the newest earlier
        // bill for March, and its readings become the previous ones.
        QTest::newRow("skipped month: the newest earlier bill")
            << Case {[](MemoryBillLookups &w) { w.bills.first().month = 201001; }, 201003, {0, 112, 2150, 0}, {},
                   ReadingWindow::Monthly, {{"upthismonth", 201002}, {"upls", 100}, {"upydl", 2000}}, {}};
        // For a daily payer, rent is still 1500, but the room's date is neither moved nor
        // advanced.
        QTest::newRow("daily payer keeps the room's date") << Case {
            [](MemoryBillLookups &w) { tenancy(w).jzlx = QStringLiteral("按天交租"); }, 201003, {0, 112, 2150, 0}, {},
            ReadingWindow::Combined, {{"fwzj", 1500}, {"zjyxq", "2010-03-15"}, {"move", false}}, {}};
        // On the combined screen, charging rent can pull a later room date (June) back to the new
        // valid date (April 15).
        QTest::newRow("combined: rent moves the date back")
            << Case {[](MemoryBillLookups &w) { w.rooms[1].zjyxq = QDate(2010, 6, 15); }, 201003, {0, 112, 2150, 0}, {},
                   ReadingWindow::Combined, {{"zjyxq", "2010-04-15"}, {"move", true}}, {}};
        // On the monthly screen, the same later date is kept, and no move is reported.
        QTest::newRow("monthly: the date never moves back")
            << Case {[](MemoryBillLookups &w) { w.rooms[1].zjyxq = QDate(2010, 6, 15); }, 201003, {0, 112, 2150, 0}, {},
                   ReadingWindow::Monthly, {{"zjyxq", "2010-06-15"}, {"move", false}}, {}};
        // The month column is zero-padded to two digits on the batch path as well.
        QTest::newRow("batch: month without leading zero")
            << Case {{}, 201003, {0, 112, 2150, 0}, {}, ReadingWindow::Batch, {{"cb_month", "03"}}, {}};
        // An unrecognised payment type charges nothing fixed and does not move the room's date.
        // The period end stays on the reading date.
        QTest::newRow("unknown payment type")
            << Case {[](MemoryBillLookups &w) { tenancy(w).jzlx = QStringLiteral("其他"); }, 201003, {0, 112, 2150, 0},
                   {}, ReadingWindow::Monthly,
                   {{"fwzj", 0}, {"dsf", 0}, {"field1", 0}, {"cb_thisdate", "2010-03-15"}, {"move", false}}, {}};
        // Exempt cold water and electricity cost nothing, and the flagged fixed fee is dropped,
        // leaving zj = 1500 + 20 + 10 = 1530.
        QTest::newRow("exempt meters and fee") << Case {[](MemoryBillLookups &w) {
                                                            tenancy(w).notCharged = {false, true, true, false};
                                                            tenancy(w).isdsf = true;
                                                        },
            201003, {0, 112, 2150, 0}, {}, ReadingWindow::Monthly,
            {{"upls", 0}, {"ls", 0}, {"lsfy", 0}, {"ydfy", 0}, {"dsf", 0}, {"zj", 1530}}, {}};
        // With head-count cold water, the metered usage is 0 and the fee does not come from the
        // reading, so a cold reading below the previous one is accepted here.
        QTest::newRow("head-count cold water") << Case {[](MemoryBillLookups &w) {
                                                            tenancy(w).jzlx = QStringLiteral("双月交租");
                                                            tenancy(w).jznum = 3;
                                                            w.rooms[1].coldByHeadcount = true;
                                                            w.rooms[1].coldPerPerson = 8;
                                                        },
            201003, {0, 90, 2150, 0}, {}, ReadingWindow::Monthly, {{"lsyl", 0}, {"lsfy", 48}}, {}};
        // After a meter change, the typed usage replaces current minus previous: 80×1.2=96, and
        // the reading of 35, below 2000, is not refused.
        QTest::newRow("meter change: typed usage") << Case {{}, 201003, {0, 112, 35, 0},
            [](BillRow &r) {
                r.meter(Meter::Power).changed = true;
                r.meter(Meter::Power).usage = 80;
            },
            ReadingWindow::Monthly, {{"ydl", 80}, {"ydfy", 96}}, {}};
        // 13×0.587=7.631 rounds to 7.63, so zj = 1500+30+20+10.25+7.63+180 = 1747.88.
        QTest::newRow("rounding to cents") << Case {[](MemoryBillLookups &w) {
                                                        w.rooms[1].prices[1] = 0.587;
                                                        w.rooms[1].field[0] = 10.25;
                                                    },
            201003, {0, 113, 2150, 0}, {}, ReadingWindow::Monthly, {{"lsfy", 7.63}, {"zj", 1747.88}}, {}};
        // the whole-yuan setting applies when the bill is charged, not at the reading
        QTest::newRow("whole-yuan setting leaves the reading to the cent") << Case {[](MemoryBillLookups &w) {
                                                                                        // Same numbers as the previous case, to show that
                                                                                        // whole-yuan rounding is not applied to zj or ysje
                                                                                        // at this step.
                                                                                        w.rooms[1].prices[1] = 0.587;
                                                                                        w.rooms[1].field[0] = 10.25;
                                                                                        w.settings.RoundMoney = true;
                                                                                    },
            201003, {0, 113, 2150, 0}, {}, ReadingWindow::Monthly, {{"lsfy", 7.63}, {"zj", 1747.88}, {"ysje", 1747.88}},
            {}};
        // A reading below the previous one is refused, and the message names the meter.
        QTest::newRow("cold reading below previous") << Case {{}, 201003, {0, 99, 2150, 0}, {}, ReadingWindow::Monthly,
            {}, QStringLiteral("冷水刻度本月刻度不能小于上月或初始刻度,请核对!")};
        QTest::newRow("electricity reading below previous") << Case {{}, 201003, {0, 112, 1999, 0}, {},
            ReadingWindow::Monthly, {}, QStringLiteral("(电表刻度)本月刻度不能小于上月或初始刻度,请核对!")};
        // a reading no meter shows is refused for what it is, before any usage is worked out from it
        const QString currentOutside = QStringLiteral("电表现刻度必须是0到999999999.99之间的数,请核对!");
        // Out-of-range previous readings get their own message, separate from current ones.
        const QString previousOutside = QStringLiteral("电表前刻度必须是0到999999999.99之间的数,请核对!");
        const double inf = std::numeric_limits<double>::infinity();
        // Each value lies outside 0 to 999999999.99, is not a number, or is infinite. All are
        // refused with the same current-reading message.
        for (const double reading : {1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 9.3e14, 5e14, -1.0, 1e9})
            QTest::addRow("current reading %g", reading)
                << Case {{}, 201003, {0, 112, reading, 0}, {}, ReadingWindow::Monthly, {}, currentOutside};
        const auto previousPower = [](double reading) {
            // Overwrites the electricity reading of the base February bill, which is the previous
            // reading for March.
            return [reading](MemoryBillLookups &w) { w.bills.first().values.readings[std::size_t(Meter::Power)] = reading; };
        };
        QTest::newRow("previous reading -1e300")
            << Case {previousPower(-1e300), 201003, {0, 112, 2150, 0}, {}, ReadingWindow::Monthly, {}, previousOutside};
        // When both readings are out of range, the current-reading message wins, so the current
        // reading is checked first.
        QTest::newRow("previous -1e300, current 1e300")
            << Case {previousPower(-1e300), 201003, {0, 112, 1e300, 0}, {}, ReadingWindow::Monthly, {}, currentOutside};
        // At the upper bound: 999999999.99−999999000 = 999.99, and ×1.2 = 1199.988, which rounds
        // to 1199.99. So zj = 1500+30+20+10+42+1199.99 = 2801.99.
        QTest::newRow("largest reading") << Case {previousPower(999999000), 201003, {0, 112, 999999999.99, 0}, {},
            ReadingWindow::Monthly, {{"ydl", 999.99}, {"ydfy", 1199.99}, {"zj", 2801.99}}, {}};
        // the sums are checked: an amount a bill cannot hold is refused, never clamped or wrapped
        const QString tooLarge = QStringLiteral("账单金额超出可以计算的范围,请核对刻度、用量、单价和收费标准!");
        // An electricity fee of 150×1e13 must raise the range error rather than produce a number.
        QTest::newRow("meter fee beyond what a bill holds")
            << Case {[](MemoryBillLookups &w) { w.rooms[1].prices[std::size_t(Meter::Power)] = 1e13; }, 201003,
                   {0, 112, 2150, 0}, {}, ReadingWindow::Monthly, {}, tooLarge};
        // Each part stays in range here, but rent plus an electricity fee of 1.5e14 is refused as
        // a sum.
        QTest::newRow("total beyond what a bill holds") << Case {[](MemoryBillLookups &w) {
            w.rooms[1].rent = 9.2e14;
            w.rooms[1].prices[std::size_t(Meter::Power)] = 1e12;
        },
            201003, {0, 112, 2150, 0}, {}, ReadingWindow::Monthly, {}, tooLarge};
        // The overflow comes from multiplying rent by three months at a quarter start.
        QTest::newRow("quarterly rent beyond what a bill holds") << Case {[](MemoryBillLookups &w) {
            tenancy(w).jzlx = QStringLiteral("季度交租");
            w.rooms[1].rent = 5e14;
        },
            201004, {0, 112, 2150, 0}, {}, ReadingWindow::Monthly, {}, tooLarge};
        // An empty settlement day is refused before any bill is built.
        QTest::newRow("empty settlement day") << Case {[](MemoryBillLookups &w) { tenancy(w).jfdate.clear(); }, 201003,
            {0, 112, 2150, 0}, {}, ReadingWindow::Monthly, {}, QStringLiteral("每月结算时间不能为空!")};
        // A charged meter with no price is refused, even though a price of 0.0 in the base world
        // is accepted.
        QTest::newRow("charged meter without a price")
            << Case {[](MemoryBillLookups &w) { w.rooms[1].prices[3].reset(); }, 201003, {0, 112, 2150, 0}, {},
                   ReadingWindow::Monthly, {}, QStringLiteral("房屋的燃气单价为空,请先在房屋信息里设置单价!")};
    }

    // Steps run in the engine's required order: fill the previous readings, set the current
    // readings, apply any typed meter-change values, calculate, then complete. A refusal at any
    // step ends the case in the catch block.
    void bills()
    {
        QFETCH(Case, c);
        MemoryBillLookups world = baseWorld();
        // Setup runs before the engine is built, so the engine sees the changed world.
        if (c.setup)
            c.setup(world);
        Tclass_ctr_CB engine(world);
        const BillTenancy &t = world.tenancies[1];
        BillRow row;
        row.fw_id = 1;
        row.jzlx = t.jzlx;
        QVariantMap actual;
        // Refusals arrive as `platform::AppError`. The message must equal the case's error text
        // exactly, and an unexpected refusal fails here because the expected text is empty.
        try {
            engine.FillPreviousReadings(row, c.month, 1, t.jfdate, t.jzlx);
            for (const Meter m : kMeters)
                row.meter(m).current = c.current[std::size_t(m)];
            if (c.typed)
                c.typed(row);
            engine.CalcBillRow(row, 1, c.month);
            const RoomDateMove move = engine.CompleteBillRow(row, c.month, c.window, QStringLiteral("操作员"));
            actual.insert(QStringLiteral("move"), move.move);
            actual.insert(QStringLiteral("moveTo"), move.date);
        } catch (const platform::AppError &e) {
            QCOMPARE(e.message(), c.error);
            return;
        }
        // Reached only when nothing was thrown, so a case that expects a refusal fails here.
        QVERIFY2(c.error.isEmpty(), "the reading should have been refused");
        // The move result and the row's columns share one map, so expected keys can check either.
        const BillColumns columns = BillRowColumns(row);
        for (int i = 0; i < columns.names.size(); ++i)
            actual.insert(columns.names.at(i), columns.values.at(i));
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
            const QVariant got = actual.value(it.key());
            const QVariant want = it.value();
            // Numbers are compared with a tolerance, adding 1.0 to both sides so an expected 0
            // still compares sensibly. Everything else, including dates, is compared by its string
            // form, such as "2010-03-15".
            if (want.typeId() == QMetaType::Int || want.typeId() == QMetaType::Double)
                QVERIFY2(qFuzzyCompare(1.0 + got.toDouble(), 1.0 + want.toDouble()),
                    qPrintable(
                        it.key() + QStringLiteral(": ") + got.toString() + QStringLiteral(" != ") + want.toString()));
            else
                QCOMPARE(got.toString(), want.toString());
        }
        // A reported move must carry the same date the row ends up with.
        if (actual.value(QStringLiteral("move")).toBool())
            QCOMPARE(actual.value(QStringLiteral("moveTo")).toDate(), row.zjyxq);
    }

    // The next date keeps the settlement day where the month has it and otherwise clamps to the
    // month's end. For example, "31" after March 31 gives April 30, and a leap-day anniversary
    // gives February 28.
    void nextRentValidDateClampsToMonthEnd()
    {
        QCOMPARE(Tclass_ctr_CB::NextRentValidDate(QStringLiteral("月交租"), QStringLiteral("31"), QDate(2010, 3, 31)),
            QDate(2010, 4, 30));
        QCOMPARE(Tclass_ctr_CB::NextRentValidDate(QStringLiteral("年交租"), QStringLiteral("29"), QDate(2012, 2, 29)),
            QDate(2013, 2, 28));
        // A settlement day of "0" (month end) plus a quarter from November 30 lands on February
        // 28.
        QCOMPARE(Tclass_ctr_CB::NextRentValidDate(QStringLiteral("季度交租"), QStringLiteral("0"), QDate(2010, 11, 30)),
            QDate(2011, 2, 28));
        // Daily payers get no next date at all, shown as a null `QDate`.
        QVERIFY(Tclass_ctr_CB::NextRentValidDate(QStringLiteral("按天交租"), QStringLiteral("5"), QDate(2010, 3, 5))
                    .isNull());
    }
};

// Creates the application object and runs every private slot of `BillEngineTest`, each `_data`
// slot before its test.
QTEST_MAIN(BillEngineTest)
#include "test_bill_engine.moc"
