#pragma once

#include <QString>

// A meter reading as a meter can show it: a finite number from 0 to 999,999,999.99 (nine digits before the point).
// Every place that takes a reading (typed into a window, staged from a workbook, read by the bill engine) holds it
// to this range.
namespace meter {

constexpr double kMaxReading = 999999999.99;

bool IsReading(double value);

// The refusal of a reading outside the range, after the reading's caption ("电表现刻度"):
// "必须是0到999999999.99之间的数".
QString ReadingRule();

} // namespace meter
