#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace platform {
class Dataset;
}

// The five counters of the home page's first tab.
struct HomeCounters
{
    int Arrears = 0; // unpaid bill rows paid up to a day before today
    int ContractsDue = 0; // current tenancies whose contract ends within two calendar months or has ended
    int ReadingsDue = 0; // rooms due for reading within five days
    int VacantRooms = 0; // vacant rooms
    int RentIncreases = 0; // rent increases in this or the next calendar month
};

// The counter captions, each followed by its number on the home page.
inline QString ArrearsCaption()
{
    return QStringLiteral("今天欠费房数：");
}
inline QString ContractsDueCaption()
{
    return QStringLiteral("今天到期报警：");
}
inline QString ReadingsDueCaption()
{
    return QStringLiteral("五天内抄表提醒：");
}
inline QString VacantRoomsCaption()
{
    return QStringLiteral("空房数：");
}
inline QString RentIncreasesCaption()
{
    return QStringLiteral("一月内租金递增：");
}

// Computes the five counters (rebuilds the work table wcb on the way). Raises SqlError when a count fails.
HomeCounters ComputeHomeCounters();
// Computes the counters and shows them on the home page when it exists. Needs the database connected.
void RefreshHomeCounters();
// The home page registers where the counters go; an empty function when it is gone.
void SetHomeCountersView(std::function<void(const HomeCounters &)> view);
// After a window that changes rooms, tenancies or bills closes: the counters again, when the home page shows them
// and the database is connected. A failure is shown, never thrown.
void RefreshHomeCountersIfShown();

// Rebuilds wcb with the current tenancies that are paid up to a day of this month and have no bill row of this
// month, and returns how many of them settle from today up to five days ahead.
int CountMeterReadingDue();

// The reading month before month (yyyymm) for a tenancy of the payment type: the month before, or, when not every
// tenancy is read monthly, the month one payment period back. Empty for a month that is not yyyymm.
QString PreviousReadingMonth(const QString &month, const QString &payType, bool readEveryMonth);
// The same with the read-every-month setting of the settings row.
QString PreviousReadingMonth(const QString &month, const QString &payType);

// The days from today to this month's settlement day (day clamped to the month's last day), and the clamped day.
// Nothing when day is not a whole number from 1 up.
struct SettlementDay
{
    int Day = 0;
    int Days = 0;
};
std::optional<SettlementDay> DaysToSettlement(const QDate &today, const QVariant &day);

// The reading reminder: rebuilds wcb (rooms due this month with their previous readings) and wcb1 (the other
// current tenancies not read this month). Failing statements leave the work tables as they were.
void RebuildReadingReminder();

// The lists of the home page's tabs. Each raises SqlError when its statement fails.
void OpenVacantRooms(platform::Dataset &query); // vacant rooms
void OpenArrearsAlarms(platform::Dataset &query); // unpaid bills paid up to a day before today
void OpenContractAlarms(platform::Dataset &query); // contracts ending within two months, soonest first
void OpenMonthCheckIns(platform::Dataset &query); // tenancies that started this month
void OpenRentDifferences(platform::Dataset &query); // rents that differ from the room's reference rent
void OpenRentIncreases(platform::Dataset &query); // rent increases in this or the next month
void OpenReadingsDue(platform::Dataset &query); // wcb by days to settlement
void OpenNoReadingNeeded(platform::Dataset &query); // wcb1
void OpenReadThisMonth(platform::Dataset &query); // bill rows of this month
// The master-data rows of one kind, for the grids' look-up columns.
void OpenKindLookup(platform::Dataset &query, int flag);

// A day of the Chinese lunar calendar.
struct LunarDate
{
    int CycleYear = 0; // 1 to 60 within the sexagenary cycle (1 is 甲子)
    int Month = 0; // 1 to 12
    bool LeapMonth = false;
    int Day = 0; // 1 to 30

    QString YearName() const; // "丙午"
    QString Zodiac() const; // "马"
    QString MonthName() const; // "正月", "闰六月", "冬月", "腊月"
    QString DayName() const; // "初一", "十五", "廿九", "三十"
};
std::optional<LunarDate> ChineseLunarDate(const QDate &date);
// "丙午(马)年 正月初一"; empty when the calendar is not available.
QString LunarDateText(const QDate &date);
// The date the calendar of the home page shows: "2026年2月17日 星期二".
QString SolarDateText(const QDate &date);
