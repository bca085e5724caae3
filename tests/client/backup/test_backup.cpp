#include "ClientFixture.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/Backup.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/uCompressData.h"
#include "client/core/uMain.h"
#include "client/core/uSmallForm.h"
#include "lib/FormBase.h"
#include "platform/base/Error.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/data/Connection.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The room codes of a database file, read on a connection of their own.
QStringList roomCodes(const QString &path)
{
    static int n = 0;
    const QString name = QStringLiteral("test_read_%1").arg(++n);
    QStringList codes;
    {
        QSqlDatabase db = platform::data::openDatabase(path, name);
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select code from baseinfo where flag = 4 order by code")))
            while (q.next())
                codes << q.value(0).toString();
        else
            codes << QStringLiteral("<error: %1>").arg(q.lastError().text());
    }
    platform::data::closeDatabase(name);
    return codes;
}

} // namespace

class BackupTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_files; // where backups go, outside the data folder
    bool m_ended = false;

    QString dbPath() const { return m_fx->dbPath(); }
    QString file(const QString &name) const { return m_files->filePath(name); }
    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList dataFolderLeftovers() const
    {
        return QDir(m_fx->env().dataFolder()).entryList({QStringLiteral("fw.db?*")}, QDir::Files | QDir::Hidden);
    }

    static void addRooms(const QStringList &codes, int firstId)
    {
        for (const QString &code : codes)
            QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name) values (?, 4, ?, ?)"),
                {firstId++, code, QString(200, QLatin1Char('x'))}));
    }
    QStringList manyRooms() const
    {
        QStringList codes;
        for (int i = 0; i < 300; ++i)
            codes << QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'));
        return codes;
    }
    static QString storedPassword(const QString &code)
    {
        return testsql::scalar(QStringLiteral("select expand1 from baseinfo where flag = 9 and code = ?"), {code})
            .toString();
    }
    // The administration dialog as the dispatcher opens it for a function number.
    std::unique_ptr<TfrmSmallForm> openAdmin(int functionNo)
    {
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
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, name, expand1) values (50, 9, 'li', '李', ?)"),
            {platform::crypto::hashPassword(QStringLiteral("old pw"))}));
        m_ended = false;
        SetRestoreEndHandler([this] { m_ended = true; });
    }
    void cleanup()
    {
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
        QVERIFY(opr->findText(QStringLiteral("system")) >= 0);
        opr->setCurrentIndex(opr->findText(QStringLiteral("li")));
        edit(form.get(), "oldPwd")->setText(oldPwd);
        edit(form.get(), "pwd")->setText(newPwd);
        edit(form.get(), "pwd1")->setText(confirm);
        clickOk(form.get());

        QCOMPARE(m_fx->env().messages().texts(), QStringList {message});
        const QString stored = storedPassword(QStringLiteral("li"));
        QVERIFY(platform::crypto::verifyPassword(stored, validAfter));
        QVERIFY(stored != validAfter); // a hash, never the text
        const bool changed = message == QStringLiteral("密码修改成功!");
        QCOMPARE(edit(form.get(), "pwd")->text().isEmpty(), changed);
        QVERIFY(form->isVisible()); // open for another change
    }

    void aFailedPasswordUpdateIsReportedAsAFailure()
    {
        QVERIFY(testsql::exec(
            QStringLiteral("create trigger no_change before update on baseinfo begin select raise(abort, 'locked'); "
                           "end")));
        auto form = openAdmin(40);
        auto *opr = form->findChild<QComboBox *>(QStringLiteral("opr"));
        opr->setCurrentIndex(opr->findText(QStringLiteral("li")));
        edit(form.get(), "oldPwd")->setText(QStringLiteral("old pw"));
        edit(form.get(), "pwd")->setText(QStringLiteral("n1"));
        edit(form.get(), "pwd1")->setText(QStringLiteral("n1"));
        clickOk(form.get());

        QVERIFY(!m_fx->env().messages().texts().contains(QStringLiteral("密码修改成功!")));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("error")).size(), 1);
        QVERIFY(platform::crypto::verifyPassword(storedPassword(QStringLiteral("li")), QStringLiteral("old pw")));
        QCOMPARE(edit(form.get(), "pwd")->text(), QStringLiteral("n1"));
    }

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
        addRooms(manyRooms(), 1000);
        const QString target = file(QStringLiteral("b.jbk"));
        core::WriteBackup(dbPath(), target, false);
        QCOMPARE(filesIn(m_files->path()), QStringList {QStringLiteral("b.jbk")});
        QCOMPARE(core::CheckSystemDatabase(target), QString());
        QCOMPARE(roomCodes(target), roomCodes(dbPath()));
        QCOMPARE(roomCodes(target).size(), 300);
        QVERIFY(!(QFile::permissions(target) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    }

    void backupThroughTheDialog()
    {
        addRooms({QStringLiteral("A1")}, 1000);
        appState().OperatorName = QStringLiteral("李");
        auto form = openAdmin(42);
        QCOMPARE(form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex(), 1);
        QCOMPARE(edit(form.get(), "edtbackopr")->text(), QStringLiteral("李"));
        QCOMPARE(edit(form.get(), "edtbackdate")->text(), QStringLiteral("2026-03-15"));
        m_fx->env().messages().queueFile(file(QStringLiteral("m1")));
        clickOk(form.get());

        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("数据备份成功!")});
        QCOMPARE(filesIn(m_files->path()), QStringList {QStringLiteral("m1.jbk")});
        QCOMPARE(roomCodes(file(QStringLiteral("m1.jbk"))), QStringList {QStringLiteral("A1")});
        QCOMPARE(form->result(), int(QDialog::Accepted));
        form.reset();
        QCOMPARE(appState().FunctionNo, 7);
    }

    void cancellingTheFileChooserWritesNothing()
    {
        auto form = openAdmin(42);
        form->show();
        clickOk(form.get());
        QCOMPARE(m_fx->env().messages().texts(), QStringList {QString()}); // the chooser only
        QVERIFY(!form->isVisible());
        QCOMPARE(filesIn(m_files->path()), QStringList());
    }

    void anUnrelatedExistingFileIsNeverReplaced()
    {
        const QString target = file(QStringLiteral("m1.jbk"));
        writeFile(target, "my notes, not a backup");
        auto form = openAdmin(42);
        m_fx->env().messages().queueFile(file(QStringLiteral("m1")));
        clickOk(form.get());
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("该文件已经存在,请手工删除该文件,再进行备份?")});
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("ask")), QStringList());

        // nor by the file work itself, whatever it is asked
        QVERIFY_THROWS_EXCEPTION(platform::AppError, core::WriteBackup(dbPath(), target, true));
        QVERIFY_THROWS_EXCEPTION(platform::AppError, core::WriteBackup(dbPath(), target, false));
        QCOMPARE(readAll(target), QByteArray("my notes, not a backup"));
        QCOMPARE(filesIn(m_files->path()), QStringList {QStringLiteral("m1.jbk")});
    }

    void anEarlierBackupIsReplacedOnlyWhenConfirmed_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }
    void anEarlierBackupIsReplacedOnlyWhenConfirmed()
    {
        QFETCH(bool, replace);
        addRooms({QStringLiteral("A1")}, 1000);
        const QString target = file(QStringLiteral("m1.jbk"));
        core::WriteBackup(dbPath(), target, false);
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
        QCOMPARE(filesIn(m_files->path()), QStringList {QStringLiteral("m1.jbk")});
    }

    void aBackupIntoAMissingFolderFails()
    {
        auto form = openAdmin(42);
        m_fx->env().messages().queueFile(file(QStringLiteral("no/such/folder/m1")));
        clickOk(form.get());
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("备份数据失败!")});
    }

    // --- restore ---

    void restoringAGoodBackup()
    {
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("good.jbk"));
        core::WriteBackup(dbPath(), backup, false);
        addRooms({QStringLiteral("B1")}, 1001);

        auto form = openAdmin(43);
        QCOMPARE(form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex(), 2);
        m_fx->env().messages().queueFile(backup);
        clickOk(form.get());

        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("ask")), QStringList {QStringLiteral("确定要恢复吗?")});
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("数据恢复完毕!")});
        QVERIFY(m_ended);
        QVERIFY(!m_fx->dm().Connected());
        QCOMPARE(roomCodes(dbPath()), QStringList {QStringLiteral("A1")});
        QCOMPARE(dataFolderLeftovers(), QStringList());
        QCOMPARE(filesIn(m_files->path()), QStringList {QStringLiteral("good.jbk")});
    }

    void restoringIsCancelled()
    {
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("good.jbk"));
        core::WriteBackup(dbPath(), backup, false);
        addRooms({QStringLiteral("B1")}, 1001);
        auto form = openAdmin(43);
        m_fx->env().messages().queueFile(backup);
        m_fx->env().messages().queueAnswer(false);
        clickOk(form.get());
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("ask")), QStringList {QStringLiteral("确定要恢复吗?")});
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList());
        QVERIFY(!m_ended);
        QCOMPARE(roomCodes(dbPath()).size(), 2);
    }

    void restoreRefusesWhatIsNotABackupOfThisSystem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("database of another schema") << "other";
        QTest::newRow("truncated backup") << "truncated";
        QTest::newRow("missing file") << "missing";
    }
    void restoreRefusesWhatIsNotABackupOfThisSystem()
    {
        QFETCH(QString, kind);
        addRooms(manyRooms(), 1000);
        const QString candidate = file(QStringLiteral("candidate.jbk"));
        if (kind == QLatin1String("text")) {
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
        } else if (kind == QLatin1String("truncated")) {
            core::WriteBackup(dbPath(), candidate, false);
            const QByteArray whole = readAll(candidate);
            writeFile(candidate, whole.left(whole.size() / 2));
        }
        const QByteArray candidateBefore = readAll(candidate);
        const QByteArray databaseBefore = readAll(dbPath());

        auto form = openAdmin(43);
        m_fx->env().messages().queueFile(candidate);
        clickOk(form.get());

        const QStringList boxes = m_fx->env().messages().texts(QStringLiteral("box"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("数据恢复失败!\n")), qPrintable(boxes.first()));
        QVERIFY(!m_ended);
        QVERIFY(m_fx->dm().Connected());
        QCOMPARE(readAll(dbPath()), databaseBefore);
        QCOMPARE(roomCodes(dbPath()).size(), 300);
        QCOMPARE(readAll(candidate), candidateBefore);
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }

    void aSwapThatCannotBeDoneLeavesTheDatabase_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("database in use (journal)") << "journal";
        QTest::newRow("staged copy gone") << "gone";
        QTest::newRow("data folder not writable") << "readonly";
    }
    void aSwapThatCannotBeDoneLeavesTheDatabase()
    {
        QFETCH(QString, obstacle);
        if (obstacle == QLatin1String("readonly") && ::geteuid() == 0)
            QSKIP("root writes anyway");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString backup = file(QStringLiteral("good.jbk"));
        core::WriteBackup(dbPath(), backup, false);
        addRooms({QStringLiteral("B1")}, 1001);
        const QString staged = core::StageRestore(backup, dbPath());
        QVERIFY(QFileInfo(staged).absolutePath() == QFileInfo(dbPath()).absolutePath());
        m_fx->destroyDm(); // every connection closed, as the dialog does
        const QByteArray before = readAll(dbPath());

        const QString folder = m_fx->env().dataFolder();
        const QFileDevice::Permissions folderMode = QFile::permissions(folder);
        if (obstacle == QLatin1String("journal"))
            writeFile(dbPath() + QStringLiteral("-journal"), "x");
        else if (obstacle == QLatin1String("gone"))
            QVERIFY(QFile::remove(staged));
        else
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        QVERIFY_THROWS_EXCEPTION(
            platform::AppError, core::SwapInRestore(staged, dbPath(), QDateTime(QDate(2026, 3, 15), QTime(10, 0))));
        QFile::setPermissions(folder, folderMode);
        QFile::remove(dbPath() + QStringLiteral("-journal"));
        QCOMPARE(readAll(dbPath()), before);
        if (obstacle != QLatin1String("readonly"))
            QCOMPARE(dataFolderLeftovers(), QStringList());
        else // the staged copy could not be removed from a read-only folder; only it is left
            QCOMPARE(dataFolderLeftovers(), QStringList {QFileInfo(staged).fileName()});
    }

    // The folder's own sync is best effort: a folder that cannot be read (only written and entered) takes the
    // backup and the restore, and neither is reported as failed once its file is in place.
    void folderThatCannotBeListed()
    {
        if (::geteuid() == 0)
            QSKIP("root reads anyway");
        addRooms({QStringLiteral("A1")}, 1000);
        const QString locked = file(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        const QFileDevice::Permissions writeOnly = QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const QString backup = locked + QStringLiteral("/b.jbk");
        QVERIFY(QFile::setPermissions(locked, writeOnly));
        core::WriteBackup(dbPath(), backup, false);
        QVERIFY(QFile::setPermissions(locked, writeOnly | QFileDevice::ReadOwner));
        QCOMPARE(roomCodes(backup), QStringList {QStringLiteral("A1")});

        addRooms({QStringLiteral("B1")}, 1001);
        const QString staged = core::StageRestore(backup, dbPath());
        m_fx->destroyDm();
        const QString folder = m_fx->env().dataFolder();
        const QFileDevice::Permissions folderMode = QFile::permissions(folder);
        QVERIFY(QFile::setPermissions(folder, writeOnly));
        core::SwapInRestore(staged, dbPath(), QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        QFile::setPermissions(folder, folderMode);
        QCOMPARE(roomCodes(dbPath()), QStringList {QStringLiteral("A1")});
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }

    // --- the main window's close ---

    void closingTheMainWindowOffersTheBackupPage()
    {
        RegisterAdminWindows();
        for (int number : {40, 42, 43})
            QVERIFY(HasFunctionWindow(number));
        TfrmMain main;
        m_fx->dm().SetMainWindow(&main);
        SetShowFormMainWindow(&main);
        SetShowFormBlocking(false);
        appState().OperatorName = QStringLiteral("李");
        appState().FunctionNo = 68;
        appState().LastFunctionNo = 5;

        QVERIFY(main.close());
        QPointer<QWidget> page = LastShownForm();
        QVERIFY(qobject_cast<TfrmSmallForm *>(page.data()));
        QCOMPARE(page->windowTitle(), QStringLiteral("数据备份"));
        QCOMPARE(edit(page, "edtbackopr")->text(), QStringLiteral("李"));

        m_fx->env().messages().queueFile(file(QStringLiteral("atclose")));
        clickOk(page);
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("数据备份成功!")});
        QVERIFY(QFileInfo::exists(file(QStringLiteral("atclose.jbk"))));
        QTRY_VERIFY(page.isNull()); // closed and freed
        QCOMPARE(appState().FunctionNo, 5);
    }

    // --- compaction ---

    void compactionShrinksTheFileAndKeepsTheConnection()
    {
        TCompressDataForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("压缩数据库"));
        QVERIFY(!form.isVisible());
        addRooms(manyRooms(), 1000);
        QVERIFY(testsql::exec(QStringLiteral("delete from baseinfo where flag = 4")));
        const qint64 before = QFileInfo(dbPath()).size();
        form.findChild<QPushButton *>(QStringLiteral("btnCompress"))->click();
        QCOMPARE(m_fx->env().messages().texts(), QStringList {QStringLiteral("OK!")});
        QVERIFY(QFileInfo(dbPath()).size() < before);
        QVERIFY(m_fx->dm().Connected());
        addRooms({QStringLiteral("A1")}, 1000);
        QCOMPARE(roomCodes(dbPath()), QStringList {QStringLiteral("A1")});

        m_fx->env().messages().clear();
        QVERIFY(testsql::exec(QStringLiteral("begin"))); // no compaction inside a transaction
        form.Compress();
        QCOMPARE(
            m_fx->env().messages().texts(), QStringList {QStringLiteral("Error“") + dbPath() + QStringLiteral("”.")});
        QVERIFY(testsql::exec(QStringLiteral("rollback")));

        m_fx->env().messages().clear();
        platform::data::closeDatabase();
        form.Compress();
        QCOMPARE(m_fx->env().messages().texts(),
            QStringList {QStringLiteral("无法获得数据库来源,压缩修复ACCESS数据库失败")});
    }
};

QTEST_MAIN(BackupTest)
#include "test_backup.moc"
