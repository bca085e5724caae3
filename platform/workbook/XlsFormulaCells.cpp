#include "platform/workbook/XlsFormulaCells.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace platform::xls_helper {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kMiniSectorSize = 64;

constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kBoundSheet = 0x0085;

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

} // namespace

bool FindFormulaCells(const std::string &file, std::vector<CellPosition> &cells)
{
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
    if (!found || sheetAt + 4 > biff.size() || !isBof(u16(biff, sheetAt)))
        return false;

    int depth = 0;
    for (at = sheetAt; at + 4 <= biff.size();) {
        const std::uint16_t type = u16(biff, at);
        const std::size_t length = u16(biff, at + 2);
        if (at + 4 + length > biff.size())
            return false;
        if (isBof(type)) {
            ++depth;
        } else if (type == kEof) {
            if (--depth <= 0)
                break;
        } else if (type == kFormula && depth == 1 && length >= 4) {
            cells.emplace_back(u16(biff, at + 4), u16(biff, at + 6));
        }
        at += 4 + length;
    }
    std::sort(cells.begin(), cells.end());
    return true;
}

} // namespace platform::xls_helper
