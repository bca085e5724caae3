#pragma once

#include <QString>

#include <array>

namespace platform {
class Dataset;
}

// The usage anomalies of a reading month: bills whose usage of a meter rose over the previous month's by strictly
// more than the meter's threshold, collected in the per-connection table ycfx.

// The thresholds as whole numbers (empty counts as 0, which switches a meter off). Raises platform::AppError naming
// the meter when one is no whole number.
std::array<int, 4> AnomalyThresholdsFromTexts(
    const std::array<QString, 4> &texts, const std::array<QString, 4> &meterNames);

// Empties ycfx and fills it for the month (yyyymm), in one transaction. The rows added.
int RunAnomalyAnalysis(int month, const std::array<int, 4> &thresholds, const std::array<QString, 4> &meterNames);

void OpenAnomalies(platform::Dataset &query);
