#include "client/core/AppState.h"
#include "client/core/DataFolder.h"
#include "client/core/DataModule.h"
#include "client/core/uMain.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/messages/GuardedApplication.h"
#include "platform/messages/Messages.h"

#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvora(Dunmere)"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("数据文件夹"), QStringLiteral("DIR"));
    parser.addOption(dataOption);
    parser.process(app);
    if (parser.isSet(dataOption))
        platform::paths::setDataFolder(parser.value(dataOption));

    try {
        core::PrepareDataFolder(platform::paths::dataFolder());
    } catch (const platform::AppError &e) {
        platform::messages().showError(e.message());
        return 1;
    }

    TDM dm;
    TfrmMain frmMain;
    dm.SetMainWindow(&frmMain);
    frmMain.showMaximized();

    QTimer::singleShot(0, &frmMain, [&dm] {
        if (!dm.ConnectDatabase(appState().ServerAddress))
            platform::messages().messageBox(QStringLiteral("连接不上数据库!"));
    });
    return app.exec();
}
