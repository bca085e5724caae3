/*
 * Starts the client: it sets up the guarded application, its name, translations and title, builds
 * Tdm from the machine folder's settings, shows the main window, and only then calls Start before
 * running the event loop.
 */
#include "support_client/NuvrethSettings.h"
#include "support_client/dm.h"
#include "support_client/frmMain.h"

#include "platform/base/Paths.h"
#include "platform/base/Translations.h"
#include "platform/messages/GuardedApplication.h"
#include "platform/messages/Messages.h"

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nuvreth"));
    platform::InstallQtTranslations(app);
    platform::setApplicationTitle(QStringLiteral("Quenbrick"));

    nuvreth::Tdm dm(nuvreth::ReadNuvrethSettings(platform::paths::machineFolder()));
    nuvreth::TfrmMain frmMain(dm);
    frmMain.show();
    dm.Start();
    return app.exec();
}
