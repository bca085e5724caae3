#pragma once

#include <QDate>
#include <QString>

// A room's rent is paid up to its rent-valid-until date (at check-in, by a payment, by an earlier bill). A new bill
// whose rent period begins before that date charges rent for days already paid: the first reading after a check-in
// made for the check-in month, or a month read out of turn.

// True when a new bill with this rent charges a period that begins before the paid-to date; a bill without rent
// and a room or period without a date are clear.
bool RentPeriodAlreadyPaid(double rent, const QDate &periodStart, const QDate &paidTo);

// What the reading windows ask before saving such a bill (yes saves it).
QString PaidRentQuestion(const QDate &periodStart, const QDate &paidTo);
// Why the batch reading refuses such a row (after the room number and month).
QString PaidRentRefusal(const QDate &periodStart, const QDate &paidTo);
