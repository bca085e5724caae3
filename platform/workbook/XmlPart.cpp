/*
 * Feeds one zip member to QXmlStreamReader piece by piece, decoded by a MarkupScan, and charges
 * the shared ParseBudget for every token. next() asks the member stream for more only when the
 * parser runs short. It checks the declared encoding against the scanned one and limits depth,
 * namespaces in scope and bytes per token. walkChildren, skipElement and elementText are built on
 * next(); they expect the reader to stand on a start element and return after its end element.
 */
#include "platform/workbook/XmlPart.h"

#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"

namespace platform::workbook_formats {

namespace {

// No element or text of a real workbook comes near this (a cell holds at most 32,767 characters); the parser holds a
// token whole until it ends.
constexpr qint64 kMaxTokenBytes = 1024 * 1024;
// Elements within elements: a workbook goes a dozen or two deep.
constexpr int kMaxDepth = 256;

// The encoding an XML declaration names is the one its bytes are in (the text is decoded by them, not by the name).
bool namesEncoding(QStringView named, MarkupScan::Encoding encoding)
{
    const auto is = [named](const char *name) { return named.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (encoding == MarkupScan::Encoding::Utf8)
        return is("UTF-8");
    return is("UTF-16") || is("UTF-16LE") || is("UTF-16BE");
}

} // namespace

void WorkbookBudget::spend(qint64 amount)
{
    // Reaching exactly zero is allowed; only going below it counts as too large.
    m_left -= amount;
    if (m_left < 0)
        throw WorkbookError(tooLargeMessage(m_path));
}

XmlPart::XmlPart(
    QIODevice &archive, const ZipEntry &entry, UnpackBudget &budget, ParseBudget &work, const QString &path)
    : m_stream(archive, entry, budget)
    , m_path(path)
    , m_work(work)
{ }

void XmlPart::damaged() const
{
    qWarning("workbook %s: %s at line %lld", qPrintable(m_path), qPrintable(m_xml.errorString()),
        static_cast<long long>(m_xml.lineNumber()));
    throw WorkbookError(damagedMessage(m_path));
}

QXmlStreamReader::TokenType XmlPart::next()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token != QXmlStreamReader::Invalid) {
            m_fedSinceToken = 0;
            count(token);
            // the parser ends with the root element; the bytes after it must still be whole characters
            while (token == QXmlStreamReader::EndDocument && !m_allFed) {
                QString rest;
                feed(rest);
            }
            return token;
        }
        // Running short of input is the only error that more input can cure; any other error, or
        // running short after the member's end, is damage.
        if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_allFed)
            damaged();
        // The parser is given the scanned text (its encoding fixed by that), never the bytes.
        QString text;
        feed(text);
        m_xml.addData(text);
    }
}

void XmlPart::feed(QString &text)
{
    QByteArray piece;
    switch (m_stream.next(piece)) {
    case ZipMemberStream::Status::Data:
        // Counts raw bytes fed since the last whole token (reset in next()), so a single token
        // longer than kMaxTokenBytes stops the read.
        m_fedSinceToken += piece.size();
        if (m_fedSinceToken > kMaxTokenBytes)
            throw WorkbookError(tooLargeMessage(m_path));
        if (!m_scan.accept(piece, text))
            throw WorkbookError(damagedMessage(m_path));
        break;
    case ZipMemberStream::Status::End:
        if (!m_scan.finish(text))
            throw WorkbookError(damagedMessage(m_path));
        m_allFed = true;
        break;
    case ZipMemberStream::Status::TooLarge:
        throw WorkbookError(tooLargeMessage(m_path));
    case ZipMemberStream::Status::Damaged:
        throw WorkbookError(damagedMessage(m_path));
    }
}

void XmlPart::count(QXmlStreamReader::TokenType token)
{
    // Work units: one per token, and for a start element four per attribute or declaration plus a
    // share of the namespaces in scope; for example, 3 attributes with 64 in scope give 1 + 12 + 4
    // × 64 / 32 = 21.
    qint64 work = 1;
    switch (token) {
    case QXmlStreamReader::StartDocument:
        if (!m_xml.documentEncoding().isEmpty() && !namesEncoding(m_xml.documentEncoding(), m_scan.encoding()))
            throw WorkbookError(damagedMessage(m_path));
        break;
    case QXmlStreamReader::StartElement: {
        // m_declared holds one entry per open element, so its size is the current depth.
        if (m_declared.size() >= size_t(kMaxDepth))
            throw WorkbookError(damagedMessage(m_path));
        const qsizetype declared = m_xml.namespaceDeclarations().size();
        m_declared.push_back(int(declared));
        m_inScope += declared;
        if (m_inScope > kMaxNamespacesInScope)
            throw WorkbookError(damagedMessage(m_path));
        const qint64 attributes = m_xml.attributes().size() + declared;
        work += 4 * attributes + (1 + attributes) * m_inScope / 32;
        break;
    }
    case QXmlStreamReader::EndElement:
        // Removes the declarations that the matching start element added.
        if (!m_declared.empty()) {
            m_inScope -= m_declared.back();
            m_declared.pop_back();
        }
        break;
    default:
        break;
    }
    m_work.spend(work);
}

bool XmlPart::walkChildren(const std::function<Child()> &atChild, const std::function<void()> &atText)
{
    // Depth 1 is the element the reader stands on, and the loop ends at its end element. For a
    // child answered Read, atChild must have read it through its end, or the depth goes wrong.
    // Stop returns with the reader still inside.
    for (int depth = 1; depth > 0;) {
        switch (next()) {
        case QXmlStreamReader::StartElement:
            switch (atChild()) {
            case Child::Read:
                break;
            case Child::Enter:
                ++depth;
                break;
            case Child::Stop:
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (atText)
                atText();
            break;
        case QXmlStreamReader::EndDocument:
            // damaged() throws, so nothing falls through to default.
            damaged();
        default:
            break;
        }
    }
    return true;
}

void XmlPart::skipElement()
{
    walkChildren([] { return Child::Enter; });
}

QString XmlPart::elementText(TextBudget &budget)
{
    QString text;
    walkChildren([] { return Child::Enter; },
        [&] {
            // Charged before appending, so text over the budget throws before it is kept; text in
            // nested elements is included.
            budget.spend(m_xml.text().size());
            text += m_xml.text();
        });
    return text;
}

QString XmlPart::attribute(QStringView localName) const
{
    // Matches the local name only, whatever the prefix; the first match wins, and a missing
    // attribute reads as empty.
    for (const QXmlStreamAttribute &a : m_xml.attributes()) {
        if (a.name() == localName)
            return a.value().toString();
    }
    return {};
}

} // namespace platform::workbook_formats
