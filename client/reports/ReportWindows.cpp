#include "client/reports/ReportWindows.h"

#include "client/core/FunctionWindows.h"
#include "client/reports/uQry1.h"

void RegisterReportWindows()
{
    RegisterFunctionWindow(110, [] { return new TfrmQry1; });
}
