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

} // namespace

void TextBudget::spend(qint64 characters)
{
    m_left -= characters;
    if (m_left < 0)
        throw WorkbookError(tooLargeMessage(m_path));
}

XmlPart::XmlPart(QIODevice &archive, const ZipEntry &entry, UnpackBudget &budget, const QString &path)
    : m_stream(archive, entry, budget)
    , m_path(path)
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
            if (token == QXmlStreamReader::StartElement && ++m_depth > kMaxDepth)
                throw WorkbookError(damagedMessage(m_path));
            if (token == QXmlStreamReader::EndElement)
                --m_depth;
            return token;
        }
        if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_allFed)
            damaged();
        QByteArray piece;
        switch (m_stream.next(piece)) {
        case ZipMemberStream::Status::Data:
            m_fedSinceToken += piece.size();
            if (m_fedSinceToken > kMaxTokenBytes)
                throw WorkbookError(tooLargeMessage(m_path));
            if (!m_scan.accept(piece))
                throw WorkbookError(damagedMessage(m_path));
            m_xml.addData(piece);
            break;
        case ZipMemberStream::Status::End:
            m_allFed = true;
            break;
        case ZipMemberStream::Status::TooLarge:
            throw WorkbookError(tooLargeMessage(m_path));
        case ZipMemberStream::Status::Damaged:
            throw WorkbookError(damagedMessage(m_path));
        }
    }
}

bool XmlPart::walkChildren(const std::function<Child()> &atChild, const std::function<void()> &atText)
{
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
            budget.spend(m_xml.text().size());
            text += m_xml.text();
        });
    return text;
}

QString XmlPart::attribute(QStringView localName) const
{
    for (const QXmlStreamAttribute &a : m_xml.attributes()) {
        if (a.name() == localName)
            return a.value().toString();
    }
    return {};
}

} // namespace platform::workbook_formats
