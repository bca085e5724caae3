/*
 * Exercises the check-in charge calculation with QtTest data-driven slots. Each *_data slot builds
 * a table of rows, and its partner slot fetches the columns. That slot builds a tenancy row and a
 * room with the helpers here, then calls CalcCheckInCharge, RentValidUntil, SettlementDate or the
 * payment-type conversions. Amounts are compared as exact doubles, so each expected value must be
 * the double nearest to its two-decimal or whole-yuan text. Refusals are caught as
 * platform::AppError and compared by message text. The charge and the valid-until date must raise
 * the same message for the same bad input.
 */
#include "client/tenancy/CheckInCharge.h"
#include "client/core/PaymentType.h"
#include "platform/base/Error.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <functional>

namespace {

// Payment-type texts, accepted by PaymentTypeFromText only as exact strings. As paymentTypes
// checks, kMonthly through kYearly carry cycles of 1, 2, 3, 6 and 12 months, and kDaily a cycle of
// 1.
const QString kMonthly = QStringLiteral("月交租");
const QString kTwoMonthly = QStringLiteral("双月交租");
const QString kQuarterly = QStringLiteral("季度交租");
const QString kHalfYearly = QStringLiteral("半年交租");
const QString kYearly = QStringLiteral("年交租");
const QString kDaily = QStringLiteral("按天交租");

// Expected refusal texts, compared verbatim. The first is for an empty or blank settlement day.
// The second is for letters, trailing letters, fractions, negatives and values above 31.
const QString kDayEmpty = QStringLiteral("每月结算时间不能为空!");
const QString kDayBad = QStringLiteral("每月结算时间必须是0到31之间的整数,0表示月底结算!");

// rzfzts left as the row holds it
constexpr int kKept = INT_MIN;

// Amounts compared exactly: a rounded amount is the double nearest to its decimal text.
void compareMoney(double actual, double expected, const char *what)
{
    // Plain equality treats -0.0 and 0.0 as equal, so the sign-bit check tells them apart. On
    // failure the actual value prints with 17 significant digits, so a last-bit difference is
    // visible.
    QVERIFY2(actual == expected && std::signbit(actual) == std::signbit(expected),
        qPrintable(QStringLiteral("%1: %2 != %3").arg(QLatin1String(what)).arg(actual, 0, 'g', 17).arg(expected)));
}

// Builds a switched-on fee with a null name. QString::number keeps six significant digits by
// default, which is enough for every fee value these tests pass.
CheckInRoomFee fee(double value)
{
    return CheckInRoomFee {true, QString::number(value), QString()};
}

// The room of the worked examples: fee 0 at 60 and custom fee 1 at 30 switched on, fee 01 at 45 switched off.
CheckInRoom exampleRoom()
{
    CheckInRoom room;
    room.fee0 = fee(60);
    // fee01 and customFees[1] are switched off but hold nonzero texts. A charge showing 0 for rzqt
    // and field[1] therefore shows that switched-off fees are skipped.
    room.fee01 = CheckInRoomFee {false, QStringLiteral("45"), QString()};
    room.customFees[0] = fee(30);
    room.customFees[1] = CheckInRoomFee {false, QStringLiteral("20"), QString()};
    return room;
}

CheckInTenancy tenancy(
    const QString &type, const QDate &start, const QDate &end, const QString &day, double rent, double deposits = 0)
{
    // The settlement day is passed as text, so the code under test must parse it. Deposits default
    // to 0, which keeps the totals in firstPeriod and wholeYuanRounding down to rent and fees.
    CheckInTenancy row;
    row.jzlx = type;
    row.startdate = start;
    row.enddate = end;
    row.jfdate = day;
    row.fwzj = rent;
    row.sbyj = deposits;
    return row;
}

// Calls fn and returns the message of the AppError it raises; a null text when it raises nothing.
QString refusal(const std::function<void()> &fn)
{
    // Only platform::AppError is caught; any other exception propagates out of refusal and fails
    // the test.
    try {
        fn();
    } catch (const platform::AppError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

// QTest pairs each slot X with X_data by name and runs X once per row of that table.
class TestCheckInCharge : public QObject
{
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void firstPeriod_data();
    void firstPeriod();
    void wholeYuanRounding_data();
    void wholeYuanRounding();
    void settlementDayRefused_data();
    void settlementDayRefused();
    void settlementDayAccepted_data();
    void settlementDayAccepted();
    void missingInputRefused();
    void paymentTypes();
    void settlementDate_data();
    void settlementDate();
};

void TestCheckInCharge::workedExamples_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("day");
    QTest::addColumn<double>("rent");
    QTest::addColumn<bool>("wholeYuan");
    QTest::addColumn<double>("yjfy");
    QTest::addColumn<double>("rzds");
    QTest::addColumn<double>("field1");
    QTest::addColumn<double>("hj");
    QTest::addColumn<int>("rzfzts");
    QTest::addColumn<QDate>("validUntil");

    const QDate end(2025, 3, 9);
    // On the settlement day the first period is a whole month. rzfzts is March's 31 days, nothing
    // is prorated, and 1000 + 60 + 30 + 500 deposits = 1590.
    QTest::newRow("monthly on the settlement day, yuan")
        << kMonthly << QDate(2024, 3, 10) << end << "10" << 1000.0 << true << 1000.0 << 60.0 << 30.0 << 1590.0 << 31
        << QDate(2024, 4, 10);
    QTest::newRow("monthly on the settlement day, cents")
        << kMonthly << QDate(2024, 3, 10) << end << "10" << 1000.0 << false << 1000.0 << 60.0 << 30.0 << 1590.0 << 31
        << QDate(2024, 4, 10);
    QTest::newRow("monthly before the settlement day, yuan")
        << kMonthly << QDate(2024, 3, 10) << end << "15" << 1000.0 << true << 194.0 << 12.0 << 6.0 << 712.0 << 6
        << QDate(2024, 3, 15);
    // In on 10 March with day 15 gives 6 days over March's 31. Rent is 1000 x 6 / 31 = 193.55, fee
    // 0 is 60 x 6 / 31 = 11.61 and custom fee 1 is 30 x 6 / 31 = 5.81. The total is 193.55 + 11.61
    // + 5.81 + 500 = 710.97.
    QTest::newRow("monthly before the settlement day, cents")
        << kMonthly << QDate(2024, 3, 10) << end << "15" << 1000.0 << false << 193.55 << 11.61 << 5.81 << 710.97 << 6
        << QDate(2024, 3, 15);
    // In on 20 March with day 5 counts 20 March to 5 April, 17 days. Rent is 1000 x 17 / 31 =
    // 548.39 plus two whole months, 2548.39. Fee 0 is 60 x 17 / 31 = 32.90 plus 120, 152.90, so
    // the fees follow the same months as the rent.
    QTest::newRow("quarterly after the settlement day, yuan")
        << kQuarterly << QDate(2024, 3, 20) << end << "5" << 1000.0 << true << 2548.0 << 153.0 << 76.0 << 3277.0 << 17
        << QDate(2024, 6, 5);
    QTest::newRow("quarterly after the settlement day, cents")
        << kQuarterly << QDate(2024, 3, 20) << end << "5" << 1000.0 << false << 2548.39 << 152.90 << 76.45 << 3277.74
        << 17 << QDate(2024, 6, 5);
    QTest::newRow("quarterly before the settlement day, yuan")
        << kQuarterly << QDate(2024, 3, 10) << end << "15" << 1000.0 << true << 2194.0 << 132.0 << 66.0 << 2892.0 << 6
        << QDate(2024, 6, 15);
    QTest::newRow("quarterly before the settlement day, cents")
        << kQuarterly << QDate(2024, 3, 10) << end << "15" << 1000.0 << false << 2193.55 << 131.61 << 65.81 << 2890.97
        << 6 << QDate(2024, 6, 15);
    // 10 to 29 February 2024 is 20 days over a 29-day month. Rent is 1000 x 20 / 29 = 689.66 plus
    // eleven whole months, 11689.66. Day 0 in February 2025 gives the 28th.
    QTest::newRow("yearly, month end, leap February, yuan")
        << kYearly << QDate(2024, 2, 10) << end << "0" << 1000.0 << true << 11690.0 << 701.0 << 351.0 << 13242.0 << 20
        << QDate(2025, 2, 28);
    QTest::newRow("yearly, month end, leap February, cents")
        << kYearly << QDate(2024, 2, 10) << end << "0" << 1000.0 << false << 11689.66 << 701.38 << 350.69 << 13241.73
        << 20 << QDate(2025, 2, 28);
    // Seven days is the end date minus the start date, and 7 x 50 = 350. The fees are charged once
    // and not prorated, so the total is 350 + 60 + 30 + 500 = 940 in both modes, with no
    // valid-until date.
    QTest::newRow("daily, seven days, yuan") << kDaily << QDate(2024, 3, 10) << QDate(2024, 3, 17) << "0" << 50.0
                                             << true << 350.0 << 60.0 << 30.0 << 940.0 << 7 << QDate();
    QTest::newRow("daily, seven days, cents") << kDaily << QDate(2024, 3, 10) << QDate(2024, 3, 17) << "0" << 50.0
                                              << false << 350.0 << 60.0 << 30.0 << 940.0 << 7 << QDate();
}

void TestCheckInCharge::workedExamples()
{
    QFETCH(QString, type);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, day);
    QFETCH(double, rent);
    QFETCH(bool, wholeYuan);
    QFETCH(double, yjfy);
    QFETCH(double, rzds);
    QFETCH(double, field1);
    QFETCH(double, hj);
    QFETCH(int, rzfzts);
    QFETCH(QDate, validUntil);

    // The 500 deposits enter hj, and in every row ysje must equal hj.
    const CheckInCharge charge
        = CalcCheckInCharge(tenancy(type, start, end, day, rent, 500), exampleRoom(), CheckInSettings {wholeYuan});
    compareMoney(charge.yjfy, yjfy, "yjfy");
    compareMoney(charge.rzds, rzds, "rzds");
    compareMoney(charge.rzqt, 0.0, "rzqt");
    compareMoney(charge.field[0], field1, "field1");
    // field[0] comes from customFees[0]. customFees[1] is off, so every later field must be
    // exactly 0.
    for (std::size_t i = 1; i < charge.field.size(); ++i)
        compareMoney(charge.field[i], 0.0, "field2..6");
    compareMoney(charge.hj, hj, "hj");
    compareMoney(charge.ysje, hj, "ysje");
    QCOMPARE(charge.rzfzts, std::optional<int>(rzfzts));
    // RentValidUntil takes only the type, the day text and the start date; the end date and the
    // rent play no part.
    QCOMPARE(RentValidUntil(type, day, start), validUntil);
}

void TestCheckInCharge::firstPeriod_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("rzfzts");
    QTest::addColumn<double>("yjfy");
    QTest::addColumn<double>("rzds");
    QTest::addColumn<QDate>("validUntil");

    // rent 1000 a month (a day for daily payers), fee 0 at 100, to two decimals
    const QDate end(2026, 1, 1);
    // month end (0)
    // a whole month charged is a whole month paid: to the next month's last day, as with day 31
    QTest::newRow("monthly, month end, in on the last day: a whole month, to the next month's end")
        << kMonthly << QDate(2024, 1, 31) << end << "0" << 31 << 1000.0 << 100.0 << QDate(2024, 2, 29);
    QTest::newRow("monthly, day 31, in on the last day: the same")
        << kMonthly << QDate(2024, 1, 31) << end << "31" << 31 << 1000.0 << 100.0 << QDate(2024, 2, 29);
    QTest::newRow("monthly, month end, in on 28 February")
        << kMonthly << QDate(2026, 2, 28) << end << "0" << 28 << 1000.0 << 100.0 << QDate(2026, 3, 31);
    QTest::newRow("monthly, month end, in on 30 April")
        << kMonthly << QDate(2026, 4, 30) << end << "0" << 30 << 1000.0 << 100.0 << QDate(2026, 5, 31);
    QTest::newRow("monthly, month end, in on 31 December")
        << kMonthly << QDate(2026, 12, 31) << end << "0" << 31 << 1000.0 << 100.0 << QDate(2027, 1, 31);
    // 30 and 31 January are 2 days. 1000 x 2 / 31 = 64.52 and 100 x 2 / 31 = 6.45.
    QTest::newRow("monthly, month end, in on the day before the last")
        << kMonthly << QDate(2026, 1, 30) << end << "0" << 2 << 64.52 << 6.45 << QDate(2026, 1, 31);
    QTest::newRow("monthly, month end, in on the 10th")
        << kMonthly << QDate(2024, 1, 10) << end << "0" << 22 << 709.68 << 70.97 << QDate(2024, 1, 31);
    QTest::newRow("two-monthly, month end, in on 31 December")
        << kTwoMonthly << QDate(2024, 12, 31) << end << "0" << 31 << 2000.0 << 200.0 << QDate(2025, 2, 28);
    QTest::newRow("quarterly, month end, in on 30 November")
        << kQuarterly << QDate(2024, 11, 30) << end << "0" << 30 << 3000.0 << 300.0 << QDate(2025, 2, 28);
    // 30 November to 27 December is 28 days. 1000 x 28 / 30 = 933.33 plus two whole months gives
    // 2933.33, so the divisor is the start month's 30 days.
    QTest::newRow("quarterly, day 27, in on 30 November")
        << kQuarterly << QDate(2024, 11, 30) << end << "27" << 28 << 2933.33 << 293.33 << QDate(2025, 2, 27);
    // a settlement day past the month's end is its last day, for the charge and the date alike
    QTest::newRow("monthly, day 31 in April, in on the 10th")
        << kMonthly << QDate(2024, 4, 10) << end << "31" << 21 << 700.0 << 70.0 << QDate(2024, 4, 30);
    QTest::newRow("monthly, day 31 in April, in on the 30th: a whole month")
        << kMonthly << QDate(2024, 4, 30) << end << "31" << 30 << 1000.0 << 100.0 << QDate(2024, 5, 31);
    QTest::newRow("monthly, day 31, in on 29 February: a whole month")
        << kMonthly << QDate(2024, 2, 29) << end << "31" << 29 << 1000.0 << 100.0 << QDate(2024, 3, 31);
    // Day 30 in February 2024 falls on the 29th. 31 January to 29 February is then 30 days over
    // January's 31, and 1000 x 30 / 31 = 967.74.
    QTest::newRow("monthly, day 30, in on 31 January, leap year")
        << kMonthly << QDate(2024, 1, 31) << end << "30" << 30 << 967.74 << 96.77 << QDate(2024, 2, 29);
    QTest::newRow("monthly, day 30, in on 31 January")
        << kMonthly << QDate(2023, 1, 31) << end << "30" << 29 << 935.48 << 93.55 << QDate(2023, 2, 28);
    QTest::newRow("monthly, day 5, in on the 20th")
        << kMonthly << QDate(2024, 3, 20) << end << "5" << 17 << 548.39 << 54.84 << QDate(2024, 4, 5);
    QTest::newRow("half-yearly, day 31, in on 31 August")
        << kHalfYearly << QDate(2024, 8, 31) << end << "31" << 31 << 6000.0 << 600.0 << QDate(2025, 2, 28);
    // a year after 29 February is 28 February
    QTest::newRow("yearly, day 29, in on 29 February")
        << kYearly << QDate(2024, 2, 29) << end << "29" << 29 << 12000.0 << 1200.0 << QDate(2025, 2, 28);
    QTest::newRow("yearly, month end, in on 29 February")
        << kYearly << QDate(2024, 2, 29) << end << "0" << 29 << 12000.0 << 1200.0 << QDate(2025, 2, 28);
    // 29 February to 10 March is 11 days over February's 29. 1000 x 11 / 29 = 379.31, plus eleven
    // whole months, gives 11379.31.
    QTest::newRow("yearly, day 10, in on 29 February")
        << kYearly << QDate(2024, 2, 29) << end << "10" << 11 << 11379.31 << 1137.93 << QDate(2025, 2, 10);
    QTest::newRow("yearly, day 31, in on 28 February, into a leap year")
        << kYearly << QDate(2027, 2, 28) << end << "31" << 28 << 12000.0 << 1200.0 << QDate(2028, 2, 29);
    // daily payers: the days from start to end; the fees once
    QTest::newRow("daily, start = end: one day, the days kept")
        << kDaily << QDate(2024, 3, 10) << QDate(2024, 3, 10) << "0" << kKept << 1000.0 << 100.0 << QDate();
    // An end date before the start is not refused. The day count goes to -7 and the rent to -7000,
    // while fee 0 is still charged once at 100.
    QTest::newRow("daily, end before start")
        << kDaily << QDate(2024, 3, 17) << QDate(2024, 3, 10) << "0" << -7 << -7000.0 << 100.0 << QDate();
    // no payment type: the day count's rent, no fees, the first-period days
    QTest::newRow("no payment type") << QString() << QDate(2024, 3, 10) << QDate(2024, 3, 17) << "15" << 6 << 7000.0
                                     << 0.0 << QDate();
}

void TestCheckInCharge::firstPeriod()
{
    QFETCH(QString, type);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, day);
    QFETCH(int, rzfzts);
    QFETCH(double, yjfy);
    QFETCH(double, rzds);
    QFETCH(QDate, validUntil);

    CheckInRoom room;
    room.fee0 = fee(100);
    // Default-constructed settings. The rows expect two-decimal amounts, as wholeYuan false gives
    // in workedExamples.
    const CheckInCharge charge = CalcCheckInCharge(tenancy(type, start, end, day, 1000), room, CheckInSettings {});
    // kKept in a row means rzfzts must stay empty rather than hold a number.
    QCOMPARE(charge.rzfzts, rzfzts == kKept ? std::nullopt : std::optional<int>(rzfzts));
    compareMoney(charge.yjfy, yjfy, "yjfy");
    compareMoney(charge.rzds, rzds, "rzds");
    // The expected total is rebuilt with CheckInTotal from the row's expected rent and fee, with
    // the remaining arguments zero, empty or false.
    compareMoney(charge.hj, CheckInTotal(0, yjfy, rzds, 0, {}, false), "hj");
    QCOMPARE(RentValidUntil(type, day, start), validUntil);
}

void TestCheckInCharge::wholeYuanRounding_data()
{
    QTest::addColumn<double>("rent");
    QTest::addColumn<double>("feeValue");
    QTest::addColumn<bool>("wholeYuan");
    QTest::addColumn<double>("yjfy");
    QTest::addColumn<double>("eachFee");
    QTest::addColumn<double>("hj");

    // a monthly payer on the settlement day pays the rent and the fees unprorated; three fees switched on
    QTest::newRow("half-cent tie, cents: away from zero") << 1000.005 << 0.125 << false << 1000.01 << 0.13 << 1000.40;
    QTest::newRow("half-cent tie, yuan: plus 0.01 first") << 1000.005 << 0.125 << true << 1000.0 << 0.0 << 1000.0;
    // In whole yuan a cent is added before rounding half to even. 1000.49 becomes 1000.50 and
    // rounds to 1000, and each 0.49 fee becomes 0.50 and rounds to 0.
    QTest::newRow("yuan: 0.50 after the cent goes to even 0") << 1000.49 << 0.49 << true << 1000.0 << 0.0 << 1000.0;
    // 1001.49 + 0.01 = 1001.50 rounds to even 1002, and each 1.49 fee rounds to 2. The total is
    // 1002 + 3 x 2 = 1008.
    QTest::newRow("yuan: 0.50 after the cent goes to even 2") << 1001.49 << 1.49 << true << 1002.0 << 2.0 << 1008.0;
    // the total is the sum of the rounded parts: 3 x 0.4 gives no yuan
    QTest::newRow("yuan: total of rounded fees") << 1000.0 << 0.4 << true << 1000.0 << 0.0 << 1000.0;
    QTest::newRow("cents: total of rounded fees") << 1000.0 << 0.4 << false << 1000.0 << 0.4 << 1001.2;
    // Adding 1000.1 and three times 0.2 in plain doubles need not land on the double nearest
    // 1000.7. This row requires exactly that double.
    QTest::newRow("cents: tenths sum exactly") << 1000.1 << 0.2 << false << 1000.1 << 0.2 << 1000.7;
}

void TestCheckInCharge::wholeYuanRounding()
{
    QFETCH(double, rent);
    QFETCH(double, feeValue);
    QFETCH(bool, wholeYuan);
    QFETCH(double, yjfy);
    QFETCH(double, eachFee);
    QFETCH(double, hj);

    // fee0, fee01 and customFees[5] are switched on at the same value, so rzds, rzqt and field[5]
    // must each equal one rounded fee.
    CheckInRoom room;
    room.fee0 = fee(feeValue);
    room.fee01 = fee(feeValue);
    room.customFees[5] = fee(feeValue);
    // Day 10 on a 10 March start is a whole month, so nothing is prorated and only the rounding is
    // under test.
    const CheckInCharge charge = CalcCheckInCharge(
        tenancy(kMonthly, QDate(2024, 3, 10), QDate(2025, 3, 9), "10", rent), room, CheckInSettings {wholeYuan});
    compareMoney(charge.yjfy, yjfy, "yjfy");
    compareMoney(charge.rzds, eachFee, "rzds");
    compareMoney(charge.rzqt, eachFee, "rzqt");
    compareMoney(charge.field[5], eachFee, "field6");
    compareMoney(charge.hj, hj, "hj");
    compareMoney(charge.ysje, hj, "ysje");
}

void TestCheckInCharge::settlementDayRefused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("message");

    struct Bad
    {
        const char *day;
        const char *what;
        QString message;
    };
    const Bad bad[] = {
        {"", "empty", kDayEmpty},
        {"  ", "blank", kDayEmpty},
        {"abc", "letters", kDayBad},
        {"5a", "trailing letter", kDayBad},
        {"-1", "negative", kDayBad},
        {"32", "past any month", kDayBad},
        {"5.5", "fraction", kDayBad},
    };
    // Each of the seven bad texts is paired with all six types and with no type, giving 49 rows.
    // The refusal must come out the same whatever the type.
    for (const QString &type : {kDaily, kMonthly, kTwoMonthly, kQuarterly, kHalfYearly, kYearly, QString()}) {
        for (const Bad &b : bad) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(type, QLatin1String(b.what))))
                << type << QString::fromLatin1(b.day) << b.message;
        }
    }
}

void TestCheckInCharge::settlementDayRefused()
{
    QFETCH(QString, type);
    QFETCH(QString, day);
    QFETCH(QString, message);

    const QDate start(2024, 3, 10);
    const CheckInTenancy row = tenancy(type, start, QDate(2024, 3, 17), day, 1000);
    // Both calls must refuse the same day text with the same message.
    QCOMPARE(refusal([&] { CalcCheckInCharge(row, exampleRoom(), CheckInSettings {}); }), message);
    QCOMPARE(refusal([&] { RentValidUntil(type, day, start); }), message);
}

void TestCheckInCharge::settlementDayAccepted_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QDate>("validUntil");

    // From a 10 April start, monthly: day 0 gives 30 April and " 15 " is trimmed to 15 April. "05"
    // and "7.0" fall before the 10th and move to May, and 31 is clamped to April's 30th.
    QTest::newRow("0 is the month end") << "0" << QDate(2024, 4, 30);
    QTest::newRow("blanks around") << " 15 " << QDate(2024, 4, 15);
    QTest::newRow("leading zero") << "05" << QDate(2024, 5, 5);
    QTest::newRow("stored as a real") << "7.0" << QDate(2024, 5, 7);
    QTest::newRow("31") << "31" << QDate(2024, 4, 30);
}

void TestCheckInCharge::settlementDayAccepted()
{
    QFETCH(QString, day);
    QFETCH(QDate, validUntil);
    QCOMPARE(RentValidUntil(kMonthly, day, QDate(2024, 4, 10)), validUntil);
}

void TestCheckInCharge::missingInputRefused()
{
    const QDate start(2024, 3, 10);
    const CheckInSettings settings;

    // no start date, for the charge and the date
    QCOMPARE(
        refusal([&] { CalcCheckInCharge(tenancy(kMonthly, QDate(), start, "10", 1000), exampleRoom(), settings); }),
        QStringLiteral("合同开始日期不能为空!"));
    QCOMPARE(refusal([&] { RentValidUntil(kMonthly, "10", QDate()); }), QStringLiteral("合同开始日期不能为空!"));
    // the end date counts only where the days are counted
    QCOMPARE(refusal([&] { CalcCheckInCharge(tenancy(kDaily, start, QDate(), "0", 50), exampleRoom(), settings); }),
        QStringLiteral("合同结束日期不能为空!"));
    // A null QString here means the monthly charge raised nothing without an end date.
    QCOMPARE(refusal([&] { CalcCheckInCharge(tenancy(kMonthly, start, QDate(), "10", 50), exampleRoom(), settings); }),
        QString());

    // a switched-on fee without a number is named; a switched-off one is not read
    CheckInRoom room = exampleRoom();
    // Both a null value and "12a" are refused. The message carries the fee's third member, its
    // name text.
    room.customFees[2] = CheckInRoomFee {true, QString(), QStringLiteral("卫生费")};
    QCOMPARE(refusal([&] { CalcCheckInCharge(tenancy(kMonthly, start, start, "10", 1000), room, settings); }),
        QStringLiteral("房屋的卫生费金额不是数值,请先在房屋资料里更正!"));
    room.customFees[2].value = QStringLiteral("12a");
    QCOMPARE(refusal([&] { CalcCheckInCharge(tenancy(kMonthly, start, start, "10", 1000), room, settings); }),
        QStringLiteral("房屋的卫生费金额不是数值,请先在房屋资料里更正!"));
    room.customFees[2].on = false;
    const CheckInCharge charge = CalcCheckInCharge(tenancy(kMonthly, start, start, "10", 1000), room, settings);
    compareMoney(charge.field[2], 0.0, "field3");
}

void TestCheckInCharge::paymentTypes()
{
    const QString texts[] = {kDaily, kMonthly, kTwoMonthly, kQuarterly, kHalfYearly, kYearly};
    const int cycles[] = {1, 1, 2, 3, 6, 12};
    // texts and cycles are parallel arrays of six. Each text must survive a round trip through
    // PaymentType and map to its cycle.
    for (int i = 0; i < 6; ++i) {
        const std::optional<PaymentType> type = PaymentTypeFromText(texts[i]);
        QVERIFY(type);
        QCOMPARE(PaymentTypeText(*type), texts[i]);
        QCOMPARE(CycleMonths(*type), cycles[i]);
    }
    // exact texts only
    QCOMPARE(PaymentTypeFromText(QString()), std::nullopt);
    // A leading space or a shortened text is rejected, so no trimming or prefix matching takes
    // place.
    QCOMPARE(PaymentTypeFromText(QStringLiteral(" 月交租")), std::nullopt);
    QCOMPARE(PaymentTypeFromText(QStringLiteral("月")), std::nullopt);
}

void TestCheckInCharge::settlementDate_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected");

    // SettlementDate maps day 0 to the month's last day and clamps a day past the end to it. A
    // negative day gives an invalid QDate.
    QTest::newRow("0 is the last day") << 2024 << 2 << 0 << QDate(2024, 2, 29);
    QTest::newRow("0 in a 30-day month") << 2024 << 4 << 0 << QDate(2024, 4, 30);
    QTest::newRow("31 in a 30-day month") << 2024 << 4 << 31 << QDate(2024, 4, 30);
    QTest::newRow("30 in February") << 2025 << 2 << 30 << QDate(2025, 2, 28);
    QTest::newRow("a day that exists") << 2025 << 2 << 15 << QDate(2025, 2, 15);
    QTest::newRow("negative") << 2025 << 2 << -1 << QDate();
}

void TestCheckInCharge::settlementDate()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, expected);
    QCOMPARE(SettlementDate(year, month, day), expected);
}

// Runs the slots without a GUI application object. The .moc include supplies the meta-object for
// the Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestCheckInCharge)
#include "test_checkin_charge.moc"
