#include "client/billing/BillingWindows.h"

#include "client/billing/uCwjz.h"
#include "client/billing/uOperation.h"
#include "client/billing/uOperation1.h"
#include "client/billing/uOperation2.h"
#include "client/billing/usdyc.h"
#include "client/core/FunctionWindows.h"

void RegisterBillingWindows()
{
    RegisterFunctionWindow(111, [] { return new TfrmCwjz; });
    RegisterFunctionWindow(27, [] { return new TfrmOperation; });
    RegisterFunctionWindow(3, [] { return new TfrmOperation1; });
    RegisterFunctionWindow(9, [] { return new TfrmOperation2; });
    RegisterFunctionWindow(7, [] { return new Tfrmsdyc; });
}
