#pragma once

#include <functional>

class QString;
class QWidget;

// The window each function number opens, registered by the area that builds it. One window class may serve several
// numbers. The dispatcher asks here; a number without a window leaves its action disabled.
using FunctionWindowCreate = std::function<QWidget *()>;

// Registers (or replaces) the window of a function number; an empty factory removes it.
void RegisterFunctionWindow(int functionNo, FunctionWindowCreate create);
// The factory of a function number; empty when none is registered.
FunctionWindowCreate FunctionWindowFactory(int functionNo);
bool HasFunctionWindow(int functionNo);
// Shows a function's window through ShowForm. The window keeps the number as its own (unless it set one itself), and
// a modal window gives FunctionNo and LastFunctionNo back as they were found before the function began when it
// closes, so nested windows come back right at any depth; `closed` then runs as well.
void ShowFunctionWindow(int functionNo, const FunctionWindowCreate &create, const QString &caption, int foundFunctionNo,
    int foundLastFunctionNo, std::function<void()> closed = {});
// Forgets every registration (tests).
void ClearFunctionWindows();
