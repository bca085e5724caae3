#include "lib/RestrictBase.h"

namespace {

// The number of characters (code points) of a text; a surrogate pair is one character.
qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return count;
}

// The first count characters of a text, never half of a surrogate pair.
QString firstCharacters(const QString &text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype n = 0; n < count && end < text.size(); ++n) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

} // namespace

QString TclassRestrictBase::PadLeft(const QString &value, const QString &pad, int width)
{
    const QString filler = pad.isEmpty() ? QStringLiteral(" ") : pad;
    const qsizetype fillerCount = characterCount(filler);
    const qsizetype limit = width < 0 ? 0 : width;
    QString result = firstCharacters(value, limit);
    for (qsizetype count = characterCount(result); count < limit; count += fillerCount)
        result.prepend(filler);
    return result;
}
