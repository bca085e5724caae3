#pragma once

#include "platform/workbook/WorksheetCells.h"
#include "platform/workbook/XmlPart.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace platform::workbook_formats {

// The answer of kelvora-xls (see XlsCellsHelper.cpp), read piece by piece as it comes, so that what it costs
// follows what is kept, not what the helper writes: a cell outside the limits is dropped as its line passes, and
// only the text of the cells kept is decoded, counted against the text the other readers keep. An answer longer than
// the limits can hold (more lines than cells, more bytes than those lines and that text take) is refused as too
// large as soon as it passes that; a line that is not the helper's is damage. Both throw WorkbookError.
class XlsAnswer
{
public:
    XlsAnswer(WorksheetCells &cells, const QString &path);

    // The next piece of the answer, cut anywhere.
    void read(QByteArrayView piece);
    // The answer has ended: takes its last line when the newline is missing.
    void finish();

private:
    // What an answer for these limits may hold.
    static qint64 maxLines(const WorksheetLimits &limits);
    static qint64 maxBytes(const WorksheetLimits &limits);

    enum class Field { Row, Column, Kind, Value };
    enum class Kind { Text, Number, Error, Formula };

    // A decoder that tells whether it holds the first bytes of a character, waiting for the rest.
    class Decoder : public QStringDecoder
    {
    public:
        Decoder()
            : QStringDecoder(QStringDecoder::Utf8)
        { }
        bool holdsPartOfACharacter() const { return state.remainingChars != 0; }
    };

    void takeHeadByte(char c);
    void endHeadField();
    void takeValue(QByteArrayView bytes);
    void takeText(QByteArrayView bytes);
    void decodeText(QByteArrayView bytes);
    void endLine();
    void countLine();
    [[noreturn]] void damaged() const;

    WorksheetCells &m_cells;
    QString m_path;
    TextBudget m_budget;
    qint64 m_maxLines;
    qint64 m_maxBytes;
    qint64 m_lines = 0;
    qint64 m_bytes = 0;

    // the line being read
    Field m_field = Field::Row;
    QByteArray m_head; // the field being read before the value, or a number's value
    int m_row = 0; // clamped to one past the limits
    int m_column = 0;
    Kind m_kind = Kind::Text;
    bool m_kept = false; // inside the limits: its text is decoded
    bool m_hasValue = false; // the value has bytes
    bool m_escaped = false; // a backslash waits for the byte it escapes
    QString m_text;
    Decoder m_decoder;
    QByteArray m_unescaped; // a piece of the value, unescaped
};

} // namespace platform::workbook_formats
