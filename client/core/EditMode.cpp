/*
 * Keeps a window's function number and its edit-mode flags as dynamic Qt properties on the window
 * itself, and flips the enabled state of its buttons, grids and group boxes. Each edit-mode flag
 * is a property whose name ends in a number: the window's function number with byTag, or 0 without
 * it. Only ToggleEditMode writes a flag; SetEditMode, EnterEditMode and LeaveEditMode read
 * InEditMode first and flip only on a mismatch. LeaveEditModeWhenRowEnds watches a dataset's
 * signals and defers its check to the event loop.
 */
#include "client/core/EditMode.h"

#include "client/core/AppState.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

namespace {

const char *const kFunctionNoProperty = "kelvoraFunctionNo";

QByteArray editModeProperty(int functionNo)
{
    // For example, function 14 gets the prefix followed by "14", and untagged mode gets the prefix
    // followed by "0", so each number has its own flag on the same window.
    return QByteArrayLiteral("kelvoraEditMode") + QByteArray::number(functionNo);
}

// The grid control of the data-aware windows counts as one grid, whatever it is made of.
bool isGrid(const QWidget *w)
{
    return qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const platform::DataGrid *>(w);
}

// A combo box's list, a calendar's table, a table's headers, the view inside a grid control, a popup: parts of
// another control, not controls of the window.
bool isPartOfAnotherControl(const QWidget *w, const QWidget *window)
{
    // A widget in another top-level window, such as a popup, counts as a part.
    if (w->window() != window->window())
        return true;
    // The walk up the parents stops at the window, so the window itself is never taken for a
    // container.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (isGrid(p) || qobject_cast<const QComboBox *>(p) || qobject_cast<const QCalendarWidget *>(p)
            || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
    }
    return false;
}

int switchedNumber(const QWidget *window, bool byTag)
{
    if (!byTag)
        return 0;
    const int own = WindowFunctionNo(window);
    // Falls back to the global FunctionNo only when the window has no number of its own.
    return own != 0 ? own : appState().FunctionNo;
}

bool editing(const platform::Dataset *dataset)
{
    return dataset
        && (dataset->state() == platform::Dataset::State::Edit || dataset->state() == platform::Dataset::State::Insert);
}

} // namespace

void SetWindowFunctionNo(QWidget *window, int functionNo)
{
    if (window)
        window->setProperty(kFunctionNoProperty, functionNo);
}

int WindowFunctionNo(const QWidget *widget)
{
    // The window's own property is still read before the walk stops at the first top-level widget,
    // so an outer window's number is never picked up.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant number = w->property(kFunctionNoProperty);
        if (number.isValid())
            return number.toInt();
        if (w->isWindow())
            break;
    }
    return 0;
}

void RestoreFunctionNoOnClose(QWidget *window, int foundFunctionNo, int foundLastFunctionNo)
{
    if (!window)
        return;
    // The values are captured by copy at the call and written back whenever the window is
    // destroyed.
    QObject::connect(window, &QObject::destroyed, [foundFunctionNo, foundLastFunctionNo] {
        AppState &app = appState();
        app.FunctionNo = foundFunctionNo;
        app.LastFunctionNo = foundLastFunctionNo;
    });
}

void ToggleEditMode(QWidget *window, bool byTag)
{
    if (!window)
        return;
    const int functionNo = switchedNumber(window, byTag);
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const bool kind = qobject_cast<QPushButton *>(w) || isGrid(w) || qobject_cast<QGroupBox *>(w);
        if (!kind || isPartOfAnotherControl(w, window))
            continue;
        // A widget without a Tag reads as 0, so it matches only when the switched number is 0.
        if (byTag && w->property("Tag").toInt() != functionNo)
            continue;
        // the widget's own state, not the one it inherits from a disabled parent
        w->setEnabled(w->testAttribute(Qt::WA_ForceDisabled));
    }
    const QByteArray mode = editModeProperty(functionNo);
    // The flag flips even when no widget matched.
    window->setProperty(mode.constData(), !window->property(mode.constData()).toBool());
}

void SetEditMode(QWidget *window, bool byTag, bool editing)
{
    // Does nothing when the mode already matches, so a repeated call never flips twice.
    if (window && InEditMode(window, byTag) != editing)
        ToggleEditMode(window, byTag);
}

void EnterEditMode(QWidget *window, bool byTag)
{
    SetEditMode(window, byTag, true);
}

void LeaveEditMode(QWidget *window, bool byTag)
{
    SetEditMode(window, byTag, false);
}

bool InEditMode(const QWidget *window, bool byTag)
{
    return window && window->property(editModeProperty(switchedNumber(window, byTag)).constData()).toBool();
}

void LeaveEditModeWhenRowEnds(
    QWidget *window, platform::Dataset *dataset, std::function<bool()> isEditing, std::function<void()> leave)
{
    if (!window || !dataset)
        return;
    if (!isEditing)
        isEditing = [window] { return InEditMode(window, true); };
    if (!leave)
        leave = [window] { LeaveEditMode(window, true); };
    QPointer<QWidget> guard(window);
    QPointer<platform::Dataset> rows(dataset);
    // Checked once the operation that changed the dataset has finished: a handler that posts and then leaves edit
    // mode itself is not switched twice.
    const auto check = [guard, rows, isEditing, leave] {
        // A zero-delay timer with the window as context runs after the current operation and is
        // dropped if the window is gone by then.
        QTimer::singleShot(0, guard, [guard, rows, isEditing, leave] {
            // A dataset that has been deleted reads as not editing, so the window still leaves
            // edit mode.
            if (guard && !editing(rows) && isEditing())
                leave();
        });
    };
    // All three connections use the window as context and end when it is destroyed. Several
    // signals from one operation may queue several checks; after the first has left, isEditing()
    // is false for the rest.
    QObject::connect(dataset, &platform::Dataset::stateChanged, window, check);
    QObject::connect(dataset, &platform::Dataset::reset, window, check);
    QObject::connect(dataset, &platform::Dataset::currentChanged, window, check);
}
