/*
 * Data-driven tests for the library helpers: left padding, date arithmetic and date text, and file
 * name parts. They also cover rename and copy with numbered names, amounts spelt in Chinese
 * capital numerals, and money functions that hold amounts as whole units of 1/10000 yuan in 64-bit
 * integers. Functions that report to the user do so through TestEnvironment, which records each
 * message instead of showing it. Many tests therefore check both the result and the exact messages
 * recorded. Doubles go through compareExactly instead of QCOMPARE, so a result must be the very
 * double expected, sign of zero included.
 */
#include "TestEnvironment.h"

#include "lib/DatetimeBase.h"
#include "lib/FileBase.h"
#include "lib/FormBase.h"
#include "lib/Money.h"
#include "lib/RestrictBase.h"
#include "platform/base/Error.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

// The expected texts of the messages ShiftDateText and NumberToDateText record; the two failure
// texts differ only in the example date they quote, so each test must match its own.
const QString kShiftFailed = QStringLiteral("时间处理出错，请查看传入的时间格式是否20001102这格式！");
const QString kKindOutOfRange = QStringLiteral("输入的时间标识超出范围，表示为0，1，2！");
const QString kNumberFailed = QStringLiteral("时间处理出错，请查看传入的时间格式是否20001112这格式！");

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as "<missing>" so that a comparison shows the file is absent instead of
    // matching an expected empty content.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Doubles compared bit for bit (a zero must not come back as -0).
void compareExactly(double actual, double expected)
{
    // 17 significant digits tell any two distinct doubles apart in the failure text.
    QVERIFY2(actual == expected && std::signbit(actual) == std::signbit(expected),
        qPrintable(QStringLiteral("%1 != %2").arg(actual, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

} // namespace

class TestLibHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Each slot ending in _data fills the rows for the slot of the same name without it, which Qt
    // Test then runs once per row.
    void padLeft_data();
    void padLeft();

    void lastDayOfMonth_data();
    void lastDayOfMonth();
    void dayInMonthClamped_data();
    void dayInMonthClamped();
    void addMonths_data();
    void addMonths();
    void shiftDateText_data();
    void shiftDateText();
    void numberToDateText_data();
    void numberToDateText();

    void fileNameAndExt_data();
    void fileNameAndExt();
    void fileRename();
    void fileRenameFailures();
    void fileCopy();
    void fileCopyIntoFolder();
    void fileCopyFailures();

    void moneyToChinese_data();
    void moneyToChinese();
    void moneyToChineseBadCharacter_data();
    void moneyToChineseBadCharacter();

    void floatToText_data();
    void floatToText();
    void units_data();
    void units();
    void roundMoney_data();
    void roundMoney();
    void multiply_data();
    void multiply();
    void multiplyHeld_data();
    void multiplyHeld();
    void checkedUnitsNeverWrap();
};

void TestLibHelpers::padLeft_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    // Padding goes on the left; a value longer than width is cut from the right, keeping its first
    // characters.
    QTest::newRow("zeros") << "123"
                           << "0" << 8 << "00000123";
    QTest::newRow("too long keeps the first digits") << "123456789"
                                                     << "0" << 8 << "12345678";
    QTest::newRow("exact width") << "20001112"
                                 << "0" << 8 << "20001112";
    QTest::newRow("empty pad is a blank") << "12"
                                          << "" << 5 << "   12";
    // The pad is repeated whole, so "ab" twice before "7" gives five characters for width 4.
    QTest::newRow("long pad goes in whole") << "7"
                                            << "ab" << 4 << "abab7";
    QTest::newRow("empty value") << ""
                                 << "x" << 3 << "xxx";
    // Width zero cuts the value away entirely.
    QTest::newRow("width zero") << "abc"
                                << "0" << 0 << "";
    // 𠀀 (U+20000) and 😀 (U+1F600) lie outside the basic plane: one character each, in two UTF-16 units
    QTest::newRow("cut after a wide character") << "𠀀𠀀ab"
                                                << "0" << 3 << "𠀀𠀀a";
    // Width counts characters, not UTF-16 units: "a𠀀b" with width 2 keeps "a" and the whole
    // two-unit "𠀀".
    QTest::newRow("cut never halves a character") << "a𠀀b"
                                                  << "0" << 2 << "a𠀀";
    QTest::newRow("wide characters count once") << "𠀀"
                                                << "0" << 3 << "00𠀀";
    QTest::newRow("wide pad") << "1"
                              << "😀" << 3 << "😀😀1";
}

void TestLibHelpers::padLeft()
{
    QFETCH(QString, value);
    QFETCH(QString, pad);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(TclassRestrictBase().PadLeft(value, pad, width), expected);
}

void TestLibHelpers::lastDayOfMonth_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("leap February") << QDate(2008, 2, 10) << QDate(2008, 2, 29);
    QTest::newRow("February") << QDate(2009, 2, 1) << QDate(2009, 2, 28);
    // Century years are leap years only when divisible by 400.
    QTest::newRow("1900 is no leap year") << QDate(1900, 2, 14) << QDate(1900, 2, 28);
    QTest::newRow("2000 is a leap year") << QDate(2000, 2, 14) << QDate(2000, 2, 29);
    QTest::newRow("December") << QDate(2008, 12, 31) << QDate(2008, 12, 31);
    QTest::newRow("thirty days") << QDate(2009, 4, 1) << QDate(2009, 4, 30);
}

void TestLibHelpers::lastDayOfMonth()
{
    QFETCH(QDate, date);
    QFETCH(QDate, expected);
    QCOMPARE(TclassDatetimeBase().LastDayOfMonth(date), expected);
}

void TestLibHelpers::dayInMonthClamped_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected");

    // A day past the month's end clamps to its last day; a day below 1, a month outside 1..12 or a
    // year outside 1..9999 gives a null QDate.
    QTest::newRow("day that exists") << 2024 << 3 << 15 << QDate(2024, 3, 15);
    QTest::newRow("last day itself") << 2024 << 3 << 31 << QDate(2024, 3, 31);
    QTest::newRow("31 in a 30-day month") << 2024 << 4 << 31 << QDate(2024, 4, 30);
    QTest::newRow("31 in leap February") << 2024 << 2 << 31 << QDate(2024, 2, 29);
    QTest::newRow("29 in February") << 2025 << 2 << 29 << QDate(2025, 2, 28);
    QTest::newRow("29 in February 1900") << 1900 << 2 << 29 << QDate(1900, 2, 28);
    QTest::newRow("29 in February 2000") << 2000 << 2 << 29 << QDate(2000, 2, 29);
    QTest::newRow("far past the end") << 2025 << 2 << 99 << QDate(2025, 2, 28);
    QTest::newRow("day 0") << 2024 << 3 << 0 << QDate();
    QTest::newRow("negative day") << 2024 << 3 << -1 << QDate();
    QTest::newRow("month 13") << 2024 << 13 << 1 << QDate();
    QTest::newRow("month 0") << 2024 << 0 << 1 << QDate();
    QTest::newRow("year 0") << 0 << 1 << 1 << QDate();
    QTest::newRow("year 10000") << 10000 << 1 << 1 << QDate();
}

void TestLibHelpers::dayInMonthClamped()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, expected);
    QCOMPARE(TclassDatetimeBase().DayInMonthClamped(year, month, day), expected);
}

void TestLibHelpers::addMonths_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("expected");

    // The day is clamped to the length of the target month.
    QTest::newRow("31 Jan + 1, leap") << 2008 << 1 << 31 << 1 << QDate(2008, 2, 29);
    QTest::newRow("31 Jan + 1") << 2009 << 1 << 31 << 1 << QDate(2009, 2, 28);
    QTest::newRow("31 Mar - 1, leap") << 2008 << 3 << 31 << -1 << QDate(2008, 2, 29);
    QTest::newRow("31 Mar - 1") << 2009 << 3 << 31 << -1 << QDate(2009, 2, 28);
    QTest::newRow("31 Aug + 1") << 2009 << 8 << 31 << 1 << QDate(2009, 9, 30);
    QTest::newRow("15 Nov + 2") << 2009 << 11 << 15 << 2 << QDate(2010, 1, 15);
    QTest::newRow("month 13 is next January") << 2009 << 12 << 5 << 1 << QDate(2010, 1, 5);
    QTest::newRow("month 0 is last December") << 2009 << 1 << 5 << -1 << QDate(2008, 12, 5);
    // Month arithmetic carries into the year: May 2009 minus 17 months is month 5 - 17 = -12,
    // which lands on December 2007.
    QTest::newRow("31 May - 17") << 2009 << 5 << 31 << -17 << QDate(2007, 12, 31);
    QTest::newRow("two years back") << 2009 << 1 << 10 << -24 << QDate(2007, 1, 10);
    // Each shift starts from the given day, so 29 Feb plus 12 months clamps to 28 Feb, while plus
    // 48 lands on a leap February and keeps the 29th.
    QTest::newRow("29 Feb + 12") << 2008 << 2 << 29 << 12 << QDate(2009, 2, 28);
    QTest::newRow("29 Feb + 48") << 2008 << 2 << 29 << 48 << QDate(2012, 2, 29);
    QTest::newRow("zero months") << 2009 << 6 << 30 << 0 << QDate(2009, 6, 30);
}

void TestLibHelpers::addMonths()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, months);
    QFETCH(QDate, expected);
    QCOMPARE(TclassDatetimeBase().AddMonths(year, month, day, months), expected);
}

void TestLibHelpers::shiftDateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");

    // Kind 0 shifts years, 1 months and 2 days, on eight-digit yyyymmdd text.
    QTest::newRow("month, to leap day") << "20080131" << 1 << 1 << "20080229"
                                        << "";
    QTest::newRow("month back") << "20081231" << -1 << 1 << "20081130"
                                << "";
    QTest::newRow("months back over a year") << "20090531" << -17 << 1 << "20071231"
                                             << "";
    QTest::newRow("day over the year end") << "20081231" << 1 << 2 << "20090101"
                                           << "";
    QTest::newRow("day back to leap day") << "20080301" << -1 << 2 << "20080229"
                                          << "";
    QTest::newRow("year keeps 29 Feb in a leap year") << "20080229" << 4 << 0 << "20120229"
                                                      << "";
    QTest::newRow("year back") << "20081102" << -1 << 0 << "20071102"
                               << "";
    // Unlike a month shift, a year shift from 29 Feb into a non-leap year is refused rather than
    // clamped.
    QTest::newRow("29 Feb + 1 year fails") << "20080229" << 1 << 0 << "" << kShiftFailed;
    // A kind outside 0..2 has its own message.
    QTest::newRow("kind 3") << "20080131" << 1 << 3 << "" << kKindOutOfRange;
    QTest::newRow("negative kind") << "20080131" << 1 << -1 << "" << kKindOutOfRange;
    QTest::newRow("letter") << "2008013a" << 1 << 2 << "" << kShiftFailed;
    // a text that is no real date is refused alike by every kind, whatever the shift would give
    struct Impossible
    {
        const char *Text;
        const char *What;
    };
    // 7 dates times 3 kinds times 3 amounts give 63 rows; amount 0 is included so that a shift
    // changing nothing still validates the text, and each row name joins date, kind and amount so
    // it is unique.
    for (const Impossible &date : {Impossible {"20090231", "31 Feb"}, Impossible {"20090229", "29 Feb, no leap year"},
             Impossible {"20081301", "month 13"}, Impossible {"20080001", "month 0"}, Impossible {"20080400", "day 0"},
             Impossible {"20080431", "31 Apr"}, Impossible {"00000101", "year 0"}}) {
        for (int kind = 0; kind <= 2; ++kind) {
            for (int amount : {-1, 0, 1}) {
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, kind %2, %3").arg(QString::fromLatin1(date.What)).arg(kind).arg(amount)))
                    << QString::fromLatin1(date.Text) << amount << kind << "" << kShiftFailed;
            }
        }
    }
    // Short or empty text and a result past year 9999 also fail with the shift message.
    QTest::newRow("too short") << "2008" << 1 << 2 << "" << kShiftFailed;
    QTest::newRow("empty") << "" << 1 << 1 << "" << kShiftFailed;
    QTest::newRow("past year 9999") << "99991231" << 1 << 2 << "" << kShiftFailed;
}

void TestLibHelpers::shiftDateText()
{
    QFETCH(QString, text);
    QFETCH(int, amount);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    QFETCH(QString, message);

    // A fresh environment per row, so only messages from this call are counted; a success records
    // nothing, and a failure records exactly one message besides returning empty text.
    TestEnvironment env;
    QCOMPARE(TclassDatetimeBase().ShiftDateText(text, amount, kind), expected);
    QCOMPARE(env.messages().texts("message"), message.isEmpty() ? QStringList() : QStringList {message});
    QCOMPARE(env.messages().entries().size(), message.isEmpty() ? 0 : 1);
}

void TestLibHelpers::numberToDateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("fails");

    // Digits become yyyy-mm-dd; a leading minus is kept before the year.
    QTest::newRow("eight digits") << "20001112"
                                  << "2000-11-12" << false;
    QTest::newRow("negative") << "-20001112"
                              << "-2000-11-12" << false;
    // Short numbers are padded on the left with zeros to eight digits ("1112" becomes "00001112",
    // then "0000-11-12"), and longer ones are cut to their first eight.
    QTest::newRow("short number padded") << "1112"
                                         << "0000-11-12" << false;
    QTest::newRow("long number cut") << "2000111299"
                                     << "2000-11-12" << false;
    // Anything that is not digits returns empty text and records one message.
    QTest::newRow("letters") << "2000a112"
                             << "" << true;
    QTest::newRow("empty") << ""
                           << "" << true;
}

void TestLibHelpers::numberToDateText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, fails);

    TestEnvironment env;
    QCOMPARE(TclassDatetimeBase().NumberToDateText(text), expected);
    QCOMPARE(env.messages().texts("message"), fails ? QStringList {kNumberFailed} : QStringList());
}

void TestLibHelpers::fileNameAndExt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");

    QTest::newRow("windows path") << "C:\\data\\fw.db"
                                  << "fw.db"
                                  << ".db";
    QTest::newRow("drive only") << "c:fw.mdb"
                                << "fw.mdb"
                                << ".mdb";
    QTest::newRow("unix path") << "/home/a/backup.2009.db"
                               << "backup.2009.db"
                               << ".db";
    // The extension keeps its dot and comes only from the last part of the path, so a dot in a
    // folder name gives none.
    QTest::newRow("dot in a folder only") << "/tmp/a.b/readme"
                                          << "readme"
                                          << "";
    QTest::newRow("dot in a windows folder only") << "d:\\x.y\\readme"
                                                  << "readme"
                                                  << "";
    QTest::newRow("bare name") << "noext"
                               << "noext"
                               << "";
    // A trailing separator leaves an empty name.
    QTest::newRow("folder") << "dir/"
                            << ""
                            << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestLibHelpers::fileNameAndExt()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, ext);
    TclassFileBase_File file;
    QCOMPARE(file.FileNameOf(path), name);
    QCOMPARE(file.FileExtOf(path), ext);
}

void TestLibHelpers::fileRename()
{
    TestEnvironment env;
    const QString from = env.dataFolder() + "fw.db";
    const QString to = env.dataFolder() + "fw.bak";
    writeFile(from, "content");

    // A successful rename moves the content and records nothing.
    QVERIFY(TclassFileBase_File().FileRename(from, to));
    QVERIFY(!QFile::exists(from));
    QCOMPARE(readFile(to), QByteArray("content"));
    QVERIFY(env.messages().entries().isEmpty());
}

void TestLibHelpers::fileRenameFailures()
{
    TestEnvironment env;
    const QString from = env.dataFolder() + "fw.db";
    const QString to = env.dataFolder() + "fw.bak";
    const QString missing = env.dataFolder() + "none.db";
    writeFile(from, "new");
    writeFile(to, "old");

    TclassFileBase_File file;
    // Rename never overwrites, so an existing target makes it fail; each failure records a message
    // with both paths joined by " To ", and both files keep their content.
    QVERIFY(!file.FileRename(from, to)); // the target exists
    QVERIFY(!file.FileRename(missing, env.dataFolder() + "other.db"));
    QCOMPARE(env.messages().texts("message"),
        QStringList({"文件改名失败！" + from + " To " + to,
            "文件改名失败！" + missing + " To " + env.dataFolder() + "other.db"}));
    QCOMPARE(readFile(from), QByteArray("new"));
    QCOMPARE(readFile(to), QByteArray("old"));
}

void TestLibHelpers::fileCopy()
{
    TestEnvironment env;
    const QString source = env.dataFolder() + "fw.db";
    const QString target = env.dataFolder() + "copy/fw backup.db";
    QVERIFY(QDir().mkpath(env.dataFolder() + "copy"));
    writeFile(source, "first");

    TclassFileBase_Copy copy;
    // The target folder already exists here; a space in the file name is fine.
    QVERIFY(copy.FileCopy(source, target));
    QCOMPARE(readFile(target), QByteArray("first"));

    // Onto an existing file: the existing one stays, the copy takes the first free numbered name.
    writeFile(source, "second");
    QVERIFY(copy.FileCopy(source, target));
    QCOMPARE(readFile(target), QByteArray("first"));
    QCOMPARE(readFile(env.dataFolder() + "copy/fw backup (2).db"), QByteArray("second"));

    writeFile(source, "third");
    // The number goes before the extension and counts up from 2 past each name already taken.
    QVERIFY(copy.FileCopy(source, target));
    QCOMPARE(readFile(env.dataFolder() + "copy/fw backup (2).db"), QByteArray("second"));
    QCOMPARE(readFile(env.dataFolder() + "copy/fw backup (3).db"), QByteArray("third"));

    // Without an extension, and onto the source itself.
    const QString plain = env.dataFolder() + "readme";
    writeFile(plain, "text");
    // Copying a file onto itself also takes a numbered name; with no extension the number goes at
    // the end.
    QVERIFY(copy.FileCopy(plain, plain));
    QCOMPARE(readFile(env.dataFolder() + "readme (2)"), QByteArray("text"));
    QVERIFY(env.messages().entries().isEmpty());
}

void TestLibHelpers::fileCopyIntoFolder()
{
    TestEnvironment env;
    const QString source = env.dataFolder() + "fw.db";
    const QString folder = env.dataFolder() + "backup";
    QVERIFY(QDir().mkpath(folder));
    writeFile(source, "data");

    TclassFileBase_Copy copy;
    // A folder as target, with or without a trailing slash, receives the file under its own name;
    // the second copy is numbered like a copy onto an existing file.
    QVERIFY(copy.FileCopy(source, folder));
    QVERIFY(copy.FileCopy(source, folder + "/"));
    QCOMPARE(readFile(folder + "/fw.db"), QByteArray("data"));
    QCOMPARE(readFile(folder + "/fw (2).db"), QByteArray("data"));
}

void TestLibHelpers::fileCopyFailures()
{
    TestEnvironment env;
    const QString source = env.dataFolder() + "fw.db";
    const QString missing = env.dataFolder() + "none.db";
    writeFile(source, "data");

    TclassFileBase_Copy copy;
    // A missing source records a message and creates nothing at the target.
    QVERIFY(!copy.FileCopy(missing, env.dataFolder() + "copy.db"));
    QVERIFY(!QFile::exists(env.dataFolder() + "copy.db"));
    // The message for a missing target folder names the folder, not the file.
    QVERIFY(!copy.FileCopy(source, env.dataFolder() + "no/such/copy.db"));
    // A folder nobody may create files in (not even the superuser).
    QVERIFY(!copy.FileCopy(source, "/proc/kelvora-copy.db"));

    // Each failure adds one message, in call order, naming the missing source, the missing folder
    // or the file that could not be written.
    QCOMPARE(env.messages().texts("message"),
        QStringList({"文件复制失败！找不到源文件：" + missing,
            "文件复制失败！目标文件夹不存在：" + env.dataFolder() + "no/such",
            "文件复制失败！无法写入：/proc/kelvora-copy.db"}));
}

void TestLibHelpers::moneyToChinese_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");

    // Zero has no digits, so only 元 and 整 remain; 整 closes any amount without jiao or fen.
    QTest::newRow("0") << "0"
                       << "元整";
    QTest::newRow("0.5") << "0.5"
                         << "元伍角";
    QTest::newRow("0.05") << "0.05"
                          << "元伍分";
    QTest::newRow("10") << "10"
                        << "壹拾元整";
    QTest::newRow("10.00") << "10.00"
                           << "壹拾元整";
    // A zero place between nonzero digits becomes one 零: 105.07 reads 1 hundred, 零, 5, then 7 fen
    // with no jiao.
    QTest::newRow("105.07") << "105.07"
                            << "壹佰零伍元柒分";
    QTest::newRow("2500") << "2500"
                          << "贰仟伍佰元整";
    QTest::newRow("1234.56") << "1234.56"
                             << "壹仟贰佰叁拾肆元伍角陆分";
    QTest::newRow("60005") << "60005"
                           << "陆万零伍元整";
    QTest::newRow("1000000") << "1000000"
                             << "壹佰万元整";
    // Digits are read in groups of four: in 1010000 the ten-thousands group 101 reads 壹佰零壹 before
    // 万, and the empty lower group adds nothing.
    QTest::newRow("1010000") << "1010000"
                             << "壹佰零壹万元整";
    QTest::newRow("100000000") << "100000000"
                               << "壹亿元整";
    // 亿 marks the group from 10^8; in 100010000 the gap before 壹万 is marked by one 零, while
    // 110000000 reads 壹亿壹仟万 because 仟 follows directly.
    QTest::newRow("100010000") << "100010000"
                               << "壹亿零壹万元整";
    QTest::newRow("-35.2") << "-35.2"
                           << "负叁拾伍元贰角";

    // Decimals are cut at the second place, not rounded.
    QTest::newRow("no rounding") << "1234.5678"
                                 << "壹仟贰佰叁拾肆元伍角陆分";
    QTest::newRow("third decimal ignored even if not a digit") << "12.34x"
                                                               << "壹拾贰元叁角肆分";
    QTest::newRow("tenths only") << "10.5"
                                 << "壹拾元伍角";
    QTest::newRow("hundredths only") << "100.01"
                                     << "壹佰元壹分";
    QTest::newRow("trailing point") << "7."
                                    << "柒元整";
    // Blanks around the amount are dropped.
    QTest::newRow("blanks around") << " 12 "
                                   << "壹拾贰元整";
    // The sign comes before everything, even with no yuan digits.
    QTest::newRow("negative cents") << "-0.05"
                                    << "负元伍分";
    QTest::newRow("100000") << "100000"
                            << "壹拾万元整";
    QTest::newRow("110000") << "110000"
                            << "壹拾壹万元整";
    QTest::newRow("10000000") << "10000000"
                              << "壹仟万元整";
    QTest::newRow("110000000") << "110000000"
                               << "壹亿壹仟万元整";
    QTest::newRow("100001000") << "100001000"
                               << "壹亿零壹仟元整";
    // 10^12 reads 壹万亿, with the 万 place above 亿.
    QTest::newRow("1000000000000") << "1000000000000"
                                   << "壹万亿元整";
    QTest::newRow("20304050607.89") << "20304050607.89"
                                    << "贰佰零叁亿零肆佰零伍万零陆佰零柒元捌角玖分";
    QTest::newRow("leading zero") << "05"
                                  << "伍元整";
    // Thirteen integer digits is the most the place units cover; leading zeros are dropped before
    // that limit is checked.
    QTest::newRow("13 digits, the largest") << "9999999999999"
                                            << "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整";
    QTest::newRow("leading zeros beyond 13 digits") << "00000000000000012.5"
                                                    << "壹拾贰元伍角";
}

void TestLibHelpers::moneyToChinese()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    QCOMPARE(TclassFormBase().MoneyToChinese(amount), expected);
}

void TestLibHelpers::moneyToChineseBadCharacter_data()
{
    QTest::addColumn<QString>("amount");

    // Each row must throw AppError whose message quotes the input; a third decimal may be
    // anything, but a bad first or second decimal is refused.
    QTest::newRow("thousands separator") << "1,234";
    QTest::newRow("letter") << "12a";
    QTest::newRow("double sign") << "--5";
    QTest::newRow("tenths") << "1.x";
    QTest::newRow("hundredths") << "1.2x";
    QTest::newRow("exponent") << "1e5";
    QTest::newRow("14 digits, beyond the place units") << "10000000000000";
    QTest::newRow("14 digits with cents") << "-99999999999999.99";
}

void TestLibHelpers::moneyToChineseBadCharacter()
{
    QFETCH(QString, amount);
    try {
        TclassFormBase().MoneyToChinese(amount);
        QFAIL("no error raised");
    } catch (const platform::AppError &error) {
        QVERIFY2(error.message().contains(amount), qPrintable(error.message()));
    }
}

void TestLibHelpers::floatToText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Text carries 15 significant digits in plain notation without exponent, with trailing zeros
    // dropped; 0.1 + 0.2 is 0.30000000000000004 as a double, which 15 digits show as 0.3.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("1e20") << 1e20 << "100000000000000000000";
    QTest::newRow("1.5e-7") << 1.5e-7 << "0.00000015";
    QTest::newRow("1234.56") << 1234.56 << "1234.56";
    QTest::newRow("-35.2") << -35.2 << "-35.2";
    QTest::newRow("whole") << 10.0 << "10";
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("zero") << 0.0 << "0";
    // Minus zero prints as "0" with no sign.
    QTest::newRow("minus zero") << -0.0 << "0";
    QTest::newRow("one third") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("two thirds rounds up") << 2.0 / 3 << "0.666666666666667";
    QTest::newRow("15 digits kept") << 123456789012.345 << "123456789012.345";
    // Digits past the 15th are rounded away and written as zeros: 123456789012345678 rounds to
    // 123456789012346 followed by three zeros.
    QTest::newRow("beyond 15 digits") << 123456789012345678.0 << "123456789012346000";
    // Rounding to 15 digits can carry into a new digit, so 9.9999999999999991 becomes 10.
    QTest::newRow("rounds up a decade") << 9.9999999999999991 << "10";
    QTest::newRow("tiny") << 1e-20 << "0.00000000000000000001";
    // The double for 2.675 lies slightly below 2.675, but 15 digits hide that.
    QTest::newRow("2.675") << 2.675 << "2.675";
}

void TestLibHelpers::floatToText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(money::FloatToText(value), expected);
}

void TestLibHelpers::units_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<double>("back");

    // A unit is 1/10000 yuan: 2.675 is 26750 units, and 1.005 gives 10050 even though its double
    // lies just below 1.005.
    QTest::newRow("2.675") << 2.675 << qint64(26750) << 2.675;
    QTest::newRow("1.005") << 1.005 << qint64(10050) << 1.005;
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << qint64(3000) << 0.3;
    QTest::newRow("negative") << -35.2 << qint64(-352000) << -35.2;
    QTest::newRow("large") << 1e10 << qint64(100000000000000) << 1e10;
    // A fifth decimal of 5 rounds away from zero, so 1.23455 gives 12346 and -0.00005 gives -1,
    // while less than half a unit gives 0.
    QTest::newRow("fifth decimal half") << 1.23455 << qint64(12346) << 1.2346;
    QTest::newRow("fifth decimal below half") << 1.23454 << qint64(12345) << 1.2345;
    QTest::newRow("negative half unit") << -0.00005 << qint64(-1) << -0.0001;
    QTest::newRow("below half a unit") << 0.00004 << qint64(0) << 0.0;
}

void TestLibHelpers::units()
{
    QFETCH(double, value);
    QFETCH(qint64, units);
    QFETCH(double, back);
    QCOMPARE(qint64(money::ToUnits(value)), units);
    // FromUnits must return exactly the double nearest the decimal, so 3000 units give the same
    // double as 0.3, not 0.1 + 0.2.
    compareExactly(money::FromUnits(units), back);
}

void TestLibHelpers::roundMoney_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("wholeYuan");
    QTest::addColumn<double>("expected");

    // Whole yuan: round(amount + 0.01), halves to even.
    QTest::newRow("yuan 2.49 -> 2.50 -> 2") << 2.49 << true << 2.0;
    // Adding 0.01 first turns 2.49 and 3.49 into halves, which go to the even neighbour: 2.50 to
    // 2, 3.50 to 4; 2.5 becomes 2.51 and so rounds up to 3.
    QTest::newRow("yuan 3.49 -> 3.50 -> 4") << 3.49 << true << 4.0;
    QTest::newRow("yuan 2.6") << 2.6 << true << 3.0;
    QTest::newRow("yuan 2.5") << 2.5 << true << 3.0;
    QTest::newRow("yuan 2.48") << 2.48 << true << 2.0;
    QTest::newRow("yuan 0.49 -> 0.50 -> 0") << 0.49 << true << 0.0;
    QTest::newRow("yuan -2.51 -> -2.50 -> -2") << -2.51 << true << -2.0;
    QTest::newRow("yuan -3.51 -> -3.50 -> -4") << -3.51 << true << -4.0;
    // -0.01 plus 0.01 is zero and must come back as +0, not -0.
    QTest::newRow("yuan -0.01 is zero") << -0.01 << true << 0.0;
    QTest::newRow("yuan whole") << 100.0 << true << 100.0;
    QTest::newRow("yuan zero") << 0.0 << true << 0.0;
    QTest::newRow("yuan huge") << 1e20 << true << 1e20;
    QTest::newRow("yuan tiny") << 1e-12 << true << 0.0;
    QTest::newRow("yuan 0.1 + 0.2 + 0.19") << 0.1 + 0.2 + 0.19 << true << 0.0;

    // Two decimals, halves away from zero, on the 15-digit text.
    QTest::newRow("cents 2.675") << 2.675 << false << 2.68;
    QTest::newRow("cents -2.675") << -2.675 << false << -2.68;
    // On the 15-digit text 1.005 is exactly a half, so it goes up to 1.01, though its double lies
    // below 1.005.
    QTest::newRow("cents 1.005") << 1.005 << false << 1.01;
    QTest::newRow("cents 1.004") << 1.004 << false << 1.0;
    // Only the text's digits count, and 2.67499999 stays below the half.
    QTest::newRow("cents just below a half") << 2.67499999 << false << 2.67;
    QTest::newRow("cents 0.125") << 0.125 << false << 0.13;
    QTest::newRow("cents 0.1 + 0.2") << 0.1 + 0.2 << false << 0.3;
    QTest::newRow("cents 1234.5678") << 1234.5678 << false << 1234.57;
    // A negative amount rounding to zero gives +0.
    QTest::newRow("cents small negative is zero") << -0.004 << false << 0.0;
    QTest::newRow("cents whole") << 5.0 << false << 5.0;
    QTest::newRow("cents tiny") << 1e-10 << false << 0.0;
    QTest::newRow("cents huge") << 1e20 << false << 1e20;
}

void TestLibHelpers::roundMoney()
{
    QFETCH(double, amount);
    QFETCH(bool, wholeYuan);
    QFETCH(double, expected);
    compareExactly(money::RoundMoney(amount, wholeYuan), expected);
}

void TestLibHelpers::multiply_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("places");
    QTest::addColumn<double>("expected");

    // The product is formed from the decimal values and rounded once to places: 1.15 × 153 is
    // 175.95 exactly.
    QTest::newRow("price x usage") << 1.15 << 153.0 << 4 << 175.95;
    QTest::newRow("0.7 x 3 is 2.1, not the double product") << 0.7 << 3.0 << 4 << 2.1;
    QTest::newRow("1/10000 kept") << 0.0125 << 3.0 << 4 << 0.0375;
    // 0.0125 × 3 = 0.0375 rounds half away from zero to 0.04, and to -0.04 for a negative factor.
    QTest::newRow("to the cent, half away from zero") << 0.0125 << 3.0 << 2 << 0.04;
    QTest::newRow("negative usage") << 0.0125 << -3.0 << 2 << -0.04;
    // 0.0495 × 0.1 = 0.00495 goes straight to 0.00, whereas rounding first to 0.005 and then to
    // the cent would give 0.01.
    QTest::newRow("rounded once: 0.00495 to the cent") << 0.0495 << 0.1 << 2 << 0.0;
    QTest::newRow("fifth decimal half") << 0.0001 << 0.5 << 4 << 0.0001;
    // With places 0 a half goes away from zero, unlike the half-to-even rule RoundMoney uses for
    // whole yuan.
    QTest::newRow("whole yuan") << 2.5 << 1.0 << 0 << 3.0;
    QTest::newRow("zero") << 0.0 << 5.0 << 2 << 0.0;
    QTest::newRow("large") << 123456.78 << 1000.0 << 2 << 123456780.0;
}

void TestLibHelpers::multiply()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, places);
    QFETCH(double, expected);
    compareExactly(money::Multiply(a, b, places), expected);
}

// What a bill can hold: a factor or a product beyond 922,337,203,685,477 yuan, or not finite, gives nothing
// instead of a clamped amount.
void TestLibHelpers::multiplyHeld_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<QString>("expected"); // empty: nothing

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("price x usage, to the cent") << 1.15 << 153.0 << QStringLiteral("175.95");
    // 922,337,203,685,477 is the largest whole yuan whose units (×10000) fit under the signed
    // 64-bit maximum, 9,223,372,036,854,775,807.
    QTest::newRow("the largest amount held") << 922337203685477.0 << 1.0 << QStringLiteral("922337203685477");
    QTest::newRow("product beyond") << 1e12 << 1000.0 << QString();
    // 1e300 × 0 is refused though the product is 0, because each factor is checked as well.
    QTest::newRow("factor beyond") << 1e300 << 0.0 << QString();
    QTest::newRow("infinite factor") << inf << 1.0 << QString();
    QTest::newRow("negative infinite factor") << -inf << 1.0 << QString();
    QTest::newRow("NaN factor") << std::numeric_limits<double>::quiet_NaN() << 1.0 << QString();
}

void TestLibHelpers::multiplyHeld()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(QString, expected);
    const std::optional<double> product = money::MultiplyHeld(a, b, 2);
    // Results are compared as FloatToText text, so an empty optional matches an empty expected
    // string.
    QCOMPARE(product ? money::FloatToText(*product) : QString(), expected);
}

void TestLibHelpers::checkedUnitsNeverWrap()
{
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // AddUnits and MultiplyUnits give an empty optional where the 64-bit result would overflow;
    // -most - 2 lies one below the smallest value, -most - 1.
    QCOMPARE(money::AddUnits(most - 1, 1), std::optional<std::int64_t>(most));
    QCOMPARE(money::AddUnits(most, 1), std::optional<std::int64_t>());
    QCOMPARE(money::AddUnits(-most, -2), std::optional<std::int64_t>());
    QCOMPARE(money::MultiplyUnits(most / 3, 3), std::optional<std::int64_t>(most / 3 * 3));
    QCOMPARE(money::MultiplyUnits(most / 3 + 1, 3), std::optional<std::int64_t>());
    // HeldUnits turns yuan into units only when they fit: 922337203685477 yuan is
    // 9223372036854770000 units, while one yuan more passes the maximum.
    QCOMPARE(money::HeldUnits(922337203685477.0), std::optional<std::int64_t>(9223372036854770000));
    QCOMPARE(money::HeldUnits(922337203685478.0), std::optional<std::int64_t>());
    // the throwing forms refuse what the optional forms leave empty; nothing is clamped
    const auto refused = [](const std::function<void()> &f) {
        // Runs f and returns the message of the OutOfReach it throws, or a text that cannot match
        // when nothing is thrown.
        try {
            f();
        } catch (const money::OutOfReach &e) {
            return e.message();
        }
        return QStringLiteral("<not refused>");
    };
    const QString outOfReach = QStringLiteral("金额超出可以计算的范围,请核对!");
    QCOMPARE(money::Plus(most - 1, 1), most);
    QCOMPARE(refused([] { money::Plus(most, 1); }), outOfReach);
    // Minus reaches the smallest value, -most - 1, exactly; going one lower, or subtracting that
    // value from 0 (which would give most + 1), is refused.
    QCOMPARE(money::Minus(-most, 1), -most - 1);
    QCOMPARE(refused([] { money::Minus(-most, 2); }), outOfReach);
    QCOMPARE(refused([] { money::Minus(0, -most - 1); }), outOfReach);
    QCOMPARE(money::ToUnits(-922337203685477.0), -9223372036854770000);
    // ToUnits throws instead of clamping for values past the held range and for infinities.
    for (const double value : {1e300, -1e300, 922337203685478.0, std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity()})
        QCOMPARE(refused([value] { money::ToUnits(value); }), outOfReach);
    // Multiply also refuses a factor past the range, although the product would be 0.
    QCOMPARE(refused([] { money::Multiply(1e300, 0); }), outOfReach);
}

// QTEST_GUILESS_MAIN makes only a QCoreApplication, which is enough because nothing here is a
// widget.
QTEST_GUILESS_MAIN(TestLibHelpers)
#include "test_lib_helpers.moc"
