/*
 * Holds the program's single data module: the named datasets over the tables, the connection to
 * the database file or server, and the settings it reads into the shared AppState from login.ini,
 * fields.ini and the cs table. Construction registers the module for DM(), creates every dataset,
 * installs the reconnect hook and clears interrupted restores before any connection exists.
 * ConnectDatabase closes every dataset and the old connection, opens the file or the server, then
 * OpenAllQueries reopens the tag-0 datasets and LoadSettings copies the cs row into AppState. The
 * destructor closes the datasets and the connection again.
 */
#include "client/core/DataModule.h"

#include "client/core/AppState.h"
#include "client/core/Backup.h"
#include "client/core/Schema.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/base/Paths.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"
#include "platform/messages/Messages.h"

#include <QDebug>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
// Set by the constructor and cleared only by the destructor of that same instance, so destroying
// an older module leaves a newer one's pointer in place.
TDM *g_dm = nullptr;

// Splits a colour stored with red in the low byte, green in the next and blue in the third; the
// fourth byte is ignored. For example 0x000080 gives red 0x80, green 0, blue 0.
QColor bgr(unsigned value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
} // namespace

// Raises AppError instead of handing out a reference when no module exists or the last one was
// destroyed.
TDM &DM()
{
    if (!g_dm)
        throw platform::AppError(QStringLiteral("数据模块未创建"));
    return *g_dm;
}

bool HasDM()
{
    return g_dm != nullptr;
}

// Every dataset is recorded in m_queries so that ConnectDatabase, OpenAllQueries and the
// destructor can reach all of them; tag 0 marks the datasets that OpenAllQueries opens on each
// connection.
platform::Dataset *TDM::add(const char *name, const char *sql, int tag)
{
    auto *ds = new platform::Dataset(QString::fromLatin1(name), QString::fromLatin1(sql), tag, this);
    m_queries.append(ds);
    return ds;
}

TDM::TDM(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    // Registered first, so DM() works from here on.
    g_dm = this;
    // Called only for its side effect, ahead of the ini reads below that use it.
    GetAllClass();

    cdsOpr = add("cdsOpr", "select * from baseinfo where flag = 9", 0);
    // The datasets with an empty statement (cdsPublic, cdsPublic1, cdspublic2) get their SQL where
    // they are used; every tag-1 dataset is left closed until its user opens it.
    cdsPublic = add("cdsPublic", "", 1);
    cdsPublic1 = add("cdsPublic1", "", 1);
    cdsTemp = add("cdsTemp", "select * from baseinfo where id=0", 1);
    cdsClient = add("cdsClient", "select * from baseinfo where flag=2", 0);
    cdsFw = add("cdsFw", "select * from baseinfo where flag=4", 1);
    cdsWx = add("cdsWx", "select * from baseinfo where flag=6", 1);
    cdsSbpc = add("cdsSbpc", "select * from baseinfo where flag=8", 1);
    cdsKhsj = add("cdsKhsj", "select * from baseinfo where flag=10", 1);
    cdsClient_into = add("cdsClient_into", "select * from client_into where istrue=1", 1);
    cdsCb = add("cdsCb", "select * from cb where isover=0", 1);
    cdsTf = add("cdsTf", "select * from tf", 1);
    cdsHx = add("cdsHx", "select * from baseinfo where flag = 13", 0);
    cdsEmp = add("cdsEmp", "select * from baseinfo where flag=15", 1);
    cdspublic2 = add("cdspublic2", "", 1);
    cdsOprlog = add("cdsOprlog", "select * from log", 1);
    cdsAdd = add("cdsAdd", "select * from baseinfo where flag=16", 0);
    cdsWxtype = add("cdsWxtype", "select * from baseinfo where flag=21", 0);
    cdsWhtype = add("cdsWhtype", "select * from baseinfo where flag=22", 0);
    cdsWh = add("cdsWh", "select * from baseinfo where flag=23", 1);
    cdsCs = add("cdsCs", "select * from cs", 0);
    cdsZj = add("cdsZj", "select * from baseinfo where flag =28", 1);
    cdsDf = add("cdsDf", "select * from baseinfo where flag = 29", 1);
    cdsSq_gg = add("cdsSq_gg", "select * from baseinfo where flag =69", 0);
    cdsTyj = add("cdsTyj", "select * from baseinfo where flag=110 order by expand9", 1);
    cdsQtsr_type = add("cdsQtsr_type", "select * from baseinfo where flag=114", 0);
    cdsSbxx = add("cdsSbxx", "select * from baseinfo where flag=112", 1);
    cdszh_type = add("cdszh_type", "select * from baseinfo where flag=115", 0);
    cdsRzysk = add("cdsRzysk", "select * from baseinfo where flag=116", 1);
    cdsSzysk = add("cdsSzysk", "select * from baseinfo where flag=117", 1);
    cdsTemp1 = add("cdsTemp1", "select * from baseinfo where id=0", 1);

    // a server connection opened again after it was lost gets its work tables back
    platform::data::setReconnectHook([](const QSqlDatabase &db) { core::CreateWorkTables(db); });

    AppState &app = appState();
    // Must come before DatabasePath() and the ini paths below, which are all built from AppPath.
    app.AppPath = platform::paths::dataFolder();
    // staged copies of restores that were interrupted; nothing has the database open yet
    core::RemoveRestoreLeftovers(DatabasePath());

    const QColor darkRed = bgr(0x000080);
    // Four row styles, each with its own background and the same dark red text.
    RowStyles = {RowStyle {bgr(0x0080FFFF), darkRed}, RowStyle {bgr(0x00C0DCC0), darkRed},
        RowStyle {bgr(0x00D5C9F1), darkRed}, RowStyle {bgr(0x00D5E9F0), darkRed}};

    TclassFileBase &files = GetAllClass().FileBase();
    const QString login = app.AppPath + QStringLiteral("login.ini");
    const QString section = QStringLiteral("login1");
    // Every key is read from section login1 of login.ini; the database choice itself goes through
    // ReadDatabaseChoice instead of a single key.
    auto read = [&](const char *key) { return files.ReadIniString(login, section, QString::fromLatin1(key)); };
    app.ServerAddress = read("ip");
    app.Database = ReadDatabaseChoice(login);
    app.AppServerAddress = read("server1");
    app.AppServerPort = read("dk");
    app.AppServerName = read("zjc");
    app.PrintCheckoutSlip = read("dy_tf");
    app.AskNoticeOnPrint = read("is_dy_tz");
    app.SupplierCompany = read("comp");
    app.SupplierTel = read("tel");
    app.SupplierEmail = read("email");
    app.SupplierWeb = read("www");
    app.SupplierMobile = read("sj");

    const QString fields = app.AppPath + QStringLiteral("fields.ini");
    const QString ffield = QStringLiteral("Ffield");
    const char *feeKeys[] = {"field0", "field01", "field1", "field2", "field3", "field4", "field5", "field6"};
    // FeeCaptions[i] takes the key at index i of feeKeys, and MeterNames likewise takes meterKeys,
    // so each array's order fixes the meaning of its indexes.
    for (int i = 0; i < 8; ++i)
        app.FeeCaptions[i] = files.ReadIniString(fields, ffield, QString::fromLatin1(feeKeys[i]));
    const char *meterKeys[] = {"rs", "ls", "db", "mq"};
    for (int i = 0; i < 4; ++i)
        app.MeterNames[i] = files.ReadIniString(fields, ffield, QString::fromLatin1(meterKeys[i]));
}

TDM::~TDM()
{
    // Datasets are closed before the connection they read from.
    for (platform::Dataset *ds : std::as_const(m_queries))
        ds->Close();
    if (g_dm == this) {
        g_dm = nullptr;
        // The hook is removed only by the module that installed it.
        platform::data::setReconnectHook({});
    }
    // The connection is closed even when another module has replaced this one in g_dm.
    platform::data::closeDatabase();
}

QString TDM::DatabasePath()
{
    // Only meaningful once the constructor has set AppPath; before that the result is just
    // "fw.db".
    return appState().AppPath + QStringLiteral("fw.db");
}

bool TDM::Connected() const
{
    // The false argument looks up the default connection without opening it, so this check never
    // tries to connect.
    return QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false).isOpen();
}

bool TDM::ConnectDatabase(const QString &serverAddress)
{
    for (platform::Dataset *ds : std::as_const(m_queries))
        ds->Close();
    // The old connection is dropped even when the new one then fails, so a failed call leaves the
    // module disconnected.
    platform::data::closeDatabase();
    try {
        const DatabaseChoice &choice = appState().Database;
        const QSqlDatabase db = choice.server ? platform::data::openServerDatabase(choice.settings)
                                              : platform::data::openDatabase(DatabasePath());
        // an empty server database gets its tables on the first connection
        if (choice.server)
            core::EnsureServerSchema(db);
        core::CreateWorkTables(db);
        // The address is stored only after the connection and its work tables succeed, so a failed
        // attempt leaves login.ini as it was.
        GetAllClass().FileBase().WriteIniString(appState().AppPath + QStringLiteral("login.ini"),
            QStringLiteral("login1"), QStringLiteral("ip"), serverAddress);
        OpenAllQueries(); // a query that fails is reported there; a settings row that cannot be read fails here
        return true;
    } catch (const platform::AppError &e) {
        // the operator is told the database cannot be reached; why (a server without TLS, a TCP route without the
        // office's root certificate) goes to the error log
        qWarning().noquote() << "database not opened:" << e.message();
        // The message also goes to the daily log, since the operator only sees that the connection
        // failed.
        platform::keepInDailyLog(e.message());
        return false;
    }
}

// Goes through the tag-0 datasets in creation order and stops at the first that fails, naming it
// in a message box and returning false without loading settings. An AppError raised by
// LoadSettings is not caught here.
bool TDM::OpenAllQueries()
{
    for (platform::Dataset *ds : std::as_const(m_queries)) {
        if (ds->Tag() != 0)
            continue;
        try {
            // Closing first makes a dataset that is already open run its statement again.
            ds->Close();
            ds->Open();
        } catch (const platform::AppError &) {
            platform::messages().messageBox(ds->objectName() + QStringLiteral("Data Error!"));
            return false;
        }
    }
    LoadSettings();
    return true;
}

void TDM::LoadSettings()
{
    platform::Dataset &cs = *cdsCs;
    // every column is read, in this order; a missing one fails the load
    static const char *const columns[] = {"comp", "znl", "fday", "khbh", "start_n", "mrjz", "ls2", "rs2", "df2", "mq2",
        "rs3", "ls3", "df3", "mq3", "md1", "md2", "md3", "dd1", "dd2", "dd3", "kf", "rz", "sf", "tf", "mx", "xjl",
        "rs1", "ls1", "db1", "mq1", "rs11", "ls11", "db11", "mq11", "iszc", "currdate", "ismoney", "iscb"};
    // This runs before any AppState field is assigned, so a missing column leaves the previous
    // settings untouched.
    for (const char *column : columns)
        cs.FieldByName(QString::fromLatin1(column));

    auto text = [&](const char *column) { return cs.FieldByName(QString::fromLatin1(column)).AsString(); };
    // A blank value becomes "0", so an empty znl gives RentLateRate "0"; comp and mrjz are copied
    // even when blank.
    auto orZero = [&](const char *column) {
        const QString value = text(column);
        return value.isEmpty() ? QStringLiteral("0") : value;
    };
    auto flag = [&](const char *column) { return cs.FieldByName(QString::fromLatin1(column)).AsBoolean(); };

    AppState &app = appState();
    app.CompanyName = text("comp");
    app.RentLateRate = orZero("znl");
    app.RentGraceDays = orZero("fday");
    app.OtherLateRate = orZero("khbh");
    app.OtherGraceDays = orZero("start_n");
    app.DefaultSettlementDay = text("mrjz");
    app.AnomalyThresholds = {text("rs3"), text("ls3"), text("df3"), text("mq3")};
    app.WaterSummaryMeters = {flag("rs1"), flag("ls1"), flag("db1"), flag("mq1")};
    app.PowerSummaryMeters = {flag("rs11"), flag("ls11"), flag("db11"), flag("mq11")};
    app.RoundMoney = flag("ismoney");
    app.ReadEveryMonth = flag("iscb");
}

void TDM::CloseAll()
{
    // Nothing happens before a main window has been set.
    if (!m_mainWindow)
        return;
    // Children are closed only when the central widget is an MDI area.
    if (auto *area = qobject_cast<QMdiArea *>(m_mainWindow->centralWidget())) {
        // each child is asked once, whatever it does when closing
        const QList<QMdiSubWindow *> children = area->subWindowList();
        for (QMdiSubWindow *child : children) {
            // Closing one child can destroy another that comes later in the list; the guard skips
            // those.
            QPointer<QMdiSubWindow> guard(child);
            if (guard)
                guard->close();
        }
    }
    // The main window is closed last, after its children have been asked.
    m_mainWindow->close();
}
