#include "client/tenancy/TenancyWindows.h"

#include "client/core/FunctionWindows.h"
#include "client/tenancy/uFw.h"
#include "client/tenancy/uTscl1.h"
#include "client/tenancy/uTscl2.h"

void RegisterTenancyWindows()
{
    // The room and tenant pickers have no function number: the windows that need them open them through ShowForm.
    RegisterFunctionWindow(14, [] { return new TfrmFw; });
    RegisterFunctionWindow(177, [] { return new TfrmTscl1; });
    RegisterFunctionWindow(197, [] { return new TfrmTscl2; });
}
