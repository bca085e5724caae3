/*
 * Checks the client's catalogue of SQL statements against a real database. Each test starts from
 * fresh program state and a new database: either a new fw.db file or, when the test server is
 * wanted, a new schema on it. It then inserts rows and compares what GetSql's statement returns.
 * GetSql gives a statement text with '?' placeholders and its parameters; run binds them in order
 * and reads the named columns, and ids reduces that to sorted id values. Date cases first fix the
 * environment clock with setToday, because their expected rows depend on it.
 */
#include "SqlTestHelpers.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include "client/core/AppState.h"
#include "client/core/Schema.h"
#include "client/core/SqlCatalogue.h"
#include "platform/data/Connection.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class SqlCatalogueTest : public QObject
{
    Q_OBJECT

private:
    // Made anew in init and reset in cleanup, so each test function gets its own folders and
    // clock.
    std::unique_ptr<TestEnvironment> m_env;

    // Fixes the environment clock at 15:30 on the given day; the date cases below state their
    // expected days relative to that date.
    void setToday(const QDate &date) { m_env->clock().setNow(QDateTime(date, QTime(15, 30))); }

    // Runs a catalogue statement; the rows as maps of the named columns.
    static QList<QVariantMap> run(const SqlStatement &st, const QStringList &columns)
    {
        QList<QVariantMap> rows;
        QSqlQuery q;
        // A statement that fails to prepare or run is logged and yields an empty list.
        if (!q.prepare(st.Sql)) {
            qWarning() << st.Sql << q.lastError().text();
            return rows;
        }
        // Parameters bind by position, in the order of the '?' marks in Sql.
        for (const QVariant &value : st.Params)
            q.addBindValue(value);
        if (!q.exec()) {
            qWarning() << st.Sql << q.lastError().text();
            return rows;
        }
        while (q.next()) {
            QVariantMap row;
            // Columns are read by name; a column the result lacks gives an invalid QVariant in the
            // map.
            for (const QString &column : columns)
                row.insert(column, q.value(column));
            rows << row;
        }
        return rows;
    }

    // Sorted so that comparisons don't depend on the statement's row order; rows with ids 2 and 1
    // give {1, 2}.
    static QList<int> ids(const SqlStatement &st)
    {
        QList<int> result;
        for (const QVariantMap &row : run(st, {QStringLiteral("id")}))
            result << row.value(QStringLiteral("id")).toInt();
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    // Set only in init's server branch and cleared after each test.
    QString m_schema; // on the test server

private Q_SLOTS:
    void init()
    {
        resetAppState();
        m_env = std::make_unique<TestEnvironment>();
        // On the test server, the schema and work tables are made over a new schema's connection.
        // Otherwise a new fw.db in the environment's data folder gets the schema, and the work
        // tables are made over the default connection.
        if (testserver::wanted()) {
            m_schema = testserver::createSchema();
            const QSqlDatabase db = testserver::open();
            core::CreateSchema(db);
            core::CreateWorkTables(db);
            return;
        }
        const QString path = m_env->dataFolder() + QStringLiteral("fw.db");
        core::CreateDatabaseFile(path);
        core::CreateWorkTables(platform::data::openDatabase(path));
    }

    void cleanup()
    {
        // The default connection is closed before the server schema is dropped and before the
        // environment, whose folder holds the database file, goes.
        platform::data::closeDatabase();
        testserver::dropSchema(m_schema);
        m_schema.clear();
        m_env.reset();
        resetAppState();
    }

    void everyCaseRunsWithItsParameters()
    {
        // These are the case numbers GetSql answers; every other number from -1 to 71 must give an
        // empty statement with no parameters. The size check guards the list itself against a lost
        // or doubled entry.
        const QSet<int> statements {1, 2, 3, 4, 5, 7, 8, 12, 13, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 33,
            34, 35, 36, 38, 39, 40, 41, 42, 43, 45, 47, 49, 50, 51, 55, 56, 57, 58, 59, 60, 61, 62, 64, 65, 66, 67, 68,
            69, 70};
        QCOMPARE(statements.size(), 52);
        // a server compares a text with a month number strictly: there the marker is a number's text
        const QString marker = testserver::wanted() ? QStringLiteral("201001") : QStringLiteral("20100'1");
        // Cases 45 and 66 take two dates; all others take the marker and the month 201012. Neither
        // value may appear in the statement text: with no '2010' in it, every value went in as a
        // bound parameter. The count of '?' marks must also equal the number of parameters.
        for (int caseNo = -1; caseNo <= 71; ++caseNo) {
            const bool dates = caseNo == 45 || caseNo == 66;
            const SqlStatement st = dates ? GetSql(caseNo, QStringLiteral("2010-01-05"), QStringLiteral("2010-12-31"))
                                          : GetSql(caseNo, marker, 201012);
            const QByteArray where = QByteArray::number(caseNo);
            if (!statements.contains(caseNo)) {
                QVERIFY2(st.Sql.isEmpty() && st.Params.isEmpty(), where.constData());
                continue;
            }
            QVERIFY2(!st.Sql.isEmpty(), where.constData());
            QVERIFY2(!st.Sql.contains(marker) && !st.Sql.contains(QStringLiteral("2010")), where.constData());
            QCOMPARE(st.Sql.count(QLatin1Char('?')), st.Params.size());
            QSqlQuery q;
            QVERIFY2(q.prepare(st.Sql), qPrintable(where + ": " + st.Sql + ": " + q.lastError().text()));
            for (const QVariant &value : st.Params)
                q.addBindValue(value);
            QVERIFY2(q.exec(), qPrintable(where + ": " + st.Sql + ": " + q.lastError().text()));
        }
        // After every case has run, baseinfo still holds at least 12 rows.
        QVERIFY(testsql::scalar(QStringLiteral("select count(*) from baseinfo")).toInt() >= 12);
    }

    // Case 5 looks an operator up by code. Row 20 (flag 9) matches 'op1', while row 21 with the
    // same code and flag 2 does not, and the second argument doesn't change the result. 'system'
    // finds row 1, which no test inserts.
    void operatorIsFoundByCodeAlone()
    {
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into baseinfo (id, flag, code, name, expand1) values (20, 9, 'op1', '张三', NULL)")));
        QVERIFY(
            testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name) values (21, 2, 'op1', '租户')")));
        QCOMPARE(ids(GetSql(5, QStringLiteral("op1"), QString())), QList<int> {20});
        QCOMPARE(ids(GetSql(5, QStringLiteral("op1"), QStringLiteral("anything"))), QList<int> {20});
        QCOMPARE(ids(GetSql(5, QStringLiteral("system"))), QList<int> {1});

        // Codes that carry quotes or statement text find nothing and leave the row count
        // unchanged.
        const int before = testsql::scalar(QStringLiteral("select count(*) from baseinfo")).toInt();
        for (const QString &code :
            {QStringLiteral("o'p1"), QStringLiteral("x' or '1'='1"), QStringLiteral("op1'; delete from baseinfo; --")})
            QCOMPARE(ids(GetSql(5, code, code)), QList<int> {});
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo")).toInt(), before);
    }

    void startMonthOfCurrentTenancies()
    {
        QVERIFY(
            testsql::exec(QStringLiteral("insert into client_into (id, fw_id, startdate, istrue) values "
                                         "(1, 1, '2010-03-01', 1), (2, 2, '2010-03-31', 1), (3, 3, '2010-04-01', 1), "
                                         "(4, 4, '2010-03-15', 0)")));
        // Case 2 takes the month as a number or as its text. Both list the current (istrue = 1)
        // tenancies starting in March 2010, first and last day included: 1 and 2, but not 3
        // (April) or 4 (not current).
        QCOMPARE(ids(GetSql(2, 201003)), (QList<int> {1, 2}));
        QCOMPARE(ids(GetSql(2, QStringLiteral("201003"))), (QList<int> {1, 2}));
    }

    // A rent increase date is listed when it falls in today's calendar month or the next, passed
    // or not. From 2010-01-31, 2010-02-28 is listed and 2010-03-01 is not; from 1999-12-15,
    // 2000-01-01 is never listed but 2000-01-02 is.
    void rentIncreaseInThisOrNextCalendarMonth_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("zjdzrq");
        QTest::addColumn<bool>("listed");
        const QDate jan31(2010, 1, 31);
        QTest::newRow("next month, one day away") << jan31 << QStringLiteral("2010-02-01") << true;
        QTest::newRow("next month, 28 days away") << jan31 << QStringLiteral("2010-02-28") << true;
        QTest::newRow("this month, passed") << jan31 << QStringLiteral("2010-01-01") << true;
        QTest::newRow("two months") << jan31 << QStringLiteral("2010-03-01") << false;
        QTest::newRow("last month") << jan31 << QStringLiteral("2009-12-31") << false;
        QTest::newRow("empty") << jan31 << QString() << false;
        QTest::newRow("next month from december") << QDate(2009, 12, 1) << QStringLiteral("2010-01-31") << true;
        QTest::newRow("2000-01-01 means none") << QDate(1999, 12, 15) << QStringLiteral("2000-01-01") << false;
        QTest::newRow("2000-01-02 counts") << QDate(1999, 12, 15) << QStringLiteral("2000-01-02") << true;
    }

    void rentIncreaseInThisOrNextCalendarMonth()
    {
        QFETCH(QDate, today);
        QFETCH(QString, zjdzrq);
        QFETCH(bool, listed);
        setToday(today);
        QSqlQuery q;
        q.prepare(QStringLiteral("insert into client_into (id, fw_id, zjdzrq, istrue) values (?, 1, ?, ?)"));
        // Two rows share the date: id 11 is current and id 10 is not, so only 11 may come back.
        for (int istrue : {1, 0}) {
            q.addBindValue(10 + istrue);
            // An empty date is stored as NULL rather than as empty text.
            q.addBindValue(zjdzrq.isEmpty() ? QVariant() : QVariant(zjdzrq));
            q.addBindValue(istrue);
            QVERIFY(q.exec());
        }
        QCOMPARE(ids(GetSql(8)), listed ? QList<int> {11} : QList<int> {});
    }

    void contractsEndingWithinTwoMonths()
    {
        // Case 41 gives each current contract's month difference cy from today (2010-01-31) to its
        // end date. 2009-06-30 gives -7, 2010-01-01 gives 0, 2010-02-01 gives 1 and 2010-03-01
        // gives 2. 2010-04-01, three months away, and the ended row 5 are left out. The list
        // comparison also checks that rows come ordered by cy.
        setToday(QDate(2010, 1, 31));
        QVERIFY(
            testsql::exec(QStringLiteral("insert into client_into (id, fw_id, enddate, istrue) values "
                                         "(1, 1, '2010-03-01', 1), (2, 2, '2010-04-01', 1), (3, 3, '2009-06-30', 1), "
                                         "(4, 4, '2010-01-01', 1), (5, 5, '2010-02-01', 0), (6, 6, '2010-02-01', 1)")));
        QList<QPair<int, int>> rows;
        for (const QVariantMap &row : run(GetSql(41), {QStringLiteral("fw_id"), QStringLiteral("cy")}))
            rows << qMakePair(row.value(QStringLiteral("fw_id")).toInt(), row.value(QStringLiteral("cy")).toInt());
        QCOMPARE(rows, (QList<QPair<int, int>> {{3, -7}, {4, 0}, {6, 1}, {1, 2}}));
    }

    void monthsBetweenTwoDates_data()
    {
        // Case 45 counts calendar months and ignores the day: 2010-01-31 to 2010-02-01 is 1, a
        // backwards range is negative, and one-digit months and days as well as QDate values are
        // accepted.
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<int>("months");
        QTest::newRow("one day across a month end") << QVariant("2010-01-31") << QVariant("2010-02-01") << 1;
        QTest::newRow("same month") << QVariant("2010-02-01") << QVariant("2010-02-28") << 0;
        QTest::newRow("whole months ignore days") << QVariant("2010-01-01") << QVariant("2010-03-31") << 2;
        QTest::newRow("backwards over a year end") << QVariant("2010-03-01") << QVariant("2009-12-31") << -3;
        QTest::newRow("one-digit month and day") << QVariant("2010-3-5") << QVariant("2011-1-1") << 10;
        QTest::newRow("dates") << QVariant(QDate(2008, 2, 29)) << QVariant(QDate(2009, 2, 28)) << 12;
    }

    void monthsBetweenTwoDates()
    {
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(int, months);
        const SqlStatement st = GetSql(45, from, to);
        QSqlQuery q;
        QVERIFY(q.prepare(st.Sql));
        for (const QVariant &value : st.Params)
            q.addBindValue(value);
        // The statement returns one row whose first column is the count.
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toInt(), months);
    }

    void overdueBillsStartTheDayAfter()
    {
        // Case 65 lists unpaid bills (isover = 0) whose zjyxq is before today, with ts the days
        // overdue. On 2010-03-15, 2010-03-14 is 1 day and 2010-02-13 is 30 (28 days to 03-13, plus
        // 2). The due day itself, a later day, a NULL date and the paid bill are left out.
        setToday(QDate(2010, 3, 15));
        QVERIFY(testsql::exec(QStringLiteral("insert into cb (id, fw_id, thismonth, zjyxq, isover) values "
                                             "(1, 1, 201003, '2010-03-14', 0), (2, 2, 201003, '2010-03-15', 0), "
                                             "(3, 3, 201003, '2010-03-10', 1), (4, 4, 201002, '2010-02-13', 0), "
                                             "(5, 5, 201003, NULL, 0), (6, 6, 201003, '2010-04-01', 0)")));
        QMap<int, int> days;
        for (const QVariantMap &row : run(GetSql(65), {QStringLiteral("fw_id"), QStringLiteral("ts")}))
            days.insert(row.value(QStringLiteral("fw_id")).toInt(), row.value(QStringLiteral("ts")).toInt());
        QCOMPARE(days, (QMap<int, int> {{1, 1}, {4, 30}}));
    }

    void billsDueWithinAWeek()
    {
        // the due day is the bill's settlement day of its month; an impossible day is never due
        setToday(QDate(2010, 3, 15));
        // Case 49 lists unpaid bills due from today up to seven days ahead, with ts the days away.
        // Day 15 gives 0 and day 22 gives 7. Day 23 is too far, day 14 has passed, 30 February
        // doesn't exist and bill 6 is paid. Month '03' reads like '3'.
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into cb (id, fw_id, cb_year, cb_month, jfdate1, isover) values "
            "(1, 1, '2010', '3', '15', 0), (2, 2, '2010', '03', '22', 0), (3, 3, '2010', '3', '23', 0), "
            "(4, 4, '2010', '3', '14', 0), (5, 5, '2010', '2', '30', 0), (6, 6, '2010', '3', '20', 1)")));
        QMap<int, int> days;
        for (const QVariantMap &row : run(GetSql(49), {QStringLiteral("fw_id"), QStringLiteral("ts")}))
            days.insert(row.value(QStringLiteral("fw_id")).toInt(), row.value(QStringLiteral("ts")).toInt());
        QCOMPARE(days, (QMap<int, int> {{1, 0}, {2, 7}}));
    }

    void billPrintCarriesOperatorAndPrintTime()
    {
        // Case 20 prints bill 40 with its room's expand20 as cmemo and the rent and reading
        // periods joined by '至'. It also carries the current operator as kdr and the clock's full
        // date and time as kdrq. Bill 41, with fwzj 0, leaves both periods empty.
        m_env->clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(14, 37, 25)));
        appState().OperatorName = QStringLiteral("张三");
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, expand20) values (30, 4, 'A#101', '朝南')")));
        QVERIFY(testsql::exec(
            QStringLiteral("insert into cb (id, fw_id, fwzj, cb_update, cb_thisdate, up_cbdatetime, cbdatetime) "
                           "values (40, 30, 800, '2026-03-01', '2026-03-31', '2026-02-05', '2026-03-05'), "
                           "(41, 30, 0, '2026-03-01', '2026-03-31', '2026-02-05', '2026-03-05')")));
        const QStringList columns {QStringLiteral("cmemo"), QStringLiteral("myrq"), QStringLiteral("cbrq"),
            QStringLiteral("kdr"), QStringLiteral("kdrq"), QStringLiteral("id")};
        const QList<QVariantMap> rent = run(GetSql(20, 40), columns);
        QCOMPARE(rent.size(), 1);
        QCOMPARE(rent[0].value(QStringLiteral("id")).toInt(), 40);
        QCOMPARE(rent[0].value(QStringLiteral("cmemo")).toString(), QStringLiteral("朝南"));
        QCOMPARE(rent[0].value(QStringLiteral("myrq")).toString(), QStringLiteral("2026-03-01至2026-03-31"));
        QCOMPARE(rent[0].value(QStringLiteral("cbrq")).toString(), QStringLiteral("2026-02-05至2026-03-05"));
        QCOMPARE(rent[0].value(QStringLiteral("kdr")).toString(), QStringLiteral("张三"));
        // the time of day it was printed, not midnight
        QCOMPARE(rent[0].value(QStringLiteral("kdrq")).toString(), QStringLiteral("2026-03-15 14:37:25"));
        const QList<QVariantMap> noRent = run(GetSql(20, 41), columns);
        QCOMPARE(noRent.size(), 1);
        QCOMPARE(noRent[0].value(QStringLiteral("myrq")).toString(), QString());
        QCOMPARE(noRent[0].value(QStringLiteral("cbrq")).toString(), QString());
    }
};

QTEST_MAIN(SqlCatalogueTest)
#include "test_sql_catalogue.moc"
