#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace platform::workbook_formats {

// Decodes an XML part's bytes for the parser and looks over the text before the parser gets it, for what would cost
// the parser out of all proportion: a start tag with more attributes than any workbook writes (the parser compares
// each with all before it), or a document type declaration, which no workbook part carries and whose entities could
// bring in markup this scan never sees. The parser is given exactly the text scanned here, never the bytes, so it
// cannot read them another way. A part is UTF-8 or UTF-16 (with or without a byte order mark, told apart by its NUL
// bytes); anything else (UTF-32 among them) is refused. Takes the part piece by piece.
class MarkupScan
{
public:
    static constexpr int kMaxAttributes = 128;

    enum class Encoding { Unknown, Utf8, Utf16 };

    // Decodes the next piece of bytes, adds its text to `text` (what the parser is to get) and looks it over. False
    // once the bytes are in another encoding, are not valid in theirs, or hold half a surrogate pair (which the parser would not get as it is),
    // or the text so far holds either of the above.
    bool accept(const QByteArray &piece, QString &text);
    // No more bytes come: the text held back (all of a part of less than four bytes). False when the bytes end
    // inside a character, as a damaged part does.
    bool finish(QString &text);

    // Known from the part's first four bytes.
    Encoding encoding() const { return m_encoding; }

private:
    // A decoder that tells whether it holds the first bytes of a character, waiting for the rest.
    class Decoder : public QStringDecoder
    {
    public:
        using QStringDecoder::QStringDecoder;
        bool holdsPartOfACharacter() const { return state.remainingChars != 0; }
    };

    enum class State { Text, Open, StartTag, Value, EndTag, Declaration, CommentOpen, Comment, CData, Instruction };

    bool chooseEncoding(const QByteArray &head);
    bool scan(QStringView text);
    bool step(char16_t c);

    State m_state = State::Text;
    char16_t m_quote = 0;
    int m_attributes = 0;
    int m_matched = 0; // characters of "--" or "[CDATA[" seen after "<!", or of a closing "-->", "]]>" or "?>"
    Encoding m_encoding = Encoding::Unknown;
    Decoder m_decoder;
    QByteArray m_head; // the first bytes until the encoding is known
    QChar m_highSurrogate; // the first half of a pair cut between pieces, held for the next
};

} // namespace platform::workbook_formats
