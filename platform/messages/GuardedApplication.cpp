/*
 * Turns exceptions into on-screen errors so the event loop keeps running. notify wraps each event
 * delivery in guarded, and an exception a handler lets escape reaches showUnhandledError. That
 * function gets the text from errorText and passes it to the messages service.
 */
#include "platform/messages/GuardedApplication.h"

#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

namespace platform {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool isDatabaseBusy(const QString &errorText)
{
    // SQLITE_BUSY and SQLITE_LOCKED as the driver reports them
    return errorText.contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
        || errorText.contains(QLatin1String("database table is locked"), Qt::CaseInsensitive);
}

QString errorText(const std::exception &error)
{
    // An AppError supplies its own message; any other exception falls back to what(), decoded with
    // the local 8-bit codec.
    const auto *app = dynamic_cast<const AppError *>(&error);
    const QString text = app ? app->message() : QString::fromLocal8Bit(error.what());
    if (!isDatabaseBusy(text))
        return text;
    // the plain sentence alone; the driver's text goes to the error log
    keepInDailyLog(text);
    // A busy or locked database text is logged in full, and the operator sees only the fixed
    // sentence.
    return kDatabaseBusyText;
}

void showUnhandledError(const std::exception &error)
{
    messages().showError(errorText(error));
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    // handled stays false when the handler raised, so that event is reported as unhandled.
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace platform
