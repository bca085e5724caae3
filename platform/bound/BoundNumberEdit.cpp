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
    m_before = value;
    BoundLineEdit::showValue(value);
}

void BoundNumberEdit::writeText(const QString &text)
{
    m_typed = true;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        writeInput(QVariant());
        return;
    }
    if (const std::optional<QString> number = NumberTextFromInput(t)) {
        writeInput(*number);
        return;
    }
    // no number: the field goes back to its value from before the typing, not to a part of the text
    const QVariant current = fieldValue();
    if (current.isNull() != m_before.isNull() || current != m_before)
        writeInput(m_before);
    else
        beginInput(); // the row goes into edit as with any typing
}

void BoundNumberEdit::focusInEvent(QFocusEvent *event)
{
    BoundLineEdit::focusInEvent(event);
    if (isValidNumber())
        m_before = fieldValue();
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
