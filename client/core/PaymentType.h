#pragma once

#include <QDate>
#include <QString>

#include <optional>

// How a tenant pays the rent (the jzlx text of a tenancy and its bills).
enum class PaymentType {
    Daily, // "按天交租"
    Monthly, // "月交租"
    TwoMonthly, // "双月交租"
    Quarterly, // "季度交租"
    HalfYearly, // "半年交租"
    Yearly, // "年交租"
};

// The payment type of a text, compared exactly; nothing for any other text, an empty one included.
std::optional<PaymentType> PaymentTypeFromText(const QString &text);
QString PaymentTypeText(PaymentType type);
// Months of one payment cycle: 1, 1, 2, 3, 6, 12 (a daily payer counts as monthly).
int CycleMonths(PaymentType type);

// The settlement day of a tenancy (jfdate) as typed or stored: a whole number 0 to 31, 0 meaning the month's last
// day. Raises platform::AppError with a message for the operator when the text is empty ("每月结算时间不能为空!")
// or anything else ("每月结算时间必须是0到31之间的整数,0表示月底结算!"). Blanks around the number are ignored.
int SettlementDayFromText(const QString &text);

// The settlement date in a month: day 0 is the month's last day, and so is a day past the month's end (31 in
// April is 30 April). Invalid for a negative day or a month outside the calendar.
QDate SettlementDate(int year, int month, int settlementDay);
