#pragma once

#include "TestEnvironment.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class TDM;

// A client test's world: fresh program state, its own folders, a new fw.db in the data folder and the data module
// over it, connected unless asked otherwise. Taken down in reverse: the data module first, then the folders.
class ClientFixture
{
public:
    struct Options
    {
        bool connect = true;
        QString serverAddress; // what ConnectDatabase is given; it is written to login.ini
        // Non-empty: the data folder is this folder inside the environment's, made from resources/ as a new
        // office's is, in place of a bare fw.db.
        QString officeFolder;
        // On the test server: the client logs in as a workstation's role, which may only read and write the tables
        // that their owner made beforehand.
        bool workstationRole = false;

        Options &notConnected()
        {
            connect = false;
            return *this;
        }
        Options &connectingTo(const QString &address)
        {
            serverAddress = address;
            return *this;
        }
        Options &inOfficeFolder(const QString &name)
        {
            officeFolder = name;
            return *this;
        }
        Options &asWorkstationRole()
        {
            workstationRole = true;
            return *this;
        }
    };

    ClientFixture();
    explicit ClientFixture(const Options &options);
    ~ClientFixture();
    ClientFixture(const ClientFixture &) = delete;
    ClientFixture &operator=(const ClientFixture &) = delete;

    TestEnvironment &env() { return *m_env; }
    TDM &dm() { return *m_dm; }
    QString dataFolder() const { return m_dataFolder; } // ends with '/'
    QString dbPath() const { return m_dataFolder + QStringLiteral("fw.db"); }

    // Another connection to the fixture's database (the file, or the fixture's schema on the server), under `name`;
    // close it with platform::data::closeDatabase(name).
    static QSqlDatabase openConnection(const QString &name);

    // The data module on its own: destroyed (closing its connections), or made again over the same folder.
    void destroyDm();
    TDM &createDm();

private:
    std::unique_ptr<TestEnvironment> m_env;
    QString m_dataFolder;
    std::unique_ptr<TDM> m_dm;
    QString m_serverSchema; // on the test server: this fixture's schema
    QString m_workstationRole; // and the role the client logs in as, when not the owner
};
