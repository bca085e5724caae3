/*
 * Registers each report, query and analysis window under a function number. Each call passes
 * RegisterFunctionWindow a lambda that builds a new window with `new` every time it is invoked,
 * rather than passing a window itself. Every window is constructed with its default arguments, so
 * TfrmQry1 gets an empty ActionFinder.
 */
#include "client/reports/ReportWindows.h"

#include "client/core/FunctionWindows.h"
#include "client/reports/uQry1.h"
#include "client/reports/uQry_cb.h"
#include "client/reports/uQry_money.h"
#include "client/reports/uQry_money_day.h"
#include "client/reports/uQry_qtfy.h"
#include "client/reports/uQry_rz.h"
#include "client/reports/uQry_sd1.h"
#include "client/reports/uQry_sdykbb.h"
#include "client/reports/uQry_tf.h"
#include "client/reports/uStat_day.h"
#include "client/reports/uStat_mx.h"
#include "client/reports/uStat_yb.h"
#include "client/reports/uylfx.h"

void RegisterReportWindows()
{
    RegisterFunctionWindow(110, [] { return new TfrmQry1; });
    RegisterFunctionWindow(2, [] { return new TfrmStat_mx; });
    RegisterFunctionWindow(115, [] { return new TfrmStat_yb; });
    // Numbers 115 and 74 both build TfrmStat_yb, and each call of either lambda creates its own
    // instance.
    RegisterFunctionWindow(74, [] { return new TfrmStat_yb; });
    RegisterFunctionWindow(75, [] { return new TfrmStat_day; });
    RegisterFunctionWindow(52, [] { return new TfrmQry_cb; });
    RegisterFunctionWindow(53, [] { return new TfrmQry_money; });
    RegisterFunctionWindow(90, [] { return new TfrmQry_tf; });
    RegisterFunctionWindow(113, [] { return new TfrmQry_rz; });
    RegisterFunctionWindow(119, [] { return new TfrmQry_money_day; });
    RegisterFunctionWindow(116, [] { return new TfrmQry_sd1; });
    RegisterFunctionWindow(117, [] { return new TfrmQry_sdykbb; });
    // Both 117 and 118 sit next to the other meter reports, but 118 builds TfrmQry_zdb rather than
    // a TfrmQry_sd* class.
    RegisterFunctionWindow(118, [] { return new TfrmQry_zdb; });
    RegisterFunctionWindow(6, [] { return new TfrmQry_qtfy; });
    RegisterFunctionWindow(10, [] { return new Tfrm_ylfx; });
}
