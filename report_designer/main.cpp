/*
 * Starts the designer program: builds the main window from the command line and, unless a
 * command-line run of the designer already ended, shows it and runs the event loop.
 */
#include "platform/base/Translations.h"
#include "platform/messages/GuardedApplication.h"
#include "report_designer/CommandLine.h"
#include "report_designer/uFrmMain.h"

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qorvith"));
    platform::InstallQtTranslations(app);

    qorvith::TFrmMain form(qorvith::parseCommandLine(QApplication::arguments()), qorvith::designerWindow());
    if (form.EndRequested())
        return 0;
    form.show();
    return app.exec();
}
