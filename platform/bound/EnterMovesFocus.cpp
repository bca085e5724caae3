#include "platform/bound/EnterMovesFocus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

namespace platform {

namespace {

// Enter belongs to the widget itself (or to one it is part of).
bool keepsEnter(QWidget *widget, const QWidget *window)
{
    for (QWidget *w = widget; w && w != window; w = w->parentWidget())
        if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w)
            || qobject_cast<QPushButton *>(w))
            return true;
    return false;
}

// The next widget after current in the window's focus chain that Tab would reach.
QWidget *nextTabStop(QWidget *current, QWidget *window)
{
    for (QWidget *w = current->nextInFocusChain(); w && w != current; w = w->nextInFocusChain()) {
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible()
            && w->isEnabled())
            return w;
    }
    return nullptr;
}

} // namespace

EnterMovesFocus::EnterMovesFocus(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // Key presses reach the focused control first; the application's filter sees them before it does.
    qApp->installEventFilter(this);
}

EnterMovesFocus *EnterMovesFocus::install(QWidget *window)
{
    return window ? new EnterMovesFocus(window) : nullptr;
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window || keepsEnter(widget, m_window))
        return false;
    QWidget *focused = QApplication::focusWidget();
    if (!focused || focused->window() != m_window)
        return false;
    if (QWidget *next = nextTabStop(focused, m_window))
        next->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace platform
