/*
 * Computes the home page's counters, fills the work tables wcb and wcb1 behind the meter-reading
 * lists, opens the dataset behind each home-page list, and renders dates as Chinese solar and
 * lunar text. RefreshHomeCounters pushes fresh counters into the view given to
 * SetHomeCountersView; with no view they are computed and dropped. CountMeterReadingDue and
 * RebuildReadingReminder both empty wcb and refill it from RentInTransitInsert, then
 * updateSettlementDays sets each row's days to settlement. OpenReadingsDue therefore shows
 * whatever the last of the two left. Lunar dates come from ICU's Chinese calendar.
 */
#include "client/core/HomePage.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/PaymentType.h"
#include "client/core/RentInTransit.h"
#include "client/core/SqlCatalogue.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/base/Values.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"

#include <QDateTime>
#include <QSqlQuery>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace {

// Empty until SetHomeCountersView sets it; an empty view means no home page is listening.
std::function<void(const HomeCounters &)> &countersView()
{
    static std::function<void(const HomeCounters &)> view;
    return view;
}

// Year Y and month 3 give Y*100+3, the integer form that cb.thismonth is compared against, so
// months sort in calendar order.
int monthKey(const QDate &date)
{
    return date.year() * 100 + date.month();
}

// A statement of the work-table refills: a failure leaves the table as it was and is not reported.
void exec(const QString &sql, const QVariantList &params = {})
{
    platform::Dataset query;
    GetAllClass().DataType().ExecSql(sql, query, params);
}

// First column of the first row, or 0 when the query returns no rows.
int count(const QString &sql, const QVariantList &params)
{
    platform::Dataset query;
    GetAllClass().DataType().OpenSql(sql, query, params);
    return query.IsEmpty() ? 0 : query.Value(0, 0).toInt();
}

// Counts the rows a catalogue statement would return by wrapping it as a derived table, passing
// its parameters on unchanged.
int rowsOf(const SqlStatement &st)
{
    return count(QStringLiteral("select count(*) from (") + st.Sql + QStringLiteral(") as counted"), st.Params);
}

void open(platform::Dataset &query, const QString &sql, const QVariantList &params = {})
{
    GetAllClass().DataType().OpenSql(sql, query, params);
}

void open(platform::Dataset &query, const SqlStatement &st)
{
    open(query, st.Sql, st.Params);
}

// Clamps each settlement day of wcb to the month's last day and sets ts to the days from today to it. Row by
// row, so that one unusable day leaves only its own row without days.
void updateSettlementDays(const QDate &today)
{
    // All rows are read and the select is finished before any update runs, so wcb is never changed
    // under an open cursor.
    QSqlQuery read;
    if (!read.exec(QStringLiteral("select rowid, jfdate from wcb")))
        return;
    struct Row
    {
        qint64 rowid;
        QVariant day;
    };
    QList<Row> rows;
    while (read.next())
        rows.append({read.value(0).toLongLong(), read.value(1)});
    read.finish();

    QSqlQuery update;
    if (!update.prepare(QStringLiteral("update wcb set jfdate = ?, ts = ? where rowid = ?")))
        return;
    for (const Row &row : std::as_const(rows)) {
        // Example: a settlement day of 31 in a 30-day month is stored as 30; with today the 25th,
        // ts becomes 5. An unusable day keeps its jfdate and gets a null ts.
        const std::optional<SettlementDay> due = DaysToSettlement(today, row.day);
        update.bindValue(0, due ? QVariant(due->Day) : row.day);
        update.bindValue(1, due ? QVariant(due->Days) : QVariant(QMetaType::fromType<int>()));
        update.bindValue(2, row.rowid);
        // A failed update is ignored and leaves only that row as it was.
        update.exec();
    }
}

// The readings of each room's previous reading month, or the readings at check-in with no usage.
void fillPreviousReadings(int month)
{
    // Default for every row: the readings of the room's earliest valid check-in (lowest id), with
    // all usage zero. Rooms that have a reading in their previous reading month are overwritten
    // below.
    exec(QStringLiteral("update wcb set (rs, ls, df, mq) = (select coalesce(a.rs, 0), coalesce(a.ls, 0), "
                        "coalesce(a.df, 0), coalesce(a.mq, 0) from client_into a where a.istrue = 1 and "
                        "a.fw_id = wcb.fw_id order by a.id limit 1), rsyl = 0, lsyl = 0, ydl = 0, mqyl = 0"));

    // The previous reading month depends on the pay type's cycle, so the copy runs once per
    // distinct jzlx in wcb.
    QSqlQuery types;
    if (!types.exec(QStringLiteral("select distinct jzlx from wcb")))
        return;
    QVariantList payTypes;
    while (types.next())
        payTypes.append(types.value(0));
    types.finish();

    const QString monthText = QString::number(month);
    for (const QVariant &payType : std::as_const(payTypes)) {
        const QString prev = PreviousReadingMonth(monthText, payType.toString());
        // Empty only when the month text is malformed.
        if (prev.isEmpty())
            continue;
        const int prevMonth = prev.toInt();
        // `is` also matches a null pay type. The exists clause leaves rooms with no reading in
        // that month at their check-in defaults; among several readings, the highest id wins.
        exec(QStringLiteral("update wcb set (rs, ls, df, mq, rsyl, lsyl, ydl, mqyl) = (select coalesce(c.rs, 0), "
                            "coalesce(c.ls, 0), coalesce(c.df, 0), coalesce(c.mq, 0), coalesce(c.rsyl, 0), "
                            "coalesce(c.lsyl, 0), coalesce(c.ydl, 0), coalesce(c.mqyl, 0) from cb c "
                            "where c.istrue = 1 and c.thismonth = ? and c.fw_id = wcb.fw_id order by c.id desc "
                            "limit 1) where jzlx is ? and exists (select 1 from cb c where c.istrue = 1 and "
                            "c.thismonth = ? and c.fw_id = wcb.fw_id)"),
            {prevMonth, payType, prevMonth});
    }
}

QString monthCode(int year, int month)
{
    // The month is zero-padded, so month 3 ends in "03" and the code is always yyyymm.
    return QString::number(year) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

} // namespace

// ReadingsDue rebuilds wcb as a side effect, unlike the other counters, which only count catalogue
// statements.
HomeCounters ComputeHomeCounters()
{
    HomeCounters counters;
    counters.Arrears = rowsOf(GetSql(65));
    counters.ContractsDue = rowsOf(GetSql(41));
    counters.ReadingsDue = CountMeterReadingDue();
    counters.VacantRooms = rowsOf(GetSql(69));
    counters.RentIncreases = rowsOf(GetSql(8));
    return counters;
}

void RefreshHomeCounters()
{
    const HomeCounters counters = ComputeHomeCounters();
    if (countersView())
        countersView()(counters);
}

void RefreshHomeCountersIfShown()
{
    // Does nothing until a view is set and the data module is connected.
    if (!countersView() || !HasDM() || !DM().Connected())
        return;
    platform::guarded([] { RefreshHomeCounters(); });
}

void SetHomeCountersView(std::function<void(const HomeCounters &)> view)
{
    countersView() = std::move(view);
}

int CountMeterReadingDue()
{
    const QDate today = platform::clock().today();
    exec(QStringLiteral("delete from wcb"));
    const SqlStatement due = RentInTransitInsert(today);
    exec(due.Sql, due.Params);
    updateSettlementDays(today);
    // Only rows due within the next five days count; past-due rows (negative ts) and rows without
    // a usable day (null ts) are left out.
    return count(QStringLiteral("select count(*) from wcb where ts >= 0 and ts <= 5"), {});
}

QString PreviousReadingMonth(const QString &month, const QString &payType, bool readEveryMonth)
{
    bool yearOk = false;
    bool monthOk = false;
    const int y = month.left(4).toInt(&yearOk);
    const int m = month.mid(4, 2).toInt(&monthOk);
    // Needs a yyyymm prefix with month 1..12; anything else gives an empty result.
    if (month.size() < 6 || !yearOk || !monthOk || m < 1 || m > 12)
        return {};

    // one payment cycle back; every month when each month is read, and for a daily payer or an unknown type
    const std::optional<PaymentType> type = PaymentTypeFromText(payType);
    const int back = readEveryMonth || !type ? 1 : CycleMonths(*type);
    // Months are counted from year 0. Example: month 02 of year Y with a 3-month cycle gives index
    // Y*12+1-3 = (Y-1)*12+10, so year Y-1, month 11.
    const int index = y * 12 + (m - 1) - back;
    return monthCode(index / 12, index % 12 + 1);
}

QString PreviousReadingMonth(const QString &month, const QString &payType)
{
    // Takes readEveryMonth from the application's ReadEveryMonth setting.
    return PreviousReadingMonth(month, payType, appState().ReadEveryMonth);
}

std::optional<SettlementDay> DaysToSettlement(const QDate &today, const QVariant &day)
{
    if (!today.isValid() || day.isNull())
        return std::nullopt;
    const std::optional<double> number = day.typeId() == QMetaType::QString ? platform::NumberFromText(day.toString())
                                                                            : std::optional<double>(day.toDouble());
    if (!number || !std::isfinite(*number) || *number < 1 || *number != std::floor(*number))
        return std::nullopt;
    const double value = *number;
    SettlementDay due;
    // Example: day 31 in a 30-day month becomes 30, and day 15 stays 15.
    due.Day = value > today.daysInMonth() ? today.daysInMonth() : int(value);
    // Always counted within the current month, so a day already passed is negative: with today the
    // 20th and day 15, Days is -5.
    due.Days = int(today.daysTo(QDate(today.year(), today.month(), due.Day)));
    return due;
}

void RebuildReadingReminder()
{
    const QDate today = platform::clock().today();
    const int month = monthKey(today);
    const int last = today.daysInMonth();
    exec(QStringLiteral("delete from wcb"));
    exec(QStringLiteral("delete from wcb1"));
    const SqlStatement due = RentInTransitInsert(today);
    exec(due.Sql, due.Params);
    // wcb1 collects rooms (baseinfo flag 4) with a valid check-in that are neither in wcb nor
    // already read this month. A settlement day of 0 is replaced by the month's last day.
    exec(QStringLiteral("insert into wcb1 (glc, fw_code, zkhname, fwzj, jfdate, startdate, jzlx, kdrq, enddate, "
                        "zjyxq) select a.glc, a.fw_code, a.zkhname, a.fwzj, CASE WHEN a.jfdate = 0 THEN ? ELSE "
                        "a.jfdate END, a.startdate, a.jzlx, a.kdrq, a.enddate, b.zjyxq from client_into a, "
                        "baseinfo b where a.fw_id = b.id and b.flag = 4 and a.fw_id not in (select fw_id from wcb "
                        "where fw_id is not null) and a.istrue = 1 and a.fw_id not in (select fw_id from cb where "
                        "thismonth = ? and fw_id is not null)"),
        {last, month});
    fillPreviousReadings(month);
    updateSettlementDays(today);
}

void OpenVacantRooms(platform::Dataset &query)
{
    open(query, GetSql(69));
}

void OpenArrearsAlarms(platform::Dataset &query)
{
    open(query, GetSql(65));
}

void OpenContractAlarms(platform::Dataset &query)
{
    open(query, GetSql(41));
}

void OpenMonthCheckIns(platform::Dataset &query)
{
    // This month's check-ins, with the month passed to the statement as yyyymm.
    open(query, GetSql(2, monthKey(platform::clock().today())));
}

void OpenRentDifferences(platform::Dataset &query)
{
    open(query, GetSql(1));
}

void OpenRentIncreases(platform::Dataset &query)
{
    open(query, GetSql(8));
}

void OpenReadingsDue(platform::Dataset &query)
{
    // Ordered by days to settlement, so the most pressing rooms come first.
    open(query, QStringLiteral("select * from wcb order by ts"));
}

void OpenNoReadingNeeded(platform::Dataset &query)
{
    open(query, QStringLiteral("select * from wcb1"));
}

void OpenReadThisMonth(platform::Dataset &query)
{
    open(query, QStringLiteral("select * from cb where thismonth = ?"), {monthKey(platform::clock().today())});
}

void OpenKindLookup(platform::Dataset &query, int flag)
{
    open(query, QStringLiteral("select * from baseinfo where flag = ?"), {flag});
}

// --- lunar calendar

namespace {
const char16_t *const kStems[] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t *const kBranches[]
    = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳", u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t *const kAnimals[] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇", u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};
const char16_t *const kMonths[] = {u"正", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十", u"冬", u"腊"};
const char16_t *const kDigits[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十"};
const char16_t *const kWeekdays[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}
} // namespace

QString LunarDate::YearName() const
{
    if (CycleYear < 1 || CycleYear > 60)
        return {};
    // Stem and branch advance together through the 60-year cycle: CycleYear 1 gives 甲子 and 60
    // gives index 59, that is 癸亥.
    return text(kStems[(CycleYear - 1) % 10]) + text(kBranches[(CycleYear - 1) % 12]);
}

QString LunarDate::Zodiac() const
{
    if (CycleYear < 1 || CycleYear > 60)
        return {};
    return text(kAnimals[(CycleYear - 1) % 12]);
}

QString LunarDate::MonthName() const
{
    if (Month < 1 || Month > 12)
        return {};
    // Months 11 and 12 take their customary names 冬 and 腊 from kMonths; a leap month is prefixed
    // with 闰.
    return (LeapMonth ? QStringLiteral("闰") : QString()) + text(kMonths[Month - 1]) + QStringLiteral("月");
}

QString LunarDate::DayName() const
{
    if (Day < 1 || Day > 30)
        return {};
    // Example: day 10 gives 初十, 15 gives 十五, 21 gives 廿一.
    if (Day <= 10)
        return QStringLiteral("初") + text(kDigits[Day - 1]);
    if (Day < 20)
        return QStringLiteral("十") + text(kDigits[Day - 11]);
    if (Day == 20)
        return QStringLiteral("二十");
    if (Day < 30)
        return QStringLiteral("廿") + text(kDigits[Day - 21]);
    return QStringLiteral("三十");
}

std::optional<LunarDate> ChineseLunarDate(const QDate &date)
{
    if (!date.isValid())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(*icu::TimeZone::getGMT(), icu::Locale("zh_CN@calendar=chinese"), status));
    if (U_FAILURE(status) || !calendar)
        return std::nullopt;
    // noon of the day in the calendar's zone (GMT), well inside the day
    const QDateTime noon(date, QTime(12, 0), Qt::UTC);
    calendar->setTime(UDate(noon.toMSecsSinceEpoch()), status);
    LunarDate lunar;
    // In ICU's Chinese calendar, YEAR is the year within the 60-year cycle (1..60) and MONTH
    // counts from 0, hence the +1.
    lunar.CycleYear = calendar->get(UCAL_YEAR, status);
    lunar.Month = calendar->get(UCAL_MONTH, status) + 1;
    lunar.LeapMonth = calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
    lunar.Day = calendar->get(UCAL_DATE, status);
    // Errors accumulate in status across the get calls, so one check after all of them catches a
    // failure in any of them.
    if (U_FAILURE(status))
        return std::nullopt;
    return lunar;
}

QString LunarDateText(const QDate &date)
{
    const std::optional<LunarDate> lunar = ChineseLunarDate(date);
    if (!lunar)
        return {};
    return lunar->YearName() + QLatin1Char('(') + lunar->Zodiac() + QStringLiteral(")年 ") + lunar->MonthName()
        + lunar->DayName();
}

QString SolarDateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, which indexes kWeekdays from 一 to 日.
    return QStringLiteral("%1年%2月%3日 星期").arg(date.year()).arg(date.month()).arg(date.day())
        + text(kWeekdays[date.dayOfWeek() - 1]);
}
