// .ods: the first table of content.xml. Repeated rows and cells are expanded only as far as the limits reach, so a
// row repeated two billion times costs no more than the rows asked for; counting stops just past the limits. A
// formula saved without its result reads as such (WorkbookCell::Kind::FormulaWithoutValue), one whose result is an
// error as an error (WorkbookCell::Kind::Error), one whose result is the empty text as a blank.

#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/XmlPart.h"

#include <QDateTime>
#include <QStringList>

#include <utility>
#include <vector>

namespace platform::workbook_formats {

namespace {

const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kCalcExtNs = QStringLiteral("urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0");

// A text:s element stands for this many spaces at most.
constexpr qint64 kMaxSpaces = 1024;
// Spans within spans deeper than this are not text a person typed.
constexpr int kMaxSpanDepth = 64;

// How many rows or cells an element stands for, clamped to `most`, so counts far beyond the sheet cost nothing.
qint64 repeatCount(const QXmlStreamReader &xml, QLatin1String name, qint64 most)
{
    const qint64 n = clampedNumber(xml.attributes().value(kTableNs, name).trimmed(), most);
    return n > 0 ? n : 1;
}

// The text a spreadsheet program shows for a formula that failed: Excel's error names, LibreOffice's "Err:502".
bool isErrorText(QStringView text)
{
    static const QStringList names {QStringLiteral("#NULL!"), QStringLiteral("#DIV/0!"), QStringLiteral("#VALUE!"),
        QStringLiteral("#REF!"), QStringLiteral("#NAME?"), QStringLiteral("#NUM!"), QStringLiteral("#N/A")};
    if (names.contains(text))
        return true;
    if (text.size() != 7 || !text.startsWith(QLatin1String("Err:")))
        return false;
    for (const QChar c : text.mid(4))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

class OdsReader
{
    using Child = XmlPart::Child;

public:
    OdsReader(
        QIODevice &archive, const ZipEntry &content, UnpackBudget &budget, const QString &path, WorksheetCells &cells)
        : m_work(path)
        , m_xml(archive, content, budget, m_work, path)
        , m_path(path)
        , m_cells(cells)
        , m_budget(path, kMaxTextCharacters)
    { }

    void read()
    {
        while (m_xml.next() != QXmlStreamReader::EndDocument) {
            const QXmlStreamReader &x = m_xml.xml();
            if (x.isStartElement() && x.name() == QLatin1String("table") && x.namespaceUri() == kTableNs) {
                readTable();
                return;
            }
        }
        throw WorkbookError(noSheetMessage(m_path));
    }

private:
    bool isTableElement(QLatin1String name) const
    {
        const QXmlStreamReader &x = m_xml.xml();
        return x.name() == name && x.namespaceUri() == kTableNs;
    }

    void readTable()
    {
        const qint64 pastLastRow = qint64(m_cells.limits().rows) + 1;
        qint64 row = 0; // rows before the next, at most one past the last
        m_xml.walkChildren([&] {
            if (isTableElement(QLatin1String("table-row"))) {
                const qint64 repeated = repeatCount(m_xml.xml(), QLatin1String("number-rows-repeated"), pastLastRow);
                if (!readRow(row, repeated))
                    return Child::Stop;
                row = qMin(row + repeated, pastLastRow);
                return Child::Read;
            }
            if (isTableElement(QLatin1String("table-columns")) || isTableElement(QLatin1String("table-column"))
                || isTableElement(QLatin1String("shapes"))) {
                m_xml.skipElement();
                return Child::Read;
            }
            return Child::Enter; // header rows, row groups
        });
    }

    // One row element standing for the rows after `before`; false when reading stops here.
    bool readRow(qint64 before, qint64 repeated)
    {
        std::vector<std::pair<int, WorkbookCell>> cells;
        const qint64 lastRow = m_cells.limits().rows;
        const qint64 lastColumn = m_cells.limits().columns;
        qint64 column = 0; // columns before the next cell, at most one past the last
        const bool whole = m_xml.walkChildren([&] {
            if (!isTableElement(QLatin1String("table-cell")) && !isTableElement(QLatin1String("covered-table-cell"))) {
                m_xml.skipElement();
                return Child::Read;
            }
            if (column >= lastColumn) { // beyond the columns asked
                m_xml.skipElement();
                return Child::Read;
            }
            const qint64 times = repeatCount(m_xml.xml(), QLatin1String("number-columns-repeated"), lastColumn + 1);
            const WorkbookCell value = cellValue();
            if (before >= lastRow) {
                // a row past the last: only whether it holds anything counts
                if (!value.isEmpty()) {
                    m_cells.markCutOff();
                    return Child::Stop;
                }
            } else if (!value.isEmpty()) {
                for (qint64 c = column + 1; c <= qMin(column + times, lastColumn); ++c)
                    cells.emplace_back(int(c), value);
            }
            column = qMin(column + times, lastColumn + 1);
            return Child::Read;
        });
        if (!whole)
            return false;
        if (cells.empty())
            return true;
        for (qint64 r = before + 1; r <= qMin(before + repeated, lastRow); ++r)
            for (const auto &[c, value] : cells)
                m_cells.set(int(r), c, value);
        if (before + repeated > lastRow) {
            m_cells.markCutOff();
            return false;
        }
        return true;
    }

    // The value of the current cell element, whose end it reads.
    WorkbookCell cellValue()
    {
        const QXmlStreamAttributes attributes = m_xml.xml().attributes();
        const QStringView type = attributes.value(kOfficeNs, QLatin1String("value-type"));
        QString text;
        bool firstParagraph = true;
        m_xml.walkChildren([&] {
            if (m_xml.xml().name() == QLatin1String("p") && m_xml.xml().namespaceUri() == kTextNs) {
                if (!firstParagraph)
                    text += QLatin1Char('\n');
                firstParagraph = false;
                text += paragraphText(0);
            } else {
                m_xml.skipElement(); // annotations, subtables, shapes
            }
            return Child::Read;
        });
        const bool formula = attributes.hasAttribute(kTableNs, QLatin1String("formula"));
        // LibreOffice keeps a formula's error as the number 0, the error's name in the paragraph; a writer that
        // does not mark errors leaves only that name
        if (attributes.value(kCalcExtNs, QLatin1String("value-type")) == QLatin1String("error")
            || (formula && isErrorText(text)))
            return WorkbookCell::ofError(text);
        // LibreOffice saves a formula whose result is the empty text with no value type and an empty paragraph (or
        // its own string value type); a writer that calculates nothing leaves both out
        const bool stringResult = attributes.value(kCalcExtNs, QLatin1String("value-type")) == QLatin1String("string");
        if (formula && type.isEmpty() && text.isEmpty() && (!firstParagraph || stringResult))
            return {};
        if (formula && !savedResult(attributes, type))
            return WorkbookCell::formulaWithoutValue();
        if (type == QLatin1String("float") || type == QLatin1String("percentage")
            || type == QLatin1String("currency")) {
            bool ok = false;
            const double number = attributes.value(kOfficeNs, QLatin1String("value")).toDouble(&ok);
            return ok ? WorkbookCell::ofNumber(number) : WorkbookCell::ofText(text);
        }
        if (type == QLatin1String("boolean")) {
            const QStringView value = attributes.value(kOfficeNs, QLatin1String("boolean-value"));
            return WorkbookCell::ofText(
                value == QLatin1String("true") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        }
        if (type == QLatin1String("date")) {
            const QString value = attributes.value(kOfficeNs, QLatin1String("date-value")).toString();
            const QDateTime at = QDateTime::fromString(value.left(19), Qt::ISODate);
            if (at.isValid())
                return WorkbookCell::ofText(at.time() == QTime(0, 0)
                        ? at.date().toString(Qt::ISODate)
                        : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            const QDate day = QDate::fromString(value.left(10), Qt::ISODate);
            return WorkbookCell::ofText(day.isValid() ? day.toString(Qt::ISODate) : text);
        }
        if (type == QLatin1String("string") && attributes.hasAttribute(kOfficeNs, QLatin1String("string-value"))) {
            const QString value = attributes.value(kOfficeNs, QLatin1String("string-value")).toString();
            m_budget.spend(value.size());
            return WorkbookCell::ofText(value);
        }
        return WorkbookCell::ofText(text);
    }

    // Whether a formula cell holds the result it was saved with: a value type and the value that type is kept in.
    // A text result may be kept as the cell's paragraphs alone, even empty ones.
    static bool savedResult(const QXmlStreamAttributes &attributes, QStringView type)
    {
        const auto has = [&](const char *name) { return attributes.hasAttribute(kOfficeNs, QLatin1String(name)); };
        if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency"))
            return has("value");
        if (type == QLatin1String("date"))
            return has("date-value");
        if (type == QLatin1String("time"))
            return has("time-value");
        if (type == QLatin1String("boolean"))
            return has("boolean-value");
        return type == QLatin1String("string");
    }

    // The text of a paragraph or span, whose end it reads: spaces, tabs and line breaks as the elements say.
    QString paragraphText(int nesting)
    {
        if (nesting > kMaxSpanDepth)
            throw WorkbookError(damagedMessage(m_path));
        QString text;
        m_xml.walkChildren(
            [&] {
                const QXmlStreamReader &x = m_xml.xml();
                if (x.namespaceUri() != kTextNs) {
                    m_xml.skipElement();
                } else if (x.name() == QLatin1String("s")) {
                    bool ok = false;
                    const qint64 n = x.attributes().value(kTextNs, QLatin1String("c")).toLongLong(&ok);
                    const qint64 spaces = ok ? qBound<qint64>(0, n, kMaxSpaces) : 1;
                    m_budget.spend(spaces);
                    text += QString(qsizetype(spaces), QLatin1Char(' '));
                    m_xml.skipElement();
                } else if (x.name() == QLatin1String("tab")) {
                    text += QLatin1Char('\t');
                    m_xml.skipElement();
                } else if (x.name() == QLatin1String("line-break")) {
                    text += QLatin1Char('\n');
                    m_xml.skipElement();
                } else if (x.name() == QLatin1String("note") || x.name() == QLatin1String("ruby-text")) {
                    m_xml.skipElement();
                } else {
                    text += paragraphText(nesting + 1); // span, link and the like
                }
                return Child::Read;
            },
            [&] {
                m_budget.spend(m_xml.xml().text().size());
                text += m_xml.xml().text();
            });
        return text;
    }

    ParseBudget m_work;
    XmlPart m_xml;
    QString m_path;
    WorksheetCells &m_cells;
    TextBudget m_budget;
};

} // namespace

void readOdsWorkbook(
    QIODevice &archive, const ZipDirectory &directory, UnpackBudget &budget, const QString &path, WorksheetCells &cells)
{
    const ZipEntry *content = directory.find(QStringLiteral("content.xml"));
    if (!content)
        throw WorkbookError(damagedMessage(path));
    OdsReader(archive, *content, budget, path, cells).read();
}

} // namespace platform::workbook_formats
