#include "client/billing/BillingWindows.h"

#include "client/billing/uCwjz.h"
#include "client/core/FunctionWindows.h"

void RegisterBillingWindows()
{
    RegisterFunctionWindow(111, [] { return new TfrmCwjz; });
}
