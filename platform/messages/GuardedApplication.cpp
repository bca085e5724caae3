#include "platform/messages/GuardedApplication.h"

#include "platform/base/Error.h"
#include "platform/messages/Messages.h"

namespace platform {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError &e) {
        messages().showError(e.message());
    } catch (const std::exception &e) {
        messages().showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace platform
