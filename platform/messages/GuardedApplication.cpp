#include "platform/messages/GuardedApplication.h"

#include "platform/base/Error.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

namespace platform {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

void showUnhandledError(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        messages().showError(app->message());
    else
        messages().showError(QString::fromLocal8Bit(error.what()));
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace platform
