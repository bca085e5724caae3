#include "client/billing/BillingWindows.h"

#include "client/billing/uCwjz.h"
#include "client/billing/uPrint_Tz.h"
#include "client/billing/uSf.h"
#include "client/core/FunctionWindows.h"
#include "client/core/PrintReport.h"

void RegisterBillingWindows()
{
    RegisterFunctionWindow(28, [] { return new TfrmSf; });
    RegisterFunctionWindow(111, [] { return new TfrmCwjz; });
    SetPrintNoticeDialog(AskPrintNotice);
}
