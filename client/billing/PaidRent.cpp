/*
 * Tests whether a new bill's rent period starts before the room's paid-to date, and builds the
 * question and refusal texts that show both dates as yyyy-MM-dd.
 */
#include "client/billing/PaidRent.h"

namespace {

QString day(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

bool RentPeriodAlreadyPaid(double rent, const QDate &periodStart, const QDate &paidTo)
{
    // The test is strictly earlier, so a period starting on the paid-to date itself is not
    // flagged.
    return rent > 0 && periodStart.isValid() && paidTo.isValid() && periodStart < paidTo;
}

QString PaidRentQuestion(const QDate &periodStart, const QDate &paidTo)
{
    return QStringLiteral("本次账单的房租期从") + day(periodStart) + QStringLiteral("开始，而该房间的房租已交至")
        + day(paidTo) + QStringLiteral("，已交的房租将被重复收取。是否仍要保存？");
}

QString PaidRentRefusal(const QDate &periodStart, const QDate &paidTo)
{
    return QStringLiteral("房租期从") + day(periodStart) + QStringLiteral("开始，早于房租已交至日期") + day(paidTo)
        + QStringLiteral("，处理失败，如确需收取，请单个抄表处理");
}
