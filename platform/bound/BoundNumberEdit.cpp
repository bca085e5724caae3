#include "platform/bound/BoundNumberEdit.h"

#include "platform/base/Values.h"
#include "platform/messages/Messages.h"

#include <QFocusEvent>

namespace platform {

namespace {

const char *const kOwnRange = "kelvoraOwnNumberRange";

} // namespace

BoundNumberEdit::BoundNumberEdit(QWidget *parent)
    : BoundLineEdit(parent)
{ }

void BoundNumberEdit::setOwnRange(QWidget *edit)
{
    edit->setProperty(kOwnRange, true);
}

QString BoundNumberEdit::refusalOf(const QWidget *edit, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const std::optional<double> number = NumberFromText(t);
    if (!number)
        return invalidNumberText();
    if (!IsHeldNumber(*number) && !(edit && edit->property(kOwnRange).toBool()))
        return outOfReachText();
    return {};
}

bool BoundNumberEdit::isValidNumber() const
{
    return refusalOf(this, text()).isEmpty();
}

bool BoundNumberEdit::checkNumber()
{
    const QString refusal = refusalOf(this, text());
    if (refusal.isEmpty())
        return true;
    messages().messageBox(refusal);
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
    const std::optional<QString> number = NumberTextFromInput(t);
    if (number && refusalOf(this, t).isEmpty()) {
        writeInput(*number);
        return;
    }
    // no number, or one out of reach: the field goes back to its value from before the typing, not to a part of the text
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
