#include "client/billing/BillingWindows.h"

#include "client/billing/uCwjz.h"
#include "client/billing/uSfTf.h"
#include "client/billing/uSfTf1.h"
#include "client/core/FunctionWindows.h"
#include "client/tenancy/uFw.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"

void RegisterBillingWindows()
{
    RegisterFunctionWindow(111, [] { return new TfrmCwjz; });
    RegisterFunctionWindow(87, [] { return new TfrmSfTf1; });
    SetCheckOutOpener([] { GetAllClass().FormBase().ShowForm<TfrmSfTf>(); });
}
