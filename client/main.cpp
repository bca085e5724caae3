#include "client/core/uMain.h"
#include "platform/base/Paths.h"
#include "platform/messages/GuardedApplication.h"

#include <QCommandLineParser>
#include <QFile>
#include <QIcon>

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

    TfrmMain frmMain;
    frmMain.showMaximized();
    return app.exec();
}
