/*
 * Drives the login window, password changes and operator rights against a database that a fresh
 * fixture sets up for each test, plus two extra operator rows: "li" with a hashed password holding
 * a quote, and "wang" with a NULL password and an empty name. Each check presses OK through the
 * login helper, then reads the shared application state, the fixture's recorded message boxes, the
 * day's log file or the stored hash. Cleanup drops the fixture and clears the loaded rights, so
 * one test's operator does not carry into the next.
 */
#include "ClientFixture.h"
#include "SqlTestHelpers.h"
#include "TestServer.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/Load.h"
#include "client/core/Rights.h"
#include "platform/base/Error.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/data/Connection.h"
#include "platform/ini/IniFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include <sodium.h>

class LoginTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init for each test, so the inserted rows and the recorded messages start fresh.
    std::unique_ptr<ClientFixture> m_fx;

    // Presses OK on a login window with the code and password; true when it accepted.
    bool login(const QString &code, const QString &password)
    {
        // A fresh form for each call; accept() runs the checks directly, and result() tells
        // whether the form accepted.
        TLoadForm form;
        form.code9()->setText(code);
        form.name9()->setText(password);
        form.accept();
        return form.result() == QDialog::Accepted;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        // The hash is bound as a parameter, so the quote in the password never reaches the SQL
        // text; is_field1 = 0 withholds the right that the rights test expects to be off.
        QVERIFY(testsql::exec(
            QStringLiteral(
                "insert into baseinfo (id, flag, code, name, expand1, is_field1) values (50, 9, 'li', '李', ?, 0)"),
            {platform::crypto::hashPassword(QStringLiteral("s3cret'pw"))}));
        // 'wang' has a NULL hash and an empty name; the data rows expect it to log in only with an
        // empty password, and to show the code as the operator name.
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, name, expand1) values (51, 9, 'wang', '', NULL)")));
    }
    void cleanup()
    {
        m_fx.reset();
        // Rights are process-wide state kept outside the fixture, so they are cleared separately.
        ClearRights();
    }

    void logins_data()
    {
        // Each row pairs the inputs with the expected acceptance, the operator name and the single
        // box text; an empty message means no box at all.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<QString>("message");
        // These rows expect the seed operator "system" to log in with an empty password under any
        // letter case of its code.
        QTest::newRow("seed operator, empty password") << "system"
                                                       << "" << true << "系统管理员"
                                                       << "";
        QTest::newRow("code case ignored") << "SYSTEM"
                                           << "" << true << "系统管理员"
                                           << "";
        QTest::newRow("good password with a quote") << "li"
                                                    << "s3cret'pw" << true << "李"
                                                    << "";
        QTest::newRow("password case matters") << "li"
                                               << "S3CRET'PW" << false << ""
                                               << "密码错误!";
        QTest::newRow("wrong password") << "li"
                                        << "x" << false << ""
                                        << "密码错误!";
        QTest::newRow("null password, empty typed, name from code") << "wang"
                                                                    << "" << true << "wang"
                                                                    << "";
        QTest::newRow("null password, something typed") << "wang"
                                                        << "x" << false << ""
                                                        << "密码错误!";
        // The SQL-shaped rows must fail like any other wrong login, with the ordinary password
        // message and no log file.
        QTest::newRow("code holding SQL") << "x' or '1'='1"
                                          << "" << false << ""
                                          << "密码错误!";
        QTest::newRow("password holding SQL") << "li"
                                              << "' or '1'='1" << false << ""
                                              << "密码错误!";
        // An empty code is refused before any password check, with its own message.
        QTest::newRow("empty code") << ""
                                    << "" << false << ""
                                    << "请选择登录用户!";
    }
    void logins()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(QString, operatorName);
        QFETCH(QString, message);
        QCOMPARE(login(code, password), accepted);
        // After a refusal the operator name must stay empty.
        QCOMPARE(appState().OperatorName, operatorName);
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            message.isEmpty() ? QStringList() : QStringList {message});
        // hostile texts are values, never statements: nothing failed, so nothing was logged
        const QString log = m_fx->env().machineFolder() + platform::clock().today().toString(QStringLiteral("yyyy-M-d"))
            + QStringLiteral("Log.Txt");
        // The log name is the machine folder, then today written as year-month-day without leading
        // zeros, then "Log.Txt".
        QVERIFY(!QFile::exists(log));
    }

    // A restored operator row brings its hash's own cost settings: a costlier hash than the program makes is
    // refused as a wrong password without being computed, even for the right password.
    void costlierStoredHashesAreRefused_data()
    {
        QTest::addColumn<QString>("stored");
        // Builds a real libsodium Argon2 string for "pw" with the given passes and memory; if
        // hashing fails it returns an empty string, which the test's first check rejects.
        auto hashWith = [](unsigned long long passes, size_t memory) {
            char out[crypto_pwhash_STRBYTES];
            const QByteArray pw("pw");
            if (crypto_pwhash_str(out, pw.constData(), pw.size(), passes, memory) != 0)
                return QString();
            return QString::fromLatin1(out);
        };
        // Each of these rows raises one cost above libsodium's interactive limits: double the
        // memory, or one extra pass.
        QTest::newRow("more memory") << hashWith(crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE * 2);
        QTest::newRow("more passes") << hashWith(crypto_pwhash_OPSLIMIT_INTERACTIVE + 1,
            crypto_pwhash_MEMLIMIT_INTERACTIVE);
        // 1 GiB and eight passes: seconds and a gigabyte per try when trusted
        QTest::newRow("hostile") << QStringLiteral(
            "$argon2id$v=19$m=1048576,t=8,p=1$c29tZXNhbHRzb21lc2FsdA$YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWE");
        // Memory and passes stay modest here, but four lanes are asked for, so lanes alone must
        // also lead to refusal.
        QTest::newRow("more lanes") << QStringLiteral(
            "$argon2id$v=19$m=65536,t=2,p=4$c29tZXNhbHRzb21lc2FsdA$YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWE");
    }
    void costlierStoredHashesAreRefused()
    {
        QFETCH(QString, stored);
        // Catches a failed hashWith, which would otherwise test an empty stored value.
        QVERIFY(!stored.isEmpty());
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, name, expand1) values (52, 9, 'zhao', '赵', ?)"),
            {stored}));
        // The elapsed milliseconds go into the failure text, so a slow refusal shows how long the
        // hash took.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!login(QStringLiteral("zhao"), QStringLiteral("pw")));
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("密码错误!")});
        // The refusal lives in verifyPassword itself, not only in the login form.
        QVERIFY(!platform::crypto::verifyPassword(stored, QStringLiteral("pw")));
        // the program's own costs still verify
        QVERIFY(platform::crypto::verifyPassword(platform::crypto::hashPassword(QStringLiteral("pw")),
            QStringLiteral("pw")));
    }

    void rightsOfTheOperatorAreApplied()
    {
        // li was inserted with is_field1 = 0, so after login right 27 is denied, and checking the
        // column shows the no-right box once.
        QVERIFY(login(QStringLiteral("li"), QStringLiteral("s3cret'pw")));
        QVERIFY(appState().RightsLoaded);
        QVERIFY(!HasRight(27)); // is_field1 off
        QVERIFY(!CheckRightColumn(QStringLiteral("is_field1")));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("您没有使用该功能的权限!")});
        QVERIFY(HasRight(41)); // not governed by a right
        // Logging in as system replaces li's rights, so 27 is allowed again.
        QVERIFY(login(QStringLiteral("system"), QString()));
        QVERIFY(HasRight(27));
    }

    void noOperatorsLetsNobodyIn()
    {
        // With no operator rows the login shows one box that speaks of the missing operators, not
        // a password error.
        QVERIFY(testsql::exec(QStringLiteral("delete from baseinfo where flag = 9")));
        QVERIFY(!login(QStringLiteral("anyone"), QString()));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")).size(), 1);
        QVERIFY(m_fx->env().messages().texts(QStringLiteral("box")).first().contains(QStringLiteral("没有操作员")));
    }

    void aMissingDatabaseSaysSo()
    {
        // Both the data module and the platform connection are closed, so the login has to connect
        // by itself.
        m_fx->dm().ConnectDatabase(QString());
        platform::data::closeDatabase();
        // Either branch makes that connect fail: an unanswered port on loopback, or a deleted
        // local database file.
        if (testserver::wanted()) {
            // a server that does not answer
            appState().Database.settings.host = QStringLiteral("127.0.0.1");
            appState().Database.settings.port = 1;
        } else {
            QFile::remove(TDM::DatabasePath());
        }
        QVERIFY(!login(QStringLiteral("system"), QString()));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("连接不上数据库!")});
    }

    void cancelEndsTheLogin()
    {
        TLoadForm form;
        // Rejecting sets the application-wide cancel flag, which the main window tests use to end
        // the start.
        form.reject();
        QVERIFY(appState().LoginCancelled);
    }

    void theCodeIsRememberedOnThisMachine()
    {
        {
            TLoadForm form;
            // The code is edited without pressing OK; once the form is gone, the next form and the
            // machine's ini file both hold the new code.
            QCOMPARE(form.code9()->text(), QStringLiteral("system"));
            form.code9()->setText(QStringLiteral("li"));
        }
        TLoadForm again;
        QCOMPARE(again.code9()->text(), QStringLiteral("li"));
        QCOMPARE(platform::ini::readString(m_fx->env().machineFolder() + QStringLiteral("Pradel_mf_.ini"),
                     QStringLiteral("TLoadForm"), QStringLiteral("code9_Text")),
            QStringLiteral("li"));
    }

    void changePassword()
    {
        // Arguments are code, new password, old password: a wrong old password or an unknown code
        // is refused.
        QCOMPARE(ChangePassword(QStringLiteral("li"), QStringLiteral("new"), QStringLiteral("wrong")),
            OperatorCheck::Refused);
        QCOMPARE(ChangePassword(QStringLiteral("nobody"), QStringLiteral("new"), QString()), OperatorCheck::Refused);
        // wang's NULL hash accepts an empty old password; after the change the empty password no
        // longer logs in.
        QCOMPARE(ChangePassword(QStringLiteral("wang"), QStringLiteral("新密码"), QString()), OperatorCheck::Accepted);
        QVERIFY(!login(QStringLiteral("wang"), QString()));
        // The refused login left a box behind; clearing it keeps that box out of later checks.
        m_fx->env().messages().clear();
        QVERIFY(login(QStringLiteral("wang"), QStringLiteral("新密码")));
        const QString stored = testsql::scalar(QStringLiteral("select expand1 from baseinfo where id = 51")).toString();
        // The new password is stored as an Argon2 string, never as the typed text.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2")));
        QVERIFY(!stored.contains(QStringLiteral("新密码")));

        // another kind's row with the same code keeps its column
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, expand1) values (60, 2, 'li', 'tenant text')")));
        // Row 60 shares the code 'li' but has flag 2, so the update must reach only the operator
        // row.
        QCOMPARE(ChangePassword(QStringLiteral("li"), QStringLiteral("x"), QStringLiteral("s3cret'pw")),
            OperatorCheck::Accepted);
        QCOMPARE(testsql::scalar(QStringLiteral("select expand1 from baseinfo where id = 60")).toString(),
            QStringLiteral("tenant text"));

        // a failing update is reported, not taken for success
        if (testserver::wanted()) {
            // These triggers make every update of baseinfo fail, in PostgreSQL or SQLite syntax;
            // ChangePassword must then throw SqlError instead of returning Accepted.
            QVERIFY(testsql::exec(QStringLiteral("create function no_update() returns trigger language plpgsql as "
                                                 "$$ begin raise exception 'locked'; end $$")));
            QVERIFY(testsql::exec(QStringLiteral("create trigger no_update before update on baseinfo for each row "
                                                 "execute function no_update()")));
        } else {
            QVERIFY(testsql::exec(QStringLiteral(
                "create trigger no_update before update on baseinfo begin select raise(abort, 'locked'); end")));
        }
        // The old password "x" is the one set just above, so only the trigger can make this call
        // fail.
        QVERIFY_THROWS_EXCEPTION(
            platform::SqlError, ChangePassword(QStringLiteral("li"), QStringLiteral("y"), QStringLiteral("x")));
    }

    // Codes ignore letter case, so "BOSS" and "boss" are one code: neither may log in or change a password as the
    // other, and a change never reaches another operator's row.
    void operatorsSharingACodeInAnotherCaseAreRefused()
    {
        using platform::crypto::hashPassword;
        using platform::crypto::verifyPassword;
        // Two operators whose codes differ only in case, each with its own password.
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand1) values "
                                             "(70, 9, 'BOSS', '老板', ?), (71, 9, 'boss', '副总', ?)"),
            {hashPassword(QStringLiteral("pw1")), hashPassword(QStringLiteral("pw2"))}));
        auto stored = [](int id) {
            return testsql::scalar(QStringLiteral("select expand1 from baseinfo where id = ?"), {id}).toString();
        };

        // Even with the right password for row 71, the change is refused as SharedCode, and
        // neither hash changes.
        QCOMPARE(ChangePassword(QStringLiteral("boss"), QStringLiteral("new"), QStringLiteral("pw2")),
            OperatorCheck::SharedCode);
        QVERIFY(verifyPassword(stored(70), QStringLiteral("pw1")));
        QVERIFY(verifyPassword(stored(71), QStringLiteral("pw2")));

        // A right password for one of the pair gets the shared-code message, and no rights are
        // loaded.
        QVERIFY(!login(QStringLiteral("BOSS"), QStringLiteral("pw2")));
        QVERIFY(!appState().RightsLoaded);
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            QStringList {SharedOperatorCodeMessage(QStringLiteral("BOSS"))});
        // without a right password nothing tells that the code exists
        m_fx->env().messages().clear();
        QVERIFY(!login(QStringLiteral("boss"), QStringLiteral("wrong")));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("密码错误!")});

        // once the code is corrected, each operator changes the own row alone
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set code = 'boss2' where id = 71")));
        // After row 71 is renamed, 'boss' matches only row 70: pw1 is accepted and only row 70's
        // hash changes.
        QCOMPARE(ChangePassword(QStringLiteral("boss"), QStringLiteral("new"), QStringLiteral("pw1")),
            OperatorCheck::Accepted);
        QVERIFY(verifyPassword(stored(70), QStringLiteral("new")));
        QVERIFY(verifyPassword(stored(71), QStringLiteral("pw2")));
        // The upper-case code now logs in to row 70 and shows its name.
        QVERIFY(login(QStringLiteral("BOSS"), QStringLiteral("new")));
        QCOMPARE(appState().OperatorName, QStringLiteral("老板"));
    }
};

QTEST_MAIN(LoginTest)
#include "test_login.moc"
