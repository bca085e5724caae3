#pragma once

#include <QDate>
#include <QString>

namespace platform {
class Dataset;
}

namespace reports {

// The income and expense ledger: every movement of money on the days first to last into dzday, one line per day and
// source group, income positive and money paid out negative; then the lines whose entry name contains nameFilter,
// ordered by day. Raises (AppError) when an advance-rent amount in the range is not a number.
void OpenLedger(platform::Dataset &rows, const QDate &first, const QDate &last, const QString &nameFilter);

// The daily fee statistics: income and expenses per day from first to last (dzday), one row per day.
void OpenDailyStatistics(platform::Dataset &rows, const QDate &first, const QDate &last);

// The arrears of all rooms (the rooms' balances) as plain decimal text; "0" when there is none.
QString RoomArrearsText();

} // namespace reports
