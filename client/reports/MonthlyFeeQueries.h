#pragma once

#include "client/reports/ReportQuery.h"

#include <QString>

namespace platform {
class Dataset;
}

namespace reports {

// The three views of the monthly fee report over stat_yb1: per month, room and tenant what was due, received and
// owed (rent, meter fees, other fees, total).
enum class MonthlyView {
    All, // every group
    Paid, // groups without arrears
    Arrears, // groups with arrears
};

// Refills stat_yb1 for the months of the range and opens the view.
void OpenMonthlyFees(platform::Dataset &rows, const MonthRange &range, MonthlyView view);

// The statement of every group of stat_yb1 as the last view left it, for the printed statement.
QString MonthlyStatementSql();

} // namespace reports
