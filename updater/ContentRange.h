#pragma once

#include <QByteArray>

#include <optional>

namespace skelvan {

// The value of an HTTP "Content-Range" header: "bytes first-last/length", the length "*" when unknown
// (then -1), or "bytes */length" for an unsatisfiable range (then first and last are -1).
struct ContentRange
{
    qint64 first = -1;
    qint64 last = -1;
    qint64 length = -1;
};

// Nothing when the text is not such a value (or its numbers do not fit 64 bits).
std::optional<ContentRange> ParseContentRange(const QByteArray &value);

// A non-negative decimal number of up to 64 bits, blanks around it allowed; nothing otherwise.
std::optional<qint64> ParseByteCount(const QByteArray &text);

} // namespace skelvan
