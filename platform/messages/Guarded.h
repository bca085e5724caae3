#pragma once

#include <QObject>

#include <exception>
#include <utility>

namespace platform {

// Shows an error nobody handled the way the default error display shows it: an AppError's message, else what().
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
