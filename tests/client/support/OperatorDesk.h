#pragma once

#include "SqlTestHelpers.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <memory>

class ClientFixture;
class TfrmMain;
class TFrmPreView;
class TfrmSf_sub;
class TfrmTf_sub;

// The main window as an operator meets it, over a client fixture: every window registered, modal windows opened
// without a modal loop, and the dialogs the main block keeps for the whole run. Taken down before the fixture.
class OperatorDesk
{
public:
    explicit OperatorDesk(ClientFixture &fixture);
    ~OperatorDesk();
    OperatorDesk(const OperatorDesk &) = delete;
    OperatorDesk &operator=(const OperatorDesk &) = delete;

    TfrmMain &main() { return *m_main; }
    TFrmPreView &preview() { return *m_preview; }
    TfrmSf_sub &payment() { return *m_payment; }
    TfrmTf_sub &finalReadings() { return *m_finalReadings; }

    // Runs a main window action as its toolbar button would; the window it opened, or null.
    QPointer<QWidget> runAction(const char *action);

private:
    ClientFixture &m_fixture;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TFrmPreView> m_preview;
    std::unique_ptr<TfrmSf_sub> m_payment;
    std::unique_ptr<TfrmTf_sub> m_finalReadings;
};

// Runs a step of a walk through the windows and stops the walk at its first failure, so that one fault is reported
// once.
#define WALK(step)                                                                                                     \
    do {                                                                                                               \
        step;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// What an operator does with the keyboard and the mouse. Each checks that the control can be seen and used first
// and fails the test otherwise.
namespace desk {

// The operator "操作员" at the desk, its meters named 热水, 冷水, 电表 and 燃气.
void seatOperator();
// UTF-8 source text.
inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}
// The first value a statement gives on the default connection ("<none>" when none).
QVariant scalar(const char *sql, const QVariantList &params = {});
using testsql::exact;

template <class Control> Control *control(QWidget *window, const char *name)
{
    return window ? window->findChild<Control *>(QString::fromLatin1(name)) : nullptr;
}

// The window the last click or action opened, when it has that name.
QPointer<QWidget> opened(const char *objectName);
// The operator's own window takes the keys: the one a control sits in is brought to the front.
void activate(QWidget *widget);
void usable(QWidget *w, const char *name);
// A click on a button.
void press(QWidget *window, const char *name);
// Keys for Latin text; other characters come as an input method commits them.
void typeText(QWidget *w, const QString &text);
// Clicks into the edit, replaces its text by typing and leaves it with Tab.
void type(QWidget *window, const char *name, const QString &text);
// A spin box set by typing its value over the shown one.
void typeSpin(QWidget *window, const char *name, int value);
// Chooses the entry by the keyboard, from the top of the list down.
void choose(QWidget *window, const char *name, const QString &text);
// Closed as by its title bar; the window is gone afterwards.
void shut(QPointer<QWidget> &window);
// The window's group box of that title ("其他支出输入框"), or null.
QWidget *groupBox(QWidget *window, const QString &title);
// Clicks the first cell of the list's row whose field holds the value.
void clickRow(QWidget *window, const char *gridName, const char *field, const QVariant &value);
// Presses the button that opens a picker ("选"), clicks the row whose field holds the value in the picker's list and
// confirms with its "确定" (btnOk); the picker is gone afterwards.
void pickRow(QWidget *window, const char *button, const char *pickerName, const char *gridName, const char *field,
    const QVariant &value);

} // namespace desk
