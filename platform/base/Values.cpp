#include "platform/base/Values.h"

#include <cmath>

namespace platform {

bool IsNumberText(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok); // always the C locale
    return ok && std::isfinite(number);
}

QString LookupKey(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    default:
        return value.toString().toLower();
    }
}

} // namespace platform
