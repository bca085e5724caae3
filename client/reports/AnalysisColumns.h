#pragma once

#include "platform/grid/DataGrid.h"

#include <QList>

// The grid columns of the analysis window's tabs.
namespace reports::analysis {

using Columns = QList<platform::GridColumn>;

// Detail grids of the profit tab (fixed captions).
Columns ProfitIncomeColumns(bool expense);
Columns ProfitBillColumns();
Columns ProfitCheckInColumns();
Columns ProfitCheckOutColumns();

Columns VacancyColumns();
Columns RentInTransitColumns();
Columns DailyRentColumns(); // tab 3
Columns PenaltyColumns(); // tab 4
Columns CheckInColumns(); // tab 5
Columns CheckOutColumns(); // tab 6
Columns DepositColumns(); // tab 7
Columns MoneyTypeColumns(bool expense); // tabs 8 and 9
Columns TenantColumns(platform::Dataset *rooms); // tab 10

} // namespace reports::analysis
