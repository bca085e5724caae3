/*
 * Checks that an identity number has only the allowed characters and lengths, then that it parses
 * as a real number.
 */
#include "client/tenancy/IdNumberFileName.h"

#include "client/tenancy/ascidnum.h"

namespace {

// QChar::isDigit would also accept digits from other scripts; this test accepts only '0' to '9'.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool IsValidIdNumberForFileName(const QString &idNumber)
{
    const qsizetype length = idNumber.size();
    if (length != 15 && length != 18)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = idNumber.at(i);
        const bool lastOf18 = length == 18 && i == length - 1;
        // 'X' passes only as the 18th character. A 15-character number ending in 'X' fails, and so
        // does an 18-character number with an 'X' anywhere else.
        if (!isAsciiDigit(c) && !(lastOf18 && (c == QLatin1Char('X') || c == QLatin1Char('x'))))
            return false;
    }
    TIDNumInfo info;
    return ParseIdNumber(idNumber, info); // a real number: check character and birth date
}
