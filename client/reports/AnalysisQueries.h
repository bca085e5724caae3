#pragma once

#include "client/reports/ReportQuery.h"

#include <QDate>

namespace platform {
class Dataset;
}

// The queries of the analysis window. Chart rows have the value hj and the label rq (the tenant-type pie: xx).
namespace reports {

// The rows the profit tab shows.
struct ProfitRows
{
    platform::Dataset &chart; // per month: hj, rq (yyyymm)
    platform::Dataset &otherIncome; // other income rows
    platform::Dataset &bills; // bills of the months, by month
    platform::Dataset &expenses; // other expense rows
    platform::Dataset &checkIns; // check-ins, by charge date
    platform::Dataset &checkOuts; // check-outs, by check-out date
};

// The profit of each month from firstMonth to lastMonth (yyyymm): other income, check-in receipts and the amounts due
// of the bills of the month (paid or not) less refunds and other expenses. Nothing when the start lies after the end.
void OpenProfit(const ProfitRows &rows, int firstMonth, int lastMonth);

// The rent still to come this month (see RentInTransitInsert), settlement days beyond the month's end on its last day.
void OpenRentInTransit(platform::Dataset &rows, const QDate &today);

// Money received on bills per day, and the lines behind it (ReceivedLinesSql), those above 0 only: paid bills on
// their payment day with what was received that day, instalments on the day they were collected.
void OpenDailyRent(platform::Dataset &chart, platform::Dataset &rows, const QDate &first, const QDate &last);
// Check-outs with a penalty above 0, by check-out day: penalties per day, and the check-outs.
void OpenPenalties(platform::Dataset &chart, platform::Dataset &rows, const QDate &first, const QDate &last);
// Tenancies by contract start day, current or ended: count per day, and the tenancies.
void OpenCheckInFrequency(platform::Dataset &chart, platform::Dataset &rows, const QDate &first, const QDate &last);
// Check-outs by check-out day: count per day, and the check-outs.
void OpenCheckOutFrequency(platform::Dataset &chart, platform::Dataset &rows, const QDate &first, const QDate &last);
// The current tenancies with their deposits.
void OpenCurrentDeposits(platform::Dataset &rows);
// Other income (flag 8) or other expense (flag 23) rows dated in the days: total per type (rq), and the rows.
void OpenMoneyTypes(platform::Dataset &pie, platform::Dataset &rows, int flag, const QDate &first, const QDate &last);

enum class TenantSelection {
    All,
    Current, // with a current tenancy
    Former, // without one, also tenants never let a room
};
// Tenants per tenant type (xx; an empty and a missing type are one slice), and the tenants.
void OpenTenantTypes(platform::Dataset &pie, platform::Dataset &rows, TenantSelection selection);

} // namespace reports
