/*
 * Exercises the identity-number and region-name helpers from ascidnum.h with QtTest. ParseIdNumber
 * splits a 15- or 18-character number into kind, area code, birth date, sex and check state, and
 * CheckChar18 works out the eighteenth character. RegionName builds a native place from a code
 * table, which comes from testTable, from small files written into a temporary folder, or from the
 * delivered file in the resources folder named by the environment. LoadRegionCodes, FillAreaName
 * and the one-argument RegionName share one process-wide table reached through RegionTable(), so
 * cleanup empties it after each slot and tests that need it fill it themselves.
 */
#include "client/tenancy/ascidnum.h"
#include "platform/text/Gb18030.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Provinces, cities and counties as the region file has them, with the level markers and the national table's
// placeholder names.
TRegionCodeTransArray testTable()
{
    // Each pair is code then name. 110100 and 130121 carry the level markers city and county, and
    // 120100 and 500200 carry placeholder names; RegionName must skip all of these. 140000 has no
    // city row, so 140105 is a county whose city is absent, and 441900 is a city with no counties.
    const char *const lines[][2] = {
        {"110000", "北京市"},
        {"110100", "city"},
        {"110105", "朝阳区"},
        {"120000", "天津市"},
        {"120100", "市辖区"},
        {"120101", "和平区"},
        {"130000", "河北省"},
        {"130100", "石家庄市"},
        {"130102", "长安区"},
        {"130121", "county"},
        {"140000", "山西省"},
        {"140105", "小店区"},
        {"440000", "广东省"},
        {"441900", "东莞市"},
        {"500000", "重庆市"},
        {"500200", "县"},
        {"500229", "城口县"},
    };
    // Rows go in the order listed, which is ascending by code.
    TRegionCodeTransArray table;
    for (const auto &line : lines)
        table.append({QString::fromUtf8(line[0]), QString::fromUtf8(line[1])});
    return table;
}

// Writes the bytes to regioncode.dat in the folder and returns the path, or an empty string when
// the file cannot be opened or not every byte is written, so a caller never gets the path of a
// short file.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("regioncode.dat"));
    QFile file(path);
    // Comparing the written count with the size treats a short write as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

// Each slot named x_data supplies rows, and the matching slot x runs once per row with the values
// fetched by column name.
class IdNumberTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // RegionTable() gives the process-wide table by reference. Clearing it after every slot keeps
    // a table loaded by one test from making FillAreaName or the one-argument RegionName succeed
    // in the next.
    void cleanup() { RegionTable().clear(); }

    // kind is 1 for an 18-character input and 0 for every other length. sex is 1 on the male rows,
    // 2 on the female rows and 0 when no date was worked out. checkState is 2 when the check
    // character was verified and 0 otherwise, including valid 15-character numbers.
    void parse_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("sex");
        QTest::addColumn<int>("checkState");

        const QDate birth(1949, 12, 31);
        const QString area = QStringLiteral("110105");
        // Worked row: area 110105, birth 19491231, sequence 002 whose last digit 2 is even, so sex
        // is 2, and the check character is X. The next row accepts lowercase x the same way.
        QTest::newRow("18 X") << "11010519491231002X" << true << 1 << area << birth << 2 << 2;
        QTest::newRow("18 lowercase x") << "11010519491231002x" << true << 1 << area << birth << 2 << 2;
        // Sequence 001 ends in the odd digit 1, so sex is 1; the check character here is the digit
        // 5.
        QTest::newRow("18 digit check, male")
            << "441900198001010015" << true << 1 << "441900" << QDate(1980, 1, 1) << 1 << 2;
        // 29 February 2000 exists because 2000 is a leap year, so the date check must follow the
        // Gregorian leap rules.
        QTest::newRow("18 leap day") << "500229200002294566" << true << 1 << "500229" << QDate(2000, 2, 29) << 2 << 2;
        // A 15-character number has a two-digit year: 491231 becomes 1949-12-31. With no check
        // character the check state stays 0, and the last digit 2 gives sex 2.
        QTest::newRow("15") << "110105491231002" << true << 0 << area << birth << 2 << 0;
        QTest::newRow("15 male") << "110105491231001" << true << 0 << area << birth << 1 << 0;
        // A wrong check character still leaves area, birth date and sex filled, so these fields
        // are set before the check decides validity.
        QTest::newRow("18 wrong check") << "110105194912310021" << false << 1 << area << birth << 2 << 0;
        // An impossible date stops parsing after the area: the area code is kept, but birth date
        // and sex stay empty.
        QTest::newRow("30 February") << "110105194902300021" << false << 1 << area << QDate() << 0 << 0;
        QTest::newRow("month 13") << "110105194913010021" << false << 1 << area << QDate() << 0 << 0;
        // Year 0000 is refused like an impossible month or day.
        QTest::newRow("year 0") << "110105000001010021" << false << 1 << area << QDate() << 0 << 0;
        QTest::newRow("15 day 32") << "110105491232002" << false << 0 << area << QDate() << 0 << 0;
        // Any length other than 15 or 18 fails at once with kind 0 and nothing filled.
        QTest::newRow("17 characters") << "11010519491231002" << false << 0 << QString() << QDate() << 0 << 0;
        QTest::newRow("16 characters") << "1101051949123100" << false << 0 << QString() << QDate() << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << QString() << QDate() << 0 << 0;
        // A non-digit among the first 17 characters fails before the area is taken, so even the
        // area code stays empty.
        QTest::newRow("letter among 17") << "1101051949123A002X" << false << 1 << QString() << QDate() << 0 << 0;
        // Besides a digit, only X or x may stand in the eighteenth place.
        QTest::newRow("18th not X") << "11010519491231002Y" << false << 1 << QString() << QDate() << 0 << 0;
        QTest::newRow("15 with X") << "11010549123100X" << false << 0 << QString() << QDate() << 0 << 0;
        // Full-width digits and Arabic-Indic digits are Unicode decimal digits, yet here they
        // count as non-digits: only ASCII 0 to 9 are accepted.
        QTest::newRow("full-width digits")
            << QStringLiteral("１１０１０５１９４９１２３１００２X") << false << 1 << QString() << QDate() << 0 << 0;
        QTest::newRow("Arabic-Indic digit")
            << QStringLiteral("11010519491231\u0660\u0660\u0662X") << false << 1 << QString() << QDate() << 0 << 0;
        // The blank makes 17 characters, so this input fails on length, before any digit check.
        QTest::newRow("blank inside") << "110105 9491231002" << false << 0 << QString() << QDate() << 0 << 0;
    }
    void parse()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QFETCH(int, kind);
        QFETCH(QString, area);
        QFETCH(QDate, birth);
        QFETCH(int, sex);
        QFETCH(int, checkState);

        // Starting from a stale AreaName shows that ParseIdNumber resets the whole info and never
        // fills the name; naming is left to FillAreaName.
        TIDNumInfo info;
        info.AreaName = QStringLiteral("stale"); // cleared first
        QCOMPARE(ParseIdNumber(number, info), valid);
        QCOMPARE(int(info.Kind), kind);
        QCOMPARE(info.AreaCode, area);
        QCOMPARE(info.AreaName, QString());
        QCOMPARE(info.BirthDate, birth);
        QCOMPARE(int(info.Sex), sex);
        QCOMPARE(int(info.CheckState), checkState);
    }

    void everyWrongCheckCharacterIsRefused()
    {
        // These are the 17 characters of the worked 18-character example. CheckChar18 reads only
        // these, so appending '0' still yields X.
        const QString body = QStringLiteral("11010519491231002");
        QCOMPARE(CheckChar18(body + QLatin1Char('0')), QChar(u'X'));
        const QString candidates = QStringLiteral("0123456789Xx");
        int accepted = 0;
        // Each of the twelve candidates is tried as the eighteenth character. Refused ones must
        // still carry the parsed birth date, showing that parsing went as far as the check.
        for (const QChar c : candidates) {
            TIDNumInfo info;
            if (ParseIdNumber(body + c, info))
                ++accepted;
            else
                QCOMPARE(info.BirthDate, QDate(1949, 12, 31)); // parsed up to the check
        }
        QCOMPARE(accepted, 2); // X and x only
    }

    void checkCharacterNeedsEighteenDigits()
    {
        // CheckChar18 answers a blank when the input is not exactly 18 characters or has a
        // non-digit in the first 17. The last case shows the eighteenth character is ignored: it
        // gives 5 for a body whose given check is 9.
        QCOMPARE(CheckChar18(QStringLiteral("11010519491231002")), QChar(u' '));
        QCOMPARE(CheckChar18(QStringLiteral("110105194912310021X")), QChar(u' '));
        QCOMPARE(CheckChar18(QStringLiteral("1101051949123100AX")), QChar(u' '));
        QCOMPARE(CheckChar18(QStringLiteral("441900198001010019")), QChar(u'5'));
    }

    void digits()
    {
        // IsDigitChar takes only ASCII 0 to 9. IsAllDigits is false for an empty string as well as
        // for any string holding a non-ASCII digit.
        QVERIFY(IsDigitChar(u'0') && IsDigitChar(u'9'));
        QVERIFY(!IsDigitChar(u'０') && !IsDigitChar(u'a') && !IsDigitChar(u'\u0660'));
        QVERIFY(IsAllDigits(QStringLiteral("0123")));
        QVERIFY(!IsAllDigits(QString()));
        QVERIFY(!IsAllDigits(QStringLiteral("12３")));
    }

    void regionName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // 110100 is named by the marker city, so 110105 joins province 北京市 directly with county
        // 朝阳区.
        QTest::newRow("city marker") << "110105" << QStringLiteral("北京市朝阳区");
        // A province code names the province once, not once per level.
        QTest::newRow("province once") << "110000" << QStringLiteral("北京市");
        QTest::newRow("city marker, county 00") << "110100" << QStringLiteral("北京市");
        // Placeholder names such as 市辖区 and 县 at the city level are left out like markers.
        QTest::newRow("placeholder 市辖区") << "120101" << QStringLiteral("天津市和平区");
        QTest::newRow("placeholder 县") << "500229" << QStringLiteral("重庆市城口县");
        // Where all three levels have real names, all three are joined.
        QTest::newRow("three levels") << "130102" << QStringLiteral("河北省石家庄市长安区");
        QTest::newRow("city once") << "130100" << QStringLiteral("河北省石家庄市");
        // A county named by the marker county adds nothing, and an absent county such as 130199
        // still yields province and city.
        QTest::newRow("county marker") << "130121" << QStringLiteral("河北省石家庄市");
        QTest::newRow("county absent") << "130199" << QStringLiteral("河北省石家庄市");
        // When the city row is missing the county is dropped as well, and only the province is
        // given, even though 140105 itself is in the table.
        QTest::newRow("city absent, county present") << "140105" << QStringLiteral("山西省");
        QTest::newRow("city without counties") << "441900" << QStringLiteral("广东省东莞市");
        // 990101, 100000 and 010105 have no province row in the table and give an empty name.
        QTest::newRow("province absent") << "990101" << QString();
        QTest::newRow("province 10") << "100000" << QString();
        QTest::newRow("province 01") << "010105" << QString();
        // Codes that are not six ASCII digits, such as five characters, a letter or full-width
        // digits, give an empty name.
        QTest::newRow("five characters") << "11010" << QString();
        QTest::newRow("letter") << "11010a" << QString();
        QTest::newRow("full-width") << QStringLiteral("１１０１０５") << QString();
    }
    void regionName()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(RegionName(code, testTable()), name);
        // Every row must also give an empty name against an empty table.
        QCOMPARE(RegionName(code, TRegionCodeTransArray()), QString());
    }

    void lookupComparesNumbers()
    {
        const TRegionCodeTransArray table = testTable();
        QCOMPARE(RegionLookup(QStringLiteral("130102"), table), QStringLiteral("长安区"));
        // Codes are compared as numbers, so a leading zero still finds 130102, while 130103 is
        // simply absent.
        QCOMPARE(RegionLookup(QStringLiteral("0130102"), table), QStringLiteral("长安区"));
        QCOMPARE(RegionLookup(QStringLiteral("130103"), table), QString());
        // RegionLookup returns the stored name of one row as it is, including a province row and a
        // county listed under the placeholder 县.
        QCOMPARE(RegionLookup(QStringLiteral("110000"), table), QStringLiteral("北京市"));
        QCOMPARE(RegionLookup(QStringLiteral("500229"), table), QStringLiteral("城口县"));
    }

    void fillAreaNameUsesTheProcessTable()
    {
        TIDNumInfo info;
        QVERIFY(ParseIdNumber(QStringLiteral("11010519491231002X"), info));
        // With the process table empty, FillAreaName fails and leaves AreaName empty.
        QVERIFY(!FillAreaName(info)); // nothing loaded
        QCOMPARE(info.AreaName, QString());
        // Assigning through the reference returned by RegionTable() loads the table without a
        // file.
        RegionTable() = testTable();
        QVERIFY(FillAreaName(info));
        QCOMPARE(info.AreaName, QStringLiteral("北京市朝阳区"));
        // An unknown code makes FillAreaName fail without clearing the name already there.
        info.AreaCode = QStringLiteral("990101");
        QVERIFY(!FillAreaName(info));
        QCOMPARE(info.AreaName, QStringLiteral("北京市朝阳区")); // unchanged
    }

    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        // SplitText keeps empty pieces at either end, so a lone separator yields two empty
        // strings, while empty text yields no piece at all.
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("no separator") << "abc" << QStringList {"abc"};
        QTest::newRow("two") << "a,b" << QStringList {"a", "b"};
        QTest::newRow("separator at the end") << "a,b," << QStringList {"a", "b", ""};
        QTest::newRow("separator first") << ",a" << QStringList {"", "a"};
        QTest::newRow("separator alone") << "," << QStringList {"", ""};
    }
    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        // out starts non-empty to show that SplitText replaces its contents; the return value is
        // the piece count.
        TStrArray out {QStringLiteral("stale")};
        QCOMPARE(SplitText(text, QLatin1Char(','), out), pieces.size());
        QCOMPARE(out, pieces);
    }

    void loadTakesOnlyWellFormedLines()
    {
        QTemporaryDir dir;
        // The comment and blank lines are skipped, and both CRLF and LF endings work. A third
        // field, a code that is short, lettered or full-width, an empty name and a missing comma
        // each drop their line. The last line needs no line break.
        const QString text = QStringLiteral("# regions\r\n"
                                            "\r\n"
                                            "110000,北京市\r\n"
                                            "110100,city\n"
                                            "110105, 朝阳区\n"
                                            "110106,丰台区,北京\n"
                                            "11010,短\n"
                                            "11010x,字母\n"
                                            "１１０１０８,全角\n"
                                            "110109,\n"
                                            "110111\n"
                                            "110112,通州区");
        const QString path = writeFile(dir, text.toUtf8());
        // The stale entry must be gone afterwards, because the load replaces the table rather than
        // appending to it.
        TRegionCodeTransArray table {{QStringLiteral("999999"), QStringLiteral("stale")}};
        QVERIFY(LoadRegionTable(path, table));
        // Four lines survive: 110000, 110100, 110105 and 110112.
        QCOMPARE(table.size(), 4);
        QCOMPARE(table[0].Code, QStringLiteral("110000"));
        QCOMPARE(table[1].Name, QStringLiteral("city"));
        QCOMPARE(table[2].Name, QStringLiteral(" 朝阳区")); // the blank is kept
        QCOMPARE(table[3].Code, QStringLiteral("110112"));
        // 110112 joins the province with its own name, and the marker city row 110100 is skipped.
        QCOMPARE(RegionName(QStringLiteral("110112"), table), QStringLiteral("北京市通州区"));
    }

    void loadReadsGbk()
    {
        QTemporaryDir dir;
        // The file is written in GB18030, so the expected name only comes out if the loader
        // decodes that encoding.
        const QString path = writeFile(
            dir, platform::text::toGb18030(QStringLiteral("110000,北京市\r\n110100,city\r\n110105,朝阳区\r\n")));
        // LoadRegionCodes fills the process table, which the one-argument RegionName then reads.
        QVERIFY(LoadRegionCodes(path));
        QCOMPARE(RegionName(QStringLiteral("110105")), QStringLiteral("北京市朝阳区"));
    }

    void missingOrEmptyFileEmptiesTheTable()
    {
        QTemporaryDir dir;
        RegionTable() = testTable();
        // A failed load, whether for a missing file or for one with no usable line, empties the
        // process table instead of keeping what was there.
        QVERIFY(!LoadRegionCodes(dir.filePath(QStringLiteral("missing.dat"))));
        QVERIFY(RegionTable().isEmpty());
        QVERIFY(!LoadRegionCodes(writeFile(dir, "# nothing\n\n")));
        QVERIFY(RegionTable().isEmpty());
        TIDNumInfo info;
        // ParseIdNumber does not need the table; only FillAreaName fails without it.
        QVERIFY(ParseIdNumber(QStringLiteral("11010519491231002X"), info)); // valid without the table
        QVERIFY(!FillAreaName(info));
    }

    // only a regular file of a sensible size is read: a FIFO would hang the client after login, a device or a
    // huge file would exhaust it
    void loadRefusesWhatIsNoSmallRegularFile()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo.dat"));
        // mkfifo creates a named pipe; opening one for reading blocks until a writer appears,
        // which is why the loader must refuse it.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        RegionTable() = testTable();
        QVERIFY(!LoadRegionCodes(fifo));
        QVERIFY(RegionTable().isEmpty());

        // /dev/zero is a device and the temporary folder itself is a directory; both are refused.
        QVERIFY(!LoadRegionCodes(QStringLiteral("/dev/zero")));
        QVERIFY(!LoadRegionCodes(dir.path()));

        // One byte over maxRegionFileBytes is enough for a refusal, although the first line is
        // well formed.
        const QString large = dir.filePath(QStringLiteral("large.dat"));
        {
            QFile file(large);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("110000,北京市\n");
            QVERIFY(file.resize(maxRegionFileBytes + 1)); // sparse: costs no disk
        }
        QVERIFY(!LoadRegionCodes(large));
        QVERIFY(RegionTable().isEmpty());
    }

    // the table delivered with a new data folder
    void deliveredTableIsSortedAndNamesPlaces()
    {
        // The resources folder comes from the environment; QVERIFY2 prints the path when the file
        // cannot be loaded.
        const QString path = qEnvironmentVariable("KELVORA_RESOURCES") + QStringLiteral("/regioncode.dat");
        TRegionCodeTransArray table;
        QVERIFY2(LoadRegionTable(path, table), qPrintable(path));
        QVERIFY(table.size() > 3000);
        // Codes must rise strictly as numbers, so a duplicate or an out-of-order row fails and the
        // message names that code.
        for (qsizetype i = 1; i < table.size(); ++i)
            QVERIFY2(table[i - 1].Code.toInt() < table[i].Code.toInt(), qPrintable(table[i].Code));
        QCOMPARE(RegionName(QStringLiteral("110105"), table), QStringLiteral("北京市朝阳区"));
        QCOMPARE(RegionName(QStringLiteral("110000"), table), QStringLiteral("北京市"));
        QCOMPARE(RegionName(QStringLiteral("441900"), table), QStringLiteral("广东省东莞市"));
        QCOMPARE(RegionName(QStringLiteral("130102"), table), QStringLiteral("河北省石家庄市长安区"));
        QCOMPARE(RegionName(QStringLiteral("419001"), table), QStringLiteral("河南省济源市"));
    }

    // cards issued under codes since retired keep their whole native place
    void deliveredTableNamesRetiredRegions_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Each case becomes one data row named after its code.
        const char *const cases[][2] = {
            {"110103", "北京市崇文区"},
            {"110104", "北京市宣武区"},
            {"310103", "上海市卢湾区"},
            {"320103", "江苏省南京市白下区"},
            {"510202", "四川省重庆市渝中区"}, // Chongqing before 1997
            {"510221", "四川省重庆市长寿县"},
            {"810000", "香港特别行政区"},
            {"820000", "澳门特别行政区"},
            {"710000", "台湾省"},
            {"320102", "江苏省南京市玄武区"}, // a code in use keeps its current name
        };
        for (const auto &c : cases)
            QTest::newRow(c[0]) << QString::fromUtf8(c[0]) << QString::fromUtf8(c[1]);
    }

    void deliveredTableNamesRetiredRegions()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        // Each row reloads the delivered file into the process table, because cleanup empties it
        // after every row.
        const QString path = qEnvironmentVariable("KELVORA_RESOURCES") + QStringLiteral("/regioncode.dat");
        QVERIFY(LoadRegionCodes(path));
        QCOMPARE(RegionName(code), name);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, since no widgets are needed here.
QTEST_GUILESS_MAIN(IdNumberTest)
#include "test_idnumber.moc"
