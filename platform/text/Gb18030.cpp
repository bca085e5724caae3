/*
 * Converts between GB18030 bytes and Qt strings through an ICU converter that is opened for each
 * call and closed by a unique_ptr deleter. It also decodes text of unknown encoding by accepting
 * strict UTF-8 first and falling back to GB18030. Every failure path returns an empty string or
 * array, and ICU errors are also logged.
 */
#include "platform/text/Gb18030.h"

#include <QtGlobal>

#include <limits>
#include <memory>
#include <unicode/ucnv.h>

namespace platform::text {

namespace {

struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Returns null when ICU cannot open the converter, so each caller checks before use.
Converter openGb18030()
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("GB18030", &status));
    if (U_FAILURE(status)) {
        qWarning("GB18030 converter unavailable: %s", u_errorName(status));
        return nullptr;
    }
    return converter;
}

// Longer inputs are refused so that sizes cast to int32_t for ICU stay in range, leaving room for
// GB18030's up to four bytes per character.
constexpr qsizetype maxIcuLength = std::numeric_limits<int32_t>::max() / 4;

} // namespace

QString fromGb18030(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxIcuLength)
        return QString();
    Converter converter = openGb18030();
    if (!converter)
        return QString();

    // One byte never yields more than one UTF-16 unit; one extra unit leaves room for the terminator.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
        bytes.constData(), int32_t(bytes.size()), &status);
    // A fallback: ICU has reported the needed length, so the buffer grows to it plus the
    // terminator and the conversion runs again.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length + 1);
        status = U_ZERO_ERROR;
        // Clears the state the failed pass left in the converter, so the second pass starts clean.
        ucnv_reset(converter.get());
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()), bytes.constData(),
            int32_t(bytes.size()), &status);
    }
    if (U_FAILURE(status)) {
        qWarning("GB18030 decoding failed: %s", u_errorName(status));
        return QString();
    }
    // Drops the spare terminator unit the buffer reserved.
    text.truncate(length);
    return text;
}

QByteArray toGb18030(const QString &text)
{
    if (text.isEmpty() || text.size() > maxIcuLength)
        return QByteArray();
    Converter converter = openGb18030();
    if (!converter)
        return QByteArray();

    // A worst-case size for the text at the converter's largest character, so one pass suffices;
    // the extra byte holds the terminator.
    QByteArray bytes(
        UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter.get())) + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), bytes.data(), int32_t(bytes.size()),
        reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), &status);
    if (U_FAILURE(status)) {
        qWarning("GB18030 encoding failed: %s", u_errorName(status));
        return QByteArray();
    }
    bytes.truncate(length);
    return bytes;
}

// Checks each sequence from its lead byte. For E4 B8 AD, a three-byte lead with value 0x4 builds
// 0x4E2D, which is above the 0x800 minimum, so it passes. For C0 80, the value built is 0, which
// is below 0x80, so it is refused as overlong.
bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int extra;
        char32_t codePoint;
        char32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = lead & 0x07;
            minimum = 0x10000;
        } else {
            return false; // stray continuation byte or 0xF8..0xFF
        }
        // A lead needing `extra` continuation bytes needs extra + 1 bytes left; fewer means the
        // sequence is cut off.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

QString decodeLegacyText(const QByteArray &bytes)
{
    // ASCII and empty input pass here and never reach GB18030.
    if (isValidUtf8(bytes)) {
        const QByteArray bom("\xEF\xBB\xBF");
        return QString::fromUtf8(bytes.startsWith(bom) ? bytes.sliced(bom.size()) : bytes);
    }
    QString text = fromGb18030(bytes);
    if (text.startsWith(QChar(0xFEFF))) // GB18030 byte order mark 84 31 95 33
        text.remove(0, 1);
    return text;
}

} // namespace platform::text
