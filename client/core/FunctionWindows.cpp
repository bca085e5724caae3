/*
 * Keeps one process-wide map from function number to window factory and shows a function's window
 * through ShowForm. Registration replaces any earlier factory for the same number. Showing stamps
 * the window with the number and, for dialogs only, arranges for the function numbers to be
 * restored and `closed` to run when the dialog goes away.
 */
#include "client/core/FunctionWindows.h"

#include "client/core/EditMode.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"

#include <QDialog>
#include <QHash>

namespace {
// A function-local static, so the map exists on first use, whatever order the registering areas
// run in.
QHash<int, FunctionWindowCreate> &registry()
{
    static QHash<int, FunctionWindowCreate> windows;
    return windows;
}
} // namespace

void RegisterFunctionWindow(int functionNo, FunctionWindowCreate create)
{
    if (create)
        registry().insert(functionNo, std::move(create));
    else
        registry().remove(functionNo);
}

FunctionWindowCreate FunctionWindowFactory(int functionNo)
{
    return registry().value(functionNo);
}

bool HasFunctionWindow(int functionNo)
{
    return registry().contains(functionNo);
}

void ClearFunctionWindows()
{
    registry().clear();
}

void ShowFunctionWindow(int functionNo, const FunctionWindowCreate &create, const QString &caption, int foundFunctionNo,
    int foundLastFunctionNo, std::function<void()> closed)
{
    GetAllClass().FormBase().ShowForm(
        [&]() -> QWidget * {
            QWidget *window = create();
            if (!window)
                return nullptr;
            // A window that already set its own number keeps it; only a window still at 0 takes
            // the number it was opened for.
            if (WindowFunctionNo(window) == 0)
                SetWindowFunctionNo(window, functionNo);
            // an MDI child stays open beside other windows and gives nothing back
            if (qobject_cast<QDialog *>(window)) {
                // Restoring the numbers and running `closed` are tied to destruction of the
                // dialog.
                RestoreFunctionNoOnClose(window, foundFunctionNo, foundLastFunctionNo);
                if (closed)
                    QObject::connect(window, &QObject::destroyed, std::move(closed));
            }
            return window;
        },
        caption);
}
