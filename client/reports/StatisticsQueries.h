#pragma once

#include "client/reports/ReportQuery.h"

#include <array>
#include <functional>

namespace platform {
class Dataset;
}

namespace reports {

// Called after each step of a refresh with the steps done and the steps in all.
using Progress = std::function<void(int done, int steps)>;

// The fee statistics of one month (yyyymm) in cb1: a line per bill of the month (received 0 when unpaid), a line per
// check-in of the month of a room without a bill, a line per check-out (by settlement date) of a room not listed
// otherwise; every line of a room carries the room's current check-in and its check-out of the month. Opens the
// lines of known rooms with their office (glc).
void OpenFeeStatistics(platform::Dataset &rows, int month, const Progress &progress = {});

// The master water meter (zsb) or the master electricity meter (zdb) of the bills.
enum class MasterMeter { Water, Power };

// The meter fees of the bills of the months, per office, month and master meter, of the meters switched on (hot
// water, cold water, electricity, gas). Only fees above 0 count.
void OpenMeterTotals(
    platform::Dataset &rows, const MonthRange &range, MasterMeter meter, const std::array<bool, 4> &meters);

// One line per row of other income, advance rent, other expense, depreciation and deposit refund dated in the months,
// with its amount in the kind's column and the signed total hj. Raises (AppError) when an advance-rent amount in the
// range is not a number.
void OpenOtherFees(platform::Dataset &rows, const MonthRange &range);

} // namespace reports
