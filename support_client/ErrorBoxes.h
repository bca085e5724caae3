#pragma once

#include <QString>

#include <functional>

namespace nuvreth {

// Shows message boxes of errors one at a time: while one is open (a box runs its own event loop, in which the timer
// goes on firing), another error is not stacked on top of it.
class ErrorBoxes
{
public:
    // Runs `show` unless a box is open already; false when it was left out.
    bool showOne(const std::function<void()> &show);
    void showError(const QString &text);
    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
};

} // namespace nuvreth
