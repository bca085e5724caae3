/*
 * Parses the Content-Range header and the bare byte counts that the downloader checks a 206 answer
 * against. ParseContentRange strips "bytes ", splits the rest at the slash, reads the length first
 * so the range can be checked against it, and reads every number through ParseByteCount. For
 * example, "bytes 100-199/1000" gives first 100, last 199 and length 1000.
 */
#include "updater/ContentRange.h"

namespace skelvan {

std::optional<qint64> ParseByteCount(const QByteArray &text)
{
    const QByteArray digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    // Only digits pass, because toLongLong would also accept a sign, so "+5" or "-5" is refused
    // here; a count too large for 64 bits makes ok false.
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<ContentRange> ParseContentRange(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    if (!text.toLower().startsWith("bytes "))
        return std::nullopt;
    const QByteArray rangeText = text.mid(6).trimmed();
    const qsizetype slash = rangeText.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArray range = rangeText.left(slash).trimmed();
    const QByteArray length = rangeText.mid(slash + 1).trimmed();

    ContentRange result;
    if (length != "*") {
        const auto n = ParseByteCount(length);
        if (!n)
            return std::nullopt;
        result.length = *n;
    }
    if (range == "*")
        return result.length < 0 ? std::nullopt : std::optional(result);
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const auto first = ParseByteCount(range.left(dash));
    const auto last = ParseByteCount(range.mid(dash + 1));
    // The range must run forwards and stay below a known length: "bytes 0-999/1000" passes, "bytes
    // 0-1000/1000" and "bytes 5-4/1000" do not.
    if (!first || !last || *last < *first || (result.length >= 0 && *last >= result.length))
        return std::nullopt;
    result.first = *first;
    result.last = *last;
    return result;
}

} // namespace skelvan
