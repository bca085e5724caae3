/*
 * Registers each metering, billing and check-out window's function number with a factory that
 * creates a new window when called, and installs the shared dialogs and openers that other parts
 * call by hook. The hooks cover the print-notice question, the payment of one bill and the opening
 * of the check-out window. The windows and hooks are independent, so the order of the calls does
 * not matter.
 */
#include "client/billing/BillingWindows.h"

#include "client/billing/PaymentHook.h"
#include "client/billing/uCwjz.h"
#include "client/billing/uDx.h"
#include "client/billing/uOperation.h"
#include "client/billing/uOperation1.h"
#include "client/billing/uOperation2.h"
#include "client/billing/uPrint_Tz.h"
#include "client/billing/uSf.h"
#include "client/billing/uSf1.h"
#include "client/billing/uSf2.h"
#include "client/billing/uSfTf.h"
#include "client/billing/uSfTf1.h"
#include "client/billing/uSf_sub.h"
#include "client/billing/usdyc.h"
#include "client/core/FunctionWindows.h"
#include "client/core/PrintReport.h"
#include "client/tenancy/uFw.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"

void RegisterBillingWindows()
{
    RegisterFunctionWindow(28, [] { return new TfrmSf; });
    RegisterFunctionWindow(111, [] { return new TfrmCwjz; });
    RegisterFunctionWindow(112, [] { return new TfrmSf1; });
    RegisterFunctionWindow(206, [] { return new TfrmSf2; });
    RegisterFunctionWindow(300, [] { return new TfrmDx; });
    SetPrintNoticeDialog(AskPrintNotice);
    // Each call builds a fresh PaymentDialog for the given bill dataset and passes the
    // after-payment action on to it.
    SetBillPaymentDialog([](platform::Dataset &bill, std::function<void()> afterPayment) {
        PaymentDialog().Execute(bill, std::move(afterPayment));
    });
    RegisterFunctionWindow(27, [] { return new TfrmOperation; });
    RegisterFunctionWindow(3, [] { return new TfrmOperation1; });
    RegisterFunctionWindow(9, [] { return new TfrmOperation2; });
    RegisterFunctionWindow(7, [] { return new Tfrmsdyc; });
    RegisterFunctionWindow(87, [] { return new TfrmSfTf1; });
    // The check-out window is opened through the form base's ShowForm rather than created
    // directly, as the numbered windows are.
    SetCheckOutOpener([] { GetAllClass().FormBase().ShowForm<TfrmSfTf>(); });
}
