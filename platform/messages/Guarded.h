#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <utility>

namespace platform {

// The text an error is shown with: an AppError's message, else what(). A statement refused because another
// connection holds the database (SQLite's "database is locked") is shown as a plain sentence alone, so the operator
// knows to try again; the driver's text goes to the daily error log.
QString errorText(const std::exception &error);
bool isDatabaseBusy(const QString &errorText);
inline const QString kDatabaseBusyText
    = QStringLiteral("数据库正忙：另一台电脑或另一个程序正在保存数据，本次操作没有完成，请稍后再试。");

// Shows an error nobody handled the way the default error display shows it (errorText).
void showUnhandledError(const std::exception &error);

// Runs an entry point of the user interface (slot, action, timer): what it raises is shown and the program goes on.
// False when it raised.
template <class Fn> bool guarded(Fn &&fn)
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (const std::exception &error) {
        showUnhandledError(error);
        return false;
    }
}

// Runs the receiver's handler inside the guard on every click of the button (or other control with clicked()).
template <class Button, class Receiver>
void OnClickGuarded(Button *button, Receiver *receiver, void (Receiver::*handler)())
{
    QObject::connect(button, &Button::clicked, receiver,
        [receiver, handler] { guarded([receiver, handler] { (receiver->*handler)(); }); });
}

} // namespace platform
