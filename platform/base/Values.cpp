#include "platform/base/Values.h"

#include <cmath>

namespace platform {

std::optional<double> NumberFromText(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace platform
