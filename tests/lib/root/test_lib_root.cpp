/*
 * Tests the process-wide root object returned by GetAllClass, its DataType query helpers and its
 * FileBase INI and daily-log helpers, all run against a test database opened in init. Each test
 * gets a fresh TestEnvironment and a baseinfo table holding two rows, and cleanup closes both
 * again, so no test sees another's rows or log files. Failed statements raise platform::SqlError
 * and append only the statement text to a log named after the environment clock's day. ExecSql
 * reports failure only through its return value.
 */
#include "TestEnvironment.h"
#include "TestServer.h"

#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/data/Connection.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

class LibRootTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each test in init; supplies the data folder, the machine folder that holds the
    // logs, the clock that names the log day, and the captured user messages.
    std::unique_ptr<TestEnvironment> m_env;
    // Kept so that cleanup can close the same database that init opened.
    QString m_schema; // on the test server

    // Returns a marker text instead of an empty string when the file is missing, so a comparison
    // against the expected lines fails with a readable value.
    QString logOf(const QDate &day) const
    {
        QFile f(TclassFileBase::DailyLogPath(day));
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<no log>");
        return QString::fromUtf8(f.readAll());
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        // The database file lives in this test's own data folder, so every test starts from an
        // empty database.
        m_schema = testserver::openTestDatabase(m_env->dataFolder() + QStringLiteral("t.db"));
        // A QSqlQuery built without a database uses Qt's default connection.
        QSqlQuery q;
        QVERIFY(q.exec(
            QStringLiteral("CREATE TABLE baseinfo (id INTEGER PRIMARY KEY, flag INTEGER, code TEXT, name TEXT)")));
        // Both rows have flag 9; row 2 has a NULL name, which execSqlIsSilent later overwrites.
        QVERIFY(
            q.exec(QStringLiteral("INSERT INTO baseinfo VALUES (1, 9, 'system', '系统管理员'), (2, 9, 'b', NULL)")));
    }
    void cleanup()
    {
        // Releases things in the reverse order of init: the database first, then the environment
        // whose folder holds its file.
        testserver::closeTestDatabase(m_schema);
        m_schema.clear();
        m_env.reset();
    }

    void rootIsBuiltOnceWithItsMembers()
    {
        // Two calls must return the same object, and its members are compared by address to show
        // they are built only once.
        TclassAllClass &a = GetAllClass();
        TclassAllClass &b = GetAllClass();
        QCOMPARE(&a, &b);
        QCOMPARE(&a.DataType(), &b.DataType());
        QCOMPARE(&a.FileBase().File(), &b.FileBase().File());
        QCOMPARE(a.Form().FileSearch().Options, (std::array<bool, 3> {true, false, false}));
        QCOMPARE(a.Form().ImageMagnifier().ColorDialogColor, 255u);
        QCOMPARE(&GetDataType(), &GetDataType());
        // GetDataType is stable across calls, yet it is a different object from the root's own
        // DataType member.
        QVERIFY(&GetDataType() != &a.DataType());
    }

    void openSqlLeavesTheQueryOnItsFirstRow()
    {
        platform::Dataset q;
        // Values are bound to the placeholders in order; on a true result the dataset is already
        // on row 1, so FieldByName reads that row's name.
        QVERIFY(GetAllClass().DataType().HasRows(
            QStringLiteral("select * from baseinfo where flag = ? and code = ?"), q, {9, QStringLiteral("system")}));
        QCOMPARE(q.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("系统管理员"));

        // The quoted text is bound as a plain value and matches no code, so the query opens with
        // zero rows rather than failing.
        QVERIFY(!GetAllClass().DataType().HasRows(
            QStringLiteral("select * from baseinfo where code = ?"), q, {QStringLiteral("x' or '1'='1")}));
        QVERIFY(q.Active());
        QVERIFY(q.IsEmpty());
    }

    void failedSelectIsLoggedOncePerCallAndRaised()
    {
        platform::Dataset q;
        const QString bad = QStringLiteral("select * from nosuch where code = ?");
        // Runs twice to show that each failing call writes its own log line, with no merging of
        // repeats.
        for (int call = 0; call < 2; ++call) {
            try {
                GetAllClass().DataType().OpenSql(bad, q, {QStringLiteral("secret-value")});
                QFAIL("no error raised");
            } catch (const platform::SqlError &e) {
                // The exception message is exactly the line written to the log: the statement
                // followed by CRLF.
                QCOMPARE(e.message(), bad + QStringLiteral("\r\n"));
            }
        }
        // an UPDATE through OpenSql is a failure too, and is not run
        QVERIFY_THROWS_EXCEPTION(
            platform::SqlError, GetAllClass().DataType().OpenSql(QStringLiteral("update baseinfo set name = 'x'"), q));

        // The day's log holds exactly the three failed statements, in call order, and never any
        // bound value.
        const QString log = logOf(QDate(2026, 3, 15));
        QCOMPARE(log,
            bad + QStringLiteral("\r\n") + bad + QStringLiteral("\r\n")
                + QStringLiteral("update baseinfo set name = 'x'\r\n"));
        QVERIFY(!log.contains(QStringLiteral("secret-value")));
        // The log file name uses unpadded month and day numbers followed by "Log.Txt".
        QVERIFY(QFile::exists(m_env->machineFolder() + QStringLiteral("2026-3-15Log.Txt")));

        // after midnight a new file starts
        m_env->clock().setNow(QDateTime(QDate(2026, 3, 16), QTime(0, 0, 1)));
        // Once the clock moves past midnight, the same failure starts a new file that holds only
        // this one line.
        QVERIFY_THROWS_EXCEPTION(platform::SqlError, GetAllClass().DataType().OpenSql(bad, q));
        QCOMPARE(logOf(QDate(2026, 3, 16)), bad + QStringLiteral("\r\n"));
    }

    void unwritableLogRaisesTheFileError()
    {
        // With a machine folder that cannot be created, the log write fails, and OpenSql raises
        // that FileError instead of the SqlError.
        platform::paths::setMachineFolder(QStringLiteral("/proc/kelvora-no-such-folder"));
        platform::Dataset q;
        QVERIFY_THROWS_EXCEPTION(
            platform::FileError, GetAllClass().DataType().OpenSql(QStringLiteral("select * from nosuch"), q));
    }

    void execSqlIsSilent()
    {
        platform::Dataset q;
        // The dataset is opened first, to show that ExecSql replaces its statement and leaves it
        // closed.
        q.SetSql(QStringLiteral("select * from baseinfo"));
        q.Open();
        QVERIFY(GetAllClass().DataType().ExecSql(
            QStringLiteral("update baseinfo set name = ? where id = ?"), q, {QStringLiteral("改'名"), 2}));
        QVERIFY(!q.Active());
        QCOMPARE(q.Sql(), QStringLiteral("update baseinfo set name = ? where id = ?"));
        // A failing ExecSql only returns false: no log file is created and no message is recorded.
        QVERIFY(!GetAllClass().DataType().ExecSql(QStringLiteral("update nosuch set x = 1"), q));
        QVERIFY(!QFile::exists(TclassFileBase::DailyLogPath(QDate(2026, 3, 15))));
        QVERIFY(m_env->messages().entries().isEmpty());
        // Reading the row back shows that the value containing a quote was stored verbatim.
        QVERIFY(GetAllClass().DataType().HasRows(
            QStringLiteral("select * from baseinfo where name = ?"), q, {QStringLiteral("改'名")}));
    }

    void iniValuesAndTheWriteFailureMessage()
    {
        TclassFileBase &files = GetAllClass().FileBase();
        const QString ini = m_env->dataFolder() + QStringLiteral("login.ini");
        // A key in a file that does not exist reads as an empty string.
        QCOMPARE(files.ReadIniString(ini, QStringLiteral("login1"), QStringLiteral("ip")), QString());
        // Writing an empty value still creates the file.
        files.WriteIniString(ini, QStringLiteral("login1"), QStringLiteral("ip"), QString());
        QVERIFY(QFile::exists(ini));
        // Section and key names are matched without regard to case.
        QCOMPARE(files.ReadIniString(ini, QStringLiteral("LOGIN1"), QStringLiteral("IP")), QString());
        files.WriteIniString(ini, QStringLiteral("login1"), QStringLiteral("comp"), QStringLiteral("某某物业"));
        QCOMPARE(
            files.ReadIniString(ini, QStringLiteral("login1"), QStringLiteral("comp")), QStringLiteral("某某物业"));
        QVERIFY(m_env->messages().entries().isEmpty());

        // A path under /proc cannot be written; the failure raises nothing and records exactly one
        // message entry with a fixed text.
        files.WriteIniString(QStringLiteral("/proc/no/such/login.ini"), QStringLiteral("login1"), QStringLiteral("ip"),
            QStringLiteral("x"));
        QCOMPARE(m_env->messages().texts(QStringLiteral("message")),
            QStringList {QStringLiteral("写InI文件错误，请查看输入信息是否正确！")});
    }
};

QTEST_GUILESS_MAIN(LibRootTest)
#include "test_lib_root.moc"
