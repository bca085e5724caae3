#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {

// Enter (Return or the keypad's Enter, without Ctrl, Alt or Shift) moves the focus to the next control of a window,
// as Tab does, except in multi-line texts, grids and lists, and on push buttons, which keep their own Enter.
// A window installs it once: EnterMovesFocus::install(this). It lives as long as the window.
class EnterMovesFocus : public QObject
{
    Q_OBJECT

public:
    static EnterMovesFocus *install(QWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EnterMovesFocus(QWidget *window);

    QPointer<QWidget> m_window;
};

} // namespace platform
