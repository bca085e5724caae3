/*
 * Shows a field's text in a plain-text editor with the line ends turned into LF, and writes every
 * change back, restoring CR LF when the shown value used it.
 */
#include "platform/bound/BoundTextEdit.h"

namespace platform {

BoundTextEdit::BoundTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
    , BoundControl(this)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (isLoading())
            return;
        QString text = toPlainText();
        // m_crlf comes from the last shown value: for example "a\r\nb" shows as "a\nb", and edits
        // to it are written back with CR LF.
        if (m_crlf)
            text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        writeInput(text);
    });
    refresh();
}

void BoundTextEdit::showValue(const QVariant &value)
{
    QString text = textOf(value);
    m_crlf = text.contains(QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text != toPlainText())
        setPlainText(text);
}

void BoundTextEdit::applyWritable(bool writable)
{
    QPlainTextEdit::setReadOnly(!writable);
}

} // namespace platform
