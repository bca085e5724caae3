/*
 * Shows a field's value as one-line text and writes back what the user types, passing it through
 * writeText so subclasses can change what typing writes.
 */
#include "platform/bound/BoundLineEdit.h"

namespace platform {

BoundLineEdit::BoundLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , BoundControl(this)
{
    // textEdited fires only for user edits and not for setText, so showing a value never writes it
    // back to the field.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) { writeText(text); });
    refresh();
}

void BoundLineEdit::showValue(const QVariant &value)
{
    const QString text = textOf(value);
    if (text != QLineEdit::text())
        setText(text);
}

void BoundLineEdit::applyWritable(bool writable)
{
    QLineEdit::setReadOnly(!writable);
}

void BoundLineEdit::writeText(const QString &text)
{
    writeInput(text);
}

} // namespace platform
