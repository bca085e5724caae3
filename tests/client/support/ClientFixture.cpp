/*
 * Builds and takes down a client test's surroundings in a fixed order. It resets program state,
 * makes a test environment and a data folder holding either a new fw.db or a prepared office
 * folder, optionally a schema and login settings on the test server, and then the data module,
 * connected if the options ask. The destructor reverses this: the data module goes first, so that
 * its connections close before the schema, the role and the folders are removed.
 */
#include "ClientFixture.h"

#include "TestServer.h"
#include "client/core/AppState.h"
#include "client/core/DataFolder.h"
#include "client/core/DataModule.h"
#include "client/core/Schema.h"
#include "lib/AllClass.h"
#include "lib/FileBase.h"
#include "platform/base/Paths.h"
#include "platform/data/Connection.h"

#include <QtTest>

ClientFixture::ClientFixture()
    : ClientFixture(Options())
{ }

ClientFixture::ClientFixture(const Options &options)
{
    resetAppState();
    m_env = std::make_unique<TestEnvironment>();
    // With no office folder, only a bare fw.db is made. An office folder is prepared and set as
    // the program's data folder.
    if (options.officeFolder.isEmpty()) {
        m_dataFolder = m_env->dataFolder();
        core::CreateDatabaseFile(dbPath());
    } else {
        m_dataFolder = m_env->dataFolder() + options.officeFolder + QLatin1Char('/');
        core::PrepareDataFolder(m_dataFolder);
        platform::paths::setDataFolder(m_dataFolder);
    }
    if (testserver::wanted()) {
        // the same tests on a server: this fixture's own schema, which the client fills on its first connection
        m_serverSchema = testserver::createSchema();
        TclassFileBase &files = GetAllClass().FileBase();
        const QString login = m_dataFolder + QStringLiteral("login.ini");
        // login.ini in the data folder points the client at the postgres engine under the test
        // server's user.
        files.WriteIniString(login, QStringLiteral("database"), QStringLiteral("engine"), QStringLiteral("postgres"));
        files.WriteIniString(login, QStringLiteral("database"), QStringLiteral("serveruser"), testserver::serverUser());
        // With a workstation role, the owner's connection makes the tables first and is closed;
        // the client then logs in as the role.
        if (options.workstationRole) {
            m_workstationRole = testserver::createWorkstationRole(m_serverSchema);
            // the owner makes the tables, as `kelvora --create-schema` does when an office is set up
            const QString owner = QStringLiteral("kelvora_test_owner");
            core::EnsureServerSchema(testserver::open(owner));
            platform::data::closeDatabase(owner);
            files.WriteIniString(login, QStringLiteral("database"), QStringLiteral("user"), m_workstationRole);
        }
    }
    createDm();
    // QTest::qVerify is called directly because QVERIFY can't return a value from a constructor; a
    // failed connection marks the test failed while the fixture stays built.
    if (options.connect)
        QTest::qVerify(m_dm->ConnectDatabase(options.serverAddress), "dm().ConnectDatabase(serverAddress)",
            "the data module could not connect", __FILE__, __LINE__);
}

ClientFixture::~ClientFixture()
{
    m_dm.reset();
    testserver::dropSchema(m_serverSchema);
    testserver::dropWorkstationRole(m_workstationRole);
    m_env.reset();
}

QSqlDatabase ClientFixture::openConnection(const QString &name)
{
    const DatabaseChoice &choice = appState().Database;
    // Follows the database the program chose: the server settings when it is on a server,
    // otherwise the data module's database file.
    return choice.server ? platform::data::openServerDatabase(choice.settings, name)
                         : platform::data::openDatabase(TDM::DatabasePath(), name);
}

void ClientFixture::destroyDm()
{
    m_dm.reset();
}

TDM &ClientFixture::createDm()
{
    // The old data module is destroyed before the new one is made, so two never exist at once.
    m_dm.reset();
    m_dm = std::make_unique<TDM>();
    return *m_dm;
}
