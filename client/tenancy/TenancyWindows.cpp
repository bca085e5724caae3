#include "client/tenancy/TenancyWindows.h"

#include "client/core/FunctionWindows.h"
#include "client/tenancy/uClient.h"
#include "client/tenancy/uClient1.h"
#include "client/tenancy/uTscl1.h"
#include "client/tenancy/uTscl2.h"

void RegisterTenancyWindows()
{
    // The room and tenant pickers have no function number: the windows that need them open them through ShowForm.
    RegisterFunctionWindow(1, [] { return new TfrmClient1; });
    RegisterFunctionWindow(13, [] { return new TfrmClient; });
    RegisterFunctionWindow(177, [] { return new TfrmTscl1; });
    RegisterFunctionWindow(197, [] { return new TfrmTscl2; });
}
