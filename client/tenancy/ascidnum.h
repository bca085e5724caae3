#pragma once

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Resident identity numbers (the 15-character first-generation form and the 18-character form with its MOD 11-2
// check character) and the region table that turns the six-digit region code into a place name. Plain functions:
// nothing here shows a message, writes a log or touches the database.

// What an identity number encodes.
struct TIDNumInfo
{
    quint8 Kind = 0; // 0: 15 characters, 1: 18 characters
    QString AreaCode; // the first six characters
    QString AreaName; // filled by FillAreaName
    QDate BirthDate; // invalid when not parsed
    quint8 Sex = 0; // 1 male, 2 female, 0 not determined
    quint8 CheckState = 0; // 2: the check character was verified
};

// One region: a six-digit code and its name.
struct TRegionCodeTransRec
{
    QString Code;
    QString Name;
};
using TRegionCodeTransArray = QList<TRegionCodeTransRec>;

// A region code in its three two-character parts.
struct TSepRegionCode
{
    QString Province;
    QString City;
    QString County;
};

using TStrArray = QStringList;

// The ASCII digits 0 to 9 only (no full-width or other digits).
bool IsDigitChar(QChar c);
// Not empty and only ASCII digits.
bool IsAllDigits(const QString &text);
// The check character of the first 17 characters; a space when the text is not 18 characters long or its first
// 17 characters are not all digits.
QChar CheckChar18(const QString &idNumber);
// True when the number is valid. The record is filled as far as parsing got, also when the result is false.
bool ParseIdNumber(const QString &idNumber, TIDNumInfo &info);

// The name of the entry whose code has the same numeric value (binary search: the table is sorted by code);
// empty when none.
QString RegionLookup(const QString &code, const TRegionCodeTransArray &table);
// The composed place name of a six-digit code (province, city, county joined); empty when the code is not usable.
// Levels marked "city" or "county", the national table's placeholders "市辖区" and "县", and a level written
// as "00" add nothing.
QString RegionName(const QString &code, const TRegionCodeTransArray &table);
QString RegionName(const QString &code); // over RegionTable()
// Sets AreaName from AreaCode through RegionTable(); false, leaving the record unchanged, when there is no name.
bool FillAreaName(TIDNumInfo &info);

// Splits at every separator; the number of pieces (0 for an empty text; a separator at the end adds an empty
// piece).
int SplitText(const QString &text, QChar separator, TStrArray &pieces);

// The largest region file read: the national list with its retired codes takes a few hundred kilobytes.
constexpr qint64 maxRegionFileBytes = 4 * 1024 * 1024;

// Reads a region file (UTF-8, or GB18030/GBK when it is not UTF-8): "code,name" lines; empty lines, lines
// beginning with "#" and malformed lines are skipped. Only a regular file of at most maxRegionFileBytes is read
// (a FIFO, a device or a larger file gives an empty table). True when at least one entry was taken.
bool LoadRegionTable(const QString &fileName, TRegionCodeTransArray &table);
// LoadRegionTable into RegionTable().
bool LoadRegionCodes(const QString &fileName);

// The process-wide region table: empty until LoadRegionCodes.
TRegionCodeTransArray &RegionTable();
