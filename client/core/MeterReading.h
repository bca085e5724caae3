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

// The usage typed for a replaced meter (换表): what the old meter ran up to its last reading and the new one from
// its first, so 0 to twice the largest reading.
constexpr double kMaxUsage = 2 * kMaxReading;
bool IsUsage(double value);
// "必须是0到1999999999.98之间的数", after the usage's caption ("电表用量").
QString UsageRule();

} // namespace meter
