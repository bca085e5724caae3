/*
 * Checks that the engine-specific SQL fragments from Dialect.h compute the same results on
 * whichever engine the run uses. Each case writes one value into a one-row table, evaluates a
 * fragment over that row and compares the text that comes back. init opens a fresh database for
 * every test function and creates table d with row 1, and cleanup closes it by the name init got
 * back. Expected results are strings, or an invalid QVariant for NULL, so an engine that returns
 * numbers as integers and one that returns them as text compare alike.
 */
#include "SqlTestHelpers.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"

#include <QtTest>

using namespace platform::data;

// The engine-specific expressions give the same answers on the SQLite file and on the server, for good date texts
// and for the bad ones a stored column may hold.
class DialectTest : public QObject
{
    Q_OBJECT

private:
    // Recreated for each test function; its data folder holds the d.db file that init opens.
    std::unique_ptr<TestEnvironment> m_env;
    // The name returned by openTestDatabase, which cleanup must hand back to closeTestDatabase.
    QString m_schema;

    // the expression over one stored text; NULL as an invalid variant, numbers and texts as texts
    static QVariant evalOn(const QString &expression, const QVariant &value)
    {
        // Row 1 exists because init inserts it, so the update only binds the value into v. A
        // failed update yields a marker text that equals no expected column, so the row fails
        // instead of reading a stale v.
        if (!testsql::exec(QStringLiteral("update d set v = ? where id = 1"), {value}))
            return QStringLiteral("<update failed>");
        const QVariant out = testsql::scalar(QStringLiteral("select %1 from d where id = 1").arg(expression));
        // Turning every non-NULL result into text makes an integer 10 from one engine and a text
        // '10' from the other compare equal.
        return out.isNull() ? QVariant() : QVariant(out.toString());
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_schema = testserver::openTestDatabase(m_env->dataFolder() + QStringLiteral("d.db"));
        QVERIFY(testsql::exec(QStringLiteral("CREATE TABLE d (id INTEGER PRIMARY KEY, v TEXT)")));
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO d (id) VALUES (1)")));
    }
    void cleanup()
    {
        testserver::closeTestDatabase(m_schema);
        m_schema.clear();
        m_env.reset();
    }

    void dateTextsReadAlike_data()
    {
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("dayKey");
        QTest::addColumn<QVariant>("monthNumber");
        QTest::addColumn<QVariant>("monthsTo2027");
        QTest::addColumn<QVariant>("daysToMarch1");
        QTest::addColumn<QVariant>("threeDaysOn");
        const QVariant none;
        auto t = [](const char *s) { return QVariant(QString::fromLatin1(s)); };
        // From 2026-03-15 the month count to 2027-01-31 is (2027*12+1)-(2026*12+3) = 10, so the
        // day of the month plays no part. The day count is the fixed date minus the stored one:
        // 2026-03-01 minus 2026-03-15 gives -14.
        QTest::newRow("day") << t("2026-03-15") << t("20260315") << t("202603") << t("10") << t("-14")
                             << t("2026-03-18");
        QTest::newRow("with time") << t("2026-03-15 23:59:59") << t("20260315") << t("202603") << t("10") << t("-14")
                                   << t("2026-03-18");
        // From 2024-02-29 to 2026-03-01 is 366 + 365 = 731 days, and from 2024-02 to 2027-01 is 24
        // + 11 = 35 months.
        QTest::newRow("leap day") << t("2024-02-29") << t("20240229") << t("202402") << t("35") << t("731")
                                  << t("2024-03-03");
        // One month from 2026-12 to 2027-01. In the next row, 2026-02-30 counts as March 2 (28
        // February days plus 2), so March 1 lies -1 day away, three days on is March 5, and
        // 2026-02 to 2027-01 is 11 months.
        QTest::newRow("year end") << t("2026-12-31") << t("20261231") << t("202612") << t("1") << t("-305")
                                  << t("2027-01-03");
        // a day past the month's end is kept as typed and counted on into the next month
        QTest::newRow("february 30") << t("2026-02-30") << t("20260230") << t("202602") << t("11") << t("-1")
                                     << t("2026-03-05");
        // A time with hours and minutes but no seconds is still read as a date.
        QTest::newRow("minutes only") << t("2026-03-15 08:30") << t("20260315") << t("202603") << t("10") << t("-14")
                                      << t("2026-03-18");
        // Trailing text that is not a time makes the whole value unreadable, and every fragment
        // gives NULL.
        QTest::newRow("words after") << t("2026-03-15 早") << none << none << none << none << none;
        // An out-of-range month gives NULL, while a day past the month's end is counted on.
        QTest::newRow("month 13") << t("2026-13-01") << none << none << none << none << none;
        QTest::newRow("month 00") << t("2026-00-10") << none << none << none << none << none;
        QTest::newRow("day 00") << t("2026-03-00") << none << none << none << none << none;
        // Empty text and NULL give NULL throughout, just like words that are not a date.
        QTest::newRow("empty") << t("") << none << none << none << none << none;
        QTest::newRow("words") << QVariant(QStringLiteral("明天")) << none << none << none << none << none;
        QTest::newRow("null") << none << none << none << none << none << none;
    }
    void dateTextsReadAlike()
    {
        QFETCH(QVariant, text);
        const Engine e = currentEngine();
        // Pins the engine to the run's choice: Postgres when the run's server is wanted, else
        // SQLite.
        QCOMPARE(e, testserver::wanted() ? Engine::Postgres : Engine::SQLite);
        const QString v = QStringLiteral("v");
        QTEST(evalOn(dayKeySql(e, v), text), "dayKey");
        QTEST(evalOn(monthNumberSql(e, v), text), "monthNumber");
        // The fixed dates are quoted SQL literals, spliced into the fragment as its second
        // operand.
        QTEST(evalOn(monthsBetweenSql(e, v, QStringLiteral("'2027-01-31'")), text), "monthsTo2027");
        QTEST(evalOn(daysBetweenSql(e, v, QStringLiteral("'2026-03-01'")), text), "daysToMarch1");
        // The day count is passed as SQL text, here the literal 3.
        QTEST(evalOn(addDaysSql(e, v, QStringLiteral("3")), text), "threeDaysOn");
    }

    void isoDatesFromParts_data()
    {
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QVariant>("date");
        QTest::newRow("plain") << "2026, 3, 5" << QVariant(QStringLiteral("2026-03-05"));
        QTest::newRow("texts") << "'2026', '03', '31'" << QVariant(QStringLiteral("2026-03-31"));
        QTest::newRow("leap day") << "2024, 2, 29" << QVariant(QStringLiteral("2024-02-29"));
        QTest::newRow("february 29") << "2026, 2, 29" << QVariant();
        QTest::newRow("april 31") << "2026, 4, 31" << QVariant();
        QTest::newRow("month 13") << "2026, 13, 1" << QVariant();
        QTest::newRow("day 0") << "2026, 1, 0" << QVariant();
    }
    void isoDatesFromParts()
    {
        QFETCH(QString, parts);
        // Each row holds three SQL expressions separated by a comma and a space; the quoted row
        // checks that text parts work as well as numbers.
        const QStringList p = parts.split(QStringLiteral(", "));
        // The stored value is NULL because the expression reads no column. An impossible date
        // (2026 has no February 29, April has no 31st) must come back as NULL rather than being
        // rolled over.
        QTEST(evalOn(isoDateSql(currentEngine(), p.at(0), p.at(1), p.at(2)), {}), "date");
    }

    void textSearchIgnoresCase()
    {
        const Engine e = currentEngine();
        // The result is a 1-based position that ignores case: 'ab' starts at the third character
        // of xxAB#1.
        QCOMPARE(evalOn(containsAtSql(e, QStringLiteral("v"), QStringLiteral("'ab'")), QStringLiteral("xxAB#1")),
            QVariant(QStringLiteral("3")));
        // The position counts characters, not bytes: the searched character is the third of three.
        QCOMPARE(evalOn(containsAtSql(e, QStringLiteral("v"), QStringLiteral("'楼'")), QStringLiteral("三号楼")),
            QVariant(QStringLiteral("3")));
        // A text that is not found gives 0.
        QCOMPARE(evalOn(containsAtSql(e, QStringLiteral("v"), QStringLiteral("'z'")), QStringLiteral("abc")),
            QVariant(QStringLiteral("0")));
    }
};

QTEST_GUILESS_MAIN(DialectTest)
#include "test_dialect.moc"
