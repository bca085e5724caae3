#pragma once

#include <QString>
#include <QVariant>

// The rules of the record editors that need no window.
namespace baseinfo {

// The amount in Chinese capital numerals, as the money records keep it beside the amount.
QString AmountInWords(double amount);

// The four deposits and the tenant of a room's current tenancy, as text; all empty when the room has none.
struct TenancyDeposits
{
    QString yj1, yj2, yj3, yj4;
    QString tenant;
};
TenancyDeposits CurrentTenancyDeposits(const QString &roomCode);

// A room row with that id exists.
bool RoomExists(const QVariant &roomId);

// Why an operator row may not be deleted: "system" keeps its row, and so does the last operator who may manage
// operators. Empty when it may be.
QString OperatorDeleteRefusal(const QString &code, const QVariant &id);

// What a new weekly report starts with, each line ended by CR LF.
QString WeeklyReportTemplate();

} // namespace baseinfo
