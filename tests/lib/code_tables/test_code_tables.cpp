/*
 * Checks the two conversion tables between GB2312 and Big5 double-byte codes with Qt Test. Each
 * code is split into a lead byte (its high 8 bits) and a trail byte. GbTableIndex or
 * Big5TableIndex turns that pair into a table position, or into -1 when the pair lies outside the
 * set. GbToBig5Table or Big5ToGbTable at that position holds the counterpart code or
 * NoCodeCounterpart. The tests pin exact positions, reject out-of-range bytes, require every entry
 * to be a valid code of the other set, and require sample characters to convert both ways.
 */
#include "lib/csSystemBase_GB_Big.h"

#include <QtTest>

namespace {

bool isGbCode(quint16 code)
{
    return GbTableIndex(code >> 8, code & 0xFF) >= 0;
}

bool isBig5Code(quint16 code)
{
    return Big5TableIndex(code >> 8, code & 0xFF) >= 0;
}

// Indexes the table without checking the position, so only codes known to be in GB2312 may be
// passed; the same holds for big5ToGb.
quint16 gbToBig5(quint16 gb)
{
    return GbToBig5Table[GbTableIndex(gb >> 8, gb & 0xFF)];
}

quint16 big5ToGb(quint16 big5)
{
    return Big5ToGbTable[Big5TableIndex(big5 >> 8, big5 & 0xFF)];
}

} // namespace

class CodeTablesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected GB positions follow rows of 94 trail bytes from 0xA1: 0xA3AC gives
    // (0xA3-0xA1)*94 + (0xAC-0xA1) = 188 + 11 = 199. Big5 rows hold 157 trail bytes (63 from
    // 0x40..0x7E, then 94 from 0xA1..0xFE), so 0xB0EA gives 15*157 + 63 + (0xEA-0xA1) = 2355 + 63
    // + 73 = 2491.
    void tellingRows_data()
    {
        QTest::addColumn<bool>("fromGb");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::newRow("GB ideographic space") << true << 0xA1A1 << 0 << 0x2020;
        QTest::newRow("GB 、") << true << 0xA1A2 << 1 << 0xA142;
        QTest::newRow("GB ，") << true << 0xA3AC << 199 << 0xA141;
        QTest::newRow("GB 啊") << true << 0xB0A1 << 1410 << 0xB0DA;
        QTest::newRow("GB 国 -> 國") << true << 0xB9FA << 2345 << 0xB0EA;
        QTest::newRow("GB 台 -> 臺") << true << 0xCCA8 << 4049 << 0xBB4F;
        QTest::newRow("GB 一") << true << 0xD2BB << 4632 << 0xA440;
        // 0xF7FE is the last GB position: 86*94 + 93 = 8177. Big5 0xFEFE likewise gives 93*157 +
        // 156 = 14757.
        QTest::newRow("GB last position") << true << 0xF7FE << 8177 << 0x2020;
        QTest::newRow("Big5 ideographic space") << false << 0xA140 << 0 << 0x2020;
        QTest::newRow("Big5 ，") << false << 0xA141 << 1 << 0xA3AC;
        QTest::newRow("Big5 一") << false << 0xA440 << 471 << 0xD2BB;
        QTest::newRow("Big5 國 -> 国") << false << 0xB0EA << 2491 << 0xB9FA;
        QTest::newRow("Big5 灣 -> 湾") << false << 0xC657 << 5832 << 0xCDE5;
        QTest::newRow("Big5 last position") << false << 0xFEFE << 14757 << 0x2020;
    }
    void tellingRows()
    {
        QFETCH(bool, fromGb);
        QFETCH(int, code);
        QFETCH(int, index);
        QFETCH(int, value);
        const int computed = fromGb ? GbTableIndex(code >> 8, code & 0xFF) : Big5TableIndex(code >> 8, code & 0xFF);
        QCOMPARE(computed, index);
        QCOMPARE(int(fromGb ? GbToBig5Table[index] : Big5ToGbTable[index]), value);
    }

    // Leads 0xA0 and 0xF8 fall just outside the GB rows, and 0x7E is no GB trail. For Big5, 0x7F
    // and 0xA0 lie in the gap between the two trail ranges, while 0x7E and 0xA1 are the last of
    // the first range (62) and the first of the second (63).
    void indexesOutsideTheTables()
    {
        QCOMPARE(GbTableIndex(0xA0, 0xA1), -1);
        QCOMPARE(GbTableIndex(0xF8, 0xA1), -1);
        QCOMPARE(GbTableIndex(0xB0, 0x7E), -1);
        QCOMPARE(Big5TableIndex(0xA4, 0x7F), -1);
        QCOMPARE(Big5TableIndex(0xA4, 0xA0), -1);
        QCOMPARE(Big5TableIndex(0xA1, 0x7E), 62);
        QCOMPARE(Big5TableIndex(0xA1, 0xA1), 63);
    }

    void everyValueIsACodeOfTheOtherSet()
    {
        // Walks every entry of both tables, so a single bad entry fails with its position and its
        // value in hex.
        for (size_t i = 0; i < GbToBig5Table.size(); ++i) {
            const quint16 v = GbToBig5Table[i];
            if (v != NoCodeCounterpart && !isBig5Code(v))
                QFAIL(qPrintable(QStringLiteral("GbToBig5Table[%1] = %2").arg(i).arg(v, 4, 16)));
        }
        for (size_t i = 0; i < Big5ToGbTable.size(); ++i) {
            const quint16 v = Big5ToGbTable[i];
            if (v != NoCodeCounterpart && !isGbCode(v))
                QFAIL(qPrintable(QStringLiteral("Big5ToGbTable[%1] = %2").arg(i).arg(v, 4, 16)));
        }
    }

    void unassignedAndPrivateCodesHaveNoCounterpart()
    {
        // GB2312 rows 0xAA..0xAF are unassigned; Big5 0xC7/0xC8 and 0xFA..0xFE are user-defined areas.
        for (int trail = 0xA1; trail <= 0xFE; ++trail)
            QCOMPARE(GbToBig5Table[GbTableIndex(0xAA, trail)], NoCodeCounterpart);
        // Samples the first and last trail byte of each Big5 trail range in some of those leads,
        // while GB lead 0xAA is scanned in full.
        for (int lead : {0xC7, 0xC8, 0xFA, 0xFE})
            for (int trail : {0x40, 0x7E, 0xA1, 0xFE})
                QCOMPARE(Big5ToGbTable[Big5TableIndex(lead, trail)], NoCodeCounterpart);
    }

    // Each pair must map both ways; "房 房" and "租 租" are the same character in both sets under
    // different codes.
    void roundTrips_data()
    {
        QTest::addColumn<int>("gb");
        QTest::addColumn<int>("big5");
        QTest::newRow("国 國") << 0xB9FA << 0xB0EA;
        QTest::newRow("发 發") << 0xB7A2 << 0xB56F;
        QTest::newRow("湾 灣") << 0xCDE5 << 0xC657;
        QTest::newRow("房 房") << 0xB7BF << 0xA9D0;
        QTest::newRow("租 租") << 0xD7E2 << 0xAFB2;
        QTest::newRow("电 電") << 0xB5E7 << 0xB971;
        QTest::newRow("费 費") << 0xB7D1 << 0xB64F;
        QTest::newRow("。") << 0xA1A3 << 0xA143;
    }
    void roundTrips()
    {
        QFETCH(int, gb);
        QFETCH(int, big5);
        QCOMPARE(int(gbToBig5(gb)), big5);
        QCOMPARE(int(big5ToGb(big5)), gb);
    }
};

// No QApplication is made, as the tables need none.
QTEST_APPLESS_MAIN(CodeTablesTest)
#include "test_code_tables.moc"
