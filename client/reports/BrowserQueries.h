#pragma once

#include "client/reports/ReportQuery.h"

#include <QDate>
#include <QString>

namespace platform {
class Dataset;
}

namespace reports {

// The read-only browsers. Filter texts are plain substrings of the column (NULL reads as empty text).

// Check-outs whose check-out date lies in the days first to last (none when last is before first).
void OpenCheckOuts(platform::Dataset &rows, const QDate &first, const QDate &last);
// Bills of the months, each once with its own payment type as lx; room number and internal code filters. The two bill
// browsers read the columns their grids show (with id, fw_id and isover), not the whole wide bill row: a server sends
// every value as text.
void OpenMeterReadings(
    platform::Dataset &rows, const MonthRange &range, const QString &roomCode, const QString &internalCode);
// Paid bills of the months (by bill month).
void OpenPayments(
    platform::Dataset &rows, const MonthRange &range, const QString &roomCode, const QString &internalCode);
// Money received on bills summed per day (thismonth holds the day yyyymmdd), ordered by day: the paid bills on their
// payment day with what was received that day, the instalments on their arrears on the days they were collected.
void OpenDailyReceipts(platform::Dataset &rows, const QDate &first, const QDate &last);
// Check-ins whose charge date lies in the days, newest first.
void OpenCheckIns(platform::Dataset &rows, const QDate &first, const QDate &last, const QString &roomCode,
    const QString &internalCode);

} // namespace reports
