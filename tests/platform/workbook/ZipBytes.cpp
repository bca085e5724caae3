/*
 * Builds zip archives in memory for the tests. Each added member is raw-deflated at once by a
 * Deflater and appended with its local header to m_body, while an Entry recording its name, CRC,
 * sizes and offset goes into m_entries. alias and claimSize change only those Entry records, so
 * they change what the central directory says without touching local entries already written.
 * archive() writes one directory record per Entry after the body, then the end record, and can be
 * called at any time without changing the builder. The free functions wrap given rows or parts in
 * the smallest .xlsx and .ods packages the tests read.
 */
#include "ZipBytes.h"

#include <QtEndian>

#include <zlib.h>

namespace {

// Writes v as two little-endian bytes, the byte order of every zip field; put32 below does the
// same with four.
void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Raw deflate (no zlib header), as zip members carry it.
class Deflater
{
public:
    // Negative window bits ask zlib for a bare deflate stream with neither zlib header nor
    // trailer. Z_BEST_SPEED keeps the multi-megabyte test members quick to produce.
    Deflater() { deflateInit2(&m_z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY); }
    ~Deflater() { deflateEnd(&m_z); }
    // Copying is deleted because the z_stream holds zlib's internal state, which deflateEnd must
    // free exactly once.
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // Feeds one more slice of the member's uncompressed bytes. last must be true only on the final
    // call, which flushes the stream to its end. The CRC and size cover every slice in order:
    // feeding head, two pieces and tail gives the CRC of their concatenation.
    void feed(const QByteArray &bytes, bool last)
    {
        m_crc = crc32(m_crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
        m_size += quint64(bytes.size());
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        m_z.avail_in = uInt(bytes.size());
        char buffer[65536];
        int result = Z_OK;
        // Repeats while deflate filled the whole 64 KiB buffer, since more output may be pending.
        // On the final call it also repeats until Z_STREAM_END. A non-final call stops once all
        // input is taken and the buffer was not full.
        do {
            m_z.next_out = reinterpret_cast<Bytef *>(buffer);
            m_z.avail_out = sizeof buffer;
            result = deflate(&m_z, last ? Z_FINISH : Z_NO_FLUSH);
            m_packed.append(buffer, qsizetype(sizeof buffer - m_z.avail_out));
        } while (m_z.avail_out == 0 || (last && result != Z_STREAM_END));
    }

    // Read directly by addRepeated once feeding is done: the compressed bytes, the CRC-32 and the
    // uncompressed length of everything fed.
    QByteArray m_packed;
    quint32 m_crc = 0;
    quint64 m_size = 0;

private:
    z_stream m_z {};
};

} // namespace

// A plain member is the repeated form with no unit and zero copies, so only head is deflated.
int ZipBytes::add(const QString &name, const QByteArray &content)
{
    return addRepeated(name, content, QByteArray(), 0, QByteArray());
}

int ZipBytes::addRepeated(
    const QString &name, const QByteArray &head, const QByteArray &unit, qint64 times, const QByteArray &tail)
{
    Deflater deflater;
    deflater.feed(head, false);
    if (times > 0) {
        QByteArray piece;
        // Copies are grouped into pieces of about 1 MiB so the repeated content never exists
        // whole. Example: unit "<y/>" (4 bytes) gives 262,144 copies per piece, so 2<<20 copies go
        // in as 8 pieces. An empty unit counts as one byte.
        const qint64 perPiece = qMax<qint64>(1, (1 << 20) / qMax<qsizetype>(1, unit.size()));
        for (qint64 done = 0; done < times; done += perPiece) {
            const qint64 n = qMin(perPiece, times - done);
            // The piece is rebuilt only when the count changes, which happens at most for the
            // first group and for a last, shorter one.
            if (piece.size() != n * unit.size())
                piece = unit.repeated(qsizetype(n));
            deflater.feed(piece, false);
        }
    }
    // The tail is always fed last, even when empty, because that call finishes the deflate stream.
    deflater.feed(tail, true);

    Entry entry;
    entry.name = name.toUtf8();
    entry.crc = deflater.m_crc;
    // Sizes are narrowed to the 32-bit zip fields; no zip64 records are written.
    entry.packed = quint32(deflater.m_packed.size());
    entry.unpacked = quint32(deflater.m_size);
    // The offset is taken before the header is appended, so it points at this member's local
    // header.
    entry.offset = quint32(m_body.size());

    // Local header: signature, version needed, flags, method 8 (deflate), time, date, CRC, packed
    // and unpacked sizes, name length and zero extra length, then the name and the data. These
    // sizes are the true ones; claimSize changes only the directory copy.
    put32(m_body, 0x04034b50);
    put16(m_body, 20);
    put16(m_body, 0x0800); // names in UTF-8
    put16(m_body, 8);
    put16(m_body, 0);
    put16(m_body, 0x21);
    put32(m_body, entry.crc);
    put32(m_body, entry.packed);
    put32(m_body, entry.unpacked);
    put16(m_body, quint16(entry.name.size()));
    put16(m_body, 0);
    m_body += entry.name;
    m_body += deflater.m_packed;

    // The returned index is the member's position in m_entries, which alias and claimSize take.
    m_entries.append(entry);
    return int(m_entries.size() - 1);
}

void ZipBytes::alias(const QString &name, int member)
{
    // The copy keeps crc, sizes and offset. The new directory record therefore points at the same
    // local header, whose stored name stays the original one.
    Entry entry = m_entries.at(member);
    entry.name = name.toUtf8();
    m_entries.append(entry);
}

void ZipBytes::claimSize(int member, quint32 size)
{
    // Only the directory record changes. The local header and data keep the real size, so the two
    // disagree.
    m_entries[member].unpacked = size;
}

QByteArray ZipBytes::archive() const
{
    QByteArray directory;
    // One central directory record per Entry, aliases included, in the order added. Besides the
    // local header's fields it carries version made by, comment length, disk number and internal
    // and external attributes, all zero, and the local header offset.
    for (const Entry &e : m_entries) {
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, 8);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, e.crc);
        put32(directory, e.packed);
        put32(directory, e.unpacked);
        put16(directory, quint16(e.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, e.offset);
        directory += e.name;
    }
    // The directory sits straight after the local entries, so its offset equals m_body.size().
    QByteArray out = m_body + directory;
    // End record: disk numbers 0, the entry count twice (this disk and total), directory size and
    // offset, and an empty comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, quint32(m_body.size()));
    put16(out, 0);
    return out;
}

QByteArray sheetWithRows(const QByteArray &rowsXml)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        + rowsXml + "</sheetData></worksheet>";
}

// The least package the .xlsx reader follows: content types, a root relationship to
// xl/workbook.xml, a workbook with one sheet rId1, and its relationship to worksheets/sheet1.xml,
// which holds sheetXml unchanged. No styles or shared strings part is included.
QByteArray xlsxWithSheet(const QByteArray &sheetXml)
{
    ZipBytes zip;
    zip.add(QStringLiteral("[Content_Types].xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    zip.add(QStringLiteral("_rels/.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.add(QStringLiteral("xl/workbook.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    zip.add(QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml);
    return zip.archive();
}

QByteArray odsWithContent(const QByteArray &contentXml)
{
    ZipBytes zip;
    zip.add(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    zip.add(QStringLiteral("content.xml"), contentXml);
    return zip.archive();
}

QByteArray contentWithRows(const QByteArray &rowsXml)
{
    // Declares only the office, table and text prefixes, so a part using calcext must add its own
    // declaration.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
           "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">"
        + rowsXml + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

QByteArray odsWithRows(const QByteArray &rowsXml)
{
    return odsWithContent(contentWithRows(rowsXml));
}
