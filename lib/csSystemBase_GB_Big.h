#pragma once

#include <QtGlobal>

#include <array>

// Conversion tables between GB2312 (simplified) and Big5 (traditional) double-byte codes. A value is a code of the
// other set, lead byte high; 0x2020 (two blanks) marks a code without counterpart. Single-byte characters are outside
// the tables.

constexpr quint16 NoCodeCounterpart = 0x2020;

// GB2312: lead 0xA1..0xF7, trail 0xA1..0xFE, 94 codes a row.
extern const std::array<quint16, 8178> GbToBig5Table;
// Big5: lead 0xA1..0xFE, trail 0x40..0x7E then 0xA1..0xFE, 157 codes a row.
extern const std::array<quint16, 14758> Big5ToGbTable;

// Index of a GB2312 code in GbToBig5Table; -1 outside the table.
constexpr int GbTableIndex(quint8 lead, quint8 trail)
{
    if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE)
        return -1;
    return (lead - 0xA1) * 94 + (trail - 0xA1);
}

// Index of a Big5 code in Big5ToGbTable; -1 outside the table.
constexpr int Big5TableIndex(quint8 lead, quint8 trail)
{
    if (lead < 0xA1 || lead > 0xFE)
        return -1;
    if (trail >= 0x40 && trail <= 0x7E)
        return (lead - 0xA1) * 157 + (trail - 0x40);
    if (trail >= 0xA1 && trail <= 0xFE)
        return (lead - 0xA1) * 157 + (trail - 0xA1) + 63;
    return -1;
}
