/*
 * Maps function numbers 5, 109 and 22 to factories that each build a new settings, console or
 * about window.
 */
#include "client/core/SettingsWindows.h"

#include "client/core/FunctionWindows.h"
#include "client/core/uKzt.h"
#include "client/core/uSystem2.h"
#include "client/core/uWelcome.h"

void RegisterSettingsWindows()
{
    // The cast gives every lambda the same QWidget pointer return type.
    RegisterFunctionWindow(5, [] { return static_cast<QWidget *>(new TfrmSystem2); });
    RegisterFunctionWindow(109, [] { return static_cast<QWidget *>(new TfrmKzt); });
    RegisterFunctionWindow(22, [] { return static_cast<QWidget *>(new TfrmWelcome); });
}
