/*
 * Registers the windows of each area with one call per area, in a fixed order: settings, admin,
 * tenancy, billing, then reports.
 */
#include "client/AllWindows.h"

#include "client/billing/BillingWindows.h"
#include "client/core/SettingsWindows.h"
#include "client/core/uSmallForm.h"
#include "client/reports/ReportWindows.h"
#include "client/tenancy/TenancyWindows.h"

void RegisterAllWindows()
{
    RegisterSettingsWindows();
    RegisterAdminWindows();
    RegisterTenancyWindows();
    RegisterBillingWindows();
    RegisterReportWindows();
}
