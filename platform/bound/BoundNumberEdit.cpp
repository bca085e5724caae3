#include "platform/bound/BoundNumberEdit.h"

#include "platform/base/Values.h"
#include "platform/messages/Messages.h"

#include <QFocusEvent>

namespace platform {

BoundNumberEdit::BoundNumberEdit(QWidget *parent)
    : BoundLineEdit(parent)
{ }

bool BoundNumberEdit::isValidNumber() const
{
    const QString t = text().trimmed();
    return t.isEmpty() || NumberFromText(t).has_value();
}

bool BoundNumberEdit::checkNumber()
{
    if (isValidNumber())
        return true;
    messages().messageBox(invalidNumberText());
    return false;
}

void BoundNumberEdit::showValue(const QVariant &value)
{
    m_typed = false;
    BoundLineEdit::showValue(value);
}

void BoundNumberEdit::writeText(const QString &text)
{
    m_typed = true;
    const QString t = text.trimmed();
    if (t.isEmpty())
        writeInput(QVariant());
    else if (NumberFromText(t).has_value())
        writeInput(t);
    else
        beginInput(); // the row goes into edit as with any typing; the field keeps its last number
}

void BoundNumberEdit::focusOutEvent(QFocusEvent *event)
{
    BoundLineEdit::focusOutEvent(event);
    // leaving the field, not the window (a message box taking the focus)
    const Qt::FocusReason reason = event->reason();
    if (m_typed && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        checkNumber();
}

} // namespace platform
