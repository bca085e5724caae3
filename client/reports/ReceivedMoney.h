#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

// Money received on bills, each amount on the day it came in: a paid bill's payment day holds what was received that
// day, its amount received less the instalments collected on its arrears since; each instalment counts on its own day.
namespace reports {

// Paid bills (cb, their own columns unqualified) with the sum of their instalments as lat.later and of the late
// fees charged on their arrears since as laf.fees.
QString PaidBillsSql();
// What a bill of PaidBillsSql received on its payment day (one row; sum it per group and round to the cent).
QString ReceivedOnPaymentDaySql();
// The late fee a bill of PaidBillsSql carried on its payment day: its late fee less what its arrears were charged
// since, each of those on the day it was charged.
QString LateFeeOnPaymentDaySql();
// The late fees charged on arrears (f, each with its day in f.expand9 and amount in f.expand12) of bills still paid
// (b); kind in ArrearsLateFeeKindSql.
QString ArrearsLateFeesSql();
QString ArrearsLateFeeKindSql(); // "f.flag = 118"

// Check-ins (client_into, their own columns unqualified) with the sum of their supplementary payments as sup.later.
QString CheckInsSql();
// What a check-in of CheckInsSql took at check-in: its amount received less the supplementary payments since.
QString ReceivedAtCheckInSql();
// The supplementary check-in payments (s, day in s.expand9, amount in s.expand12) of check-ins still kept (c); kind
// in SupplementaryKindSql.
QString SupplementaryPaymentsSql();
QString SupplementaryKindSql(); // "s.flag = 116"
// The instalments (i) with their bills (b; NULL columns for a bill that no longer exists); kind in InstalmentKindSql.
QString InstalmentsSql();
QString InstalmentKindSql(); // "i.flag = 117"

// Where the late fees of ReceivedLinesSql count: all of a bill's on its line, or each on its own day (a bill's line
// holds the late fee it carried on its payment day, and each late fee charged on its arrears since is a line of its
// own on the day it was charged, as the ledger books them).
enum class LateFees { OnTheBill, OnTheirDays };

// One line per paid bill paid on the days and per instalment collected on them: id (the bill's), glc, fw_code,
// fwcode, lxr, thismonth (the bill's month), cldate (the day the money came in), ssje (what came in that day), ysje,
// yskye, fwzj, rsfy, lsfy, ydfy, mqfy, dsf, swf, field1 to field6, znj (an instalment line leaves these empty) and
// instalment_id (NULL on a bill's line). With LateFees::OnTheirDays, also one line per late fee charged on arrears
// on the days (znj its amount, the other amounts and instalment_id empty). Bound with ReceivedLinesParams.
QString ReceivedLinesSql(LateFees lateFees = LateFees::OnTheBill);
QVariantList ReceivedLinesParams(const QDate &first, const QDate &last, LateFees lateFees = LateFees::OnTheBill);

} // namespace reports
