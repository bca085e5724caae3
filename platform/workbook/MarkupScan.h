#pragma once

#include <QByteArray>

namespace platform::workbook_formats {

// Looks over an XML part's bytes before the parser gets them, for what would cost the parser out of all proportion:
// a start tag with more attributes than any workbook writes (the parser compares each with all before it), or a
// document type declaration, which no workbook part carries and whose entities could bring in markup this scan
// never sees. Takes the part piece by piece, in UTF-8 or UTF-16.
class MarkupScan
{
public:
    static constexpr int kMaxAttributes = 128;

    // False once the bytes so far hold either.
    bool accept(const QByteArray &piece);

private:
    enum class State { Text, Open, StartTag, Value, EndTag, Declaration, CommentOpen, Comment, CData, Instruction };

    bool step(char16_t c);

    State m_state = State::Text;
    char16_t m_quote = 0;
    int m_attributes = 0;
    int m_matched = 0; // characters of "--" or "[CDATA[" seen after "<!", or of a closing "-->", "]]>" or "?>"
    // How the part is encoded, decided by its first bytes: 1 byte (UTF-8 and the like) or 2 bytes a unit.
    int m_unitBytes = 0;
    bool m_bigEndian = false;
    QByteArray m_pending; // the first bytes until the encoding is known, or half a UTF-16 unit
};

} // namespace platform::workbook_formats
