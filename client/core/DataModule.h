#pragma once

#include "platform/data/Dataset.h"

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <array>

// A grid highlight style: background and text colour.
struct RowStyle
{
    QColor Background;
    QColor Text;
};

// The client's data module: the connection, the shared queries and the settings.
class TDM : public QObject
{
    Q_OBJECT

public:
    // DataModuleCreate: the data folder, the row styles, login.ini and fields.ini. Nothing connects here.
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // The queries, in component order.
    platform::Dataset *cdsOpr;
    platform::Dataset *cdsPublic;
    platform::Dataset *cdsPublic1;
    platform::Dataset *cdsTemp;
    platform::Dataset *cdsClient;
    platform::Dataset *cdsFw;
    platform::Dataset *cdsWx;
    platform::Dataset *cdsSbpc;
    platform::Dataset *cdsKhsj;
    platform::Dataset *cdsClient_into;
    platform::Dataset *cdsCb;
    platform::Dataset *cdsTf;
    platform::Dataset *cdsHx;
    platform::Dataset *cdsEmp;
    platform::Dataset *cdspublic2;
    platform::Dataset *cdsOprlog;
    platform::Dataset *cdsAdd;
    platform::Dataset *cdsWxtype;
    platform::Dataset *cdsWhtype;
    platform::Dataset *cdsWh;
    platform::Dataset *cdsCs;
    platform::Dataset *cdsZj;
    platform::Dataset *cdsDf;
    platform::Dataset *cdsSq_gg;
    platform::Dataset *cdsTyj;
    platform::Dataset *cdsQtsr_type;
    platform::Dataset *cdsSbxx;
    platform::Dataset *cdszh_type;
    platform::Dataset *cdsRzysk;
    platform::Dataset *cdsSzysk;
    platform::Dataset *cdsTemp1;

    const QList<platform::Dataset *> &Queries() const { return m_queries; }

    // The four grid highlight styles (index 0 is style 1).
    std::array<RowStyle, 4> RowStyles;

    // Opens fw.db of the data folder, writes ServerAddress back to login.ini, opens the startup queries and loads
    // the settings. False when the database cannot be opened or the settings cannot be loaded.
    bool ConnectDatabase(const QString &serverAddress);
    // Opens the queries tagged 0 in component order; the first failure shows "<name>Data Error!" and stops
    // there, leaving the rest closed and the settings as they were (false). Then LoadSettings, whose errors go
    // on to the caller.
    bool OpenAllQueries();
    // Reads the settings row into AppState. Raises when a column is missing.
    void LoadSettings();
    // Closes every MDI child of the main window, then the main window.
    void CloseAll();
    void SetMainWindow(QMainWindow *window) { m_mainWindow = window; }
    QMainWindow *MainWindow() const { return m_mainWindow; }

    bool Connected() const;
    // The database file of the data folder.
    static QString DatabasePath();

private:
    platform::Dataset *add(const char *name, const char *sql, int tag);

    QList<platform::Dataset *> m_queries;
    QPointer<QMainWindow> m_mainWindow;
};

// The one data module of the run; created by the main block.
TDM &DM();
bool HasDM();
