/*
 * Guards message boxes with one open flag; showOne clears it whether the box returns or throws, so
 * a failed box never blocks later ones.
 */
#include "support_client/ErrorBoxes.h"

#include "platform/messages/Messages.h"

namespace nuvreth {

bool ErrorBoxes::showOne(const std::function<void()> &show)
{
    if (m_open)
        return false;
    m_open = true;
    try {
        show();
    } catch (...) {
        m_open = false;
        throw;
    }
    m_open = false;
    return true;
}

void ErrorBoxes::showError(const QString &text)
{
    showOne([&text] { platform::messages().showError(text); });
}

} // namespace nuvreth
