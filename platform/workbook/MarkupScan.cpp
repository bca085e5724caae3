#include "platform/workbook/MarkupScan.h"

namespace platform::workbook_formats {

namespace {

constexpr char16_t kCData[] = u"[CDATA[";
constexpr int kCDataLength = 7;

} // namespace

bool MarkupScan::accept(const QByteArray &piece)
{
    QByteArray bytes = m_pending + piece;
    m_pending.clear();
    if (m_unitBytes == 0) {
        if (bytes.size() < 4) {
            m_pending = bytes;
            return true;
        }
        const auto b = [&](int i) { return static_cast<unsigned char>(bytes.at(i)); };
        if ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) == '<' && b(2) == 0 && b(3) == '?')) {
            m_unitBytes = 2;
            m_bigEndian = true;
        } else if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == '<' && b(1) == 0 && b(2) == '?' && b(3) == 0)) {
            m_unitBytes = 2;
        } else {
            m_unitBytes = 1;
        }
    }
    if (m_unitBytes == 1) {
        for (const char c : bytes)
            if (!step(char16_t(static_cast<unsigned char>(c))))
                return false;
        return true;
    }
    const qsizetype whole = bytes.size() - bytes.size() % 2;
    for (qsizetype i = 0; i < whole; i += 2) {
        const auto hi = static_cast<unsigned char>(bytes.at(m_bigEndian ? i : i + 1));
        const auto lo = static_cast<unsigned char>(bytes.at(m_bigEndian ? i + 1 : i));
        if (!step(char16_t((hi << 8) | lo)))
            return false;
    }
    m_pending = bytes.mid(whole);
    return true;
}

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
        if (c == u'>' && m_matched >= 2)
            m_state = State::Text;
        m_matched = c == u'-' ? qMin(m_matched + 1, 2) : 0;
        break;
    case State::CData:
        if (c == u'>' && m_matched >= 2)
            m_state = State::Text;
        m_matched = c == u']' ? qMin(m_matched + 1, 2) : 0;
        break;
    case State::Instruction:
        if (c == u'>' && m_matched > 0)
            m_state = State::Text;
        m_matched = c == u'?' ? 1 : 0;
        break;
    }
    return true;
}

} // namespace platform::workbook_formats
