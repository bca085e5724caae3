#pragma once

// The large office the report timings run on: per room, tenancies of two years with their check-ins, check-outs
// and monthly bills over ten years (2016-04 to 2026-03), and every month's other income, expenses and wages. Written
// on the default connection, in one transaction, with portable statements.
namespace bench {

constexpr int kReportMonths = 120;

void FillReportData(int rooms);

} // namespace bench
