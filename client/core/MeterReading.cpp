/*
 * Checks a number against the reading or usage range, turning down infinities and NaN, and gives
 * each range's refusal text.
 */
#include "client/core/MeterReading.h"

#include <cmath>

namespace meter {

bool IsReading(double value)
{
    return std::isfinite(value) && value >= 0 && value <= kMaxReading;
}

QString ReadingRule()
{
    return QStringLiteral("必须是0到999999999.99之间的数");
}

bool IsUsage(double value)
{
    return std::isfinite(value) && value >= 0 && value <= kMaxUsage;
}

QString UsageRule()
{
    return QStringLiteral("必须是0到1999999999.98之间的数");
}

} // namespace meter
