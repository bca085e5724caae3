/*
 * Builds a minimal one-sheet workbook in memory and writes it as a compound file. The cell methods
 * append finished records to m_cells and widen m_rows and m_columns; save() wraps them in a
 * globals part and a sheet part and lays the stream out either in the mini stream or padded to
 * whole sectors, behind a header, an allocation-table sector, a directory sector and a mini-table
 * sector. save() is const and may be called more than once.
 */
#include "XlsFixture.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The bits are split by arithmetic, not by memory order, so with put16 writing the low byte first
// the double comes out little-endian on any host.
void putDouble(QByteArray &out, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, quint32(bits & 0xFFFFFFFF));
    put32(out, quint32(bits >> 32));
}

QByteArray record(quint16 type, const QByteArray &body)
{
    QByteArray out;
    put16(out, type);
    put16(out, quint32(body.size()));
    return out + body;
}

QByteArray bof(quint16 kind)
{
    QByteArray body;
    for (const quint32 v : {0x0600u, quint32(kind), 0x0DBBu, 0x07CCu})
        put16(body, v);
    put32(body, 0);
    put32(body, 0x06);
    return record(0x0809, body);
}

constexpr quint32 kEnd = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr int kSector = 512;

QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry(128, '\0');
    for (int i = 0; i < name.size(); ++i)
        qToLittleEndian<quint16>(name.at(i).unicode(), entry.data() + 2 * i);
    qToLittleEndian<quint16>(quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)), entry.data() + 0x40);
    entry[0x42] = char(type);
    entry[0x43] = char(1);
    qToLittleEndian<quint32>(kFree, entry.data() + 0x44);
    qToLittleEndian<quint32>(kFree, entry.data() + 0x48);
    qToLittleEndian<quint32>(child, entry.data() + 0x4C);
    qToLittleEndian<quint32>(start, entry.data() + 0x74);
    qToLittleEndian<quint32>(size, entry.data() + 0x78);
    return entry;
}

} // namespace

// Rows and columns count from 1 here and are stored from 0; a cell at row 3, column 2 makes m_rows
// and m_columns at least 3 and 2.
void XlsFixture::cell(quint16 type, int row, int column, const QByteArray &body)
{
    QByteArray head;
    put16(head, quint32(row - 1));
    put16(head, quint32(column - 1));
    put16(head, 0x0F); // the default cell format
    m_cells += record(type, head + body);
    m_rows = std::max(m_rows, row);
    m_columns = std::max(m_columns, column);
}

void XlsFixture::number(int row, int column, double value)
{
    QByteArray body;
    putDouble(body, value);
    cell(0x0203, row, column, body);
}

void XlsFixture::text(int row, int column, const QString &value)
{
    QByteArray body;
    put16(body, quint32(value.size()));
    body.append(char(1)); // UTF-16
    for (const QChar c : value)
        put16(body, c.unicode());
    cell(0x0204, row, column, body);
}

void XlsFixture::formula(int row, int column, int value)
{
    QByteArray body;
    putDouble(body, value);
    put16(body, 0); // options
    put32(body, 0);
    // The expression holds the same integer as the cached result written above, so a reader gets
    // one value whether it evaluates the formula or takes the cache.
    put16(body, 3); // the expression: one integer
    body.append(char(0x1E));
    put16(body, quint32(value));
    cell(0x0006, row, column, body);
}

void XlsFixture::specialFormula(int row, int column, quint8 kind, quint8 value)
{
    QByteArray body;
    // The eight result bytes carry kind and value in the low bytes and 0xFFFF in the top two, in
    // place of the double formula() writes; the callers below pass 0 for text, 1 for boolean, 2
    // for error and 3 for empty text.
    body.append(char(kind)).append(char(0)).append(char(value)).append(3, char(0));
    put16(body, 0xFFFF);
    put16(body, 0); // options
    put32(body, 0);
    put16(body, 3); // the expression: one integer, 0
    body.append(char(0x1E));
    put16(body, 0);
    cell(0x0006, row, column, body);
}

void XlsFixture::textFormula(int row, int column, const QString &result, int piece)
{
    specialFormula(row, column, 0, 0);
    const bool wide = std::any_of(result.begin(), result.end(), [](QChar c) { return c.unicode() > 0xFF; });
    const auto chars = [&](qsizetype from, qsizetype count) {
        QByteArray out(1, char(wide ? 1 : 0));
        for (const QChar c : result.mid(from, count)) {
            if (wide)
                put16(out, c.unicode());
            else
                out.append(char(c.unicode()));
        }
        return out;
    };
    // Piece 0 or less puts the whole string in one record; the floor of 1 keeps the loop finite
    // for an empty string. For "abcdefg" and piece 3: a first record with count 7 and "abc", then
    // continuations "def" and "g", each opening with its own flag byte.
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(result.size(), 1);
    QByteArray first;
    put16(first, quint32(result.size()));
    m_cells += record(0x0207, first + chars(0, step));
    for (qsizetype at = step; at < result.size(); at += step)
        m_cells += record(0x003C, chars(at, step));
}

void XlsFixture::booleanFormula(int row, int column, bool result)
{
    specialFormula(row, column, 1, result ? 1 : 0);
}

void XlsFixture::errorFormula(int row, int column, quint8 code)
{
    specialFormula(row, column, 2, code);
}

void XlsFixture::emptyTextFormula(int row, int column)
{
    specialFormula(row, column, 3, 0);
}

void XlsFixture::textFormulaWithoutString(int row, int column)
{
    specialFormula(row, column, 0, 0);
}

void XlsFixture::error(int row, int column, quint8 code)
{
    QByteArray body;
    body.append(char(code)).append(char(1));
    cell(0x0205, row, column, body);
}

bool XlsFixture::save(const QString &path, Layout layout) const
{
    // the workbook stream: globals naming one sheet, then the sheet
    QByteArray sheetName;
    const QString name = QStringLiteral("Sheet1");
    sheetName.append(char(name.size())).append(char(0)).append(name.toLatin1());
    QByteArray globals = bof(0x0005);
    QByteArray codepage;
    put16(codepage, 1200);
    globals += record(0x0042, codepage);
    // Remembered so that the sheet's position can be patched into this record's first four body
    // bytes below.
    const qsizetype boundSheetAt = globals.size();
    QByteArray boundSheet(6, '\0');
    globals += record(0x0085, boundSheet + sheetName);
    globals += record(0x000A, {});

    QByteArray dimensions;
    put32(dimensions, 0);
    // The 1-based maxima, one past the last 0-based index, or 0 when no cell was added.
    put32(dimensions, quint32(m_rows));
    put16(dimensions, 0);
    put16(dimensions, quint32(m_columns));
    put16(dimensions, 0);
    QByteArray stream = globals + bof(0x0010) + record(0x0200, dimensions) + m_cells + record(0x000A, {});
    // The sheet part starts right after globals, so globals.size() is its offset; +4 skips the
    // record's type and length.
    qToLittleEndian<quint32>(quint32(globals.size()), stream.data() + boundSheetAt + 4);
    // a stream under 4096 bytes belongs in the mini stream (64-byte sectors inside the root entry's stream, with a
    // table of their own); padded to 4096 it takes whole sectors
    const bool mini = layout == Layout::MiniStream;
    if (mini && stream.size() >= 4096)
        return false;
    const qsizetype streamSize = mini ? stream.size() : std::max<qsizetype>(stream.size(), 4096);
    // Counted before any resize: 700 bytes give 11 mini sectors, 704 bytes, padded to 1024, 2
    // whole sectors; padded mode instead gives 4096 bytes, 8 sectors.
    const quint32 miniSectors = quint32((stream.size() + 63) / 64);
    stream.resize(mini ? miniSectors * 64 : streamSize, '\0');
    stream.resize((stream.size() + kSector - 1) / kSector * kSector, '\0');
    const quint32 streamSectors = quint32(stream.size() / kSector);
    // One table sector holds 128 entries and three go to itself, the directory and the mini table,
    // leaving 125 for the stream.
    if (streamSectors + 3 > kSector / 4)
        return false;

    // sector 0: the allocation table; 1: the directory; 2: the mini table (unused when padded); 3 on: the stream
    QByteArray fat;
    put32(fat, 0xFFFFFFFD);
    put32(fat, kEnd);
    put32(fat, kEnd);
    // Stream sector s sits at file sector s + 3, so its entry chains to s + 4: 8 stream sectors
    // use entries 3 to 10, the last ending the chain.
    for (quint32 s = 0; s < streamSectors; ++s)
        put32(fat, s + 1 < streamSectors ? s + 4 : kEnd);
    while (fat.size() < kSector)
        put32(fat, kFree);
    QByteArray miniFat;
    for (quint32 s = 0; s < miniSectors; ++s)
        put32(miniFat, s + 1 < miniSectors ? s + 1 : kEnd);
    while (miniFat.size() < kSector)
        put32(miniFat, kFree);
    // In the mini layout the root entry's stream from sector 3 holds the mini sectors and Workbook
    // starts at mini sector 0 with its true length; padded, the root has no stream and Workbook
    // starts at sector 3. Two blank entries fill the 512-byte sector.
    QByteArray directory = (mini ? directoryEntry(QStringLiteral("Root Entry"), 5, 1, 3, miniSectors * 64)
                                 : directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0))
        + directoryEntry(QStringLiteral("Workbook"), 2, kFree, mini ? 0 : 3, quint32(streamSize))
        + directoryEntry(QString(), 0, kFree, 0, 0) + directoryEntry(QString(), 0, kFree, 0, 0);

    QByteArray header(kSector, '\0');
    std::memcpy(header.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    char *h = header.data();
    qToLittleEndian<quint16>(0x003E, h + 0x18);
    qToLittleEndian<quint16>(0x0003, h + 0x1A);
    qToLittleEndian<quint16>(0xFFFE, h + 0x1C);
    qToLittleEndian<quint16>(9, h + 0x1E);
    qToLittleEndian<quint16>(6, h + 0x20);
    qToLittleEndian<quint32>(1, h + 0x2C);
    qToLittleEndian<quint32>(1, h + 0x30);
    qToLittleEndian<quint32>(4096, h + 0x38);
    // Sector 2 only in the mini layout, where the mini table is used; padded, the end marker
    // stands here.
    qToLittleEndian<quint32>(mini ? 2 : kEnd, h + 0x3C);
    qToLittleEndian<quint32>(mini ? 1 : 0, h + 0x40);
    qToLittleEndian<quint32>(kEnd, h + 0x44);
    qToLittleEndian<quint32>(0, h + 0x4C);
    for (int i = 1; i < 109; ++i)
        qToLittleEndian<quint32>(kFree, h + 0x4C + 4 * i);

    QFile file(path);
    // Header, then sectors 0, 1, 2 and 3 onward, each exactly 512 bytes, so a sector's number
    // fixes its place in the file.
    const QByteArray bytes = header + fat + directory + miniFat + stream;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
