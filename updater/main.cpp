/*
 * Starts the updater: sets the application's name, title and Qt translations, shows the main form
 * for the program folder, and returns the event loop's exit code.
 */
#include "platform/base/Paths.h"
#include "platform/base/Translations.h"
#include "platform/messages/GuardedApplication.h"
#include "platform/messages/Messages.h"
#include "updater/Unit1.h"

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("skelvan"));
    platform::setApplicationTitle(QStringLiteral("Skelvan"));
    platform::InstallQtTranslations(app);

    skelvan::TForm1 form(platform::paths::programFolder());
    form.show();
    return app.exec();
}
