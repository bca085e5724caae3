#pragma once

#include "client/core/DatabaseChoice.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <array>

// Values the whole client shares for one run. Defaults are those the settings take when nothing was loaded.
struct AppState
{
    // From the data folder's files, read when the data module is created.
    QString AppPath; // data folder, ends with '/'
    DatabaseChoice Database; // the file in the data folder, or a server
    QString ServerAddress;
    QString AppServerAddress;
    QString AppServerPort;
    QString AppServerName;
    QString PrintCheckoutSlip;
    QString AskNoticeOnPrint;
    QString SupplierCompany;
    QString SupplierTel;
    QString SupplierEmail;
    QString SupplierWeb;
    QString SupplierMobile;
    std::array<QString, 8> FeeCaptions; // field0, field01, field1 .. field6
    std::array<QString, 4> MeterNames; // hot water, cold water, electricity, gas

    // From the settings row, read by LoadSettings.
    QString CompanyName;
    QString RentLateRate = QStringLiteral("0");
    QString RentGraceDays = QStringLiteral("0");
    QString OtherLateRate = QStringLiteral("0");
    QString OtherGraceDays = QStringLiteral("0");
    QString DefaultSettlementDay;
    std::array<QString, 4> AnomalyThresholds;
    std::array<bool, 4> WaterSummaryMeters {};
    std::array<bool, 4> PowerSummaryMeters {};
    bool RoundMoney = false;
    bool ReadEveryMonth = false;

    // The session.
    QString OperatorName;
    bool LoginCancelled = false;
    int FunctionNo = 0;
    int LastFunctionNo = 0;
    QString FunctionCaption;
    QString PrintNoticeText;
    // The logged-in operator's rights by column; not checked while RightsLoaded is false.
    QHash<QString, bool> OperatorRights;
    bool RightsLoaded = false;
    // The program is ending on purpose (settings saved): the main window closes without the backup page.
    bool SkipCloseBackup = false;

    // Hand-overs between windows. The pickers' results: a reader tests the id alone (empty: nothing chosen); the
    // other values belong to the chosen row.
    QString SelectedRoomId;
    QString SelectedRoomCode;
    QString SelectedRoomOffice;
    QString SelectedRoomInternalCode;
    QString SelectedRoomWaterMeter;
    QString SelectedRoomPowerMeter;
    QString SelectedClientId;
    QString SelectedClientName;
    QString SelectedClientPhone;
    QString SelectedClientIdNumber;
    QString CapturedPhotoPath;
    QString OldCode;
    QString OldInternalCode;
};

// The one instance.
AppState &appState();

// A meter's name (hot water, cold water, electricity, gas: 0 to 3) and a fee's caption (field0, field01, field1 ..
// field6: 0 to 7) as fields.ini gives them, or the design's default text where it gives none.
QString MeterCaption(std::size_t meter);
QString FeeCaption(std::size_t fee);
// Back to a new run's values (tests).
void resetAppState();
