/*
 * Decodes an XML part piece by piece and runs every decoded UTF-16 unit through a state machine
 * before the text is handed on. accept holds the first four bytes to pick the encoding and keeps a
 * high surrogate cut between pieces, then calls scan, which steps surrogate pairs and single
 * units. finish flushes a short head and refuses bytes that end mid-character. The scanner's state
 * lives in members, so a tag or comment split between pieces is followed as if whole.
 */
#include "platform/workbook/MarkupScan.h"

#include <utility>

namespace platform::workbook_formats {

namespace {

constexpr char16_t kCData[] = u"[CDATA[";
constexpr int kCDataLength = 7;

} // namespace

bool MarkupScan::chooseEncoding(const QByteArray &head)
{
    // Bytes past the end read as -1, so a short head never matches a zero test.
    const auto b = [&](qsizetype i) { return i < head.size() ? static_cast<unsigned char>(head.at(i)) : -1; };
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        encoding = QStringConverter::Utf8;
    } else if ((b(0) == 0 && b(1) == 0) || (b(2) == 0 && b(3) == 0)) {
        return false; // UTF-32 (or UCS-4), with its mark or without
    } else if ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) > 0)) {
        encoding = QStringConverter::Utf16BE;
    } else if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) > 0 && b(1) == 0)) {
        encoding = QStringConverter::Utf16LE;
    }
    m_encoding = encoding == QStringConverter::Utf8 ? Encoding::Utf8 : Encoding::Utf16;
    m_decoder = Decoder(encoding);
    return true;
}

bool MarkupScan::accept(const QByteArray &piece, QString &text)
{
    QByteArray bytes = piece;
    if (m_encoding == Encoding::Unknown) {
        m_head += piece;
        // Pieces are gathered until four bytes are known; finish handles a part shorter than that.
        if (m_head.size() < 4)
            return true;
        if (!chooseEncoding(m_head))
            return false;
        // The whole head, not just this piece, is decoded once the encoding is known.
        bytes = std::exchange(m_head, QByteArray());
    }
    QString decoded = m_decoder(bytes);
    if (m_decoder.hasError())
        return false; // bytes no UTF-8 (or UTF-16) can hold: the parser would be given U+FFFD in their place
    // A high surrogate held from the previous piece joins this text first, so scan sees the pair
    // whole instead of refusing a lone half.
    if (!m_highSurrogate.isNull())
        decoded.prepend(std::exchange(m_highSurrogate, QChar()));
    if (!decoded.isEmpty() && decoded.back().isHighSurrogate()) {
        m_highSurrogate = decoded.back();
        decoded.chop(1);
    }
    if (!scan(decoded))
        return false;
    text += decoded;
    return true;
}

bool MarkupScan::finish(QString &text)
{
    // Handles a part of one to three bytes. With missing bytes read as -1, a single byte picks
    // UTF-8, and 3C 00 picks UTF-16LE.
    if (m_encoding == Encoding::Unknown && !m_head.isEmpty()) {
        if (!chooseEncoding(m_head))
            return false;
        const QString decoded = m_decoder(std::exchange(m_head, QByteArray()));
        if (m_decoder.hasError() || !scan(decoded))
            return false;
        text += decoded;
    }
    // half a character or half a pair at the very end
    return !m_decoder.holdsPartOfACharacter() && m_highSurrogate.isNull();
}

bool MarkupScan::scan(QStringView text)
{
    // Half a surrogate pair (UTF-16 lets one through) is refused: the parser would be given a "?" in its place.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (!step(c.unicode()) || !step(text.at(++i).unicode()))
                return false;
        } else if (c.isSurrogate() || !step(c.unicode())) {
            return false;
        }
    }
    return true;
}

// The character after '<' is consumed by Open, which picks the construct and resets m_matched.
// Quoted values are skipped whole, so a '>' inside one does not end a tag, and each opening quote
// counts one attribute.
bool MarkupScan::step(char16_t c)
{
    switch (m_state) {
    case State::Text:
        if (c == u'<')
            m_state = State::Open;
        break;
    case State::Open:
        m_matched = 0;
        if (c == u'!') {
            m_state = State::Declaration;
        } else if (c == u'?') {
            m_state = State::Instruction;
        } else if (c == u'/') {
            m_state = State::EndTag;
        } else {
            m_state = State::StartTag;
            m_attributes = 0;
        }
        break;
    case State::StartTag:
        if (c == u'"' || c == u'\'') {
            if (++m_attributes > kMaxAttributes)
                return false;
            m_quote = c;
            m_state = State::Value;
        } else if (c == u'>') {
            m_state = State::Text;
        }
        break;
    case State::Value:
        if (c == m_quote)
            m_state = State::StartTag;
        break;
    case State::EndTag:
        if (c == u'>')
            m_state = State::Text;
        break;
    // '<!DOCTYPE' fails here at 'D', which refuses a document type declaration; '<![CDATA[' is
    // matched one character at a time.
    case State::Declaration: // after "<!": a comment or a CDATA section, nothing else
        if (m_matched == 0 && c == u'-') {
            m_state = State::CommentOpen;
        } else if (c == kCData[m_matched]) {
            if (++m_matched == kCDataLength) {
                m_state = State::CData;
                m_matched = 0;
            }
        } else {
            return false;
        }
        break;
    case State::CommentOpen:
        if (c != u'-')
            return false;
        m_state = State::Comment;
        m_matched = 0;
        break;
    case State::Comment:
        // The '>' is tested before the dash count updates. '-->' ends the comment, and so does
        // '--->' because the count caps at 2; '<!-->' does not, since the opening dashes left the
        // count at 0.
        if (c == u'>' && m_matched >= 2)
            m_state = State::Text;
        m_matched = c == u'-' ? qMin(m_matched + 1, 2) : 0;
        break;
    case State::CData:
        if (c == u'>' && m_matched >= 2)
            m_state = State::Text;
        m_matched = c == u']' ? qMin(m_matched + 1, 2) : 0;
        break;
    // The '?' after '<' was consumed by Open, so '<?>' does not end the instruction.
    case State::Instruction:
        if (c == u'>' && m_matched > 0)
            m_state = State::Text;
        m_matched = c == u'?' ? 1 : 0;
        break;
    }
    return true;
}

} // namespace platform::workbook_formats
