#pragma once

#include <cmath>

// The large office the report timings run on: per room, tenancies of two years with their check-ins, check-outs
// and monthly bills over ten years (2016-04 to 2026-03), and every month's other income, expenses and wages. Written
// on the default connection, in one transaction, with portable statements.
namespace bench {

constexpr int kReportMonths = 120;

void FillReportData(int rooms);

// What a report's result comes to: its rows and the total of one column.
struct Numbers
{
    int rows = 0;
    double total = 0;
    bool operator==(const Numbers &o) const { return rows == o.rows && std::abs(total - o.total) < 0.005; }
};

} // namespace bench

namespace platform {
class Dataset;
}

namespace bench {

Numbers numbersOf(platform::Dataset &rows, const char *column);

} // namespace bench
