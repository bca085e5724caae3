#include "lib/RestrictBase.h"

QString TclassRestrictBase::PadLeft(const QString &value, const QString &pad, int width)
{
    const QString filler = pad.isEmpty() ? QStringLiteral(" ") : pad;
    const int limit = width < 0 ? 0 : width;
    QString result = value.size() > limit ? value.left(limit) : value;
    while (result.size() < limit)
        result.prepend(filler);
    return result;
}
