#include "client/tenancy/TenancyWindows.h"

#include "client/core/FunctionWindows.h"

void RegisterTenancyWindows()
{
    // The room and tenant pickers have no function number: the windows that need them open them through ShowForm.
}
