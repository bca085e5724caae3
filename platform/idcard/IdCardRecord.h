#pragma once

#include <QByteArray>
#include <QString>

namespace platform::idcard {

// What a card holds, decoded from the reader's fixed record; texts trimmed.
struct IdCard
{
    QString name;
    QString sex; // as the library gives it ("男", "女")
    QString nation; // as the library gives it ("汉")
    QString birth; // "yyyy-mm-dd" from the card's eight digits
    QString address;
    QString idNumber;
    QString issuer; // issuing authority
};

// Where each text lies in the 192-byte record; every text is GBK, padded within its width and ending at its first
// zero byte. The last 18 bytes are not read.
struct RecordField
{
    int offset;
    int width;
};
namespace record_layout {
constexpr RecordField name {0, 31};
constexpr RecordField sex {31, 3};
constexpr RecordField nation {34, 10};
constexpr RecordField birth {44, 9}; // eight digits yyyymmdd; the ninth byte is not read
constexpr RecordField address {53, 71};
constexpr RecordField idNumber {124, 19};
constexpr RecordField issuer {143, 31};
} // namespace record_layout

// Decodes the reader's record. Throws IdCardError when the record is not exactly 192 bytes, holds no name, a birth
// date that is not eight digits of a real date, or text that is not valid GBK. The identity number is not checked.
IdCard decodeIdCardRecord(const QByteArray &record);

// The native place as the reader dialog shows it: the address before its first "省"; empty without one.
QString nativePlaceOf(const QString &address);

} // namespace platform::idcard
