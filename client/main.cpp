/*
 * Starts the client: sets up the guarded application, its name, the Qt translations and the title
 * of plain messages, reads the --data and --create-schema options, and prepares the data folder.
 * With --create-schema it builds the schema and exits; otherwise it constructs the long-lived
 * objects on main's stack, wires the data module, the main window and the home page together,
 * registers all windows and enters the event loop. A folder given with --data is set before
 * anything reads it. An AppError goes to standard error when --create-schema is set and into a
 * message box otherwise, and either way the exit code is 1.
 */
#include "client/AllWindows.h"
#include "client/billing/uSf_sub.h"
#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataFolder.h"
#include "client/core/DataModule.h"
#include "client/core/DatabaseChoice.h"
#include "client/core/SettingsWindows.h"
#include "client/core/uCompressData.h"
#include "client/core/uMain.h"
#include "client/core/uMain_tp.h"
#include "client/core/uPreView.h"
#include "client/core/uSjql.h"
#include "client/core/uSmallForm.h"
#include "client/tenancy/ascidnum.h"
#include "client/tenancy/uFwsx.h"
#include "client/tenancy/uPlfh.h"
#include "client/tenancy/uYskbg.h"
#include "client/tenancy/usfz.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/base/Translations.h"
#include "platform/messages/GuardedApplication.h"
#include "platform/messages/Messages.h"

#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvora"));
    platform::InstallQtTranslations(app);
    // the title of plain messages; not a display name, which Qt would append to every window's title
    platform::setApplicationTitle(QStringLiteral("Kelvora(Dunmere)"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("数据文件夹"), QStringLiteral("DIR"));
    parser.addOption(dataOption);
    const QCommandLineOption createSchemaOption(
        QStringLiteral("create-schema"), QStringLiteral("只为空的服务器数据库建立数据表，然后退出"));
    parser.addOption(createSchemaOption);
    // process() prints the help and exits for --help, and reports an unknown option and exits.
    parser.process(app);
    if (parser.isSet(dataOption))
        platform::paths::setDataFolder(parser.value(dataOption));

    try {
        // The folder is prepared before the schema step, so a schema is only created in a prepared
        // folder.
        core::PrepareDataFolder(platform::paths::dataFolder());
        if (parser.isSet(createSchemaOption)) {
            CreateChosenSchema(platform::paths::dataFolder());
            return 0;
        }
    } catch (const platform::AppError &e) {
        // The schema path runs without windows, so its error is printed instead of shown.
        if (parser.isSet(createSchemaOption)) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
        platform::messages().showError(e.message());
        return 1;
    }

    // the long-lived objects, in this order; the login runs when the main window is first shown
    TDM dm;
    TfrmMain frmMain;
    dm.SetMainWindow(&frmMain);
    SetShowFormMainWindow(&frmMain);
    auto *frmMain_tp = new TfrmMain_tp;
    // The home page looks up the main window's actions by name through this lambda, which holds
    // frmMain by reference.
    frmMain_tp->BindToActions([&frmMain](const QString &name) { return frmMain.FindAction(name); });
    frmMain_tp->ExportGrid = [](platform::DataGrid &grid) { GetAllClass().Form().ExportGridToExcel(grid); };
    frmMain.setHomePage(frmMain_tp);
    TFrmPreView frmPreView;
    TCompressDataForm compressDataForm;
    TfrmSf_sub frmSf_sub;
    TfrmPlfh frmPlfh;
    TfrmTf_sub frmTf_sub;
    TfrmSjql frmSjql;
    // Direct windows are launchers keyed by class name: TfrmSjql runs the instance above, while
    // the other two are created through FormBase's ShowForm.
    frmMain_tp->SetDirectWindow(QStringLiteral("TfrmSjql"), [&frmSjql] { frmSjql.Execute(); });
    frmMain_tp->SetDirectWindow(QStringLiteral("TfrmYskbg"), [] { GetAllClass().FormBase().ShowForm<TfrmYskbg>(); });
    frmMain_tp->SetDirectWindow(QStringLiteral("TfrmFwsx"), [] { GetAllClass().FormBase().ShowForm<TfrmFwsx>(); });
    // The region codes are read from regioncode.dat in the application folder only once the login
    // has succeeded.
    frmMain.addAfterLoginStep([] { LoadRegionCodes(appState().AppPath + QStringLiteral("regioncode.dat")); });
    Tfrm_sfz frm_sfz;
    // frm_sfz stays the registered identity card dialog for as long as main runs.
    SetIdCardDialog(&frm_sfz);

    RegisterAllWindows();

    // Action states are refreshed before the first show, so the window opens with its actions
    // already enabled or disabled.
    frmMain.RefreshActionStates();
    frmMain.show();
    return app.exec();
}
