#pragma once

#include <QApplication>

namespace platform {

// The application object: an error that no handler caught is shown (as the default error display shows it)
// and the program keeps running; nothing throws through the event loop.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform
