/*
 * Gives client tests an operator's view of the main window. The desk builds the main window over a
 * fixture's data module, registers every function window, makes windows open without a blocking
 * modal loop and keeps the preview, payment and final-readings dialogs alive, then undoes all of
 * this in reverse. The desk helpers find controls by object name and drive them with simulated
 * mouse clicks and keys. Because QVERIFY inside a helper leaves only that helper, each helper
 * checks QTest::currentTestFailed before acting further. runAction and opened tell which window a
 * step opened by comparing LastShownForm.
 */
#include "OperatorDesk.h"

#include "ClientFixture.h"
#include "SqlTestHelpers.h"

#include "client/AllWindows.h"
#include "client/billing/uSfTf.h"
#include "client/billing/uSf_sub.h"
#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/uMain.h"
#include "client/core/uPreView.h"
#include "client/tenancy/uFw.h"
#include "client/tenancy/uRz.h"
#include "lib/FormBase.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

OperatorDesk::OperatorDesk(ClientFixture &fixture)
    : m_fixture(fixture)
{
    // Windows registered by an earlier desk or test are cleared before all of them are registered
    // again for this main window.
    ClearFunctionWindows();
    m_main = std::make_unique<TfrmMain>();
    m_fixture.dm().SetMainWindow(m_main.get());
    SetShowFormMainWindow(m_main.get());
    SetShowFormBlocking(false);
    RegisterAllWindows();
    m_main->RefreshActionStates();
    m_preview = std::make_unique<TFrmPreView>();
    m_payment = std::make_unique<TfrmSf_sub>();
    m_finalReadings = std::make_unique<TfrmTf_sub>();
}

OperatorDesk::~OperatorDesk()
{
    // Open dialogs are collected as QPointers, so qDeleteAll skips any already deleted along with
    // another; the three held dialogs are left to their own unique_ptrs.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w) && w != m_preview.get() && w != m_payment.get() && w != m_finalReadings.get())
            windows << w;
    qDeleteAll(windows);
    SetCheckInCardDialog({});
    SetCheckInOpener({});
    SetCheckOutOpener({});
    m_finalReadings.reset();
    m_payment.reset();
    m_preview.reset();
    SetShowFormBlocking(true);
    SetShowFormMainWindow(nullptr);
    ClearFunctionWindows();
    // The data module drops its main window before that window is destroyed.
    m_fixture.dm().SetMainWindow(nullptr);
    m_main.reset();
}

QPointer<QWidget> OperatorDesk::runAction(const char *action)
{
    QAction *a = m_main->FindAction(QString::fromLatin1(action));
    // A missing or disabled action opens nothing, as it would for a user.
    if (!a || !a->isEnabled())
        return {};
    const QPointer<QWidget> before = LastShownForm();
    a->trigger();
    // Null when LastShownForm is unchanged, so a window object shown again counts as nothing
    // opened.
    return LastShownForm() != before ? LastShownForm() : QPointer<QWidget>();
}

namespace desk {

QVariant scalar(const char *sql, const QVariantList &params)
{
    return testsql::scalar(QString::fromUtf8(sql), params);
}

QPointer<QWidget> opened(const char *objectName)
{
    QPointer<QWidget> w = LastShownForm();
    // Null when nothing was shown or the last shown window has another object name.
    if (!w || w->objectName() != QLatin1String(objectName))
        return {};
    return w;
}

// The operator's own window takes the keys: the one a control sits in is brought to the front.
void activate(QWidget *widget)
{
    QWidget *top = widget->window();
    if (QApplication::activeWindow() == top)
        return;
    // The window must be exposed before it can become active; QTRY_COMPARE then waits until the
    // activation arrives.
    QVERIFY(QTest::qWaitForWindowExposed(top));
    QApplication::setActiveWindow(top);
    QTRY_COMPARE(QApplication::activeWindow(), top);
}

void usable(QWidget *w, const char *name)
{
    QVERIFY2(w, name);
    QVERIFY2(w->isVisible(), qPrintable(QStringLiteral("%1 is not visible").arg(QLatin1String(name))));
    QVERIFY2(w->isEnabled(), qPrintable(QStringLiteral("%1 is disabled").arg(QLatin1String(name))));
}

void press(QWidget *window, const char *name)
{
    auto *b = control<QPushButton>(window, name);
    usable(b, name);
    // usable's QVERIFY returns only from usable, so press checks for a failure itself before it
    // clicks.
    if (QTest::currentTestFailed())
        return;
    activate(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Keys for Latin text; Chinese comes as an input method commits it.
void typeText(QWidget *w, const QString &text)
{
    bool latin = true;
    // A single character at or above 0x80 sends the whole text as one input-method commit.
    for (QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin) {
        QTest::keyClicks(w, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}

// Clicks into the edit, replaces its text by typing and leaves it with Tab, as an operator does.
void type(QWidget *window, const char *name, const QString &text)
{
    auto *e = control<QLineEdit>(window, name);
    usable(e, name);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!e->isReadOnly(), name);
    activate(e);
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(e, Qt::LeftButton);
    QVERIFY2(e->hasFocus(), name);
    // End, then Shift+Home, selects all of the current text, so the typed text replaces it; the
    // compare after typing shows nothing old stayed.
    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClick(e, Qt::Key_Home, Qt::ShiftModifier);
    typeText(e, text);
    QCOMPARE(e->text(), text);
    // Tab must take the focus away from the edit, as the next check demands.
    QTest::keyClick(e, Qt::Key_Tab);
    QVERIFY2(!e->hasFocus(), name);
}

// A spin box set by typing its value over the shown one.
void typeSpin(QWidget *window, const char *name, int value)
{
    auto *spin = control<QSpinBox>(window, name);
    usable(spin, name);
    if (QTest::currentTestFailed())
        return;
    activate(spin);
    // Focus is set directly, then End and Shift+Home select the shown value so the typed digits
    // replace it.
    spin->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(spin, Qt::Key_End);
    QTest::keyClick(spin, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Tab);
    QCOMPARE(spin->value(), value);
}

// Chooses the entry by the keyboard, from the top of the list down.
void choose(QWidget *window, const char *name, const QString &text)
{
    auto *combo = control<QComboBox>(window, name);
    usable(combo, name);
    if (QTest::currentTestFailed())
        return;
    activate(combo);
    combo->setFocus(Qt::TabFocusReason);
    // Home goes to the first entry. Down then moves one entry at a time until the text matches or
    // count() presses have passed every entry.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), text);
    QTest::keyClick(combo, Qt::Key_Tab);
}

// Closed as by its title bar; the window is gone afterwards.
void shut(QPointer<QWidget> &window)
{
    QVERIFY(window);
    window->close();
    // QTRY_VERIFY waits until the QPointer is null, that is, until the closed window has been
    // deleted.
    QTRY_VERIFY(!window);
}

// Clicks the first cell of the list's row whose field holds the value.
QWidget *groupBox(QWidget *window, const QString &title)
{
    // A null window gives null, so the result of a failed open can be passed straight in.
    if (!window)
        return nullptr;
    for (QGroupBox *box : window->findChildren<QGroupBox *>())
        if (box->title() == title)
            return box;
    return nullptr;
}

void clickRow(QWidget *window, const char *gridName, const char *field, const QVariant &value)
{
    auto *grid = control<platform::DataGrid>(window, gridName);
    usable(grid, gridName);
    if (QTest::currentTestFailed())
        return;
    platform::Dataset *data = grid->dataset();
    QVERIFY(data && data->Active());
    // The row is found by comparing values as text, so 101 matches "101", and the first match
    // wins.
    const int column = data->FieldIndex(QString::fromLatin1(field));
    QVERIFY2(column >= 0, field);
    int row = -1;
    for (int r = 0; r < data->RecordCount() && row < 0; ++r)
        if (data->Value(r, column).toString() == value.toString())
            row = r;
    QVERIFY2(row >= 0, qPrintable(QStringLiteral("no row with %1 = %2").arg(QLatin1String(field), value.toString())));
    QTableView *view = grid->view();
    activate(view);
    // The click lands at the centre of the row's first cell after scrolling it into view. The last
    // check shows that the dataset's current record moved to that row.
    const QModelIndex cell = view->model()->index(row, 0);
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QCOMPARE(data->FieldByName(QString::fromLatin1(field)).Value().toString(), value.toString());
}

void pickRow(QWidget *window, const char *button, const char *pickerName, const char *gridName, const char *field,
    const QVariant &value)
{
    // The picker must open under its object name; after btnOk it must be deleted, which
    // QTRY_VERIFY waits for.
    press(window, button);
    QPointer<QWidget> picker = opened(pickerName);
    QVERIFY2(picker, pickerName);
    clickRow(picker, gridName, field, value);
    if (QTest::currentTestFailed())
        return;
    press(picker, "btnOk");
    QTRY_VERIFY(!picker);
}

void seatOperator()
{
    appState().OperatorName = QStringLiteral("操作员");
    appState().MeterNames
        = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电表"), QStringLiteral("燃气")};
}

} // namespace desk
