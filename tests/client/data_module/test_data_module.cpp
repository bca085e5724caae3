/*
 * Qt Test suite for the client's data module and its helper functions. Each test gets a fresh
 * ClientFixture, built unconnected in init() and dropped in cleanup(), so no connection, message
 * log or data module carries over between tests. Tests that need data call connect() first, change
 * tables through testsql, then reconnect or reopen to see how the module reacts. Cases that need a
 * database server skip unless testserver::wanted() says one is in use. Other groups cover data
 * folder preparation and folder modes, id issuing through the maxvalue table, code and lookup
 * checks on baseinfo, and the edit-mode toggles that switch widgets by their Tag property.
 */
#include "ClientFixture.h"
#include "SqlTestHelpers.h"
#include "TestServer.h"

#include "client/core/AppState.h"
#include "client/core/DataFolder.h"
#include "client/core/DataModule.h"
#include "client/core/DatabaseChoice.h"
#include "client/core/RecordHelpers.h"
#include "lib/AllClass.h"
#include "lib/DataType.h"
#include "lib/FileBase.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/ini/IniFile.h"

#include "platform/grid/DataGrid.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QtTest>

// QTest runs the private slots in declaration order, with init() before each and cleanup() after
// each; the private helpers above them are not run as tests.
class DataModuleTest : public QObject
{
    Q_OBJECT

private:
    // Remade for every test; some tests also call destroyDm()/createDm() to rebuild only the data
    // module while m_fx->env() and its data folder stay in place.
    std::unique_ptr<ClientFixture> m_fx;

    // A failing QVERIFY here returns from this helper, not from the calling test, though the
    // failure is still recorded.
    void connect() { QVERIFY(m_fx->dm().ConnectDatabase(QStringLiteral("本机"))); }

    // `kelvora --data FOLDER --create-schema` with the given [database] section in the folder's login.ini.
    struct CommandLineRun
    {
        // Stays false when the child did not end within the wait, or ended by a crash rather than
        // a normal exit.
        bool finished = false;
        // Left at -1 when login.ini could not be opened, because the function returns before any
        // process is started.
        int exitCode = -1;
        // Trimmed, so an empty value means the child wrote nothing but whitespace to standard
        // error.
        QString said; // its error output
    };
    // Writes a script/ subfolder of the data folder holding a login.ini whose [database] section
    // is the given text, runs the program on it with --create-schema, and collects the outcome.
    // Every step is synchronous, so the returned run is complete when the function returns.
    CommandLineRun createSchemaFromAScript(const QString &database) const
    {
        CommandLineRun run;
        // A folder of its own keeps the fixture's own login.ini untouched; mkpath does nothing
        // when the folder is already there.
        const QString folder = m_fx->env().dataFolder() + QStringLiteral("script/");
        QDir().mkpath(folder);
        QFile login(folder + QStringLiteral("login.ini"));
        // Truncate drops whatever an earlier data row wrote, so each run sees only its own
        // section.
        if (!login.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return run;
        // the socket of the run's server belongs to its user
        const QString serverUser = testserver::wanted() ? testserver::serverUser() : QString();
        // The database text goes in verbatim. Example: "engine=sqlite" yields the lines
        // engine=sqlite and serveruser= followed by the server user, or by nothing when no server
        // is in use; an empty argument leaves [database] holding serveruser alone.
        login.write(
            QStringLiteral("[login1]\nip=\n[database]\n%1\nserveruser=%2\n").arg(database, serverUser).toUtf8());
        login.close();
        QProcess kelvora;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The machine-folder variable points into the test's data folder, so the child's machine
        // files stay inside the test's own folder.
        environment.insert(QStringLiteral("KELVORA_MACHINE"), m_fx->env().dataFolder() + QStringLiteral("machine"));
        kelvora.setProcessEnvironment(environment);
        kelvora.start(
            QStringLiteral(KELVORA_PROGRAM), {QStringLiteral("--data"), folder, QStringLiteral("--create-schema")});
        // Waits up to 60 seconds. A timeout or a crash both count as not finished, and the exit
        // code read after that is not what the tests judge the run by.
        run.finished = kelvora.waitForFinished(60000) && kelvora.exitStatus() == QProcess::NormalExit;
        run.exitCode = kelvora.exitCode();
        run.said = QString::fromUtf8(kelvora.readAllStandardError()).trimmed();
        return run;
    }

private Q_SLOTS:
    // notConnected() builds the data module without opening a database, so each test decides when,
    // and whether, to connect.
    void init() { m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().notConnected()); }
    void cleanup() { m_fx.reset(); }

    // The ini files are written between destroyDm() and createDm() because the data module reads
    // them when it is built. The checks show four meter names with the unset slots empty, the
    // supplier taken from login1's comp key, and fixed colors for row style 1.
    void readsTheIniFilesAtCreation()
    {
        m_fx->destroyDm();
        const QString fields = m_fx->env().dataFolder() + QStringLiteral("fields.ini");
        // Only rs and ls are set, so MeterNames gets them in its first two slots and the other two
        // stay empty.
        platform::ini::writeString(fields, QStringLiteral("Ffield"), QStringLiteral("rs"), QStringLiteral("热水"));
        platform::ini::writeString(fields, QStringLiteral("Ffield"), QStringLiteral("ls"), QStringLiteral("冷水"));
        platform::ini::writeString(m_fx->env().dataFolder() + QStringLiteral("login.ini"), QStringLiteral("login1"),
            QStringLiteral("comp"), QStringLiteral("供应商"));
        m_fx->createDm();
        const AppState &app = appState();
        QCOMPARE(app.AppPath, m_fx->env().dataFolder());
        QCOMPARE(app.MeterNames, (std::array<QString, 4> {QStringLiteral("热水"), QStringLiteral("冷水"), {}, {}}));
        QCOMPARE(app.FeeCaptions[0], QString());
        QCOMPARE(app.SupplierCompany, QStringLiteral("供应商"));
        QCOMPARE(app.ServerAddress, QString());
        QCOMPARE(m_fx->dm().RowStyles[1].Background, QColor(0xC0, 0xDC, 0xC0));
        QCOMPARE(m_fx->dm().RowStyles[1].Text, QColor(0x80, 0, 0));
    }

    // With no login.ini present, connecting writes one holding just an ip key under login1.
    // Afterwards exactly the ten startup queries listed are open, and the operator table has at
    // least one row.
    void connectsOpensStartupQueriesAndLoadsSettings()
    {
        // login.ini missing: connecting creates it with an empty ip
        connect();
        QCOMPARE(
            platform::ini::readKeys(m_fx->env().dataFolder() + QStringLiteral("login.ini"), QStringLiteral("login1")),
            QStringList {QStringLiteral("ip")});
        // Collects the names of the active datasets. The comparison below is order-sensitive, so
        // it also fixes the order in which Queries() returns them.
        QStringList open;
        for (platform::Dataset *ds : m_fx->dm().Queries())
            if (ds->Active())
                open << ds->objectName();
        QCOMPARE(open,
            (QStringList {"cdsOpr", "cdsClient", "cdsHx", "cdsAdd", "cdsWxtype", "cdsWhtype", "cdsCs", "cdsSq_gg",
                "cdsQtsr_type", "cdszh_type"}));
        QVERIFY(m_fx->dm().cdsOpr->RecordCount() >= 1);
        // Settings are loaded from the cs row on connect; the seeded row gives a rent late rate of
        // "0" as text.
        QCOMPARE(appState().RentLateRate, QStringLiteral("0"));
        // the current tenancies
        QCOMPARE(m_fx->dm().cdsClient_into->Sql(), QStringLiteral("select * from client_into where istrue=1"));
    }

    // Settings loaded from cs turn NULL late rates and grace days into "0", a NULL settlement day
    // into an empty string, and flags of 1 into true. A deleted row brings back the defaults, and
    // a missing column makes the whole connect fail.
    void settingsWithNullsAnEmptyRowOrAMissingColumn()
    {
        // never loaded: the documented defaults
        QCOMPARE(appState().OtherLateRate, QStringLiteral("0"));
        QCOMPARE(appState().RoundMoney, false);

        connect();
        // As checked below, rs1 = 1 sets the first water summary meter and db11 = 1 the third
        // power summary meter; khbh goes into OtherLateRate as its text, so 0.5 becomes "0.5".
        QVERIFY(testsql::exec(
            QStringLiteral("update cs set comp = '某物业', znl = NULL, fday = NULL, khbh = 0.5, mrjz = NULL, "
                           "ismoney = 1, iscb = 1, rs1 = 1, db11 = 1, rs3 = 30")));
        // An empty name reconnects, and the settings are read again from the changed row.
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        const AppState &app = appState();
        QCOMPARE(app.CompanyName, QStringLiteral("某物业"));
        QCOMPARE(app.RentLateRate, QStringLiteral("0"));
        QCOMPARE(app.RentGraceDays, QStringLiteral("0"));
        QCOMPARE(app.OtherLateRate, QStringLiteral("0.5"));
        QCOMPARE(app.DefaultSettlementDay, QString());
        QCOMPARE(app.RoundMoney, true);
        QCOMPARE(app.ReadEveryMonth, true);
        QCOMPARE(app.WaterSummaryMeters, (std::array<bool, 4> {true, false, false, false}));
        QCOMPARE(app.PowerSummaryMeters, (std::array<bool, 4> {false, false, true, false}));
        QCOMPARE(app.AnomalyThresholds[0], QStringLiteral("30"));

        // With no cs row the values fall back: the company is empty, the rate is "0" and rounding
        // is off.
        QVERIFY(testsql::exec(QStringLiteral("delete from cs")));
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        QCOMPARE(app.CompanyName, QString());
        QCOMPARE(app.RentLateRate, QStringLiteral("0"));
        QCOMPARE(app.RoundMoney, false);

        // A column missing from cs fails the whole connect, rather than leaving one setting at its
        // default.
        QVERIFY(testsql::exec(QStringLiteral("alter table cs drop column currdate")));
        QVERIFY(!m_fx->dm().ConnectDatabase(QString()));
    }

    // baseinfo is swapped for a table without the flag column, so the first startup query fails.
    // ConnectDatabase still returns true, the failure shows up as one message box naming the
    // dataset, and later queries such as cdsCs stay closed.
    void aFailingStartupQueryStopsTheRest()
    {
        connect();
        QVERIFY(testsql::exec(QStringLiteral("alter table baseinfo rename to baseinfo_gone")));
        QVERIFY(testsql::exec(QStringLiteral("create table baseinfo (id integer)"))); // no flag column: cdsOpr fails
        m_fx->env().messages().clear();
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        QCOMPARE(
            m_fx->env().messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("cdsOprData Error!")});
        QCOMPARE(m_fx->env().messages().entries().value(0).title, QStringLiteral("提示信息"));
        QVERIFY(!m_fx->dm().cdsCs->Active());
    }

    // cdsAdd is the fourth startup query. Pointing it at a missing table shows that the three
    // before it stay open, the ones after it are never opened, and AppState is not reloaded from
    // cs.
    void aFailingQueryInTheMiddleLeavesTheRestClosedAndTheSettingsAsTheyWere()
    {
        connect();
        QVERIFY(testsql::exec(QStringLiteral("update cs set comp = '新公司', ismoney = 1")));
        // Set by hand to values that differ from the cs row, so an unwanted reload would show up
        // as a change.
        appState().CompanyName = QStringLiteral("旧公司");
        appState().RoundMoney = false;
        m_fx->dm().cdsAdd->SetSql(QStringLiteral("select * from baseinfo_gone where flag=16"));
        m_fx->env().messages().clear();
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        QCOMPARE(m_fx->env().messages().texts(), QStringList {QStringLiteral("cdsAddData Error!")});
        QStringList open;
        for (platform::Dataset *ds : m_fx->dm().Queries())
            if (ds->Active())
                open << ds->objectName();
        QCOMPARE(open, (QStringList {"cdsOpr", "cdsClient", "cdsHx"}));
        QCOMPARE(appState().CompanyName, QStringLiteral("旧公司"));
        QCOMPARE(appState().RoundMoney, false);

        // opening them again on their own loads the settings too
        m_fx->dm().cdsAdd->SetSql(QStringLiteral("select * from baseinfo where flag=16"));
        // Reopening the whole set on its own also loads the settings that the failed connect
        // skipped, as the new company name and rounding flag show.
        QVERIFY(m_fx->dm().OpenAllQueries());
        QCOMPARE(appState().CompanyName, QStringLiteral("新公司"));
        QCOMPARE(appState().RoundMoney, true);
    }

    // CloseAll closes every MDI child of the main window's central area and then the main window
    // itself. With no child, the main window hides at once.
    void closeAllClosesEveryChildThenTheMainWindow()
    {
        QMainWindow main;
        auto *area = new QMdiArea;
        main.setCentralWidget(area);
        // The data module learns about the main window only through this call.
        m_fx->dm().SetMainWindow(&main);
        main.show();
        // no child: the main window closes at once
        m_fx->dm().CloseAll();
        QVERIFY(!main.isVisible());

        main.show();
        QList<QPointer<QWidget>> children;
        for (int i = 0; i < 3; ++i) {
            auto *child = new QWidget;
            QMdiSubWindow *sub = area->addSubWindow(child);
            // the first and the last free themselves on closing, shortening the list while it is walked
            sub->setAttribute(Qt::WA_DeleteOnClose, i != 1);
            sub->show();
            // A QPointer turns null once its sub-window is deleted, which is how the checks below
            // tell a freed window from one that is only hidden.
            children << QPointer<QWidget>(sub);
        }
        m_fx->dm().CloseAll();
        // QTRY_VERIFY keeps processing events until the condition holds or times out, because
        // closing with WA_DeleteOnClose frees the widget through deleteLater.
        QTRY_VERIFY(children[0].isNull() && children[2].isNull());
        // The middle child has no delete-on-close, so it outlives CloseAll but is hidden.
        QVERIFY(children[1] && !children[1]->isVisible());
        QVERIFY(!main.isVisible());
    }

    // With the SQLite file removed, connecting fails and does not leave a new empty file behind.
    void aMissingDatabaseFailsAndIsNotCreated()
    {
        if (testserver::wanted())
            QSKIP("the database file of the data folder: a server has none");
        QFile::remove(m_fx->env().dataFolder() + QStringLiteral("fw.db"));
        QVERIFY(!m_fx->dm().ConnectDatabase(QString()));
        QVERIFY(!QFile::exists(m_fx->env().dataFolder() + QStringLiteral("fw.db")));
    }

    // The run's server has no TLS. Named by a TCP address (loopback included) without the office's root certificate,
    // the workstation does not connect, and the error log says why; through the server's Unix socket it connects.
    void aTcpRouteWithoutTheRootCertificateIsRefused()
    {
        if (!testserver::wanted())
            QSKIP("a server's connection");
        const QString login = m_fx->dataFolder() + QStringLiteral("login.ini");
        TclassFileBase &files = GetAllClass().FileBase();
        files.WriteIniString(login, QStringLiteral("database"), QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        m_fx->createDm();
        // ignoreMessage both requires the warning that mentions sslrootcert and keeps it out of
        // the test output; the test fails if that warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^database not opened:.*sslrootcert")));
        QVERIFY(!m_fx->dm().ConnectDatabase(QString()));
        // The day's log file, found by today's date from the platform clock, must contain the
        // message built for that host.
        QFile log(TclassFileBase::DailyLogPath(platform::clock().today()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll())
                    .contains(platform::data::rootCertificateNeededMessage(QStringLiteral("127.0.0.1"))));
        // Putting PGHOST back as the host returns to the route the test server accepts. The module
        // is rebuilt again before reconnecting.
        files.WriteIniString(login, QStringLiteral("database"), QStringLiteral("host"), qEnvironmentVariable("PGHOST"));
        m_fx->createDm();
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
    }

    // A new folder gets the database file and fields.ini from the resources, and group and others
    // get no read permission on it.
    void aNewDataFolderStartsFromTheResources()
    {
        const QString folder = m_fx->env().dataFolder() + QStringLiteral("new/");
        core::PrepareDataFolder(folder);
        QVERIFY(QFile::exists(folder + QStringLiteral("fw.db")));
        QVERIFY(QFile::exists(folder + QStringLiteral("fields.ini")));
        // Masks only the read bits for group and others; an empty result means neither is set.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    // A folder that is there already gets what it lacks and keeps what it has: an empty one (--data on a new
    // folder), one with only login.ini (a workstation set up by hand, its database on the file or on a server),
    // one whose captions were changed.
    void anExistingDataFolderGetsWhatItLacks_data()
    {
        QTest::addColumn<QString>("loginIni");
        QTest::addColumn<QString>("fieldsIni");
        QTest::addColumn<bool>("ownDatabase");
        QTest::newRow("empty") << QString() << QString() << true;
        QTest::newRow("login.ini only") << QStringLiteral("[login1]\nip=本机\n") << QString() << true;
        QTest::newRow("login.ini naming a server")
            << QStringLiteral("[database]\nengine=postgres\nhost=db.office.lan\ndbname=kelvora\n") << QString()
            << false;
        QTest::newRow("fields.ini changed") << QString() << QStringLiteral("[Ffield]\nrs=热水表\nfield0=租金\n") << true;
    }

    void anExistingDataFolderGetsWhatItLacks()
    {
        QFETCH(QString, loginIni);
        QFETCH(QString, fieldsIni);
        QFETCH(bool, ownDatabase);
        const QString folder = m_fx->env().dataFolder() + QStringLiteral("office/");
        QVERIFY(QDir().mkpath(folder));
        // A QVERIFY inside the lambda returns only from the lambda; a failed open is still
        // recorded as a failure.
        const auto write = [&](const char *name, const QString &text) {
            QFile file(folder + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        };
        const auto read = [&](const char *name) {
            QFile file(folder + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
        };
        if (!loginIni.isEmpty())
            write("login.ini", loginIni);
        if (!fieldsIni.isEmpty())
            write("fields.ini", fieldsIni);

        core::PrepareDataFolder(folder);
        const QString resources = platform::paths::resourcesFolder();
        // Every prepared folder must hold these files whatever the row, including the two files of
        // the report subfolder.
        for (const char *name : {"fields.ini", "login.ini", "regioncode.dat", "report/bill.frf", "report/tyj.frf"})
            QVERIFY2(QFileInfo::exists(folder + QLatin1String(name)), name);
        QCOMPARE(QFileInfo::exists(folder + QStringLiteral("fw.db")), ownDatabase);
        // The pattern fw.db?* catches any file next to the database whose name extends fw.db, such
        // as a -wal or -journal file; none may exist, hidden ones included.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("fw.db?*")}, QDir::Files | QDir::Hidden), QStringList());
        // what was there is as it was
        if (!loginIni.isEmpty())
            QCOMPARE(read("login.ini"), loginIni);
        if (!fieldsIni.isEmpty())
            QCOMPARE(read("fields.ini"), fieldsIni);

        // Rows whose database lives on a server stop here; the rest go on to check that the new
        // database can be used.
        if (!ownDatabase)
            return;
        // the operator can log in on it
        platform::paths::setDataFolder(folder);
        m_fx->createDm();
        connect();
        // Exactly one system operator row (flag 9) is seeded.
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo where flag = 9 and code = 'system'"))
                     .toInt(),
            1);
        m_fx->destroyDm();

        // a second start changes nothing, the database with its rows included
        const QDateTime written = QFileInfo(folder + QStringLiteral("fw.db")).lastModified();
        QVERIFY(QFile::remove(folder + QStringLiteral("regioncode.dat")));
        core::PrepareDataFolder(folder);
        QCOMPARE(QFileInfo(folder + QStringLiteral("fw.db")).lastModified(), written);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("regioncode.dat")));
    }

    // A database gone with its log still there gets no fresh file: the log would be played into it.
    void aDatabaseLogWithoutItsDatabaseGetsNoNewOne()
    {
        // Sets up the state: the database removed, a 6-byte -wal file written next to where it
        // was, and fields.ini removed so that any recreation would be visible.
        const QString folder = m_fx->env().dataFolder() + QStringLiteral("office/");
        core::PrepareDataFolder(folder);
        QVERIFY(QFile::remove(folder + QStringLiteral("fw.db")));
        QFile log(folder + QStringLiteral("fw.db-wal"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("frames");
        log.close();
        QVERIFY(QFile::remove(folder + QStringLiteral("fields.ini")));

        // PrepareDataFolder throws AppError and leaves the folder as it found it: no fw.db, no
        // fields.ini, and the log still holding its 6 bytes.
        QVERIFY_THROWS_EXCEPTION(platform::AppError, core::PrepareDataFolder(folder));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("fw.db")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("fields.ini"))); // nothing half-made stays
        QCOMPARE(QFileInfo(folder + QStringLiteral("fw.db-wal")).size(), 6);
    }

    // Without resources no half-made folder is left behind; no build path stands in for them.
    void aDataFolderWithoutResourcesIsRefused()
    {
        // With the resources variable unset, resourcesFolder falls back to resources/ under the
        // program folder. The scope guard writes the old value back even when a check below fails.
        const QByteArray resources = qgetenv("KELVORA_RESOURCES");
        const auto restore = qScopeGuard([resources] { qputenv("KELVORA_RESOURCES", resources); });
        qunsetenv("KELVORA_RESOURCES");
        QCOMPARE(platform::paths::resourcesFolder(), platform::paths::programFolder() + QStringLiteral("resources/"));
        const QString bare = m_fx->env().dataFolder() + QStringLiteral("bare/");
        // An AppError passes only if its message starts with the expected text; if no exception is
        // thrown, the test reaches QFAIL.
        try {
            core::PrepareDataFolder(bare);
            QFAIL("a data folder made without resources");
        } catch (const platform::AppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("找不到程序的资源文件夹")), qPrintable(e.message()));
        }
        // The target folder itself must not exist afterwards, not merely be empty.
        QVERIFY(!QFileInfo::exists(bare));
    }

    // Folders the program makes are the owner's alone; a folder that is there already keeps its mode.
    void folderModes()
    {
        // 0x7077 keeps the Owner, Group and Other bits of QFile::Permissions and drops the User
        // bits, which describe the current user's own access.
        const auto mode = [](const QString &path) { return QFileInfo(path).permissions() & 0x7077; };
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions shared
            = ownerOnly | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        const QString root = m_fx->env().dataFolder() + QStringLiteral("modes/");
        QVERIFY(QDir().mkpath(root + QStringLiteral("shared")));
        // The pre-made shared folder gets group read/write/execute and others read/execute, a mode
        // the program must not change.
        QVERIFY(QFile::setPermissions(root + QStringLiteral("shared"), shared));

        // a new data folder below missing parents, with the subfolders of resources/
        const QString office = root + QStringLiteral("new/parent/office/");
        // Every missing parent, the data folder itself and the report subfolder copied from
        // resources all come out owner-only.
        core::PrepareDataFolder(office);
        for (const QString &made : {root + QStringLiteral("new"), root + QStringLiteral("new/parent"), office,
                 office + QStringLiteral("report")})
            QCOMPARE(mode(made), ownerOnly);

        // a data folder inside an existing shared folder leaves the shared one as it is
        core::PrepareDataFolder(root + QStringLiteral("shared/office"));
        QCOMPARE(mode(root + QStringLiteral("shared")), shared);
        QCOMPARE(mode(root + QStringLiteral("shared/office")), ownerOnly);

        // the machine folder: made owner-only when missing, an existing one never changed, however often used
        platform::paths::setMachineFolder(root + QStringLiteral("machine"));
        QCOMPARE(platform::paths::machineFolder(), root + QStringLiteral("machine/"));
        QCOMPARE(mode(root + QStringLiteral("machine")), ownerOnly);
        // An existing shared folder keeps its mode after two machineFolder() calls and after
        // ensurePrivateFolder, which still reports success for it.
        platform::paths::setMachineFolder(root + QStringLiteral("shared"));
        platform::paths::machineFolder();
        platform::paths::machineFolder();
        QCOMPARE(mode(root + QStringLiteral("shared")), shared);
        QVERIFY(platform::paths::ensurePrivateFolder(root + QStringLiteral("shared")));
        QCOMPARE(mode(root + QStringLiteral("shared")), shared);
    }

    // NextId hands out ids above the seeded baseinfo rows and trims the table name. A table never
    // seen before starts at 1, and every id issued is recorded as a maxvalue row.
    void nextIdNeverRepeatsAndRecordsEveryIssue()
    {
        connect();
        const qint64 first = NextId(QStringLiteral("baseinfo"));
        QVERIFY(first > 12);
        // "  baseinfo " continues the same sequence, so the spaces around the name are dropped
        // before use.
        QCOMPARE(NextId(QStringLiteral("  baseinfo ")), first + 1);
        QCOMPARE(NextId(QStringLiteral("cb")), 1);
        QCOMPARE(
            testsql::scalar(QStringLiteral("select count(*) from maxvalue where tablename = 'cb' and id = 1")).toInt(),
            1);
    }

    void nextIdFromTwoConnectionsAtOnce()
    {
        connect();
        // One list per worker, each written only by its own thread, so the two need no lock.
        QList<qint64> ids[2];
        auto worker = [&](int n) {
            // Each thread opens its own named connection, since a QSqlDatabase connection may only
            // be used from the thread that created it.
            const QString name = QStringLiteral("worker%1").arg(n);
            {
                // The inner scope releases this handle, so none is held when closeDatabase runs.
                QSqlDatabase db = ClientFixture::openConnection(name);
                for (int i = 0; i < 100; ++i)
                    ids[n] << NextIdOn(db, QStringLiteral("tf"));
            }
            platform::data::closeDatabase(name);
        };
        std::unique_ptr<QThread> a(QThread::create(worker, 0));
        std::unique_ptr<QThread> b(QThread::create(worker, 1));
        a->start();
        b->start();
        a->wait();
        b->wait();
        QSet<qint64> all;
        for (const auto &list : ids)
            for (qint64 id : list)
                all.insert(id);
        // 200 distinct ids from 2 × 100 calls show that no id went to both connections, and 200
        // maxvalue rows show that each one was recorded.
        QCOMPARE(all.size(), 200);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from maxvalue where tablename = 'tf'")).toInt(), 200);
    }

    void nextIdFailsRatherThanHandOutAnUnrecordedId()
    {
        connect();
        QVERIFY(testsql::exec(QStringLiteral("drop table maxvalue")));
        // Without the maxvalue table, NextId throws SqlError instead of returning a number.
        QVERIFY_THROWS_EXCEPTION(platform::SqlError, NextId(QStringLiteral("baseinfo")));
    }

    // The server ends the client's session (or the network drops it): the operator is told, nothing of the
    // operation that was under way stays, and the next action works on a new connection with its work tables.
    void aDroppedServerConnectionIsReportedAndReopened()
    {
        if (!testserver::wanted())
            QSKIP("the SQLite file has no connection to lose");
        connect();
        TclassDataType &data = GetAllClass().DataType();
        platform::Dataset &q = *m_fx->dm().cdsPublic;
        // Reads this session's backend pid, then ends that session from a separate admin
        // connection with pg_terminate_backend, waiting up to 10000 ms. The admin connection is
        // closed again right after.
        const auto endSession = [] {
            const qint64 pid = testsql::scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
            ClientFixture::openConnection(QStringLiteral("admin"));
            QVERIFY(testsql::scalar(QStringLiteral("select pg_terminate_backend(CAST(? AS integer), 10000)"), {pid},
                QStringLiteral("admin"))
                        .toBool());
            platform::data::closeDatabase(QStringLiteral("admin"));
        };
        const QString lost = QStringLiteral("与数据库服务器的连接已断开，请检查网络后重试。");

        // dropped in the middle of an operation: what it wrote goes with it
        {
            // Inside an open transaction the first insert succeeds, the session is then ended, the
            // second insert fails with the lost-connection text, and commit throws.
            platform::Transaction tx;
            QVERIFY(data.ExecSql(QStringLiteral("insert into baseinfo (id, flag, code) values (500, 4, 'A#500')"), q));
            endSession();
            QVERIFY(!data.ExecSql(QStringLiteral("insert into baseinfo (id, flag, code) values (501, 4, 'A#501')"), q));
            QCOMPARE(q.LastError(), lost);
            QVERIFY_THROWS_EXCEPTION(platform::SqlError, tx.commit());
        }
        // The next statement must succeed on a new session; a count of 0 for ids from 500 up shows
        // the first insert went with the dropped transaction.
        try {
            data.OpenSql(QStringLiteral("select count(*) from baseinfo where id >= 500"), q);
        } catch (const platform::SqlError &error) {
            QFAIL(qPrintable(QStringLiteral("the next action failed: ") + error.message()));
        }
        QCOMPARE(q.Fields(0).AsInteger(), 0);

        // dropped between actions: the next one says so, the one after works
        endSession();
        try {
            data.OpenSql(QStringLiteral("select count(*) from baseinfo"), q);
            QFAIL("a statement on a lost connection passed");
        } catch (const platform::SqlError &error) {
            QCOMPARE(error.message(), lost);
        }
        data.OpenSql(QStringLiteral("select count(*) from baseinfo"), q);
        // Back to the 12 seeded rows. The dzday work table is there and empty on the new
        // connection, and NextId continues at 13.
        QCOMPARE(q.Fields(0).AsInteger(), 12);
        data.OpenSql(QStringLiteral("select count(*) from dzday"), q);
        QCOMPARE(q.Fields(0).AsInteger(), 0);
        QCOMPARE(NextId(QStringLiteral("baseinfo")), 13);
    }

    // Setting up a server from a script: an empty database gets its tables and seed rows once.
    void createSchemaFillsAnEmptyServerDatabaseOnce()
    {
        if (!testserver::wanted())
            QSKIP("the data folder's file is made with its tables");
        // Running CreateChosenSchema again after cs was changed leaves 12 baseinfo rows and the
        // changed company in place, so existing tables and rows are not made a second time.
        CreateChosenSchema(m_fx->dataFolder());
        const QString check = QStringLiteral("check");
        ClientFixture::openConnection(check);
        QVERIFY(testsql::exec(QStringLiteral("update cs set comp = 'kept'"), {}, check));
        CreateChosenSchema(m_fx->dataFolder());
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo"), {}, check).toInt(), 12);
        QCOMPARE(testsql::scalar(QStringLiteral("select comp from cs"), {}, check).toString(), QStringLiteral("kept"));
        platform::data::closeDatabase(check);
    }

    // `kelvora --create-schema` from a script: it succeeds only when the server's database has its tables
    // afterwards, and otherwise says why and exits non-zero.
    void createSchemaFromTheCommandLine_data()
    {
        QTest::addColumn<QString>("database"); // the [database] section of login.ini
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("says");
        QTest::newRow("no server named") << QString() << false << QStringLiteral("没有指定数据库服务器");
        QTest::newRow("file named") << QStringLiteral("engine=sqlite") << false
                                    << QStringLiteral("没有指定数据库服务器");
        QTest::newRow("TCP without a root certificate")
            << QStringLiteral("engine=postgres\nhost=127.0.0.1\nport=1") << false << QStringLiteral("sslrootcert");
        QTest::newRow("server unreachable")
            << QStringLiteral("engine=postgres\nhost=/nonexistent\nport=1") << false << QString();
        if (testserver::wanted())
            QTest::newRow("the run's server") << QStringLiteral("engine=postgres") << true << QString();
    }
    void createSchemaFromTheCommandLine()
    {
        QFETCH(QString, database);
        QFETCH(bool, created);
        QFETCH(QString, says);
        const CommandLineRun run = createSchemaFromAScript(database);
        QVERIFY(run.finished);
        // Exit code 0 exactly when the row expects the tables to be made.
        QCOMPARE(run.exitCode == 0, created);
        QVERIFY2(created || !run.said.isEmpty(), qPrintable(run.said)); // the server's notices may go there as well
        QVERIFY2(run.said.contains(says), qPrintable(run.said));
        // A successful run must leave the 12 seeded baseinfo rows on the server.
        if (created) {
            const QString check = QStringLiteral("check");
            ClientFixture::openConnection(check);
            QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo"), {}, check).toInt(), 12);
            platform::data::closeDatabase(check);
        }
    }

    // Under a workstation's role the server refuses to make the tables: the command says that the database's
    // owner is needed (the server's own text goes to the error log) and exits non-zero.
    void createSchemaUnderAWorkstationRoleNeedsTheOwner()
    {
        if (!testserver::wanted())
            QSKIP("a server's roles");
        // PGOPTIONS is saved first and written back after the run, so a change made by the schema
        // helpers does not carry into later tests.
        const QByteArray fixtureSearchPath = qgetenv("PGOPTIONS");
        const QString schema = testserver::createSchema(); // empty, and where the command's session looks first
        const QString role = testserver::createWorkstationRole(schema);
        // The role goes in as the user of [database]. The role and the schema are dropped before
        // any check, so a failing check does not leave them on the server.
        const CommandLineRun run = createSchemaFromAScript(QStringLiteral("engine=postgres\nuser=") + role);
        testserver::dropWorkstationRole(role);
        testserver::dropSchema(schema);
        qputenv("PGOPTIONS", fixtureSearchPath);
        QVERIFY(run.finished);
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.said.contains(QStringLiteral("建立数据表需要数据库的所有者")), qPrintable(run.said));
        // The server's own permission text must not reach standard error; only the translated
        // reason may appear there.
        QVERIFY2(!run.said.contains(QStringLiteral("permission denied")), qPrintable(run.said));
    }

    void codeChecks()
    {
        connect();
        // Seeds rooms (flag 4), two buildings (flag 16) numbered A and B in expand4, and a type
        // (flag 13, id 301) that room 103 refers to through expand8.
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand4) values "
                                             "(101, 4, 'A#101', 'r1', ''), (102, 4, 'A#102', 'r2', ''), "
                                             "(201, 16, 'Addr 1', 'b1', 'A'), (202, 16, 'Addr 2', 'b2', 'B'), "
                                             "(301, 13, 'T1', 'type', ''), (103, 4, 'A#103', 'r3', '')")));
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand8 = '301' where id = 103")));
        // Room codes compare without regard to case: a#101 is taken by A#101.
        QVERIFY(!IsCodeFree(4, QStringLiteral("a#101")));
        QVERIFY(IsCodeFree(4, QStringLiteral("A#999")));
        QVERIFY(IsCodeFree(2, QStringLiteral("A#101"))); // another kind
        // The Except form leaves out the record's own code: A#101 is free when it is the code
        // being edited, while A#102 is still taken.
        QVERIFY(IsCodeFreeExcept(4, QStringLiteral("A#101"), QStringLiteral("A#101")));
        QVERIFY(!IsCodeFreeExcept(4, QStringLiteral("A#102"), QStringLiteral("A#101")));
        // buildings by their number, not by their code
        QVERIFY(!IsCodeFree(16, QStringLiteral("b")));
        QVERIFY(IsCodeFree(16, QStringLiteral("Addr 1")));
        QVERIFY(!IsCodeFreeExcept(16, QStringLiteral("B"), QStringLiteral("A")));
        QVERIFY(IsCodeFreeExcept(16, QStringLiteral("C"), QStringLiteral("A")));
        // a quote in a code is just a character
        QVERIFY(IsCodeFree(4, QStringLiteral("x' or '1'='1")));
        // Type 301 counts as referenced under flag 13 but not under flag 15; 302 is referenced by
        // nothing.
        QVERIFY(!IsUnreferenced(13, QStringLiteral("301")));
        QVERIFY(IsUnreferenced(13, QStringLiteral("302")));
        QVERIFY(IsUnreferenced(15, QStringLiteral("301")));
        // IsRoomVacant is true for room id 101 and false for 999, which has no row.
        QVERIFY(IsRoomVacant(QStringLiteral("101")));
        QVERIFY(!IsRoomVacant(QStringLiteral("999")));
    }

    void checksAndTheirMessages()
    {
        connect();
        m_fx->env().messages().clear();
        // Only one box comes from this check, although both " " and QString() are empty. It names
        // the second caption, so " " counts as empty once trimmed, and the third entry adds no
        // further box.
        QVERIFY(!CheckAllNotEmpty({QStringLiteral("a"), QStringLiteral(" "), QString()},
            {QStringLiteral("房号"), QStringLiteral("名称"), QStringLiteral("面积")}));
        // An empty string counts as a number; 12a raises the second box.
        QVERIFY(IsNumber(QString()));
        QVERIFY(IsNumber(QStringLiteral("12.5")));
        QVERIFY(!IsNumber(QStringLiteral("12a")));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            (QStringList {QStringLiteral("名称不能为空!"), QStringLiteral("输入不正确,请输入数值型!")}));
        for (const auto &entry : m_fx->env().messages().entries())
            QCOMPARE(entry.title, QStringLiteral("提示信息"));
        // Infinity, NaN, a comma as decimal mark and a lone space are rejected; surrounding
        // spaces, signs and exponents are accepted.
        for (const char *text : {" ", "inf", "-Infinity", "nan", "1,5"})
            QVERIFY2(!IsNumber(QString::fromLatin1(text)), text);
        for (const char *text : {" 7 ", "-3", "+0.25", "1e3"})
            QVERIFY2(IsNumber(QString::fromLatin1(text)), text);

        // PadDatePart writes its result into the last argument. Part 1 pads to two digits (7 ->
        // 07), part 0 widens a two-digit year (08 -> 2008), and with the flag set the whole date
        // is built from year-month-day text (08-3-5 -> 20080305). Part 5 leaves the result as it
        // was.
        QString result = QStringLiteral("unchanged");
        PadDatePart(1, QStringLiteral("7"), false, result);
        QCOMPARE(result, QStringLiteral("07"));
        PadDatePart(0, QStringLiteral("2008"), false, result);
        QCOMPARE(result, QStringLiteral("2008"));
        PadDatePart(0, QStringLiteral("08"), false, result);
        QCOMPARE(result, QStringLiteral("2008"));
        PadDatePart(1, QStringLiteral("08-3-5"), true, result);
        QCOMPARE(result, QStringLiteral("20080305"));
        PadDatePart(5, QStringLiteral("1"), false, result);
        QCOMPARE(result, QStringLiteral("20080305"));
    }

    void postStampsAndDeleteAsks()
    {
        connect();
        platform::Dataset &q = *m_fx->dm().cdsTemp;
        q.SetSql(QStringLiteral("select * from baseinfo where flag = 13"));
        q.Open();
        q.Append();
        // The new row's id comes from NextId, so this append also advances the baseinfo sequence.
        q.FieldByName(QStringLiteral("id")).SetValue(NextId(QStringLiteral("baseinfo")));
        q.FieldByName(QStringLiteral("flag")).SetValue(13);
        q.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("新类型"));
        PostAndReopen(q);
        QVERIFY(q.Locate(QStringLiteral("code"), QStringLiteral("新类型")));
        // PostAndReopen stamps clientflag with ten 6s on the new row; Locate finds the row again
        // after the reopen.
        QCOMPARE(q.FieldByName(QStringLiteral("clientflag")).AsString(), QStringLiteral("6666666666"));
        const int before = q.RecordCount();

        // queueAnswer sets the reply that the next question gets: a no keeps the record count, and
        // a yes removes one record.
        m_fx->env().messages().queueAnswer(false);
        QVERIFY(!ConfirmDelete(q, QStringLiteral("房屋类型")));
        QCOMPARE(q.RecordCount(), before);
        m_fx->env().messages().queueAnswer(true);
        QVERIFY(ConfirmDelete(q, QStringLiteral("房屋类型")));
        QCOMPARE(q.RecordCount(), before - 1);
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("ask")).value(0), QStringLiteral("是否要删除该房屋类型"));

        // DeleteWhere succeeds even when its condition matches no row.
        QVERIFY(DeleteWhere(QStringLiteral("baseinfo"), QStringLiteral("where flag = ? and code = ?"),
            {13, QStringLiteral("nothing")}));

        // an empty query: the question is asked, then nothing happens
        q.SetSql(QStringLiteral("select * from baseinfo where flag = 13 and id < 0"));
        q.Open();
        m_fx->env().messages().clear();
        m_fx->env().messages().queueAnswer(true);
        ConfirmDelete(q, QStringLiteral("房屋类型"));
        // Exactly one entry, the question itself; the yes answer on an empty query adds no further
        // message.
        QCOMPARE(m_fx->env().messages().entries().size(), 1);
        QCOMPARE(m_fx->env().messages().entries().at(0).title, QStringLiteral("提示信息"));
        QVERIFY(q.IsEmpty());
    }

    void lookups()
    {
        connect();
        // Three tenancies for rooms 1, 2 and 3 with a set, an empty and a NULL payment type, plus
        // building B1 with a rental type in expand18 and a category in tp1.
        QVERIFY(testsql::exec(QStringLiteral("insert into client_into (id, fw_id, jzlx, istrue) values "
                                             "(501, 1, '按月', 1), (502, 2, '', 1), (503, 3, NULL, 1)")));
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand4, expand18, tp1) values "
                                             "(601, 16, 'Addr', 'B1', '整租', '住宅')")));
        m_fx->env().messages().clear();
        QString type = QStringLiteral("before");
        // GetPaymentType fills type from the matching tenancy. Rooms 2 and 3, and room 9 with no
        // row, each show the same box and leave type as it was, three boxes in all.
        GetPaymentType(QStringLiteral("where fw_id = ?"), {1}, type);
        QCOMPARE(type, QStringLiteral("按月"));
        for (int room : {2, 3, 9}) { // empty, null, no row: the message, the result as it was
            type = QStringLiteral("before");
            GetPaymentType(QStringLiteral("where fw_id = ?"), {room}, type);
            QCOMPARE(type, QStringLiteral("before"));
        }
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            QStringList(3,
                QStringLiteral("客户入住的地方存在没有设置[收费类型]的记录,"
                               "请先在客户入住功能里进行纠正,再进行处理!")));

        // Building lookups go by the building number, B1, and return empty text for an unknown or
        // empty number.
        QCOMPARE(GetBuildingRentalType(QStringLiteral("B1")), QStringLiteral("整租"));
        QCOMPARE(GetBuildingCategory(QStringLiteral("B1")), QStringLiteral("住宅"));
        QCOMPARE(GetBuildingRentalType(QStringLiteral("Addr")), QString()); // by number, not by code
        QCOMPARE(GetBuildingCategory(QStringLiteral("B9")), QString());
        QCOMPARE(GetBuildingRentalType(QString()), QString());
    }

    // SetPopupItemsEnabled switches only the menu's own actions: a submenu's entry is disabled,
    // while the items inside that submenu keep their state.
    void popupItemsOnTheTopLevelOnly()
    {
        QMenu menu;
        QAction *add = menu.addAction(QStringLiteral("增加"));
        QMenu *more = menu.addMenu(QStringLiteral("更多"));
        QAction *inner = more->addAction(QStringLiteral("打印"));
        SetPopupItemsEnabled(&menu, false);
        QVERIFY(!add->isEnabled());
        QVERIFY(!more->menuAction()->isEnabled());
        QVERIFY(inner->isEnabled());
        SetPopupItemsEnabled(&menu, true);
        QVERIFY(add->isEnabled() && more->menuAction()->isEnabled());
    }

    // With true, ToggleEditMode flips widgets whose Tag equals FunctionNo (27); a tool button with
    // that tag stays enabled, and Tag 14 is not touched. A second call flips them back. With
    // false, box14 is switched as well.
    void toggleEditModeByTag()
    {
        QWidget window;
        auto *box14 = new QGroupBox(&window);
        box14->setProperty("Tag", 14);
        auto *box27 = new QGroupBox(&window);
        box27->setProperty("Tag", 27);
        auto *inner = new QPushButton(box27);
        inner->setProperty("Tag", 27);
        auto *grid27 = new QTableView(&window);
        grid27->setProperty("Tag", 27);
        auto *tool = new QToolButton(&window);
        tool->setProperty("Tag", 27);
        appState().FunctionNo = 27;
        ToggleEditMode(&window, true);
        QVERIFY(box14->isEnabled());
        QVERIFY(!box27->isEnabled());
        QVERIFY(!grid27->isEnabled());
        QVERIFY(tool->isEnabled());
        ToggleEditMode(&window, true);
        QVERIFY(box27->isEnabled() && grid27->isEnabled() && inner->isEnabled());
        ToggleEditMode(&window, false);
        QVERIFY(!box14->isEnabled() && !box27->isEnabled());
    }

    // Entering twice or leaving a window that is browsing changes nothing: a handler that leaves after a box which
    // already left does not put the window back into edit mode.
    void enteringAndLeavingEditModeAreIdempotent()
    {
        // The save button starts disabled and the add button enabled. Those two states are what
        // edit mode swaps.
        QWidget window;
        auto *save = new QPushButton(&window);
        save->setProperty("Tag", 27);
        save->setEnabled(false);
        auto *add = new QPushButton(&window);
        add->setProperty("Tag", 27);
        appState().FunctionNo = 27;
        // Leaving on a window that was never in edit mode keeps add enabled and save disabled.
        LeaveEditMode(&window, true);
        QVERIFY(!InEditMode(&window, true) && add->isEnabled() && !save->isEnabled());
        // Entering swaps the two buttons and InEditMode reports true; the second pass shows that
        // entering again changes nothing.
        for (int i = 0; i < 2; ++i) {
            EnterEditMode(&window, true);
            QVERIFY(InEditMode(&window, true) && !add->isEnabled() && save->isEnabled());
        }
        // Leaving twice also settles in the browsing state and does not swap the buttons back into
        // edit mode.
        for (int i = 0; i < 2; ++i) {
            LeaveEditMode(&window, true);
            QVERIFY(!InEditMode(&window, true) && add->isEnabled() && !save->isEnabled());
        }
    }

    // Parts that Qt builds inside other controls, such as a combo box's list, a calendar's table
    // and a table's headers, are not switched as grids of the window. Disabling sets no
    // WA_ForceDisabled on those parts, so a second toggle re-enables everything.
    void toggleEditModeLeavesThePartsOfOtherControlsAlone()
    {
        QWidget window;
        auto *combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("月付"), QStringLiteral("季付")});
        QVERIFY(combo->view()); // its list exists from here on
        auto *calendar = new QCalendarWidget(&window);
        auto *table = new QTableView(&window);
        auto *grid = new platform::DataGrid(&window);
        grid->setProperty("Tag", 27);
        auto *button = new QPushButton(&window);
        window.show();
        QCoreApplication::processEvents();

        appState().FunctionNo = 27;
        ToggleEditMode(&window, true); // the grid control goes by its own tag
        QVERIFY(!grid->isEnabled());
        // Widgets without a tag stay enabled when the second argument is true.
        QVERIFY(button->isEnabled() && table->isEnabled());
        ToggleEditMode(&window, true);
        QVERIFY(grid->isEnabled() && grid->view()->isEnabled());

        ToggleEditMode(&window, false);
        QVERIFY(!table->isEnabled() && !grid->isEnabled() && !button->isEnabled());
        // a combo box's list, a calendar's table and the headers are no grids of the window
        QVERIFY(combo->view()->isEnabledTo(combo->view()->window()));
        for (QAbstractItemView *part : calendar->findChildren<QAbstractItemView *>())
            QVERIFY(part->isEnabled());
        // The header is disabled only through its table and carries no force-disabled flag of its
        // own, so re-enabling the table brings it back, as the last check shows.
        QVERIFY(!table->horizontalHeader()->testAttribute(Qt::WA_ForceDisabled));
        QVERIFY(!grid->view()->testAttribute(Qt::WA_ForceDisabled));
        ToggleEditMode(&window, false);
        QVERIFY(table->isEnabled() && grid->isEnabled() && button->isEnabled());
        QVERIFY(table->horizontalHeader()->isEnabled());
    }
};

// QTEST_MAIN creates the application object the widget tests need and runs every test slot; the
// moc include supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(DataModuleTest)
#include "test_data_module.moc"
