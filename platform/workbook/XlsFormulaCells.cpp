#include "platform/workbook/XlsFormulaCells.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace platform::xls_helper {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kMiniSectorSize = 64;

constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kString = 0x0207;

std::uint16_t u16(std::string_view b, std::size_t at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

std::uint32_t u32(std::string_view b, std::size_t at)
{
    return std::uint32_t(u16(b, at)) | std::uint32_t(u16(b, at + 2)) << 16;
}

bool isBof(std::uint16_t type)
{
    return type == 0x0809 || type == 0x0409 || type == 0x0209 || type == 0x0009;
}

// The compound file that holds the workbook stream: sectors chained through the allocation table.
class CompoundFile
{
public:
    explicit CompoundFile(std::string_view bytes)
        : m_bytes(bytes)
    { }

    bool open()
    {
        static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (m_bytes.size() < kHeaderSize || m_bytes.substr(0, 8) != std::string_view(kSignature, 8))
            return false;
        const std::uint16_t shift = u16(m_bytes, 0x1E);
        if ((shift != 9 && shift != 12) || u16(m_bytes, 0x20) != 6)
            return false;
        m_sectorSize = std::size_t(1) << shift;
        const std::uint32_t fatSectors = u32(m_bytes, 0x2C);
        if (fatSectors > m_bytes.size() / m_sectorSize)
            return false;
        std::vector<std::uint32_t> fatAt;
        for (std::size_t i = 0; i < 109 && fatAt.size() < fatSectors; ++i)
            fatAt.push_back(u32(m_bytes, 0x4C + 4 * i));
        std::uint32_t difat = u32(m_bytes, 0x44);
        for (std::uint32_t n = u32(m_bytes, 0x48); n > 0 && fatAt.size() < fatSectors; --n) {
            std::string_view s;
            if (!sector(difat, s))
                return false;
            const std::size_t perSector = m_sectorSize / 4 - 1;
            for (std::size_t i = 0; i < perSector && fatAt.size() < fatSectors; ++i)
                fatAt.push_back(u32(s, 4 * i));
            difat = u32(s, 4 * perSector);
        }
        if (fatAt.size() != fatSectors)
            return false;
        for (const std::uint32_t at : fatAt) {
            std::string_view s;
            if (!sector(at, s))
                return false;
            for (std::size_t i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(s, 4 * i));
        }
        return true;
    }

    // The stream named Workbook (BIFF8) or Book (BIFF5).
    bool workbookStream(std::string &out) const
    {
        std::string directory;
        if (!chain(u32(m_bytes, 0x30), directory, SIZE_MAX))
            return false;
        std::string_view root;
        for (std::size_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
            const std::string_view entry = std::string_view(directory).substr(at, kEntrySize);
            const std::uint8_t type = std::uint8_t(entry[0x42]);
            if (type == 5 && root.empty())
                root = entry;
            if (type == 2 && (named(entry, "Workbook") || named(entry, "Book")))
                return streamOf(entry, root, out);
        }
        return false;
    }

private:
    static bool named(std::string_view entry, std::string_view name)
    {
        if (u16(entry, 0x40) != 2 * (name.size() + 1))
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const std::uint16_t c = u16(entry, 2 * i);
            if (c > 0x7F || std::tolower(int(c)) != std::tolower(int(name[i])))
                return false;
        }
        return true;
    }

    bool sector(std::uint32_t index, std::string_view &out) const
    {
        const std::size_t at = (std::size_t(index) + 1) * m_sectorSize;
        if (index >= 0xFFFFFFFA || at + m_sectorSize > m_bytes.size())
            return false;
        out = m_bytes.substr(at, m_sectorSize);
        return true;
    }

    // Follows a chain of sectors from `start`, stopping once `limit` bytes are gathered; a loop is damage.
    bool chain(std::uint32_t start, std::string &out, std::size_t limit) const
    {
        for (std::size_t steps = 0; start != kEndOfChain && out.size() < limit; ++steps) {
            std::string_view s;
            if (steps > m_fat.size() || start >= m_fat.size() || !sector(start, s))
                return false;
            out.append(s);
            start = m_fat[start];
        }
        return out.size() >= limit || limit == SIZE_MAX;
    }

    bool streamOf(std::string_view entry, std::string_view root, std::string &out) const
    {
        const std::size_t size = u32(entry, 0x78);
        if (size >= u32(m_bytes, 0x38)) {
            if (!chain(u32(entry, 0x74), out, size))
                return false;
            out.resize(size);
            return true;
        }
        // a small stream lives in the mini stream, whose 64-byte sectors have a table of their own
        std::string mini;
        std::string miniFat;
        if (root.empty() || !chain(u32(root, 0x74), mini, u32(root, 0x78))
            || !chain(u32(m_bytes, 0x3C), miniFat, SIZE_MAX))
            return false;
        std::uint32_t at = u32(entry, 0x74);
        for (std::size_t steps = 0; at != kEndOfChain && out.size() < size; ++steps) {
            const std::size_t offset = std::size_t(at) * kMiniSectorSize;
            if (steps > miniFat.size() / 4 || std::size_t(at) >= miniFat.size() / 4
                || offset + kMiniSectorSize > mini.size())
                return false;
            out.append(mini, offset, kMiniSectorSize);
            at = u32(miniFat, 4 * std::size_t(at));
        }
        if (out.size() < size)
            return false;
        out.resize(size);
        return true;
    }

    std::string_view m_bytes;
    std::size_t m_sectorSize = 512;
    std::vector<std::uint32_t> m_fat;
};

// The name Excel shows for an error code.
std::string errorName(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return "#ERROR!";
    }
}

void appendUtf8(std::string &out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 units as UTF-8; false for half a surrogate pair, which no text holds.
bool utf8Of(const std::u16string &units, std::string &out)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((std::uint32_t(c) - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (c >= 0xD800 && c < 0xE000) {
            return false;
        } else {
            appendUtf8(out, c);
        }
    }
    return true;
}

// The text of a formula's STRING record at `at` (BIFF8: a count of characters, then pieces of one-byte or two-byte
// characters, the first in the record and the others each in a CONTINUE record of its own, each piece opening with
// its flags). False when the records do not hold the characters counted (damage). BIFF5 keeps the text in the
// workbook's code page: only plain ASCII is read (`readable` false otherwise).
bool stringRecordText(std::string_view biff, std::size_t at, bool biff8, std::string &text, bool &readable)
{
    std::size_t length = u16(biff, at + 2);
    std::size_t body = at + 4;
    if (length < 2)
        return false;
    const std::size_t count = u16(biff, body);
    readable = true;
    if (!biff8) {
        if (length < 2 + count)
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = biff[body + 2 + i];
            readable = readable && std::uint8_t(c) < 0x80;
            text += c;
        }
        return true;
    }
    std::u16string units;
    std::size_t piece = body + 2; // where the piece's flags are
    std::size_t end = body + length;
    while (units.size() < count) {
        if (piece >= end) {
            // the rest is in the next record, a CONTINUE
            if (end + 4 > biff.size() || u16(biff, end) != kContinue)
                return false;
            length = u16(biff, end + 2);
            piece = end + 4;
            end = piece + length;
            if (end > biff.size() || length == 0)
                return false;
        }
        const bool wide = std::uint8_t(biff[piece]) & 0x01;
        std::size_t p = piece + 1;
        for (; units.size() < count && p + (wide ? 2 : 1) <= end; p += wide ? 2 : 1)
            units += wide ? char16_t(u16(biff, p)) : char16_t(std::uint8_t(biff[p]));
        if (units.size() < count && p != end)
            return false; // half a character at a record's end
        piece = end;
    }
    return utf8Of(units, text);
}

// A FORMULA record's saved result: a number in bytes 6 to 13, unless bytes 12 and 13 are 0xFFFF; then byte 6
// tells the kind (0 a text in the STRING record that follows, 1 TRUE or FALSE in byte 8, 2 an error code in byte 8,
// 3 an empty text).
RecordCell formulaResult(std::string_view record)
{
    RecordCell cell;
    cell.at = {u16(record, 0), u16(record, 2)};
    const std::string_view result = record.substr(6, 8);
    if (u16(result, 6) != 0xFFFF) {
        const std::uint64_t bits = std::uint64_t(u32(result, 0)) | std::uint64_t(u32(result, 4)) << 32;
        std::memcpy(&cell.number, &bits, sizeof bits);
        cell.kind = RecordCell::Kind::Number;
        return cell;
    }
    switch (std::uint8_t(result[0])) {
    case 0: // its text comes with the STRING record
        break;
    case 1:
        cell.kind = RecordCell::Kind::Text;
        cell.text = result[2] ? "TRUE" : "FALSE";
        break;
    case 2:
        cell.kind = RecordCell::Kind::Error;
        cell.text = errorName(std::uint8_t(result[2]));
        break;
    case 3:
        cell.kind = RecordCell::Kind::Text;
        break;
    default:
        break;
    }
    return cell;
}

} // namespace

const RecordCell *FindCell(const std::vector<RecordCell> &cells, CellPosition at)
{
    RecordCell key;
    key.at = at;
    const auto found = std::lower_bound(cells.begin(), cells.end(), key);
    return found != cells.end() && found->at == at ? &*found : nullptr;
}

bool FindFormulaCells(
    const std::string &file, unsigned rows, unsigned columns, std::vector<RecordCell> &cells, bool &beyond)
{
    beyond = false;
    CompoundFile compound(file);
    std::string stream;
    if (!compound.open() || !compound.workbookStream(stream))
        return false;
    const std::string_view biff(stream);

    // the workbook's globals name the sheets; the first one's records start where its entry says
    std::size_t at = 0;
    std::size_t sheetAt = 0;
    bool found = false;
    while (at + 4 <= biff.size()) {
        const std::uint16_t type = u16(biff, at);
        const std::size_t length = u16(biff, at + 2);
        if (at + 4 + length > biff.size())
            return false;
        if (type == kBoundSheet && length >= 4 && !found) {
            sheetAt = u32(biff, at + 4);
            found = true;
        }
        at += 4 + length;
        if (type == kEof)
            break;
    }
    if (!found || sheetAt + 8 > biff.size() || !isBof(u16(biff, sheetAt)))
        return false;
    const bool biff8 = u16(biff, sheetAt + 4) >= 0x0600;

    // only the cells asked for are kept; of those below them, only whether one holds a value
    const auto keep = [&](RecordCell cell) {
        if (cell.at.second >= columns)
            return;
        if (cell.at.first < rows)
            cells.push_back(std::move(cell));
        else if (!cell.blank())
            beyond = true;
    };
    int depth = 0;
    std::optional<RecordCell> textPending; // a formula whose text result is in the STRING record to come
    for (at = sheetAt; at + 4 <= biff.size();) {
        const std::uint16_t type = u16(biff, at);
        const std::size_t length = u16(biff, at + 2);
        if (at + 4 + length > biff.size())
            return false;
        const std::string_view body = biff.substr(at + 4, length);
        if (isBof(type)) {
            ++depth;
        } else if (type == kEof) {
            if (--depth <= 0)
                break;
        } else if (depth != 1) {
            // an embedded chart's records
        } else if (type == kFormula && length >= 4) {
            if (textPending)
                keep(*std::exchange(textPending, std::nullopt));
            if (length < 14)
                keep({{u16(body, 0), u16(body, 2)}, RecordCell::Kind::NoValue, 0, {}});
            else if (RecordCell cell = formulaResult(body); cell.kind == RecordCell::Kind::NoValue && body[6] == 0)
                textPending = std::move(cell);
            else
                keep(std::move(cell));
        } else if (type == kString && textPending) {
            std::string text;
            bool readable = false;
            if (!stringRecordText(biff, at, biff8, text, readable))
                return false;
            if (readable) {
                textPending->kind = RecordCell::Kind::Text;
                textPending->text = std::move(text);
            }
            keep(*std::exchange(textPending, std::nullopt));
        } else if (type == kBoolErr && length >= 8 && body[7]) {
            keep({{u16(body, 0), u16(body, 2)}, RecordCell::Kind::Error, 0, errorName(std::uint8_t(body[6]))});
        }
        at += 4 + length;
    }
    if (textPending)
        keep(*textPending);
    std::stable_sort(cells.begin(), cells.end());
    return true;
}

} // namespace platform::xls_helper
