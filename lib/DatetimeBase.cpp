/*
 * Validates and shifts dates held as yyyymmdd texts, and does month-end and month-step arithmetic
 * on QDate. ShiftDateText splits the text with readDigits and checks that the parts form a real
 * QDate. It then shifts that date by years, by months through AddMonths (which clamps the day with
 * DayInMonthClamped), or by days, and writes the result back with compactText. Each failure shows
 * a message through platform::messages() and returns an empty text, so callers test for an empty
 * result.
 */
#include "lib/DatetimeBase.h"

#include "lib/AllClass.h"
#include "lib/RestrictBase.h"
#include "platform/messages/Messages.h"

#include <cstdint>
#include <optional>

namespace {

// A run of ASCII digits as a number; nothing when the text is empty or holds anything else.
std::optional<int> readDigits(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
        // Only slices of at most four characters are passed in, so the value stays far below the
        // int limit.
        value = value * 10 + (ch.unicode() - '0');
    }
    return value;
}

// yyyymmdd; only four-digit years make a valid text.
std::optional<QString> compactText(const QDate &date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return QStringLiteral("%1%2%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

QDate TclassDatetimeBase::LastDayOfMonth(const QDate &date)
{
    if (!date.isValid())
        return {};
    // Example: 10 February 2024 becomes 1 February, then 1 March, then 29 February.
    return QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
}

QDate TclassDatetimeBase::DayInMonthClamped(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return {};
    const int last = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, day > last ? last : day);
}

QDate TclassDatetimeBase::AddMonths(int year, int month, int day, int months)
{
    // Count in whole months from year 0 so that the year carries both ways.
    const std::int64_t total = std::int64_t(year) * 12 + (month - 1) + months;
    // Example: year 2024, month 1 and -2 months give a total of 24286, so year 2023 and index 10,
    // which is November 2023. The int64 total keeps year × 12 plus any int amount from
    // overflowing.
    std::int64_t targetYear = total / 12;
    std::int64_t targetMonth = total % 12;
    // C++ division truncates toward zero, so a negative total leaves a negative remainder;
    // borrowing one year brings the month back into 0..11.
    if (targetMonth < 0) {
        targetMonth += 12;
        --targetYear;
    }
    if (targetYear < 1 || targetYear > 9999)
        return {};
    return DayInMonthClamped(int(targetYear), int(targetMonth) + 1, day);
}

QString TclassDatetimeBase::ShiftDateText(const QString &text, int amount, int kind)
{
    // The unsigned cast turns negative kinds into large values above 2, so this one test rejects
    // both ends.
    if (unsigned(kind) > 2) {
        platform::messages().showMessage(QStringLiteral("输入的时间标识超出范围，表示为0，1，2！"));
        return {};
    }

    std::optional<QString> result;
    // A text shorter than eight characters leaves an empty slice, which readDigits refuses;
    // characters past the eighth are ignored.
    const std::optional<int> year = readDigits(text.mid(0, 4));
    const std::optional<int> month = readDigits(text.mid(4, 2));
    const std::optional<int> day = readDigits(text.mid(6, 2));
    // only a real date is shifted, whatever the kind
    const QDate start = year && month && day ? QDate(*year, *month, *day) : QDate();
    if (start.isValid()) {
        switch (kind) {
        case 0: { // the same day and month, exactly; 29 February of a non-leap target year fails
            const std::int64_t targetYear = std::int64_t(*year) + amount;
            if (targetYear >= 1 && targetYear <= 9999)
                result = compactText(QDate(int(targetYear), *month, *day));
            break;
        }
        case 1:
            result = compactText(AddMonths(*year, *month, *day, amount));
            break;
        default:
            result = compactText(start.addDays(amount));
            break;
        }
    }

    if (!result) {
        platform::messages().showMessage(QStringLiteral("时间处理出错，请查看传入的时间格式是否20001102这格式！"));
        return {};
    }
    return *result;
}

QString TclassDatetimeBase::NumberToDateText(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        platform::messages().showMessage(QStringLiteral("时间处理出错，请查看传入的时间格式是否20001112这格式！"));
        return {};
    }

    // The negation is done in unsigned arithmetic, so the lowest qlonglong does not overflow.
    const qulonglong magnitude = value < 0 ? 0 - qulonglong(value) : qulonglong(value);
    QString digits = GetRestrictBase().PadLeft(QString::number(magnitude), QStringLiteral("0"), 8);
    const QString separator = QStringLiteral("-");
    // The second insert counts the first separator: 20001102 becomes 2000-1102, then 2000-11-02.
    digits.insert(4, separator);
    digits.insert(7, separator);
    if (value < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}
