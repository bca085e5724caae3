/*
 * Checks the late-fee arithmetic, the parsing of the four late-fee settings, the day count since a
 * reading and the balance read from typed text, each as a plain function call with no database or
 * window. The two data-driven tests feed rows from their `_data` slot. `lateFee` builds the bill's
 * fees, reads the settings as text, then compares the days, fee and amount due that `CalcLateFee`
 * returns.
 */
#include "client/billing/LateFee.h"
#include "platform/base/Error.h"

#include <QtTest>

using namespace latefee;

class LateFeeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each fee part has its own free days, and `arrearsDays` is the rent's days past its free
    // days. In "past both free periods", rent gives 1500 × 0.005 × (20 − 10) = 75 and the others
    // give 300 × 0.01 × (20 − 15) = 15, so the fee is 90 and 1800 + 90 = 1890 is due. A negative
    // `arrearsDays` (5 − 10 = −5) means no rent fee but still lets the other fees count.
    void lateFee_data()
    {
        QTest::addColumn<double>("rent");
        QTest::addColumn<QList<double>>("others");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("settings"); // rent rate, rent free days, other rate, other free days
        QTest::addColumn<bool>("wholeYuan");
        QTest::addColumn<int>("arrearsDays");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("due");

        const QList<double> none;
        QTest::newRow("read today, no free days")
            << 1000.0 << QList<double> {150, 50} << 0 << QStringList {"0.01", "0", "0.01", "0"} << false << 0 << 0.0
            << 1200.0;
        QTest::newRow("inside the rent's free days, other fees past theirs")
            << 1000.0 << QList<double> {200} << 5 << QStringList {"0.01", "10", "0.01", "0"} << false << -5 << 10.0
            << 1210.0;
        QTest::newRow("other fees inside their free days take nothing off the rent's")
            << 1000.0 << QList<double> {200} << 10 << QStringList {"0.01", "0", "0.01", "30"} << false << 10 << 100.0
            << 1300.0;
        QTest::newRow("past both free periods")
            << 1500.0 << QList<double> {100, 120, 80} << 20 << QStringList {"0.005", "10", "0.01", "15"} << false << 10
            << 90.0 << 1890.0;
        QTest::newRow("on the last free day")
            << 1500.0 << QList<double> {300} << 10 << QStringList {"0.005", "10", "0.01", "10"} << false << 0 << 0.0
            << 1800.0;
        QTest::newRow("rent only pays no late fee on other fees")
            << 800.0 << none << 30 << QStringList {"0.001", "5", "0.5", "0"} << false << 25 << 20.0 << 820.0;
        // The fee is rounded to the cent only after both parts are summed: 1234.56 × 0.0003 × 7 =
        // 2.5926 and 78.9 × 0.0007 × 4 = 0.2209 make 2.8135, giving 2.81. The amount due adds the
        // fee to 1234.56 + 78.9.
        QTest::newRow("cents") << 1234.56 << QList<double> {60.5, 18.4} << 7
                               << QStringList {"0.0003", "0", "0.0007", "3"} << false << 7 << 2.81 << 1316.27;
        QTest::newRow("half a cent rounds up")
            << 100.0 << none << 1 << QStringList {"0.00005", "0", "0", "0"} << false << 1 << 0.01 << 100.01;
        QTest::newRow("sums of tenths stay exact")
            << 0.1 << QList<double> {0.2} << 0 << QStringList {"0", "0", "0", "0"} << false << 0 << 0.0 << 0.3;
        QTest::newRow("whole yuan: 100.5 becomes 101")
            << 100.0 << QList<double> {0.5} << 0 << QStringList {"0", "0", "0", "0"} << true << 0 << 0.0 << 101.0;
        QTest::newRow("whole yuan: 99.4 becomes 99")
            << 99.0 << QList<double> {0.4} << 0 << QStringList {"0", "0", "0", "0"} << true << 0 << 0.0 << 99.0;
        // Whole yuan rounds only the amount due, not the fee. The fee is 2 + 0.0306 = 2.03, and
        // the amount due is 1015.3 + 2.03 = 1017.33, which becomes 1017.
        QTest::newRow("whole yuan with a late fee")
            << 1000.0 << QList<double> {15.3} << 12 << QStringList {"0.001", "10", "0.001", "10"} << true << 2 << 2.03
            << 1017.0;
        // Empty setting texts read as zero rates and zero free days, so 90 days late still adds no
        // fee.
        QTest::newRow("empty settings count 0")
            << 1000.0 << none << 90 << QStringList {"", "", "", ""} << false << 90 << 0.0 << 1000.0;
    }
    // `QTEST` compares each result with the column of the same name in the current data row.
    void lateFee()
    {
        QFETCH(double, rent);
        QFETCH(QList<double>, others);
        QFETCH(int, days);
        QFETCH(QStringList, settings);
        QFETCH(bool, wholeYuan);

        BillFees fees;
        fees.Rent = rent;
        for (int i = 0; i < others.size(); ++i)
            fees.Others[i] = others.at(i);
        const LateFeeSettings s
            = ReadLateFeeSettings(settings.at(0), settings.at(1), settings.at(2), settings.at(3), wholeYuan);
        const LateFee result = CalcLateFee(fees, days, s);
        QTEST(result.ArrearsDays, "arrearsDays");
        QTEST(result.Fee, "fee");
        QTEST(result.AmountDue, "due");
    }

    // A refused setting must throw `platform::AppError` whose message names that setting. Free
    // days must be whole numbers (1.5 is refused), and a rate with trailing text is refused too.
    void badSettingsAreRefusedByName_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("named");
        QTest::newRow("rent rate") << QStringList {"两分", "0", "0", "0"} << QStringLiteral("每天房租滞纳率");
        QTest::newRow("rent free days, fraction")
            << QStringList {"0", "1.5", "0", "0"} << QStringLiteral("房租免滞纳金天数");
        QTest::newRow("other rate") << QStringList {"0", "0", "0.01x", "0"} << QStringLiteral("每天非房租滞纳率");
        QTest::newRow("other free days") << QStringList {"0", "0", "0", "abc"} << QStringLiteral("非房租免滞纳金天数");
    }
    void badSettingsAreRefusedByName()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, named);
        try {
            ReadLateFeeSettings(settings.at(0), settings.at(1), settings.at(2), settings.at(3), false);
            QFAIL("accepted");
        } catch (const platform::AppError &e) {
            // The message is passed as the failure text, so a wrong name shows what was actually
            // said.
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        }
    }

    // The result is the second date minus the first in days: negative when the reading date is
    // later, and empty when the reading date is invalid.
    void daysSinceReadingDropsTheTime()
    {
        QCOMPARE(DaysSinceReading(QDate(2026, 3, 1), QDate(2026, 3, 15)), std::optional<int>(14));
        QCOMPARE(DaysSinceReading(QDate(2026, 3, 20), QDate(2026, 3, 15)), std::optional<int>(-5));
        QCOMPARE(DaysSinceReading(QDate(), QDate(2026, 3, 15)), std::nullopt);
    }

    // Blank or whitespace-only text means the balance is computed as the amount to collect minus
    // the amount received: 100.1 − 0.2 gives exactly 99.9, and 1834.5 − 1900 gives −65.5. Typed
    // numbers are rounded to the cent, and text that is not wholly a number gives no value.
    void balance_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("toCollect");
        QTest::addColumn<double>("received");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("balance");
        QTest::newRow("empty: computed, exact") << QString() << 100.1 << 0.2 << true << 99.9;
        QTest::newRow("empty: paid more") << QStringLiteral(" ") << 1834.5 << 1900.0 << true << -65.5;
        QTest::newRow("typed, rounded to the cent") << QStringLiteral("12.345") << 100.0 << 0.0 << true << 12.35;
        QTest::newRow("typed negative") << QStringLiteral("-3.004") << 100.0 << 0.0 << true << -3.0;
        QTest::newRow("not a number") << QStringLiteral("12元") << 100.0 << 0.0 << false << 0.0;
        QTest::newRow("an SQL fragment") << QStringLiteral("0 where 1=1") << 100.0 << 0.0 << false << 0.0;
    }
    void balance()
    {
        QFETCH(QString, text);
        QFETCH(double, toCollect);
        QFETCH(double, received);
        QFETCH(bool, valid);
        const std::optional<double> result = BalanceFromText(text, toCollect, received);
        QCOMPARE(result.has_value(), valid);
        if (valid)
            QTEST(*result, "balance");
    }
};

// A GUI-less main is enough because nothing here creates widgets.
QTEST_GUILESS_MAIN(LateFeeTest)
#include "test_late_fee.moc"
