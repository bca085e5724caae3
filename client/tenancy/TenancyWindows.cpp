/*
 * Ties the tenancy windows to their function numbers and gives the tenant and check-in windows the
 * openers they call for the ID card dialog, the tenant photo, the tenant import and check-in. Each
 * registration stores a lambda that creates a new window every time it is called.
 */
#include "client/tenancy/TenancyWindows.h"

#include "client/core/FunctionWindows.h"
#include "client/tenancy/BaseinfoPages.h"
#include "client/tenancy/uBaseinfo.h"
#include "client/tenancy/uBaseinfo1.h"
#include "client/tenancy/uClient.h"
#include "client/tenancy/uClient1.h"
#include "client/tenancy/uClient_dr.h"
#include "client/tenancy/uFw.h"
#include "client/tenancy/uPz.h"
#include "client/tenancy/uRz.h"
#include "client/tenancy/uRz1.h"
#include "client/tenancy/uRz2.h"
#include "client/tenancy/uTscl1.h"
#include "client/tenancy/uTscl2.h"
#include "client/tenancy/usfz.h"

void RegisterTenancyWindows()
{
    // The room and tenant pickers have no function number: the windows that need them open them through ShowForm.
    RegisterFunctionWindow(14, [] { return new TfrmFw; });
    RegisterFunctionWindow(1, [] { return new TfrmClient1; });
    RegisterFunctionWindow(13, [] { return new TfrmClient; });
    // These openers are set through TfrmClient itself, not on a window instance.
    TfrmClient::SetCardDialogOpener([] { OpenIdCardDialog(); });
    TfrmClient::SetPhotoOpener([] { TakeTenantPhoto(); });
    TfrmClient::SetImportOpener([] { OpenClientImport(); });
    RegisterFunctionWindow(26, [] { return new TfrmRz1; });
    RegisterFunctionWindow(205, [] { return new TfrmRz2; });
    SetCheckInOpener(OpenCheckIn);
    SetCheckInCardDialog([] { OpenIdCardDialog(); });
    RegisterFunctionWindow(177, [] { return new TfrmTscl1; });
    RegisterFunctionWindow(197, [] { return new TfrmTscl2; });
    // The two base-information editors each serve every number baseinfo::FunctionNumbers gives
    // them; the cast makes each lambda return QWidget*, and each call creates a new editor.
    for (int number : baseinfo::FunctionNumbers(baseinfo::Editor::Baseinfo))
        RegisterFunctionWindow(number, [] { return static_cast<QWidget *>(new TfrmBaseinfo); });
    for (int number : baseinfo::FunctionNumbers(baseinfo::Editor::Baseinfo1))
        RegisterFunctionWindow(number, [] { return static_cast<QWidget *>(new TfrmBaseinfo1); });
}
