/*
 * Validates resident identity numbers and turns their six-digit region prefix into a place name.
 * ParseIdNumber first checks the length and the characters. It then reads the birth date from
 * positions that differ between the 15- and 18-character forms and takes the sex from the sequence
 * digit's parity; for the long form it also compares the last character with CheckChar18. The
 * region table is a process-wide list that LoadRegionCodes replaces from a text file. RegionLookup
 * binary-searches that list, so the file's lines must already be in ascending code order, and
 * RegionName looks up the province, city and county prefixes in turn.
 */
#include "client/tenancy/ascidnum.h"

#include "platform/report/RegularFile.h"
#include "platform/text/Gb18030.h"

#include <QDebug>
#include <QFile>

namespace {

// Weights of the first 17 characters and the check characters by weighted sum modulo 11 (ISO 7064 MOD 11-2).
constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
// Indexed by the weighted sum modulo 11; a remainder of 2 gives 'X'.
constexpr char kCheckChars[] = "10X98765432";

int digitValue(QChar c)
{
    // Meaningful only for ASCII digits; every caller checks IsDigitChar or IsAllDigits before
    // using it.
    return c.unicode() - u'0';
}

// Levels that add nothing to a composed name: the file's own markers and the national table's placeholders.
bool isLeftOut(const QString &name)
{
    return name == QLatin1String("city") || name == QLatin1String("county") || name == QStringLiteral("市辖区")
        || name == QStringLiteral("县");
}

// A taken line of a region file, or nothing.
bool parseRegionLine(const QString &line, TRegionCodeTransRec &entry)
{
    // A line with a second comma splits into three pieces and is dropped, so a name cannot contain
    // a comma.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return false;
    TStrArray pieces;
    if (SplitText(line, QLatin1Char(','), pieces) != 2)
        return false;
    // The code must be exactly six ASCII digits and is not trimmed: " 110000" is dropped.
    if (pieces[0].size() != 6 || !IsAllDigits(pieces[0]) || pieces[1].isEmpty())
        return false;
    entry.Code = pieces[0];
    entry.Name = pieces[1];
    return true;
}

} // namespace

bool IsDigitChar(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsAllDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!IsDigitChar(c))
            return false;
    return true;
}

QChar CheckChar18(const QString &idNumber)
{
    // For a weighted sum of 189, 189 % 11 = 2 and the check character is 'X'.
    if (idNumber.size() != 18 || !IsAllDigits(idNumber.left(17)))
        return QLatin1Char(' ');
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += digitValue(idNumber[i]) * kWeights[i];
    return QLatin1Char(kCheckChars[sum % 11]);
}

bool ParseIdNumber(const QString &idNumber, TIDNumInfo &info)
{
    // The record is reset first, so no field survives from an earlier parse into the same record.
    info = TIDNumInfo();
    bool valid = false;
    if (idNumber.size() == 15) {
        valid = IsAllDigits(idNumber);
        info.Kind = 0;
    } else if (idNumber.size() == 18) {
        const QChar last = idNumber[17];
        valid = IsAllDigits(idNumber.left(17))
            && (IsDigitChar(last) || last == QLatin1Char('X') || last == QLatin1Char('x'));
        info.Kind = 1;
    } else {
        return false;
    }
    if (!valid)
        return false;

    info.AreaCode = idNumber.left(6);
    const bool old = info.Kind == 0;
    // The short form carries a two-digit year yy, taken as 1900 + yy; the long form carries four
    // digits.
    const int year = old ? 1900 + idNumber.mid(6, 2).toInt() : idNumber.mid(6, 4).toInt();
    const int month = idNumber.mid(old ? 8 : 10, 2).toInt();
    const int day = idNumber.mid(old ? 10 : 12, 2).toInt();
    const QDate birth(year, month, day); // invalid for month 13, 30 February, year 0
    if (!birth.isValid())
        return false;
    info.BirthDate = birth;

    // The sequence digit (position 14 of the short form, 16 of the long) gives the sex: odd gives
    // Sex 1 and even gives Sex 2, e.g. 7 gives 1 and 4 gives 2.
    info.Sex = digitValue(idNumber[old ? 14 : 16]) % 2 == 1 ? 1 : 2;
    // The short form has no check character, so a valid one returns true with CheckState still 0.
    if (old)
        return true;
    // toUpper lets a lower-case 'x' match; a mismatch returns false with the area, birth date and
    // sex already filled.
    if (CheckChar18(idNumber) != idNumber[17].toUpper())
        return false;
    info.CheckState = 2;
    return true;
}

QString RegionLookup(const QString &code, const TRegionCodeTransArray &table)
{
    bool ok = false;
    // The codes are compared as numbers, so "010000" and "10000" find the same entry; a code that
    // is not a number finds nothing.
    const int wanted = code.toInt(&ok);
    if (!ok)
        return QString();
    qsizetype low = 0;
    qsizetype high = table.size() - 1;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        const int entry = table[middle].Code.toInt();
        if (wanted == entry)
            return table[middle].Name;
        if (wanted < entry)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return QString();
}

QString RegionName(const QString &code, const TRegionCodeTransArray &table)
{
    if (code.size() != 6 || !IsAllDigits(code) || table.isEmpty())
        return QString();
    const TSepRegionCode parts {code.mid(0, 2), code.mid(2, 2), code.mid(4, 2)};
    // Province parts 00 to 10 are refused before any lookup, e.g. "100000" gives an empty name.
    if (parts.Province.toInt() <= 10)
        return QString();
    // Each level is looked up by padding its prefix with zeros: for "110105" the keys are
    // "110000", "110100" and "110105".
    const QString province = RegionLookup(parts.Province + QStringLiteral("0000"), table);
    if (province.isEmpty())
        return QString();
    QString result = province;
    // a level written as "00" is the level above it again
    if (parts.City == QLatin1String("00"))
        return result;
    const QString city = RegionLookup(parts.Province + parts.City + QStringLiteral("00"), table);
    // When the city entry is missing, the name stops at the province, even if the county itself is
    // listed.
    if (city.isEmpty())
        return result;
    // A placeholder city adds nothing, but the county is still looked up and appended.
    if (!isLeftOut(city))
        result += city;
    if (parts.County == QLatin1String("00"))
        return result;
    const QString county = RegionLookup(code, table);
    if (!county.isEmpty() && !isLeftOut(county))
        result += county;
    return result;
}

QString RegionName(const QString &code)
{
    return RegionName(code, RegionTable());
}

bool FillAreaName(TIDNumInfo &info)
{
    const QString name = RegionName(info.AreaCode);
    if (name.isEmpty())
        return false;
    info.AreaName = name;
    return true;
}

int SplitText(const QString &text, QChar separator, TStrArray &pieces)
{
    pieces.clear();
    if (text.isEmpty())
        return 0;
    pieces = text.split(separator, Qt::KeepEmptyParts);
    return static_cast<int>(pieces.size());
}

bool LoadRegionTable(const QString &fileName, TRegionCodeTransArray &table)
{
    table.clear();
    // A missing file returns false, with the table already cleared.
    if (!QFile::exists(fileName))
        return false;
    // the file is read after login, so whatever lies under its name must not hang or exhaust the client
    QString reason;
    const std::optional<QByteArray> bytes
        = platform::report::readRegularFile(fileName, maxRegionFileBytes, reason);
    if (!bytes) {
        qWarning().noquote() << "region table not read:" << fileName << reason;
        return false;
    }
    const QString text = platform::text::decodeLegacyText(*bytes);
    // The text is split on LF and a trailing CR is removed, so both LF and CRLF files load; the
    // empty piece after a final newline is skipped.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        TRegionCodeTransRec entry;
        if (parseRegionLine(line, entry))
            table.append(entry);
    }
    // Entries are kept in file order, neither sorted nor deduplicated, and RegionLookup relies on
    // that order.
    return !table.isEmpty();
}

bool LoadRegionCodes(const QString &fileName)
{
    TRegionCodeTransArray loaded;
    const bool ok = LoadRegionTable(fileName, loaded);
    // The table is replaced even when loading fails, so a failed load leaves RegionTable() empty
    // instead of keeping the older entries.
    RegionTable() = std::move(loaded);
    return ok;
}

TRegionCodeTransArray &RegionTable()
{
    // A function-local static, built on the first call.
    static TRegionCodeTransArray table;
    return table;
}
