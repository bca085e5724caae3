/*
 * Turns the reader's 192-byte record into an IdCard. Each text field is cut at its first zero
 * byte, decoded as GB18030 and checked for bytes that could not be decoded. The birth date must be
 * eight digits forming a real date. Every failure throws IdCardError with a message that names the
 * field and asks for the card to be read again.
 */
#include "platform/idcard/IdCardRecord.h"

#include "platform/idcard/IdCardReader.h"
#include "platform/text/Gb18030.h"

#include <QDate>

#include <algorithm>

namespace platform::idcard {

namespace {

[[noreturn]] void malformed(const QString &what)
{
    throw IdCardError(QStringLiteral("身份证信息无法识别：%1，请重新读卡。").arg(what));
}

QByteArray fieldBytes(const QByteArray &record, RecordField field)
{
    QByteArray bytes = record.mid(field.offset, field.width);
    // A field that fills its whole width has no zero byte and is kept entire.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

QString fieldText(const QByteArray &record, RecordField field, const QString &caption)
{
    const QByteArray bytes = fieldBytes(record, field);
    // An empty field is not an error here; the caller decides which fields are required, as
    // decodeIdCardRecord does for the name.
    if (bytes.isEmpty())
        return QString();
    const QString text = platform::text::fromGb18030(bytes);
    // A replacement character in the decoded text rejects the field, as does non-empty input that
    // decodes to nothing.
    if (text.isEmpty() || text.contains(QChar::ReplacementCharacter))
        malformed(caption);
    // Trimming comes after the check, so padding is dropped and a field of only spaces yields an
    // empty string.
    return text.trimmed();
}

} // namespace

IdCard decodeIdCardRecord(const QByteArray &record)
{
    if (record.size() != IdCardReader::kRecordSize)
        throw IdCardError(QStringLiteral("身份证信息不完整（%1 字节，应为 %2 字节），请重新读卡。")
                              .arg(record.size())
                              .arg(IdCardReader::kRecordSize));

    IdCard card;
    card.name = fieldText(record, record_layout::name, QStringLiteral("姓名"));
    // The name is the only field that must not be empty; a blank record ends here with a request
    // to read again rather than a field name.
    if (card.name.isEmpty())
        throw IdCardError(QStringLiteral("没有读到身份证信息，请重新读卡。"));
    card.sex = fieldText(record, record_layout::sex, QStringLiteral("性别"));
    card.nation = fieldText(record, record_layout::nation, QStringLiteral("民族"));
    card.address = fieldText(record, record_layout::address, QStringLiteral("住址"));
    card.idNumber = fieldText(record, record_layout::idNumber, QStringLiteral("身份号码"));
    card.issuer = fieldText(record, record_layout::issuer, QStringLiteral("发证机关"));

    // Because of the zero truncation, fewer than eight digits shows up as a shorter array, which
    // the size test below catches.
    const QByteArray digits = fieldBytes(record, {record_layout::birth.offset, 8});
    const QDate birth = QDate::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMdd"));
    const bool allDigits = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Example: 19900230 is eight digits but QDate rejects February 30, so it fails; 19900228
    // becomes 1990-02-28.
    if (digits.size() != 8 || !allDigits || !birth.isValid())
        malformed(QStringLiteral("出生日期"));
    card.birth = birth.toString(QStringLiteral("yyyy-MM-dd"));
    return card;
}

QString nativePlaceOf(const QString &address)
{
    // Example: an address beginning 广东省广州市 gives 广东; one beginning 北京市 has no 省 and gives an empty
    // string.
    const qsizetype province = address.indexOf(QStringLiteral("省"));
    return province < 0 ? QString() : address.left(province);
}

} // namespace platform::idcard
