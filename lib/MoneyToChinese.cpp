#include "lib/FormBase.h"

#include "platform/base/Error.h"

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
constexpr int kMaxIntegerDigits = 13; // positions 0 to 12 have a place unit

// The value of one digit character; a conversion error naming the amount for anything else.
int digitOf(QChar ch, const QString &amountText)
{
    if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
        throw platform::AppError(QStringLiteral("金额“%1”中的“%2”不是数字").arg(amountText, QString(ch)));
    return ch.unicode() - '0';
}

// The place unit of a non-zero digit at position p (0 = units) of the integer part.
QString unitOf(int p, const QString &soFar)
{
    switch (p) {
    case 1:
    case 5:
    case 9:
        return p == 5 && !soFar.contains(QStringLiteral("万")) ? QStringLiteral("拾万") : QStringLiteral("拾");
    case 2:
    case 6:
    case 10:
        return p == 6 && !soFar.contains(QStringLiteral("万")) ? QStringLiteral("佰万") : QStringLiteral("佰");
    case 3:
    case 7:
    case 11:
        return p == 7 && !soFar.contains(QStringLiteral("万")) ? QStringLiteral("仟万") : QStringLiteral("仟");
    case 4:
    case 12:
        return QStringLiteral("万");
    default:
        return {};
    }
}

// Removes count characters at offset within the first occurrence of what; false when there is none.
bool removeInFirst(QString &text, const QString &what, qsizetype offset, qsizetype count)
{
    const qsizetype at = text.indexOf(what);
    if (at < 0)
        return false;
    text.remove(at + offset, count);
    return true;
}

} // namespace

QString TclassFormBase::MoneyToChinese(const QString &amountText)
{
    QString text = amountText.trimmed();
    QString prefix;
    if (text.startsWith(QLatin1Char('-'))) {
        text.remove(0, 1);
        prefix = QStringLiteral("负");
    }

    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString integerPart = dot < 0 ? text : text.left(dot);
    const QString decimals = dot < 0 ? QString() : text.mid(dot + 1, 200);

    // Leading zeros carry no value ("0" and "0.5" have nothing before 元).
    qsizetype firstSignificant = 0;
    while (firstSignificant < integerPart.size() && integerPart.at(firstSignificant) == QLatin1Char('0'))
        ++firstSignificant;
    integerPart.remove(0, firstSignificant);
    // the place units reach the trillions (13 digits); a longer amount would be written as a smaller one
    if (integerPart.size() > kMaxIntegerDigits)
        throw platform::AppError(
            QStringLiteral("金额“%1”的整数部分超过%2位，无法转换为大写").arg(amountText).arg(kMaxIntegerDigits));

    QString result;
    for (qsizetype i = integerPart.size() - 1, p = 0; i >= 0; --i, ++p) {
        const int d = digitOf(integerPart.at(i), amountText);
        const QString unit = d > 0 ? unitOf(int(p), result) : QString();
        result = kDigits.at(d) + unit + result;
        if (p == 8)
            result.insert(1, QStringLiteral("亿"));
    }

    while (removeInFirst(result, QStringLiteral("零零"), 0, 1)) { }
    if (result.endsWith(QStringLiteral("零")))
        result.chop(1);
    removeInFirst(result, QStringLiteral("零亿"), 0, 1);

    if (decimals.isEmpty()) {
        result += QStringLiteral("元整");
    } else {
        result += QStringLiteral("元");
        result += kDigits.at(digitOf(decimals.at(0), amountText)) + QStringLiteral("角");
        if (decimals.size() > 1)
            result += kDigits.at(digitOf(decimals.at(1), amountText)) + QStringLiteral("分");
        if (removeInFirst(result, QStringLiteral("零角零分"), 0, 4))
            result += QStringLiteral("整");
        removeInFirst(result, QStringLiteral("零角"), 0, 2);
        removeInFirst(result, QStringLiteral("零分"), 0, 2);
    }
    return prefix + result;
}
