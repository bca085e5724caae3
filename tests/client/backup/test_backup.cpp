/*
 * Tests the client's administration functions against a fixture database: a SQLite file, or a
 * server when testserver::wanted() says so. It covers password change (function 40), backup (42),
 * restore (43), compaction, the data reset, and moving an office between a file and the server.
 * Each test gets a fresh ClientFixture and a temporary backup folder in init, and cleanup releases
 * any held backup and resets the global window hooks. The helpers open named connections of their
 * own, so checks do not pass through the client's connection. They compare room codes, whole table
 * contents or raw file bytes to prove what changed and what did not.
 */
#include "ClientFixture.h"
#include "SqlTestHelpers.h"
#include "TestFiles.h"
#include "TestServer.h"

#include "client/core/AppState.h"
#include "client/core/Backup.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/RecordHelpers.h"
#include "client/core/Schema.h"
#include "client/core/uCompressData.h"
#include "client/core/uMain.h"
#include "client/core/uSjql.h"
#include "client/core/uSmallForm.h"
#include "lib/AllClass.h"
#include "lib/DataType.h"
#include "lib/FormBase.h"
#include "platform/base/ChosenFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <sqlite3.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

using testfiles::readAll;
using testfiles::writeFile;

// The room codes of a database file, read on a connection of their own.
QStringList roomCodes(const QString &path)
{
    // A counter gives each call a new connection name (test_read_1, then test_read_2), so no call
    // meets a connection an earlier one registered.
    static int n = 0;
    const QString name = QStringLiteral("test_read_%1").arg(++n);
    QStringList codes;
    {
        QSqlDatabase db = platform::data::openDatabase(path, name);
        QSqlQuery q(db);
        // On failure the list holds one entry with the error text, so a QCOMPARE shows the reason
        // rather than an empty list.
        if (q.exec(QStringLiteral("select code from baseinfo where flag = 4 order by code")))
            while (q.next())
                codes << q.value(0).toString();
        else
            codes << QStringLiteral("<error: %1>").arg(q.lastError().text());
    }
    platform::data::closeDatabase(name);
    return codes;
}

// Byte 18 and 19 of a database file's header: 1 for a rollback journal, 2 for a write-ahead log.
bool headerSaysWal(const QString &path)
{
    const QByteArray header = readAll(path).left(20);
    // A file shorter than 20 bytes counts as not WAL. Either of the two version bytes being 2 is
    // enough.
    return header.size() == 20 && (header.at(18) == 2 || header.at(19) == 2);
}

// Runs statements on a database file through a connection of its own.
bool execOn(const QString &path, const QStringList &statements)
{
    static int n = 0;
    const QString name = QStringLiteral("test_edit_%1").arg(++n);
    bool ok = true;
    {
        QSqlDatabase db = platform::data::openDatabase(path, name);
        for (const QString &sql : statements)
            ok = ok && testsql::exec(sql, {}, name);
    }
    platform::data::closeDatabase(name);
    return ok;
}

// Every table of a database file, each row rendered with its values' types, rows sorted: two files with the same
// contents give the same map.
QMap<QString, QStringList> contentsOf(const QString &path)
{
    static int n = 0;
    const QString name = QStringLiteral("test_dump_%1").arg(++n);
    QMap<QString, QStringList> contents;
    {
        QSqlDatabase db = platform::data::openDatabase(path, name);
        QSqlQuery tables(db);
        tables.exec(QStringLiteral("select name from sqlite_master where type = 'table' order by name"));
        while (tables.next()) {
            const QString table = tables.value(0).toString();
            QSqlQuery q(db);
            // Rows come back in no set order, which is why the list is sorted below before it is
            // stored.
            q.exec(QStringLiteral("select * from %1").arg(table));
            QStringList rows;
            while (q.next()) {
                QStringList values;
                // Each value is prefixed with its type name, so the number 12.5 and the text
                // '12.5' render differently. A null renders as NULL, while an empty text renders
                // as "QString:", so the two stay apart too.
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(i)
                            ? QStringLiteral("NULL")
                            : QString::fromLatin1(q.value(i).typeName()) + QLatin1Char(':') + q.value(i).toString());
                rows << values.join(QLatin1Char('|'));
            }
            rows.sort();
            contents.insert(table, rows);
        }
    }
    platform::data::closeDatabase(name);
    return contents;
}

// Holds a backup in the middle of its copy, its read of the database open, until released. Installed on every
// connection SQLite opens while it is armed; it acts only inside a running VACUUM INTO.
namespace heldbackup {

// armed lets the next VACUUM INTO be held, holding tells the test that one is held, and released
// lets it go. They are atomics because the hook runs on the backup worker's thread while the test
// thread reads and sets them.
std::atomic<bool> armed {false};
std::atomic<bool> holding {false};
std::atomic<bool> released {false};

bool copyingIntoABackup(sqlite3 *db)
{
    // A backup's copy needs at least a read transaction on main. Without one, no statement on this
    // connection can be inside the copy.
    if (sqlite3_txn_state(db, "main") < SQLITE_TXN_READ)
        return false;
    // Every statement of the connection is checked; only one that is running and whose SQL begins
    // with VACUUM INTO counts.
    for (sqlite3_stmt *stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt))
        if (sqlite3_stmt_busy(stmt) && QByteArray(sqlite3_sql(stmt)).startsWith("VACUUM INTO"))
            return true;
    return false;
}

// SQLite calls this on the connection's own thread every 50 virtual machine steps, as install
// asks. Returning 0 lets the statement go on, so the hold only delays the copy and never
// interrupts it.
int onProgress(void *handle)
{
    auto *db = static_cast<sqlite3 *>(handle);
    if (!armed || !copyingIntoABackup(db))
        return 0;
    // armed is cleared before holding is set, so later calls on this or any other connection pass
    // straight through and only one backup is held.
    armed = false;
    holding = true;
    // The wait ends after 20 seconds even if released is never set, so a test that stops early
    // does not leave the worker stuck for good.
    QDeadlineTimer deadline(20000);
    while (!released && !deadline.hasExpired())
        QThread::msleep(5);
    return 0;
}

int install(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    // The connection itself is passed as the handler's argument, so onProgress can inspect its
    // transaction and statements.
    sqlite3_progress_handler(db, 50, onProgress, db);
    return SQLITE_OK;
}

// The flags are reset before armed is set, so a hold from an earlier test cannot carry over. Only
// connections SQLite opens after this call get the handler, which is why a test arms before
// starting the worker.
void arm()
{
    holding = false;
    released = false;
    armed = true;
    // sqlite3_auto_extension takes a pointer of type void(*)(void), so install's real signature is
    // cast to it.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(install));
}

void disarm()
{
    // Setting released frees a backup that is still held. Connections that already carry the
    // handler keep it, but with armed false it returns at once.
    armed = false;
    released = true;
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(install));
}

} // namespace heldbackup

} // namespace

class BackupTest : public QObject
{
    Q_OBJECT

private:
    // Recreated in init for each test and reset in cleanup, so every test starts on a fresh
    // database.
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_files; // where backups go, outside the data folder
    // Set by the restore end handler installed in init, so a test can tell whether a restore
    // reached its end.
    bool m_ended = false;

    QString dbPath() const { return m_fx->dbPath(); }
    static bool onServer() { return testserver::wanted(); }
    // A backup of the database the client works on, as the dialog's worker makes it.
    void backupTo(const QString &target, bool replace) const
    {
        // The same writer the dialog's worker uses, picked by where the client's database lives.
        if (onServer())
            core::WriteServerBackup(appState().Database.settings, target, replace);
        else
            core::WriteBackup(dbPath(), target, replace);
    }
    // A connection of its own on the database the client works on (the file or the server).
    static QSqlDatabase openOwn(const QString &name, const QString &file)
    {
        return onServer() ? platform::data::openServerDatabase(appState().Database.settings, name)
                          : platform::data::openDatabase(file, name);
    }
    QStringList roomCodesNow() const
    {
        // For a file, roomCodes opens the file on its own connection. For a server, the query runs
        // on a connection named test_now that is closed once the query is gone.
        if (!onServer())
            return roomCodes(dbPath());
        const QString name = QStringLiteral("test_now");
        QStringList codes;
        {
            QSqlQuery q(openOwn(name, dbPath()));
            q.exec(QStringLiteral("select code from baseinfo where flag = 4 order by code"));
            while (q.next())
                codes << q.value(0).toString();
        }
        platform::data::closeDatabase(name);
        return codes;
    }
    // What the database holds, to tell that nothing changed: the file's bytes, or the server's rows that matter.
    QByteArray databaseState() const
    {
        // On a server the state is the text of three ordered queries on the default connection,
        // one line per row with values joined by '|'. For example, room 1000 with flag 4, code A1,
        // a name and a null expand1 gives "1000|4|A1|<name>|". A failed query puts its error into
        // the result, so a comparison shows it.
        if (!onServer())
            return databaseFile();
        QByteArray state;
        for (const char *sql : {"select id, flag, code, name, expand1 from baseinfo order by id",
                 "select tablename, id from maxvalue order by tablename", "select id, fw_id, zj from cb order by id"}) {
            QSqlQuery q;
            if (!q.exec(QString::fromLatin1(sql)))
                return "<error: " + q.lastError().text().toUtf8() + '>';
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    state += q.value(i).toString().toUtf8() + (i + 1 < q.record().count() ? '|' : '\n');
        }
        return state;
    }
    QString file(const QString &name) const { return m_files->filePath(name); }
    QStringList filesIn(const QString &folder) const
    {
        // Hidden files are included because backup temporaries start with a dot. Names come
        // sorted, so lists compare directly.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Files beside fw.db other than the log SQLite keeps while the database is open.
    QStringList dataFolderLeftovers() const
    {
        // The pattern needs at least one character after fw.db, so fw.db itself is not listed
        // while names such as fw.db.before-restore-… are. The two log files an open database keeps
        // are then dropped.
        QStringList names
            = QDir(m_fx->env().dataFolder()).entryList({QStringLiteral("fw.db?*")}, QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("fw.db-wal"));
        names.removeAll(QStringLiteral("fw.db-shm"));
        return names;
    }
    // The database file with everything committed written into it, as it stands on disk.
    QByteArray databaseFile() const
    {
        // TRUNCATE writes every committed page from the log into the file and empties the log, so
        // the bytes read next hold all commits.
        testsql::exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return readAll(dbPath());
    }

    static void addRooms(const QStringList &codes, int firstId)
    {
        // Ids count up from firstId. Each name is 200 characters long, so a few hundred rooms make
        // the file span many pages.
        for (const QString &code : codes)
            QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name) values (?, 4, ?, ?)"),
                {firstId++, code, QString(200, QLatin1Char('x'))}));
    }
    QStringList manyRooms() const
    {
        QStringList codes;
        // Zero-padded to four digits, so 7 gives R0007 and the codes sort in the same order as
        // their numbers: R0000 to R0299.
        for (int i = 0; i < 300; ++i)
            codes << QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'));
        return codes;
    }
    static QString storedPassword(const QString &code)
    {
        // Reads the password column of the operator row (flag 9) with the given code.
        return testsql::scalar(QStringLiteral("select expand1 from baseinfo where flag = 9 and code = ?"), {code})
            .toString();
    }
    // The administration dialog as the dispatcher opens it for a function number.
    std::unique_ptr<TfrmSmallForm> openAdmin(int functionNo)
    {
        // These are set before the form is built. The tests check that the page it opens on
        // follows FunctionNo: 40 shows page 0, 42 page 1 and 43 page 2.
        appState().LastFunctionNo = 7;
        appState().FunctionNo = functionNo;
        return std::make_unique<TfrmSmallForm>();
    }
    static void clickOk(QWidget *form) { form->findChild<QPushButton *>(QStringLiteral("btnOk"))->click(); }
    static QLineEdit *edit(QWidget *form, const char *name)
    {
        return form->findChild<QLineEdit *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        m_files = std::make_unique<QTemporaryDir>();
        // Each test starts with one operator row, id 50 and flag 9, whose stored password is a
        // hash of "old pw". The password tests change it.
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, name, expand1) values (50, 9, 'li', '李', ?)"),
            {platform::crypto::hashPassword(QStringLiteral("old pw"))}));
        m_ended = false;
        // The handler is global; cleanup clears it again so it cannot reach a destroyed test
        // object.
        SetRestoreEndHandler([this] { m_ended = true; });
    }
    void cleanup()
    {
        // Disarming comes first: it releases a backup a failed test may have left held and stops
        // new connections from getting the hook. Only then are the global window settings restored
        // and the fixture closed.
        heldbackup::disarm();
        SetRestoreEndHandler({});
        SetShowFormBlocking(true);
        SetShowFormMainWindow(nullptr);
        ClearFunctionWindows();
        m_fx.reset();
        m_files.reset();
    }

    // --- password change ---

    void passwordChange_data()
    {
        // Each row gives what is typed in the three password fields, the one message expected, and
        // the password that must verify afterwards.
        QTest::addColumn<QString>("oldPwd");
        QTest::addColumn<QString>("newPwd");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("validAfter");
        QTest::newRow("confirmation differs") << "old pw"
                                              << "n1"
                                              << "n2"
                                              << "新密码和确认密码不一致!"
                                              << "old pw";
        QTest::newRow("wrong old password") << "old"
                                            << "n1"
                                            << "n1"
                                            << "密码错误!"
                                            << "old pw";
        // The spaces around the old and new entries are trimmed, so " n1 " matches the
        // confirmation "n1" and " old pw " matches the stored password.
        QTest::newRow("changed, entries trimmed") << " old pw "
                                                  << " n1 "
                                                  << "n1"
                                                  << "密码修改成功!"
                                                  << "n1";
    }
    void passwordChange()
    {
        QFETCH(QString, oldPwd);
        QFETCH(QString, newPwd);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, validAfter);
        auto form = openAdmin(40);
        form->show();
        QCOMPARE(form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex(), 0);
        auto *opr = form->findChild<QComboBox *>(QStringLiteral("opr"));
        // The operator list includes a system entry besides the operator seeded in init.
        QVERIFY(opr->findText(QStringLiteral("system")) >= 0);
        opr->setCurrentIndex(opr->findText(QStringLiteral("li")));
        edit(form.get(), "oldPwd")->setText(oldPwd);
        edit(form.get(), "pwd")->setText(newPwd);
        edit(form.get(), "pwd1")->setText(confirm);
        clickOk(form.get());

        QCOMPARE(m_fx->env().messages().texts(), QStringList {message});
        const QString stored = storedPassword(QStringLiteral("li"));
        // On the two refused rows validAfter is still the old password, so this also proves
        // nothing was stored.
        QVERIFY(platform::crypto::verifyPassword(stored, validAfter));
        QVERIFY(stored != validAfter); // a hash, never the text
        const bool changed = message == QStringLiteral("密码修改成功!");
        // The new-password field is emptied only after a successful change; after a refusal it
        // keeps what was typed.
        QCOMPARE(edit(form.get(), "pwd")->text().isEmpty(), changed);
        QVERIFY(form->isVisible()); // open for another change
    }

    // A trigger that aborts every update of baseinfo makes the password update fail. The test
    // expects one error message, no success message, the old hash still stored, and the typed new
    // password still in its field.
    void aFailedPasswordUpdateIsReportedAsAFailure()
    {
        if (onServer()) {
            // run as they stand: the server does not prepare a function's definition
            QSqlQuery q;
            QVERIFY(q.exec(QStringLiteral("create function no_change() returns trigger language plpgsql as "
                                          "$$ begin raise exception 'locked'; end $$")));
            QVERIFY(q.exec(QStringLiteral(
                "create trigger no_change before update on baseinfo for each row execute function no_change()")));
        } else {
            QVERIFY(testsql::exec(QStringLiteral(
                "create trigger no_change before update on baseinfo begin select raise(abort, 'locked'); end")));
        }
        auto form = openAdmin(40);
        auto *opr = form->findChild<QComboBox *>(QStringLiteral("opr"));
        opr->setCurrentIndex(opr->findText(QStringLiteral("li")));
        edit(form.get(), "oldPwd")->setText(QStringLiteral("old pw"));
        edit(form.get(), "pwd")->setText(QStringLiteral("n1"));
        edit(form.get(), "pwd1")->setText(QStringLiteral("n1"));
        clickOk(form.get());

        QVERIFY(!m_fx->env().messages().texts().contains(QStringLiteral("密码修改成功!")));
        // Exactly one entry titled as an error, so the failure is reported once and not also as a
        // success.
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("error")).size(), 1);
        QVERIFY(platform::crypto::verifyPassword(storedPassword(QStringLiteral("li")), QStringLiteral("old pw")));
        QCOMPARE(edit(form.get(), "pwd")->text(), QStringLiteral("n1"));
    }

    // An operator row with a null password and a room row (flag 4) with the same code are added.
    // No old password is typed. Only the operator row may change: the room keeps its text, and the
    // seeded operator keeps its password.
    void anOperatorWithoutPasswordSetsOneAndOtherRowsOfTheCodeKeepTheirs()
    {
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand1) values "
                                             "(51, 9, 'wang', '王', null), (52, 4, 'wang', 'room', 'room text')")));
        auto form = openAdmin(40);
        auto *opr = form->findChild<QComboBox *>(QStringLiteral("opr"));
        opr->setCurrentIndex(opr->findText(QStringLiteral("wang")));
        edit(form.get(), "pwd")->setText(QStringLiteral("n1"));
        edit(form.get(), "pwd1")->setText(QStringLiteral("n1"));
        clickOk(form.get());

        QCOMPARE(m_fx->env().messages().texts(), QStringList {QStringLiteral("密码修改成功!")});
        QVERIFY(platform::crypto::verifyPassword(storedPassword(QStringLiteral("wang")), QStringLiteral("n1")));
        QCOMPARE(testsql::scalar(QStringLiteral("select expand1 from baseinfo where id = 52")).toString(),
            QStringLiteral("room text"));
        QVERIFY(platform::crypto::verifyPassword(storedPassword(QStringLiteral("li")), QStringLiteral("old pw")));
    }

    void enterMovesToTheNextEntryAndSubmitsFromTheConfirmation()
    {
        auto form = openAdmin(40);
        form->show();
        // Keyboard focus moves only inside the active window, so the test waits for the window to
        // become active before pressing keys.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto *opr = form->findChild<QComboBox *>(QStringLiteral("opr"));
        opr->setCurrentIndex(opr->findText(QStringLiteral("li")));
        opr->setFocus();
        QTest::keyClick(opr, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit(form.get(), "oldPwd"));
        // Enter before the new password is typed must not submit (it would set an empty password)
        QTest::keyClicks(edit(form.get(), "oldPwd"), QStringLiteral("old pw"));
        QTest::keyClick(edit(form.get(), "oldPwd"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit(form.get(), "pwd"));
        // the numeric keypad's Enter as well; it must not press the default button
        QTest::keyClicks(edit(form.get(), "pwd"), QStringLiteral("n1"));
        QTest::keyClick(edit(form.get(), "pwd"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), edit(form.get(), "pwd1"));
        // Nothing has been reported yet, so neither Enter submitted the form; the stored password
        // check below confirms this.
        QVERIFY(m_fx->env().messages().entries().isEmpty());
        QVERIFY(platform::crypto::verifyPassword(storedPassword(QStringLiteral("li")), QStringLiteral("old pw")));

        QTest::keyClicks(edit(form.get(), "pwd1"), QStringLiteral("n1"));
        QTest::keyClick(edit(form.get(), "pwd1"), Qt::Key_Return);
        QCOMPARE(m_fx->env().messages().texts(), QStringList {QStringLiteral("密码修改成功!")});
        QVERIFY(platform::crypto::verifyPassword(storedPassword(QStringLiteral("li")), QStringLiteral("n1")));
        QVERIFY(form->isVisible());
    }

    // --- backup ---

    void backupFileName_data()
    {
        // Each row maps a chosen path to the file the backup is written to. The .jbk extension is
        // added or replaces any other, case included, and a dot in a folder name is left alone:
        // "/b.c/m1" becomes "/b.c/m1.jbk".
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("target");
        QTest::newRow("no extension") << "/b/m1"
                                      << "/b/m1.jbk";
        QTest::newRow("already .jbk") << "/b/m1.jbk"
                                      << "/b/m1.jbk";
        QTest::newRow("another extension") << "/b/m1.mdb"
                                           << "/b/m1.jbk";
        QTest::newRow("short extension") << "/b/m1.db"
                                         << "/b/m1.jbk";
        QTest::newRow("dot in the folder only") << "/b.c/m1"
                                                << "/b.c/m1.jbk";
        QTest::newRow("trailing dot") << "/b/m1."
                                      << "/b/m1.jbk";
        QTest::newRow("upper case") << "/b/m1.JBK"
                                    << "/b/m1.jbk";
    }
    void backupFileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        QCOMPARE(core::BackupFileName(chosen), target);
    }

    void aBackupReopensWithTheSameRows()
    {
        if (onServer())
            QSKIP("the workstation's database file itself");
        addRooms(manyRooms(), 1000);
        const QString target = file(QStringLiteral("b.jbk"));
        // The working file is in WAL mode, so the header check on the backup below shows the copy
        // was switched back to a rollback journal.
        QVERIFY(headerSaysWal(dbPath()));
        core::WriteBackup(dbPath(), target, false);
        // one file on its own, with its seal: no log beside it and none expected
        QCOMPARE(filesIn(m_files->path()), QStringList({QStringLiteral("b.jbk"), QStringLiteral("b.jbk.sha256")}));
        QVERIFY(!headerSaysWal(target));
        // An empty text means the system's own check finds nothing wrong with the backup.
        QCOMPARE(core::CheckSystemDatabase(target), QString());
        QCOMPARE(roomCodes(target), roomCodes(dbPath()));
        QCOMPARE(roomCodes(target).size(), 300);
        // Neither group nor others may read the backup.
        QVERIFY(!(QFile::permissions(target) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    }

    // The backup reads while the operator writes: no write waits for it or fails because of it.
    void writesSucceedWhileABackupRuns()
    {
        if (onServer())
            QSKIP("the workstation's database file itself");
        addRooms(manyRooms(), 1000);
        const QString target = file(QStringLiteral("b.jbk"));
        // Armed before the worker is created, because only connections opened afterwards carry the
        // hook. Creating the worker starts the backup, and the hook then stops it inside its copy.
        heldbackup::arm();
        WaitPas worker(WaitPas::Backup, dbPath(), target);
        QTRY_VERIFY_WITH_TIMEOUT(heldbackup::holding, 10000);

        // Every write below, including a row edited through the client's own Dataset, must finish
        // within 2 seconds while the backup holds its read open.
        QElapsedTimer timer;
        timer.start();
        addRooms({QStringLiteral("W1"), QStringLiteral("W2")}, 5000);
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set name = 'changed' where id = 1000")));
        platform::Dataset rooms(QStringLiteral("rooms"), QStringLiteral("select * from baseinfo where id = 1001"), 1);
        rooms.Open();
        rooms.Edit();
        rooms.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("edited"));
        rooms.Post();
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        // The backup must still be held, or the timing above would prove nothing.
        QVERIFY(!worker.isFinished());

        heldbackup::released = true;
        worker.wait();
        QVERIFY2(worker.Result(), qPrintable(worker.ErrorText()));
        // the backup is the database as it was when the backup began
        QCOMPARE(roomCodes(target).size(), 300);
        QCOMPARE(roomCodes(dbPath()).size(), 302);
        QCOMPARE(testsql::scalar(QStringLiteral("select name from baseinfo where id = 1001")).toString(),
            QStringLiteral("edited"));
    }

    // On a server the backup reads one snapshot: a backup held up half way holds no writer back, and what is
    // written meanwhile is in none of its tables, whether read before the hold or after it.
    void aServerBackupReadsOneSnapshotAndHoldsNoWriterBack()
    {
        // Another session locks mon, so the backup stops there after reading baseinfo. The test
        // then writes to baseinfo and tf, releases the lock, and expects the backup to hold only
        // A1 and an empty tf, while the live database holds A1 and W1.
        if (!onServer())
            QSKIP("the server's own snapshot (the file's backup is tested above)");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString locker = QStringLiteral("test_locker");
        {
            QSqlQuery lock(openOwn(locker, dbPath()));
            // the backup reads the tables by name: it waits at mon, after baseinfo and before tf
            QVERIFY(lock.exec(QStringLiteral("begin")));
            QVERIFY(lock.exec(QStringLiteral("lock table mon in access exclusive mode")));
            const QString target = file(QStringLiteral("b.jbk"));
            WaitPas worker(WaitPas::Backup, appState().Database.settings, dbPath(), target);
            QSqlQuery waiting;
            // Waits up to 10 seconds until the server lists an ungranted lock on mon, meaning the
            // backup's session is waiting there.
            QTRY_VERIFY_WITH_TIMEOUT(
                waiting.exec(QStringLiteral(
                    "select count(*) from pg_locks where not granted and relation = CAST('mon' AS regclass)"))
                    && waiting.next() && waiting.value(0).toInt() > 0,
                10000);

            QElapsedTimer timer;
            timer.start();
            addRooms({QStringLiteral("W1")}, 5000);
            QVERIFY(testsql::exec(QStringLiteral("insert into tf (id, fw_id) values (1, 1000)")));
            QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
            QVERIFY(!worker.isFinished());

            // Rolling back releases mon, and the backup goes on from where it waited.
            QVERIFY(lock.exec(QStringLiteral("rollback")));
            worker.wait();
            QVERIFY2(worker.Result(), qPrintable(worker.ErrorText()));
            QCOMPARE(roomCodes(target), QStringList {QStringLiteral("A1")});
            QCOMPARE(contentsOf(target).value(QStringLiteral("tf")), QStringList());
        }
        // Closed only after the inner scope has ended the query that used the connection.
        platform::data::closeDatabase(locker);
        QCOMPARE(roomCodesNow(), QStringList({QStringLiteral("A1"), QStringLiteral("W1")}));
    }

    void leftoversOfInterruptedBackupsAreRemovedAtTheNextBackup()
    {
        // Each leftover is a dot, a target's name, a dot and six letters or digits, sometimes
        // followed by -journal, -wal or -shm. Leftovers of another target (old.jbk) are removed as
        // well as those of b.jbk.
        const QStringList leftovers {QStringLiteral(".old.jbk.Ab12Cd"), QStringLiteral(".old.jbk.Ab12Cd-journal"),
            QStringLiteral(".b.jbk.zZ09aB"), QStringLiteral(".b.jbk.zZ09aB-wal"), QStringLiteral(".b.jbk.zZ09aB-shm")};
        // Each of these differs from a leftover in one respect: five characters where six are
        // needed, no leading dot, a .txt target, an added .bak, or a temporary that is still
        // locked.
        const QStringList others {QStringLiteral(".old.jbk.notes"), QStringLiteral(".old.jbk.Ab12C"),
            QStringLiteral("old.jbk.Ab12Cd"), QStringLiteral(".old.txt.Ab12Cd"), QStringLiteral("old.jbk"),
            QStringLiteral(".old.jbk.Ab12Cd.bak"), QStringLiteral(".run.jbk.Qq11qq")};
        for (const QString &name : leftovers + others)
            writeFile(file(name), "x");
        // a backup that is still running holds its temporary
        QFile running(file(QStringLiteral(".run.jbk.Qq11qq")));
        QVERIFY(running.open(QIODevice::ReadWrite));
        // An exclusive lock held by this test marks the temporary as in use, so the backup must
        // keep it. The lock lasts until the file is closed at the end of the test.
        QCOMPARE(::flock(running.handle(), LOCK_EX | LOCK_NB), 0);

        backupTo(file(QStringLiteral("b.jbk")), false);
        QStringList expected = others;
        expected << QStringLiteral("b.jbk") << QStringLiteral("b.jbk.sha256");
        expected.sort();
        QCOMPARE(filesIn(m_files->path()), expected);
    }

    void backupThroughTheDialog()
    {
        // Function 42 opens on the backup page with the operator and today's date already filled
        // in. The queued file answers the save chooser with m1, and the backup goes to m1.jbk.
        addRooms({QStringLiteral("A1")}, 1000);
        appState().OperatorName = QStringLiteral("李");
        auto form = openAdmin(42);
        QCOMPARE(form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex(), 1);
        QCOMPARE(edit(form.get(), "edtbackopr")->text(), QStringLiteral("李"));
        QCOMPARE(edit(form.get(), "edtbackdate")->text(), QStringLiteral("2026-03-15"));
        m_fx->env().messages().queueFile(file(QStringLiteral("m1")));
        clickOk(form.get());

        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("数据备份成功!")});
        // the backup and its seal, in the form sha256sum checks
        QCOMPARE(filesIn(m_files->path()), QStringList({QStringLiteral("m1.jbk"), QStringLiteral("m1.jbk.sha256")}));
        // The seal is the hex SHA-256 of the backup, two spaces, the backup's file name and a
        // newline.
        QCOMPARE(readAll(file(QStringLiteral("m1.jbk.sha256"))),
            QCryptographicHash::hash(readAll(file(QStringLiteral("m1.jbk"))), QCryptographicHash::Sha256).toHex()
                + "  m1.jbk\n");
        QCOMPARE(roomCodes(file(QStringLiteral("m1.jbk"))), QStringList {QStringLiteral("A1")});
        // A successful backup accepts the dialog.
        QCOMPARE(form->result(), int(QDialog::Accepted));
        form.reset();
        QCOMPARE(appState().FunctionNo, 42); // made directly: the window itself changes no number
    }

    void cancellingTheFileChooserWritesNothing()
    {
        auto form = openAdmin(42);
        form->show();
        clickOk(form.get());
        // With no file queued the chooser returns nothing. Its one empty entry is the only
        // message, and the dialog closes without writing.
        QCOMPARE(m_fx->env().messages().texts(), QStringList {QString()}); // the chooser only
        QVERIFY(!form->isVisible());
        QCOMPARE(filesIn(m_files->path()), QStringList());
    }

    // An existing m1.jbk that is not a backup gets a warning and is left alone. Neither the
    // question nor the success box appears, and both backup writers throw even when asked to
    // replace.
    void anUnrelatedExistingFileIsNeverReplaced()
    {
        const QString target = file(QStringLiteral("m1.jbk"));
        writeFile(target, "my notes, not a backup");
        auto form = openAdmin(42);
        m_fx->env().messages().queueFile(file(QStringLiteral("m1")));
        clickOk(form.get());
        // a warning, titled as the program's other boxes
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("warning")),
            QStringList {QStringLiteral("该文件已经存在,请手工删除该文件,再进行备份?")});
        // The warning's title is the program's common information title.
        QCOMPARE(m_fx->env().messages().entries().constLast().title, platform::Messages::infoTitle());
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList());
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("ask")), QStringList());

        // nor by the file work itself, whatever it is asked
        QVERIFY_THROWS_EXCEPTION(platform::AppError, backupTo(target, true));
        QVERIFY_THROWS_EXCEPTION(platform::AppError, backupTo(target, false));
        QCOMPARE(readAll(target), QByteArray("my notes, not a backup"));
        QCOMPARE(filesIn(m_files->path()), QStringList {QStringLiteral("m1.jbk")});
    }

    void anEarlierBackupIsReplacedOnlyWhenConfirmed_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }
    // The first backup holds A1 only, and B1 is added afterwards. The single question decides:
    // kept, the file still has A1; replaced, it has A1 and B1. Either way the folder holds just
    // the backup and its seal.
    void anEarlierBackupIsReplacedOnlyWhenConfirmed()
    {
        QFETCH(bool, replace);
        addRooms({QStringLiteral("A1")}, 1000);
        const QString target = file(QStringLiteral("m1.jbk"));
        backupTo(target, false);
        addRooms({QStringLiteral("B1")}, 1001);

        auto form = openAdmin(42);
        m_fx->env().messages().queueFile(target);
        m_fx->env().messages().queueAnswer(replace);
        clickOk(form.get());

        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("ask")).size(), 1);
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            replace ? QStringList {QStringLiteral("数据备份成功!")} : QStringList());
        QCOMPARE(roomCodes(target),
            replace ? QStringList({QStringLiteral("A1"), QStringLiteral("B1")}) : QStringList {QStringLiteral("A1")});
        QCOMPARE(filesIn(m_files->path()), QStringList({QStringLiteral("m1.jbk"), QStringLiteral("m1.jbk.sha256")}));
    }

    void aBackupIntoAMissingFolderFails()
    {
        // The chosen file lies under folders that do not exist, so the backup fails and the
        // failure box is shown.
        auto form = openAdmin(42);
        m_fx->env().messages().queueFile(file(QStringLiteral("no/such/folder/m1")));
        clickOk(form.get());
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("备份数据失败!")});
    }

    // A backup whose seal, or whose own name, is a link (to the database, to another file, to a file not there yet)
    // or a folder is refused before anything is written: the dialog says why, and the file work refuses too.
    void aSealOrTargetThatIsALinkIsRefusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("planted"); // "seal" or "target"
        QTest::addColumn<QString>("kind"); // what is planted there
        QTest::newRow("seal linked to the database") << "seal"
                                                     << "database";
        QTest::newRow("seal linked to another file") << "seal"
                                                     << "file";
        QTest::newRow("seal linked to a file not there yet") << "seal"
                                                             << "dangling";
        QTest::newRow("seal is a folder") << "seal"
                                          << "folder";
        QTest::newRow("backup name linked to another file") << "target"
                                                            << "file";
    }
    void aSealOrTargetThatIsALinkIsRefusedBeforeAnythingIsWritten()
    {
        QFETCH(QString, planted);
        QFETCH(QString, kind);
        addRooms({QStringLiteral("A1")}, 1000);
        const QString target = file(QStringLiteral("m1.jbk"));
        // The link or folder is put either where the seal goes or at the backup's own name.
        const QString at = planted == QLatin1String("seal") ? core::BackupSealFileName(target) : target;
        const QString victim = m_fx->env().dataFolder() + QStringLiteral("notes.txt");
        writeFile(victim, "the operator's notes");
        // A link to this path must not bring the file into being.
        const QString absent = m_fx->env().dataFolder() + QStringLiteral("absent.txt");
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(at));
        else
            QVERIFY(QFile::link(kind == QLatin1String("database") ? dbPath()
                    : kind == QLatin1String("file")               ? victim
                                                                  : absent,
                at));
        const QStringList filesBefore = filesIn(m_files->path());
        const QByteArray databaseBefore = databaseState();
        // The expected text depends on what was planted: a folder gets the non-regular-file
        // refusal and a link to an existing database file the database refusal. Any other link
        // gets the link refusal, including one to a server's dbPath that names no file.
        const QString refusal = kind == QLatin1String("folder") ? platform::paths::nonRegularFileRefusal(at)
            : kind == QLatin1String("database") && QFileInfo::exists(dbPath())
            ? platform::paths::databaseFileRefusal(at)
            : platform::paths::linkRefusal(at);

        auto form = openAdmin(42);
        m_fx->env().messages().queueFile(file(QStringLiteral("m1")));
        clickOk(form.get());
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {refusal});
        // The file work must throw FileError with the same text the dialog showed; returning
        // normally fails the test.
        try {
            backupTo(target, true);
            QFAIL("the file work wrote the backup");
        } catch (const platform::FileError &e) {
            QCOMPARE(e.message(), refusal);
        }

        // Nothing was written anywhere: the database, the linked file, the absent file and the
        // backup folder are all as before.
        QCOMPARE(databaseState(), databaseBefore);
        QCOMPARE(readAll(victim), QByteArray("the operator's notes"));
        QVERIFY(!QFileInfo::exists(absent));
        QCOMPARE(filesIn(m_files->path()), filesBefore);
        if (!onServer())
            QCOMPARE(roomCodes(dbPath()), QStringList {QStringLiteral("A1")});
    }

    // A server that is not there (stopped, or restarting) when a backup or a restore opens its own connection: the
    // operator reads the lost-connection sentence after the failure's own, the driver's text goes to the error log,
    // and nothing is written.
    void aServerNotThereForABackupOrARestoreSaysSo_data()
    {
        QTest::addColumn<int>("functionNo");
        QTest::addColumn<QString>("shown");
        const QString lost = platform::data::connectionLostMessage();
        // The box joins the failure's sentence and the lost-connection message with a newline. A
        // restore adds a last line saying that the current data is unchanged.
        QTest::newRow("backup") << 42 << QStringLiteral("备份数据失败!\n") + lost;
        QTest::newRow("restore") << 43
                                 << QStringLiteral("数据恢复失败!\n") + lost + QStringLiteral("\n当前数据没有改动。");
    }
    void aServerNotThereForABackupOrARestoreSaysSo()
    {
        QFETCH(int, functionNo);
        QFETCH(QString, shown);
        if (!onServer())
            QSKIP("the SQLite file has no server");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("gone.jbk"));
        // A restore needs a backup to choose, so one is made while the server still answers.
        if (functionNo == 43)
            backupTo(backup, false);
        const QStringList filesBefore = filesIn(m_files->path());
        const QByteArray before = databaseState();

        // a socket folder where no server listens, as while the server restarts
        QTemporaryDir nowhere;
        QVERIFY(nowhere.isValid());
        platform::data::ServerSettings &settings = appState().Database.settings;
        const platform::data::ServerSettings running = settings;
        // The host is pointed at an empty folder where no server listens. The real settings are
        // put back right after the click, so the checks below reach the running server.
        settings.host = nowhere.path();
        auto form = openAdmin(functionNo);
        m_fx->env().messages().queueFile(backup);
        clickOk(form.get());
        settings = running;

        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {shown});
        QFile log(platform::dailyLogPath(platform::clock().today()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The driver's text, which names the folder it tried, is in the daily error log and not in
        // the box.
        QVERIFY(log.readAll().contains(QFile::encodeName(nowhere.path())));
        QVERIFY(!m_ended);
        QCOMPARE(filesIn(m_files->path()), filesBefore);
        QCOMPARE(dataFolderLeftovers(), QStringList());
        QCOMPARE(databaseState(), before);
    }

    // --- restore ---

    void restoringAGoodBackup()
    {
        // The backup holds A1 and the database gets B1 afterwards. Function 43 opens on page 2,
        // and after the confirmation the restore leaves only A1 in the database.
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("good.jbk"));
        backupTo(backup, false);
        addRooms({QStringLiteral("B1")}, 1001);

        auto form = openAdmin(43);
        QCOMPARE(form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex(), 2);
        m_fx->env().messages().queueFile(backup);
        clickOk(form.get());

        // the replaced database is kept under a dated name, and the message says where
        const QString kept = dbPath() + QStringLiteral(".before-restore-20260315-100000");
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("ask")), QStringList {QStringLiteral("确定要恢复吗?")});
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("数据恢复完毕!\n原来的数据库已保存为: ") + kept});
        QVERIFY(m_ended);
        // The restore ends with the client disconnected, and the end handler has run.
        QVERIFY(!m_fx->dm().Connected());
        QCOMPARE(roomCodesNow(), QStringList {QStringLiteral("A1")});
        // a server's previous contents are kept as a sealed backup, which restores like any other
        QStringList keptFiles {QFileInfo(kept).fileName()};
        // On a server the kept copy is itself a sealed backup: it passes the system check, and
        // staging it reports a matching seal.
        if (onServer()) {
            keptFiles << QFileInfo(core::BackupSealFileName(kept)).fileName();
            QCOMPARE(core::CheckSystemDatabase(kept), QString());
            core::SealState seal = core::SealState::Missing;
            core::DiscardStagedRestore(core::StageRestore(kept, dbPath(), &seal));
            QVERIFY(seal == core::SealState::Matches);
        }
        QCOMPARE(roomCodes(kept), QStringList({QStringLiteral("A1"), QStringLiteral("B1")}));
        QCOMPARE(dataFolderLeftovers(), keptFiles);
        QCOMPARE(
            filesIn(m_files->path()), QStringList({QStringLiteral("good.jbk"), QStringLiteral("good.jbk.sha256")}));

        // a second restore in the same second keeps both earlier files
        m_fx->createDm();
        const QString second = core::StageRestore(backup, dbPath());
        const QDateTime now = platform::clock().now();
        QCOMPARE(onServer() ? core::RestoreIntoServer(second, appState().Database.settings, dbPath(), now)
                            : core::SwapInRestore(second, dbPath(), now),
            kept + QStringLiteral("-1"));
        QCOMPARE(roomCodes(kept), QStringList({QStringLiteral("A1"), QStringLiteral("B1")}));
        QCOMPARE(roomCodes(kept + QStringLiteral("-1")), QStringList {QStringLiteral("A1")});
        // The swap uses up the staged copy.
        QVERIFY(!QFileInfo::exists(second));
    }

    // A database left with its log after a crash: the log belongs to the replaced file, which keeps what it held,
    // and never to the restored one.
    void theRestoredFileIsNotCombinedWithTheOldLog()
    {
        // The restore is staged while the database still holds A1, B1 and B2. With the client
        // closed, the file and its log are written back from copies and the shared-memory file is
        // removed, as a crash leaves them. The swap must leave no log beside the new file and give
        // the old log's commits to the kept file.
        if (onServer())
            QSKIP("the workstation's database file itself");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("good.jbk"));
        core::WriteBackup(dbPath(), backup, false);
        addRooms({QStringLiteral("B1"), QStringLiteral("B2")}, 1001);
        const QByteArray crashedFile = readAll(dbPath());
        const QByteArray crashedLog = readAll(dbPath() + QStringLiteral("-wal"));
        // A WAL log starts with a 32-byte header, so a larger log holds at least one commit.
        QVERIFY(crashedLog.size() > 32);
        const QString staged = core::StageRestore(backup, dbPath());
        m_fx->destroyDm();
        writeFile(dbPath(), crashedFile);
        writeFile(dbPath() + QStringLiteral("-wal"), crashedLog);
        QFile::remove(dbPath() + QStringLiteral("-shm"));

        const QString kept = core::SwapInRestore(staged, dbPath(), platform::clock().now());
        QVERIFY(!QFileInfo::exists(dbPath() + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(dbPath() + QStringLiteral("-shm")));
        QCOMPARE(roomCodes(dbPath()), QStringList {QStringLiteral("A1")});
        QCOMPARE(roomCodes(kept), QStringList({QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("B2")}));
        QCOMPARE(core::CheckSystemDatabase(dbPath()), QString());
    }

    void restoreLeftoversAreRemovedAtStart()
    {
        const QString folder = m_fx->env().dataFolder();
        // Restore temporaries are fw.db.restore- with six letters or digits, and kept-file
        // temporaries are a dot, the kept name, a dot and six characters; either may have a log
        // suffix. Creating the data module removes them.
        const QStringList leftovers {QStringLiteral("fw.db.restore-Ab12Cd"),
            QStringLiteral("fw.db.restore-Ab12Cd-journal"), QStringLiteral("fw.db.restore-Ab12Cd-wal"),
            QStringLiteral("fw.db.restore-Ab12Cd-shm"), QStringLiteral("fw.db.restore-x9Y8z7"),
            QStringLiteral(".fw.db.before-restore-20260315-100000.Ab12Cd"),
            QStringLiteral(".fw.db.before-restore-20260315-100000-1.Ab12Cd-journal")};
        // Each of these misses that shape by one part (no six-character tail, an extra suffix,
        // another database's name, no dot before restore), so each must keep its content.
        const QStringList others {QStringLiteral("fw.db.before-restore-20260315-100000"),
            QStringLiteral("fw.db.restore-notes"), QStringLiteral("fw.db.restore-Ab12C"),
            QStringLiteral("fw.db.restore-Ab12Cd.txt"), QStringLiteral("other.db.restore-Ab12Cd"),
            QStringLiteral("fw.dbxrestore-Ab12Cd"), QStringLiteral(".fw.db.before-restore-notes.Ab12Cd")};
        for (const QString &name : leftovers + others)
            writeFile(folder + name, "x");
        m_fx->destroyDm();
        m_fx->createDm();
        for (const QString &name : leftovers)
            QVERIFY2(!QFileInfo::exists(folder + name), qPrintable(name));
        for (const QString &name : others)
            QCOMPARE(readAll(folder + name), QByteArray("x"));
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
    }

    void restoringIsCancelled()
    {
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("good.jbk"));
        backupTo(backup, false);
        addRooms({QStringLiteral("B1")}, 1001);
        auto form = openAdmin(43);
        m_fx->env().messages().queueFile(backup);
        // The answer no to the one question stops the restore: no box, no end, and both rooms
        // remain.
        m_fx->env().messages().queueAnswer(false);
        clickOk(form.get());
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("ask")), QStringList {QStringLiteral("确定要恢复吗?")});
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList());
        QVERIFY(!m_ended);
        QCOMPARE(roomCodesNow().size(), 2);
    }

    void restoreRefusesWhatIsNotABackupOfThisSystem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // part of the reason shown
        const QString broken = QStringLiteral("数据库文件已损坏或不完整");
        QTest::newRow("text file") << "text"
                                   << "不是数据库文件";
        QTest::newRow("empty file") << "empty"
                                    << "不是数据库文件";
        QTest::newRow("missing file") << "missing"
                                      << "文件不存在";
        QTest::newRow("database of another schema") << "other"
                                                    << "不是本系统的数据库";
        QTest::newRow("another program's file with the same table names") << "same names"
                                                                          << "table cs";
        QTest::newRow("backup with a trigger added") << "trigger"
                                                     << "多出: trigger wipe";
        QTest::newRow("backup with a view added") << "view"
                                                  << "多出: view rooms";
        QTest::newRow("backup with an index added") << "index"
                                                    << "多出: index ix_extra";
        QTest::newRow("backup whose settings table lacks its columns") << "cs columns"
                                                                       << "table cs";
        QTest::newRow("backup cut short by one byte") << "one byte short" << broken;
        QTest::newRow("backup cut in half") << "half" << broken;
        QTest::newRow("backup with a byte added") << "one byte more" << broken;
    }
    void restoreRefusesWhatIsNotABackupOfThisSystem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        addRooms(manyRooms(), 1000);
        const QString candidate = file(QStringLiteral("candidate.jbk"));
        // Only the kinds that change a real backup start from one; the others write the candidate
        // themselves, and "missing" writes nothing.
        if (kind != QLatin1String("text") && kind != QLatin1String("empty") && kind != QLatin1String("missing")
            && kind != QLatin1String("other") && kind != QLatin1String("same names"))
            backupTo(candidate, false);
        if (kind == QLatin1String("text")) {
            // A 12-byte line repeated 200 times gives a 2400-byte file that does not begin like a
            // database.
            writeFile(candidate, QByteArray("SQLite? no.\n").repeated(200));
        } else if (kind == QLatin1String("empty")) {
            writeFile(candidate, {});
        } else if (kind == QLatin1String("other")) {
            {
                QSqlDatabase db = platform::data::createDatabase(candidate, QStringLiteral("other"));
                QVERIFY(testsql::exec(QStringLiteral("create table baseinfo (id integer primary key, code text)"), {},
                    db.connectionName()));
            }
            platform::data::closeDatabase(QStringLiteral("other"));
        } else if (kind == QLatin1String("same names")) {
            platform::data::createDatabase(candidate, QStringLiteral("other"));
            platform::data::closeDatabase(QStringLiteral("other"));
            QStringList statements;
            // Every table the system requires, each with only id and note columns, so the names
            // match but the columns do not.
            for (const QString &table : core::RequiredTables())
                statements << QStringLiteral("create table %1 (id integer primary key, note text)").arg(table);
            QVERIFY(execOn(candidate, statements));
        } else if (kind == QLatin1String("trigger")) {
            // it would empty the rooms at the next id issued
            QVERIFY(execOn(candidate,
                {QStringLiteral("create trigger wipe after update on maxvalue begin "
                                "delete from baseinfo; end")}));
        } else if (kind == QLatin1String("view")) {
            QVERIFY(execOn(candidate, {QStringLiteral("create view rooms as select * from baseinfo where flag = 4")}));
        } else if (kind == QLatin1String("index")) {
            QVERIFY(execOn(candidate, {QStringLiteral("create index ix_extra on baseinfo (name)")}));
        } else if (kind == QLatin1String("cs columns")) {
            QVERIFY(execOn(candidate,
                {QStringLiteral("drop table cs"), QStringLiteral("create table cs (id integer primary key, comp text)"),
                    QStringLiteral("insert into cs (comp) values ('x')")}));
        } else if (kind == QLatin1String("one byte short") || kind == QLatin1String("half")) {
            const QByteArray whole = readAll(candidate);
            // Cutting a byte, half the file or adding a byte makes the length disagree with the
            // page count in the header.
            writeFile(candidate, kind == QLatin1String("half") ? whole.left(whole.size() / 2) : whole.chopped(1));
        } else if (kind == QLatin1String("one byte more")) {
            writeFile(candidate, readAll(candidate) + QByteArray(1, '\0'));
        }
        // Captured so the checks below can show that the restore did not write into the candidate
        // either.
        const QByteArray candidateBefore = readAll(candidate);
        const QByteArray databaseBefore = databaseState();

        auto form = openAdmin(43);
        m_fx->env().messages().queueFile(candidate);
        clickOk(form.get());

        const QStringList boxes = m_fx->env().messages().texts(QStringLiteral("box"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("数据恢复失败!\n")), qPrintable(boxes.first()));
        QVERIFY2(boxes.first().contains(reason), qPrintable(boxes.first()));
        QVERIFY(!m_ended);
        QVERIFY(m_fx->dm().Connected());
        QCOMPARE(databaseState(), databaseBefore);
        QCOMPARE(roomCodesNow().size(), 300);
        QCOMPARE(readAll(candidate), candidateBefore);
        QCOMPARE(dataFolderLeftovers(), QStringList());
        QVERIFY(!QFileInfo::exists(candidate + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(candidate + QStringLiteral("-shm")));
        // nothing in the file ran: the rooms stay when the next id is counted up
        QVERIFY(testsql::exec(QStringLiteral("update maxvalue set id = id + 1 where tablename = 'baseinfo'")));
        QCOMPARE(roomCodesNow().size(), 300);
    }

    // A file whose header promises other than its size is refused at once, before a byte of it is copied (a sparse
    // file of 3 GB would fill the disk); a header whose page count an old writer left stale is judged after the copy,
    // as SQLite reads the file.
    void restoreWeighsTheFileBeforeCopying_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("3 GB, sparse") << "sparse" << true;
        QTest::newRow("one page fewer") << "page fewer" << true;
        QTest::newRow("page count stale, file whole") << "stale" << false;
    }
    void restoreWeighsTheFileBeforeCopying()
    {
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        addRooms(manyRooms(), 1000);
        const QString candidate = file(QStringLiteral("candidate.jbk"));
        backupTo(candidate, false);
        if (kind == QLatin1String("sparse")) {
            QFile big(candidate);
            // 3 << 30 bytes is 3 GiB. Extending the file this way leaves it mostly holes, so it
            // takes little disk while claiming that size.
            QVERIFY(big.resize(qint64(3) << 30));
        } else if (kind == QLatin1String("page fewer")) {
            const QByteArray whole = readAll(candidate);
            // The page size is the big-endian number in header bytes 16 and 17: 0x10 and 0x00 give
            // 4096. Exactly one page is cut from the end.
            const int pageSize = (quint8(whole.at(16)) << 8) | quint8(whole.at(17));
            writeFile(candidate, whole.chopped(pageSize));
        } else {
            // as before SQLite 3.7.0: the count no longer valid for the current change counter
            QByteArray bytes = readAll(candidate);
            // Byte 95 ends the number at offset 92 that SQLite compares with the change counter at
            // offset 24. Once they differ, the header's page count is not used and the size comes
            // from the file's length.
            bytes[95] = char(bytes.at(95) + 1);
            writeFile(candidate, bytes);
        }
        const QByteArray databaseBefore = databaseState();

        QElapsedTimer clock;
        clock.start();
        QString reason;
        // Only whether staging throws matters here; the staged copy is discarded at once.
        core::SealState seal = core::SealState::Missing;
        try {
            core::DiscardStagedRestore(core::StageRestore(candidate, dbPath(), &seal));
        } catch (const platform::AppError &e) {
            reason = e.message();
        }
        const qint64 took = clock.elapsed();
        QCOMPARE(reason, refused ? QStringLiteral("数据库文件已损坏或不完整") : QString());
        // A 3 GiB file refused within a second was refused before its contents were copied.
        if (kind == QLatin1String("sparse"))
            QVERIFY2(took < 1000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        QCOMPARE(dataFolderLeftovers(), QStringList());
        QCOMPARE(databaseState(), databaseBefore);

        // through the dialog, as the operator meets it
        if (refused) {
            auto form = openAdmin(43);
            m_fx->env().messages().queueFile(candidate);
            clickOk(form.get());
            QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
                QStringList {QStringLiteral("数据恢复失败!\n数据库文件已损坏或不完整\n当前数据没有改动。")});
            QVERIFY(!m_ended);
            QCOMPARE(dataFolderLeftovers(), QStringList());
        }
    }

    // Files the integrity check lets through: commits in a log beside the backup, a header that leaves the restored
    // database read-only, a value changed after the backup. The first two are refused; a backup whose seal is
    // missing or does not match is restored only when the operator says so twice.
    void restoreRefusesOrAsksForFilesItCannotTrust_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("secondAnswer");
        QTest::addColumn<QString>("expected"); // the refusal's reason, or the second question
        QTest::addColumn<QString>("restoredName"); // the room's name afterwards; empty: nothing restored
        QTest::newRow("log beside") << "wal" << true << "good.jbk-wal" << QString();
        QTest::newRow("write version 3") << "readonly" << true << "只读" << QString();
        QTest::newRow("flipped byte, no") << "flipped" << false << "与校验文件 good.jbk.sha256 不符" << QString();
        QTest::newRow("flipped byte, yes") << "flipped" << true << "与校验文件 good.jbk.sha256 不符"
                                           << "ROOM-NAME-B";
        QTest::newRow("no seal, no") << "unsealed" << false << "没有校验文件 good.jbk.sha256" << QString();
        QTest::newRow("no seal, yes") << "unsealed" << true << "没有校验文件 good.jbk.sha256"
                                      << "ROOM-NAME-A";
        QTest::newRow("sealed") << "sealed" << false << QString() << "ROOM-NAME-A";
    }
    void restoreRefusesOrAsksForFilesItCannotTrust()
    {
        QFETCH(QString, kind);
        QFETCH(bool, secondAnswer);
        QFETCH(QString, expected);
        QFETCH(QString, restoredName);
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, name) values (1000, 4, 'A1', 'ROOM-NAME-A')")));
        const QString backup = file(QStringLiteral("good.jbk"));
        backupTo(backup, false);
        // After the backup the live name becomes LATER, so the name found after a restore shows
        // which file's contents arrived.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set name = 'LATER' where id = 1000")));

        if (kind == QLatin1String("wal")) {
            // a commit that is still in the log when the file is copied
            const QString name = QStringLiteral("test_wal");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(backup);
                QVERIFY(db.open());
                QVERIFY(testsql::exec(QStringLiteral("PRAGMA journal_mode = WAL"), {}, name));
                QVERIFY(testsql::exec(QStringLiteral("update baseinfo set name = 'IN-LOG' where id = 1000"), {}, name));
                const QByteArray main = readAll(backup);
                const QByteArray log = readAll(backup + QStringLiteral("-wal"));
                QVERIFY(log.size() > 32);
                db.close();
                writeFile(backup, main);
                writeFile(backup + QStringLiteral("-wal"), log);
            }
            QSqlDatabase::removeDatabase(name);
        } else if (kind == QLatin1String("readonly")) {
            QByteArray bytes = readAll(backup);
            // Byte 18 is the write version. SQLite opens a file whose write version is above 2
            // read-only.
            bytes[18] = 3;
            writeFile(backup, bytes);
        } else if (kind == QLatin1String("flipped")) {
            QByteArray bytes = readAll(backup);
            const qsizetype at = bytes.indexOf("ROOM-NAME-A");
            QVERIFY(at > 0);
            // "ROOM-NAME-A" is 11 characters, so index 10 is its final A. Changing it to B keeps
            // the database well formed, and only the seal can tell.
            bytes[at + 10] = 'B';
            writeFile(backup, bytes);
            QCOMPARE(core::CheckSystemDatabase(backup), QString()); // the integrity check cannot tell
        } else if (kind == QLatin1String("unsealed")) {
            QVERIFY(QFile::remove(core::BackupSealFileName(backup)));
        }
        const QByteArray databaseBefore = databaseState();

        auto form = openAdmin(43);
        m_fx->env().messages().queueFile(backup);
        // The first answer confirms the restore; the second answers the question about a missing
        // or unmatched seal.
        m_fx->env().messages().queueAnswer(true);
        m_fx->env().messages().queueAnswer(secondAnswer);
        clickOk(form.get());

        const QStringList asked = m_fx->env().messages().texts(QStringLiteral("ask"));
        const QStringList boxes = m_fx->env().messages().texts(QStringLiteral("box"));
        // Refused files never reach the seal question, so only the first question is asked.
        const bool refused = kind == QLatin1String("wal") || kind == QLatin1String("readonly");
        if (refused) {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.first().startsWith(QStringLiteral("数据恢复失败!\n")) && boxes.first().contains(expected),
                qPrintable(boxes.first()));
        } else if (!expected.isEmpty()) {
            QCOMPARE(asked.size(), 2);
            QVERIFY2(asked.at(1).contains(expected), qPrintable(asked.at(1)));
        } else {
            QCOMPARE(asked.size(), 1);
        }
        QCOMPARE(m_ended, !restoredName.isEmpty());
        if (restoredName.isEmpty()) {
            QVERIFY(m_fx->dm().Connected());
            QCOMPARE(databaseState(), databaseBefore);
            QCOMPARE(dataFolderLeftovers(), QStringList());
        } else {
            const QString name = QStringLiteral("test_restored");
            {
                // The client's connection is closed after a restore, so the restored row is read
                // on a connection of the test's own.
                openOwn(name, dbPath());
                QCOMPARE(
                    testsql::scalar(QStringLiteral("select name from baseinfo where id = 1000"), {}, name).toString(),
                    restoredName);
            }
            platform::data::closeDatabase(name);
        }
    }

    void aSwapThatCannotBeDoneLeavesTheDatabase_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("database still open elsewhere") << "open";
        QTest::newRow("staged copy gone") << "gone";
        QTest::newRow("data folder not writable") << "readonly";
    }
    void aSwapThatCannotBeDoneLeavesTheDatabase()
    {
        if (onServer())
            QSKIP("the workstation's database file itself");
        QFETCH(QString, obstacle);
        // Root ignores the folder's permissions, so the read-only case would not be an obstacle.
        if (obstacle == QLatin1String("readonly") && ::geteuid() == 0)
            QSKIP("root writes anyway");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("good.jbk"));
        core::WriteBackup(dbPath(), backup, false);
        addRooms({QStringLiteral("B1")}, 1001);
        const QString staged = core::StageRestore(backup, dbPath());
        // The staged copy lies in the database's own folder.
        QVERIFY(QFileInfo(staged).absolutePath() == QFileInfo(dbPath()).absolutePath());
        m_fx->destroyDm(); // every connection closed, as the dialog does
        const QByteArray before = readAll(dbPath());

        const QString folder = m_fx->env().dataFolder();
        const QFileDevice::Permissions folderMode = QFile::permissions(folder);
        if (obstacle == QLatin1String("open"))
            platform::data::openDatabase(dbPath(), QStringLiteral("elsewhere"));
        else if (obstacle == QLatin1String("gone"))
            QVERIFY(QFile::remove(staged));
        else
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        QVERIFY_THROWS_EXCEPTION(
            platform::AppError, core::SwapInRestore(staged, dbPath(), QDateTime(QDate(2026, 3, 15), QTime(10, 0))));
        // Permissions are restored before the checks, so the files can be read and later removed.
        QFile::setPermissions(folder, folderMode);
        platform::data::closeDatabase(QStringLiteral("elsewhere"));
        QCOMPARE(readAll(dbPath()), before);
        QCOMPARE(roomCodes(dbPath()), QStringList({QStringLiteral("A1"), QStringLiteral("B1")}));
        if (obstacle != QLatin1String("readonly"))
            QCOMPARE(dataFolderLeftovers(), QStringList());
        else // the staged copy could not be removed from a read-only folder; only it is left
            QCOMPARE(dataFolderLeftovers(), QStringList {QFileInfo(staged).fileName()});
    }

    // The folder's own sync is best effort: a folder that cannot be read (only written and entered) takes the
    // backup and the restore, and neither is reported as failed once its file is in place.
    void folderThatCannotBeListed()
    {
        if (onServer())
            QSKIP("the workstation's database file itself");
        if (::geteuid() == 0)
            QSKIP("root reads anyway");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString locked = file(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        const QFileDevice::Permissions writeOnly = QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const QString backup = locked + QStringLiteral("/b.jbk");
        // Write and enter only: the backup can create its file, but the folder cannot be listed.
        // Read is added back before the backup is opened.
        QVERIFY(QFile::setPermissions(locked, writeOnly));
        core::WriteBackup(dbPath(), backup, false);
        QVERIFY(QFile::setPermissions(locked, writeOnly | QFileDevice::ReadOwner));
        QCOMPARE(roomCodes(backup), QStringList {QStringLiteral("A1")});

        addRooms({QStringLiteral("B1")}, 1001);
        const QString staged = core::StageRestore(backup, dbPath());
        m_fx->destroyDm();
        const QString folder = m_fx->env().dataFolder();
        const QFileDevice::Permissions folderMode = QFile::permissions(folder);
        // The data folder is also made unlistable during the swap, which must still succeed and
        // leave just the kept file.
        QVERIFY(QFile::setPermissions(folder, writeOnly));
        const QString kept = core::SwapInRestore(staged, dbPath(), QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        QFile::setPermissions(folder, folderMode);
        QCOMPARE(roomCodes(dbPath()), QStringList {QStringLiteral("A1")});
        QCOMPARE(dataFolderLeftovers(), QStringList {QFileInfo(kept).fileName()});
    }

    // --- the main window's close ---

    void closingTheMainWindowOffersTheBackupPage()
    {
        // The three administration functions must be registered, or closing could not open the
        // backup page.
        RegisterAdminWindows();
        for (int number : {40, 42, 43})
            QVERIFY(HasFunctionWindow(number));
        TfrmMain main;
        m_fx->dm().SetMainWindow(&main);
        SetShowFormMainWindow(&main);
        // Non-blocking, so close returns while the backup page stays open for the test to drive.
        SetShowFormBlocking(false);
        appState().OperatorName = QStringLiteral("李");
        appState().FunctionNo = 68;
        appState().LastFunctionNo = 5;

        QVERIFY(main.close());
        // A QPointer becomes null once the page is deleted, which the wait below relies on.
        QPointer<QWidget> page = LastShownForm();
        QVERIFY(qobject_cast<TfrmSmallForm *>(page.data()));
        QCOMPARE(page->windowTitle(), QStringLiteral("数据备份"));
        QCOMPARE(edit(page, "edtbackopr")->text(), QStringLiteral("李"));

        m_fx->env().messages().queueFile(file(QStringLiteral("atclose")));
        clickOk(page);
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("数据备份成功!")});
        QVERIFY(QFileInfo::exists(file(QStringLiteral("atclose.jbk"))));
        QTRY_VERIFY(page.isNull()); // closed and freed
        // FunctionNo stays what it was when the backup page opened.
        QCOMPARE(appState().FunctionNo, 68); // what the backup page found
    }

    // --- compaction ---

    void compactionRunsAndKeepsTheConnection()
    {
        TCompressDataForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("压缩数据库"));
        QVERIFY(!form.isVisible());
        // The 300 rooms are added and then deleted, which leaves free pages that compaction can
        // give back.
        addRooms(manyRooms(), 1000);
        QVERIFY(testsql::exec(QStringLiteral("delete from baseinfo where flag = 4")));
        const qint64 before = QFileInfo(dbPath()).size();
        form.findChild<QPushButton *>(QStringLiteral("btnCompress"))->click();
        QCOMPARE(m_fx->env().messages().texts(), QStringList {QStringLiteral("OK!")});
        if (!onServer())
            QVERIFY(QFileInfo(dbPath()).size() < before);
        else // the owner's compaction reached the tables
            QVERIFY(testsql::scalar(QStringLiteral("select last_vacuum is not null and last_analyze is not null "
                                                   "from pg_stat_user_tables "
                                                   "where schemaname = current_schema() and relname = 'baseinfo'"))
                        .toBool());
        QVERIFY(m_fx->dm().Connected());
        addRooms({QStringLiteral("A1")}, 1000);
        QCOMPARE(roomCodesNow(), QStringList {QStringLiteral("A1")});

        m_fx->env().messages().clear();
        // An open transaction on the default connection makes compaction fail. The message names
        // the database: the server label or the file's path.
        QSqlQuery open; // no compaction inside a transaction
        QVERIFY(open.exec(QStringLiteral("begin")));
        form.Compress();
        const QString name = onServer() ? QStringLiteral("服务器数据库") : dbPath();
        QCOMPARE(m_fx->env().messages().texts(), QStringList {QStringLiteral("Error“") + name + QStringLiteral("”.")});
        QVERIFY(open.exec(QStringLiteral("rollback")));
        // The query is released before the next step closes the default connection.
        open = QSqlQuery();

        m_fx->env().messages().clear();
        platform::data::closeDatabase();
        // With the connection closed, compaction has no database to work on and says so.
        form.Compress();
        QCOMPARE(m_fx->env().messages().texts(),
            QStringList {QStringLiteral("无法获得数据库来源,压缩修复ACCESS数据库失败")});
    }

    // A workstation's role owns none of the tables: the server would skip them all, so the window says who can
    // compact and reports no success.
    void compactionUnderAWorkstationRoleNeedsTheOwner()
    {
        if (!onServer())
            QSKIP("a server's roles");
        m_fx.reset();
        // A new fixture that logs in as a workstation role, whose name starts with "ws" as checked
        // below.
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().asWorkstationRole());
        QVERIFY(testsql::scalar(QStringLiteral("select current_user")).toString().startsWith(QStringLiteral("ws")));

        TCompressDataForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Clicked as the operator would, on the shown window; the message says only the owner can
        // compact, and the connection remains usable.
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnCompress")), Qt::LeftButton);
        QCOMPARE(m_fx->env().messages().texts(),
            QStringList {QStringLiteral("服务器上的数据库只能由数据库的所有者压缩,当前登录的用户不能压缩,"
                                        "数据库未压缩。请以数据库的所有者(建表时所用的用户)登录后再压缩,"
                                        "或由服务器的自动清理(autovacuum)整理数据库。")});
        QVERIFY(m_fx->dm().Connected());
        addRooms({QStringLiteral("A1")}, 1000);
        QCOMPARE(roomCodesNow(), QStringList {QStringLiteral("A1")});
    }

    // --- data reset ---

    void resetEmptiesTheBusinessTablesAndRestartsTheIds()
    {
        // Rooms get ids 13 and 14, and cb, baseinfo1 and maxvalue get one business row or counter
        // each before the reset.
        addRooms({QStringLiteral("A1"), QStringLiteral("A2")}, 13);
        QVERIFY(
            testsql::exec(QStringLiteral("insert into cb (id, fw_id, thismonth, zj) values (5, 13, 202603, 12.5)")));
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo1 (id, flag, code) values (7, 1, 'w1')")));
        QVERIFY(testsql::exec(QStringLiteral("insert into maxvalue (tablename, id) values ('cb', 5), ('tf', 3)")));
        // Non-blocking, so Execute returns and the test can press the button.
        SetShowFormBlocking(false);
        TfrmSjql window;
        window.Execute();
        window.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        QCOMPARE(m_fx->env().messages().texts(),
            (QStringList {QStringLiteral("确定要清零吗?"), QStringLiteral("数据清零完毕!")}));
        QCOMPARE(roomCodesNow(), QStringList());
        // Only the 12 seed rows of baseinfo remain, and baseinfo1 keeps its one row.
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo")).toInt(), 12);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from cb")).toInt(), 0);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo1")).toInt(), 1);
        // the ids start again above what is kept: the seed rows of baseinfo and the office records
        QSqlQuery ids;
        QVERIFY(ids.exec(QStringLiteral("select tablename, id from maxvalue order by tablename")));
        QStringList counters;
        while (ids.next())
            counters << ids.value(0).toString() + QLatin1Char('=') + ids.value(1).toString();
        // Each counter restarts at the highest kept id: 12 for baseinfo and 7 for baseinfo1's row.
        // The cb and tf counters are gone.
        QCOMPARE(counters, QStringList({QStringLiteral("baseinfo=12"), QStringLiteral("baseinfo1=7")}));
    }

    // --- moving an office between a workstation and a server ---

    // Back up on the workstation, restore on the server; back up the server, restore into a workstation's data folder:
    // every row arrives as it was.
    void anOfficeMovesBetweenAWorkstationAndTheServer()
    {
        if (!onServer())
            QSKIP("needs the run's server");
        // the workstation's file (the fixture's own, which the client does not use here), filled on its own
        QVERIFY(execOn(dbPath(),
            {QStringLiteral("insert into baseinfo (id, flag, code, name, expand5, zjyxq, yskye) values "
                            "(13, 4, '007', '一号房', '1500', '2026-03-31', -12.34), "
                            "(14, 2, 'Zhang', '张三', NULL, NULL, 0)"),
                QStringLiteral("insert into cb (id, fw_id, thismonth, zj, ysje, ssje, znj, isover, cldate, lxr) "
                               "values (1, 13, 202603, 1234.56, 1234.56, 1000.1, '', 1, '2026-03-15 10:20:30', "
                               "'张三')"),
                QStringLiteral("update cs set comp = '示例物业', znl = 0.0005"),
                QStringLiteral("update maxvalue set id = 14 where tablename = 'baseinfo'"),
                QStringLiteral("insert into maxvalue (tablename, id) values ('cb', 1)")}));
        const QString fromWorkstation = file(QStringLiteral("office.jbk"));
        core::WriteBackup(dbPath(), fromWorkstation, false);
        // A room only the server has; the restore must replace it, leaving only 007.
        addRooms({QStringLiteral("SERVER-ONLY")}, 900);

        auto form = openAdmin(43);
        m_fx->env().messages().queueFile(fromWorkstation);
        clickOk(form.get());
        QVERIFY2(m_ended, qPrintable(m_fx->env().messages().texts().join(QLatin1Char('\n'))));
        QCOMPARE(roomCodesNow(), QStringList {QStringLiteral("007")});

        // the server's backup holds what the workstation had; an empty number is empty on the server as well
        const QString fromServer = file(QStringLiteral("server.jbk"));
        core::WriteServerBackup(appState().Database.settings, fromServer, false);
        QCOMPARE(core::CheckSystemDatabase(fromServer), QString());
        // The file's empty znj text becomes NULL before comparing, so the server's backup is
        // expected to hold NULL there.
        QVERIFY(execOn(dbPath(), {QStringLiteral("update cb set znj = NULL where znj = ''")}));
        const QMap<QString, QStringList> workstation = contentsOf(dbPath());
        QCOMPARE(contentsOf(fromServer), workstation);

        // and restores into another workstation's data folder
        QTemporaryDir other;
        const QString otherDatabase = other.filePath(QStringLiteral("fw.db"));
        // A new, empty workstation database receives the server's backup through the same
        // stage-and-swap path.
        core::CreateDatabaseFile(otherDatabase);
        core::SwapInRestore(core::StageRestore(fromServer, otherDatabase), otherDatabase, platform::clock().now());
        QCOMPARE(contentsOf(otherDatabase), workstation);
    }

    // The server refuses a value the file holds: nothing of the restore stays, and the server keeps its rows.
    void aLoadTheServerRefusesLeavesItAsItWas()
    {
        if (!onServer())
            QSKIP("only a server refuses a text in a number column");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("bad.jbk"));
        backupTo(backup, false);
        // The backup gets a text where cb's zj column takes a number. The edit also breaks the
        // seal, hence the second answer below.
        QVERIFY(execOn(backup,
            {QStringLiteral("insert into cb (id, fw_id, thismonth, zj) values (1, 1000, 202603, "
                            "'twelve')")}));
        addRooms({QStringLiteral("B1")}, 1001);
        const QByteArray before = databaseState();

        auto form = openAdmin(43);
        m_fx->env().messages().queueFile(backup);
        m_fx->env().messages().queueAnswer(true); // restore
        m_fx->env().messages().queueAnswer(true); // despite the seal
        clickOk(form.get());

        const QStringList boxes = m_fx->env().messages().texts(QStringLiteral("box"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("数据恢复失败!\n"))
                && boxes.first().endsWith(QStringLiteral("当前数据没有改动。")),
            qPrintable(boxes.first()));
        QVERIFY(!m_ended);
        QVERIFY(m_fx->dm().Connected());
        QCOMPARE(databaseState(), before);
        QCOMPARE(roomCodesNow(), QStringList({QStringLiteral("A1"), QStringLiteral("B1")}));
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }

    // The server ends the sessions in the middle of a backup or a restore (a restart): the operator reads the
    // lost-connection sentence after the failure's own (the driver's text goes to the error log), nothing was
    // written, and the next action works.
    void aConnectionCutDuringABackupOrARestoreSaysSoAndTheNextActionWorks_data()
    {
        QTest::addColumn<int>("functionNo");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("after");
        QTest::newRow("backup") << 42 << QStringLiteral("备份数据失败!") << QString();
        QTest::newRow("restore") << 43 << QStringLiteral("数据恢复失败!") << QStringLiteral("\n当前数据没有改动。");
    }
    void aConnectionCutDuringABackupOrARestoreSaysSoAndTheNextActionWorks()
    {
        QFETCH(int, functionNo);
        QFETCH(QString, failure);
        QFETCH(QString, after);
        if (!onServer())
            QSKIP("the SQLite file has no connection to lose");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("cut.jbk"));
        if (functionNo == 43)
            backupTo(backup, false);
        addRooms({QStringLiteral("B1")}, 1001);
        const QByteArray before = databaseState();
        const qint64 mainSession = testsql::scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();

        // another session holds the bills, so the backup or the restore waits to read or lock them; there the server
        // ends its session and the main one
        std::atomic<bool> holding {false};
        std::atomic<int> ended {0};
        std::thread server([&] {
            const QString name = QStringLiteral("holder");
            {
                QSqlDatabase db = testserver::open(name);
                QSqlQuery q(db);
                q.exec(QStringLiteral("begin"));
                q.exec(QStringLiteral("lock table cb in access exclusive mode"));
                holding = true;
                const QDeadlineTimer patience(20000);
                QVariantList waiting;
                while (waiting.isEmpty() && !patience.hasExpired()) {
                    QThread::msleep(50);
                    q.exec(QStringLiteral("select pid from pg_locks where relation = 'cb'::regclass and not granted"));
                    while (q.next())
                        waiting << q.value(0);
                }
                if (!waiting.isEmpty()) {
                    // the main session first: it has gone by the time the restore reports
                    for (const QVariant &pid : QVariantList {mainSession} + waiting) {
                        // The second argument makes the call wait up to 10 000 ms for the session
                        // to be gone.
                        q.prepare(QStringLiteral("select pg_terminate_backend(cast(? as integer), 10000)"));
                        q.addBindValue(pid);
                        if (q.exec() && q.next() && q.value(0).toBool())
                            ++ended;
                    }
                }
                q.exec(QStringLiteral("rollback"));
            }
            QSqlDatabase::removeDatabase(name);
        });
        // The dialog is opened only once the lock is held, so the backup or restore meets it.
        while (!holding)
            QThread::msleep(10);

        auto form = openAdmin(functionNo);
        m_fx->env().messages().queueFile(backup);
        clickOk(form.get());
        server.join();
        // Two sessions ended: the main one and the one that waited for cb.
        QCOMPARE(ended.load(), 2);

        const QString lost = platform::data::connectionLostMessage();
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {failure + '\n' + lost + after});
        if (functionNo == 42)
            QCOMPARE(filesIn(m_files->path()), QStringList());
        QVERIFY(!m_ended);
        QFile log(platform::dailyLogPath(platform::clock().today()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("terminating connection"));

        // the next action connects again
        platform::Dataset &q = *m_fx->dm().cdsPublic;
        try {
            GetAllClass().DataType().OpenSql(QStringLiteral("select count(*) from baseinfo where flag = 4"), q);
        } catch (const platform::AppError &error) {
            QFAIL(qPrintable(QStringLiteral("the next action failed: ") + error.message()));
        }
        QCOMPARE(q.Fields(0).AsInteger(), 2);
        QCOMPARE(databaseState(), before);
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }

    // A text with a NUL character fits a file but not the server: the restore names where it is and writes
    // nothing, not even the copy of the server's contents.
    void aTextTheServerCannotStoreIsNamedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("where");
        QTest::newRow("a row with an id") << QStringLiteral(
            "insert into cb (id, fw_id, thismonth, zj, lxr) values (7, 1000, 202603, 12.5, "
            "'张' || char(0) || '三')") << QStringLiteral("表 cb id 为 7 的记录的字段 lxr");
        QTest::newRow("a row without one")
            << QStringLiteral("insert into log (oprdate, oprman, oprtype, memo) values ('2026-03-15 10:00:00', "
                              "'system', '登录', 'a' || char(0))")
            << QStringLiteral("表 log 第 1 行的字段 memo");
    }
    void aTextTheServerCannotStoreIsNamedBeforeAnythingIsWritten()
    {
        QFETCH(QString, statement);
        QFETCH(QString, where);
        if (!onServer())
            QSKIP("a file holds any text");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("nul.jbk"));
        backupTo(backup, false);
        // The log table is emptied first, so the row without an id is row 1, as the expected text
        // names it.
        QVERIFY(execOn(backup, {QStringLiteral("delete from log"), statement}));
        addRooms({QStringLiteral("B1")}, 1001);
        const QByteArray before = databaseState();

        auto form = openAdmin(43);
        m_fx->env().messages().queueFile(backup);
        m_fx->env().messages().queueAnswer(true); // restore
        m_fx->env().messages().queueAnswer(true); // despite the seal
        clickOk(form.get());

        // The box names the table, the row (by id, or by position when the table has none) and the
        // field holding the NUL.
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("数据恢复失败!\n备份文件中") + where
                + QStringLiteral(
                    " 含有数据库服务器不能保存的字符(NUL),请在原来的工作站上改正这项数据并重新备份后再恢复。"
                    "\n当前数据没有改动。")});
        QVERIFY(!m_ended);
        // Nothing was written to the server, and no copy of its contents was left in the data
        // folder.
        QCOMPARE(databaseState(), before);
        QCOMPARE(roomCodesNow(), QStringList({QStringLiteral("A1"), QStringLiteral("B1")}));
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }
};

// Builds the application object the widgets need and runs each private slot as a test, with init
// before and cleanup after every one.
QTEST_MAIN(BackupTest)
#include "test_backup.moc"
