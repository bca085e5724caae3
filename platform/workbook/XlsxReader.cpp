// .xlsx: the package relationships lead to the workbook, the workbook's first sheet in order to its part; shared
// strings are decoded once and shared by every cell that uses them. Formulas give their saved results; one saved
// without a result reads as such (WorkbookCell::Kind::FormulaWithoutValue), and so does every formula of a workbook
// that asks to be calculated in full when opened (fullCalcOnLoad): XlsxWriter, libxlsxwriter and openpyxl ask so
// and save 0, or a value their caller made up, as every formula's result.

#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/XmlPart.h"

#include <QHash>
#include <QList>

namespace platform::workbook_formats {

namespace {

// What every shared string costs beyond its characters, so that a flood of empty ones is bounded too.
constexpr qint64 kStringOverhead = 8;
// Far more sheets or relationships than any workbook has.
constexpr qsizetype kMaxListed = 10000;

struct Relationship
{
    QString type;
    QString target; // resolved to a member name
};

// The member name a relationship's target names: absolute ("/xl/x.xml") or relative to the source's folder.
QString resolvePart(const QString &folder, const QString &target)
{
    const QString joined = target.startsWith(QLatin1Char('/')) ? target : folder + target;
    QStringList parts;
    for (const QString &segment : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (segment != QLatin1String("."))
            parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

QString folderOf(const QString &part)
{
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isElement(QXmlStreamReader &xml, QLatin1String name)
{
    return xml.isStartElement() && xml.name() == name;
}

class XlsxReader
{
public:
    XlsxReader(QIODevice &archive, const ZipDirectory &directory, UnpackBudget &budget, ParseBudget &work,
        const QString &path, WorksheetCells &cells)
        : m_archive(archive)
        , m_directory(directory)
        , m_unpack(budget)
        , m_work(work)
        , m_path(path)
        , m_cells(cells)
        , m_budget(path, kMaxTextCharacters)
    { }

    void read()
    {
        QString workbook = QStringLiteral("xl/workbook.xml");
        for (const Relationship &r : relationships(QString()))
            if (r.type.endsWith(QLatin1String("/officeDocument"))) {
                workbook = r.target;
                break;
            }
        const QHash<QString, Relationship> links = relationshipsById(workbook);
        QString sheet;
        for (const QString &id : sheetIds(workbook)) {
            const auto link = links.constFind(id);
            if (link != links.constEnd() && link->type.endsWith(QLatin1String("/worksheet"))) {
                sheet = link->target;
                break;
            }
        }
        if (sheet.isEmpty())
            throw WorkbookError(noSheetMessage(m_path));
        if (!m_directory.find(sheet))
            throw WorkbookError(damagedMessage(m_path));
        for (const Relationship &r : links)
            if (r.type.endsWith(QLatin1String("/sharedStrings"))) {
                readSharedStrings(r.target);
                break;
            }
        readSheet(sheet);
    }

private:
    XmlPart open(const QString &member) const
    {
        const ZipEntry *entry = m_directory.find(member);
        if (!entry)
            throw WorkbookError(damagedMessage(m_path));
        return XmlPart(m_archive, *entry, m_unpack, m_work, m_path);
    }

    // The relationships of a part ("" for the package), by id; none when the part has no relationships.
    QHash<QString, Relationship> relationshipsById(const QString &part) const
    {
        QHash<QString, Relationship> result;
        const QString folder = folderOf(part);
        const QString member = folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
        if (!m_directory.find(member))
            return result;
        XmlPart xml = open(member);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (isElement(xml.xml(), QLatin1String("Relationship"))
                && xml.attribute(u"TargetMode") != QLatin1String("External"))
                result.insert(
                    xml.attribute(u"Id"), {xml.attribute(u"Type"), resolvePart(folder, xml.attribute(u"Target"))});
            if (result.size() > kMaxListed)
                throw WorkbookError(damagedMessage(m_path));
        }
        return result;
    }

    QList<Relationship> relationships(const QString &part) const { return relationshipsById(part).values(); }

    // The relationship ids of the workbook's sheets, in workbook order; notes whether the workbook asks to be
    // calculated in full when opened.
    QStringList sheetIds(const QString &workbook)
    {
        QStringList ids;
        XmlPart xml = open(workbook);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (isElement(xml.xml(), QLatin1String("sheet")))
                ids << xml.attribute(u"id");
            if (isElement(xml.xml(), QLatin1String("calcPr"))) {
                const QString full = xml.attribute(u"fullCalcOnLoad").trimmed();
                m_calculatedOnLoad = full == QLatin1String("1") || full == QLatin1String("true");
            }
            if (ids.size() > kMaxListed)
                throw WorkbookError(damagedMessage(m_path));
        }
        return ids;
    }

    void readSharedStrings(const QString &member)
    {
        if (!m_directory.find(member))
            return;
        XmlPart xml = open(member);
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (isElement(xml.xml(), QLatin1String("si"))) {
                m_budget.spend(kStringOverhead);
                m_strings << runText(xml);
            }
        }
    }

    // The text of a string item (<si>, <is>): its <t> and the <t> of its runs; phonetic guides left out.
    QString runText(XmlPart &xml)
    {
        QString text;
        xml.walkChildren([&] {
            if (xml.xml().name() == QLatin1String("t")) {
                text += xml.elementText(m_budget);
                return XmlPart::Child::Read;
            }
            if (xml.xml().name() == QLatin1String("rPh") || xml.xml().name() == QLatin1String("phoneticPr")) {
                xml.skipElement();
                return XmlPart::Child::Read;
            }
            return XmlPart::Child::Enter;
        });
        return text;
    }

    struct CellReference
    {
        qint64 column = 0;
        qint64 row = 0; // 0 where the reference leaves it out
    };

    // A cell reference ("B12", or "B" alone) as column and row, each clamped to one past the limits. Damaged when it
    // is no such reference.
    CellReference cellReference(QStringView reference, qint64 pastLastColumn, qint64 pastLastRow) const
    {
        CellReference result;
        qsizetype at = 0;
        for (; at < reference.size(); ++at) {
            char16_t c = reference.at(at).unicode();
            if (c >= u'a' && c <= u'z')
                c -= u'a' - u'A';
            if (c < u'A' || c > u'Z')
                break;
            result.column = qMin(pastLastColumn, result.column * 26 + (c - u'A' + 1));
        }
        if (at == 0)
            throw WorkbookError(damagedMessage(m_path));
        if (at < reference.size()) {
            result.row = clampedNumber(reference.mid(at), pastLastRow);
            if (result.row < 1)
                throw WorkbookError(damagedMessage(m_path));
        }
        return result;
    }

    WorkbookCell cellValue(XmlPart &xml)
    {
        const QString type = xml.attribute(u"t");
        QString value;
        bool hasValue = false;
        bool formula = false;
        xml.walkChildren([&] {
            if (xml.xml().name() == QLatin1String("v")) {
                value = xml.elementText(m_budget);
                hasValue = true;
            } else if (xml.xml().name() == QLatin1String("is")) {
                value = runText(xml);
                hasValue = true;
            } else {
                formula = formula || xml.xml().name() == QLatin1String("f");
                xml.skipElement(); // the formula and anything else
            }
            return XmlPart::Child::Read;
        });
        // A formula saved without its result (a writer that calculates nothing leaves <v> out or empty, or saves
        // whatever it likes and asks to be calculated on opening) is no blank and no 0. An empty <v> of a text
        // result is Excel's way of saving an empty text.
        if (formula && (m_calculatedOnLoad || !hasValue || (value.isEmpty() && type != QLatin1String("str"))))
            return WorkbookCell::formulaWithoutValue();
        if (!hasValue)
            return {};
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qsizetype index = value.trimmed().toLongLong(&ok);
            return ok && index >= 0 && index < m_strings.size() ? WorkbookCell::ofText(m_strings.at(index))
                                                                : WorkbookCell();
        }
        if (type == QLatin1String("b"))
            return WorkbookCell::ofText(
                value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        if (type == QLatin1String("e"))
            return WorkbookCell::ofError(value);
        if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || type == QLatin1String("d"))
            return WorkbookCell::ofText(value);
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        return ok ? WorkbookCell::ofNumber(number) : WorkbookCell::ofText(value);
    }

    void readSheet(const QString &member)
    {
        XmlPart xml = open(member);
        const qint64 lastRow = m_cells.limits().rows;
        const qint64 lastColumn = m_cells.limits().columns;
        // Row and column of the cell last met, each at most one past the limits.
        qint64 row = 0;
        qint64 column = 0;
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (isElement(xml.xml(), QLatin1String("row"))) {
                const QString number = xml.attribute(u"r");
                if (number.isEmpty()) {
                    row = qMin(row + 1, lastRow + 1);
                } else {
                    row = clampedNumber(number, lastRow + 1);
                    if (row < 1)
                        throw WorkbookError(damagedMessage(m_path));
                }
                column = 0;
            } else if (isElement(xml.xml(), QLatin1String("c"))) {
                const QString reference = xml.attribute(u"r");
                if (reference.isEmpty()) {
                    column = qMin(column + 1, lastColumn + 1);
                } else {
                    const CellReference at = cellReference(reference, lastColumn + 1, lastRow + 1);
                    column = at.column;
                    if (at.row > 0)
                        row = at.row;
                }
                if (row < 1 || column > lastColumn) {
                    xml.skipElement();
                    continue;
                }
                WorkbookCell value = cellValue(xml);
                if (row > lastRow) {
                    if (!value.isEmpty()) {
                        m_cells.markCutOff();
                        return;
                    }
                    continue;
                }
                m_cells.set(int(row), int(column), std::move(value));
            }
        }
    }

    QIODevice &m_archive;
    const ZipDirectory &m_directory;
    UnpackBudget &m_unpack;
    ParseBudget &m_work;
    QString m_path;
    WorksheetCells &m_cells;
    TextBudget m_budget;
    QList<QString> m_strings;
    bool m_calculatedOnLoad = false; // no formula's saved value is its result
};

} // namespace

void readXlsxWorkbook(
    QIODevice &archive, const ZipDirectory &directory, UnpackBudget &budget, const QString &path, WorksheetCells &cells)
{
    ParseBudget work(path); // one for all the parts read
    XlsxReader(archive, directory, budget, work, path, cells).read();
}

} // namespace platform::workbook_formats
