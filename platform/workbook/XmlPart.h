#pragma once

#include "platform/workbook/MarkupScan.h"
#include "platform/workbook/ZipMemberStream.h"

#include <QString>

#include <QXmlStreamReader>
#include <functional>
#include <vector>

namespace platform::workbook_formats {

// An amount counted across the whole workbook: a hostile file cannot make it pass the limit. Throws WorkbookError
// (too large) when the limit is passed.
class WorkbookBudget
{
public:
    WorkbookBudget(const QString &path, qint64 limit)
        : m_path(path)
        , m_left(limit)
    { }
    void spend(qint64 amount);

private:
    QString m_path;
    qint64 m_left;
};

// The text a reader keeps, in characters.
using TextBudget = WorkbookBudget;

// The parser's work on all the XML parts of one workbook. Each token counts 1; a start tag counts 4 more for each
// attribute (namespace declarations included), and (1 + attributes) / 32 for each namespace declaration in scope,
// since the parser looks up every prefix through all of them. Throws WorkbookError (too large) when the limit is
// passed.
class ParseBudget : public WorkbookBudget
{
public:
    // A sheet of 5,000 rows of a dozen cells costs under 2.5 million, LibreOffice's three dozen namespaces included;
    // the parser takes about a tenth of a second a million.
    static constexpr qint64 kMaxWork = 20'000'000;

    explicit ParseBudget(const QString &path)
        : WorkbookBudget(path, kMaxWork)
    { }
};

// One XML member of a zip workbook, parsed as it is unpacked, its bytes counted in the workbook's budget and the
// parser's work in the workbook's parse budget. Throws WorkbookError: damaged (also for markup no workbook holds:
// elements nested ever deeper, a start tag with attributes by the thousand, namespace declarations by the hundred,
// a document type, an encoding other than UTF-8 or UTF-16), too large.
class XmlPart
{
public:
    // Real parts declare a few dozen namespaces, on their root element.
    static constexpr int kMaxNamespacesInScope = 256;

    XmlPart(QIODevice &archive, const ZipEntry &entry, UnpackBudget &budget, ParseBudget &work, const QString &path);

    QXmlStreamReader::TokenType next();
    QXmlStreamReader &xml() { return m_xml; }
    const QXmlStreamReader &xml() const { return m_xml; }
    // What a walk does with a child element at its start: the callback read it to its end (or skipped it), the walk
    // goes into it (its own children come next), or the walk ends here and leaves the rest unread.
    enum class Child { Read, Enter, Stop };
    // Walks the current element's content to its end: atChild at the start of each child element met (at any depth
    // entered), atText at each piece of characters. False when atChild stopped the walk.
    bool walkChildren(const std::function<Child()> &atChild, const std::function<void()> &atText = {});
    // Moves past the end of the current element.
    void skipElement();
    // The characters up to the end of the current element, nested elements included; each counted in the budget.
    QString elementText(TextBudget &budget);
    // An attribute by its local name, whatever its prefix.
    QString attribute(QStringView localName) const;

private:
    [[noreturn]] void damaged() const;
    // Decodes and scans the next piece of the part into `text`; notes the part's end.
    void feed(QString &text);
    void count(QXmlStreamReader::TokenType token);

    ZipMemberStream m_stream;
    MarkupScan m_scan;
    QXmlStreamReader m_xml;
    QString m_path;
    bool m_allFed = false;
    qint64 m_fedSinceToken = 0; // bytes given to the parser since it last delivered a token
    ParseBudget &m_work;
    std::vector<int> m_declared; // namespace declarations of each element open
    qint64 m_inScope = 0; // their sum
};

} // namespace platform::workbook_formats
