#include "platform/workbook/XlsAnswer.h"

#include "platform/workbook/SheetFormats.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace platform::workbook_formats {

namespace {

// The bytes of a row, column or kind field, far more than the helper writes ("%u" is ten digits at most).
constexpr qsizetype kMaxHeadField = 20;
// The bytes of a number's value: "%.17g" writes 24 at most.
constexpr qsizetype kMaxNumber = 32;
// What a line may take beside its text: three fields, their tabs, a number and the newline.
constexpr qint64 kMaxLineBytes = 3 * (kMaxHeadField + 1) + kMaxNumber + 1;
// A character of text takes at most three bytes in UTF-8 (four for a pair of UTF-16 units), or two when escaped.
constexpr qint64 kMaxBytesPerCharacter = 3;
// The most any answer is read to, whatever the limits.
constexpr qint64 kMaxAnswerBytes = 64LL * 1024 * 1024;

char unescaped(char c)
{
    return c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
}

} // namespace

XlsAnswer::XlsAnswer(WorksheetCells &cells, const QString &path)
    : m_cells(cells)
    , m_path(path)
    , m_budget(path, kMaxTextCharacters)
    , m_maxLines(maxLines(cells.limits()))
    , m_maxBytes(maxBytes(cells.limits()))
{ }

qint64 XlsAnswer::maxLines(const WorksheetLimits &limits)
{
    // every cell once, and the word that the sheet goes on
    return qint64(std::max(limits.rows, 0)) * std::max(limits.columns, 0) + 1;
}

qint64 XlsAnswer::maxBytes(const WorksheetLimits &limits)
{
    return std::min(kMaxAnswerBytes, maxLines(limits) * kMaxLineBytes + kMaxBytesPerCharacter * kMaxTextCharacters);
}

void XlsAnswer::read(QByteArrayView piece)
{
    m_bytes += piece.size();
    if (m_bytes > m_maxBytes)
        throw WorkbookError(tooLargeMessage(m_path));
    const char *at = piece.data();
    const char *const end = at + piece.size();
    while (at < end) {
        if (m_field != Field::Value) {
            takeHeadByte(*at++);
            continue;
        }
        const char *const newline = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        takeValue(QByteArrayView(at, newline ? newline : end));
        if (!newline)
            return;
        endLine();
        at = newline + 1;
    }
}

void XlsAnswer::finish()
{
    if (m_field == Field::Value)
        endLine();
    else if (!m_head.isEmpty() || m_field != Field::Row)
        takeHeadByte('\n');
}

void XlsAnswer::takeHeadByte(char c)
{
    if (c == '\t') {
        endHeadField();
    } else if (c != '\n') {
        if (m_head.size() == kMaxHeadField)
            damaged();
        m_head += c;
    } else if (m_field != Field::Row) {
        damaged(); // fewer than four fields
    } else {
        // a line of its own: an empty one, or the word that the sheet goes on past the last row asked for
        if (m_head == "CUT")
            m_cells.markCutOff();
        else if (!m_head.isEmpty())
            damaged();
        m_head.clear();
        countLine();
    }
}

void XlsAnswer::endHeadField()
{
    switch (m_field) {
    case Field::Row:
    case Field::Column: {
        const bool row = m_field == Field::Row;
        const qint64 last = row ? m_cells.limits().rows : m_cells.limits().columns;
        const qint64 n = clampedNumber(QString::fromLatin1(m_head), std::clamp<qint64>(last + 1, 0, INT_MAX));
        if (n < 0)
            damaged();
        (row ? m_row : m_column) = int(n);
        m_field = row ? Field::Column : Field::Kind;
        break;
    }
    case Field::Kind:
        m_kind = m_head == "N" ? Kind::Number
            : m_head == "E"    ? Kind::Error
            : m_head == "F"    ? Kind::Formula
                               : Kind::Text;
        m_kept = m_row >= 1 && m_row <= m_cells.limits().rows && m_column >= 1 && m_column <= m_cells.limits().columns;
        m_field = Field::Value;
        break;
    case Field::Value:
        break;
    }
    m_head.clear();
}

void XlsAnswer::takeValue(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    m_hasValue = true;
    if (m_kind == Kind::Number) {
        if (m_head.size() + bytes.size() > kMaxNumber)
            damaged();
        m_head += bytes;
    } else if (m_kind != Kind::Formula && m_kept) {
        takeText(bytes);
    }
}

void XlsAnswer::takeText(QByteArrayView bytes)
{
    m_unescaped.resize(bytes.size());
    char *out = m_unescaped.data();
    for (const char c : bytes) {
        if (m_escaped) {
            *out++ = unescaped(c);
            m_escaped = false;
        } else if (c == '\\') {
            m_escaped = true;
        } else {
            *out++ = c;
        }
    }
    decodeText(QByteArrayView(m_unescaped.constData(), out - m_unescaped.constData()));
}

void XlsAnswer::decodeText(QByteArrayView bytes)
{
    // straight into the cell's text: a byte gives at most one character, the bytes held from the last piece one more
    const qsizetype size = m_text.size();
    m_text.resize(size + bytes.size() + 1);
    const QChar *end = m_decoder.appendToBuffer(m_text.data() + size, bytes);
    m_text.resize(end - m_text.constData());
    m_budget.spend(m_text.size() - size);
}

void XlsAnswer::endLine()
{
    if (m_kept && m_escaped) {
        // a backslash that ends the value stands for itself
        decodeText("\\");
    }
    if (m_decoder.holdsPartOfACharacter()) {
        m_budget.spend(1);
        m_text += QChar::ReplacementCharacter;
    }
    if (m_text.capacity() > m_text.size() + m_text.size() / 8)
        m_text.squeeze(); // kept in the cell: no room to spare in a sheet of long texts

    WorkbookCell cell;
    switch (m_kind) {
    case Kind::Formula:
        cell = WorkbookCell::formulaWithoutValue();
        break;
    case Kind::Error:
        cell = WorkbookCell::ofError(m_text);
        break;
    case Kind::Number: {
        bool ok = false;
        const double number = m_head.toDouble(&ok);
        cell = ok ? WorkbookCell::ofNumber(number) : WorkbookCell();
        break;
    }
    case Kind::Text:
        // a cell outside the limits is dropped; all that counts is whether it holds something
        cell = WorkbookCell::ofText(m_kept || !m_hasValue ? m_text : QStringLiteral(" "));
        break;
    }
    m_cells.set(m_row, m_column, std::move(cell));

    m_field = Field::Row;
    m_head.clear();
    m_text = QString();
    m_decoder.resetState();
    m_hasValue = false;
    m_escaped = false;
    countLine();
}

void XlsAnswer::countLine()
{
    if (++m_lines > m_maxLines)
        throw WorkbookError(tooLargeMessage(m_path));
}

void XlsAnswer::damaged() const
{
    throw WorkbookError(damagedMessage(m_path));
}

} // namespace platform::workbook_formats
