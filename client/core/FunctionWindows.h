#pragma once

#include <functional>

class QWidget;

// The window each function number opens, registered by the area that builds it. One window class may serve several
// numbers. The dispatcher asks here; a number without a window leaves its action disabled.
using FunctionWindowCreate = std::function<QWidget *()>;

// Registers (or replaces) the window of a function number; an empty factory removes it.
void RegisterFunctionWindow(int functionNo, FunctionWindowCreate create);
// The factory of a function number; empty when none is registered.
FunctionWindowCreate FunctionWindowFactory(int functionNo);
bool HasFunctionWindow(int functionNo);
// Forgets every registration (tests).
void ClearFunctionWindows();
