/*
 * Turns one result row of the bill look-ups into a plain value. Each column list names its fields
 * in exactly the order its reader takes them, counted from the index `at`, so one query that
 * selects several lists side by side can read each one by its offset. Flags are read as nonzero
 * integers and dates from the date part of their text.
 */
#include "client/billing/BillLookupRows.h"

#include "platform/base/Values.h"

#include <QVariant>

namespace {

QDate dateOf(const QVariant &value)
{
    // Only the text before the first space is parsed, so a stored date with a time keeps its date;
    // text that is not year-month-day, with one or two digits for month and day, gives an invalid
    // QDate.
    return QDate::fromString(value.toString().trimmed().section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
}

} // namespace

const char *const kBillRoomColumns = "id, code, dxze, expand30, expand6, zdb, expand10, expand5, expand13, expand14, "
                                     "field1, field2, field3, field4, field5, field6, expand11, expand12, z1, z2, z3, "
                                     "z4, zjyxq";
const char *const kBillTenancyColumns = "id, kh_id, jzlx, jfdate, startdate, jznum, isdsf, isswf, isrs, isls, isdf, "
                                        "ismq, rs, ls, df, mq, cs_cb_date";
const char *const kTenantContactColumns = "name, expand4, expand2";
const char *const kPreviousBillColumns = "rs, ls, df, mq, rsyl, lsyl, ydl, mqyl, cbdatetime";

// Offsets follow kBillRoomColumns: 0 id, 1–5 texts, 6 expand10 as the occupied flag, 7–9 rent and
// the two fixed fees, 10–15 field1 to field6, 16–17 the cold-water headcount flag and per-person
// price, 18–21 the four prices, 22 zjyxq.
BillRoom BillRoomOf(const QSqlQuery &q, int at)
{
    BillRoom room;
    room.id = q.value(at).toLongLong();
    room.code = q.value(at + 1).toString();
    room.dxze = q.value(at + 2).toString();
    room.expand30 = q.value(at + 3).toString();
    room.expand6 = q.value(at + 4).toString();
    room.zdb = q.value(at + 5).toString();
    room.occupied = q.value(at + 6).toInt() != 0;
    room.rent = q.value(at + 7).toDouble();
    room.fee0 = q.value(at + 8).toDouble();
    room.fee01 = q.value(at + 9).toDouble();
    for (int i = 0; i < 6; ++i)
        room.field[std::size_t(i)] = q.value(at + 10 + i).toDouble();
    room.coldByHeadcount = q.value(at + 16).toInt() != 0;
    room.coldPerPerson = q.value(at + 17).toDouble();
    for (int i = 0; i < 4; ++i)
        room.prices[std::size_t(i)] = platform::NumberFromValue(q.value(at + 18 + i));
    room.zjyxq = dateOf(q.value(at + 22));
    return room;
}

BillTenancy BillTenancyOf(const QSqlQuery &q, int at)
{
    BillTenancy t;
    t.id = q.value(at).toLongLong();
    t.kh_id = q.value(at + 1).toLongLong();
    t.jzlx = q.value(at + 2).toString();
    // A null settlement day stays empty; otherwise it is kept as integer text, so "0" (month end)
    // stays distinct from not set.
    t.jfdate = q.value(at + 3).isNull() ? QString() : QString::number(q.value(at + 3).toLongLong());
    t.startdate = dateOf(q.value(at + 4));
    t.jznum = q.value(at + 5).toInt();
    t.isdsf = q.value(at + 6).toInt() != 0;
    t.isswf = q.value(at + 7).toInt() != 0;
    // Columns 8–11 are the isrs, isls, isdf and ismq flags and 12–15 the matching initial
    // readings, both in Meter order.
    for (int i = 0; i < 4; ++i) {
        t.notCharged[std::size_t(i)] = q.value(at + 8 + i).toInt() != 0;
        t.initialReadings[std::size_t(i)] = q.value(at + 12 + i).toDouble();
    }
    t.cs_cb_date = dateOf(q.value(at + 16));
    return t;
}

TenantContact TenantContactOf(const QSqlQuery &q, int at)
{
    return {q.value(at).toString(), q.value(at + 1).toString(), q.value(at + 2).toString()};
}

PreviousBill PreviousBillOf(const QSqlQuery &q, int at)
{
    PreviousBill bill;
    for (int i = 0; i < 4; ++i) {
        // Columns 0–3 are the readings rs, ls, df, mq and 4–7 the usages in the same meter order;
        // column 8 is the reading date.
        bill.readings[std::size_t(i)] = q.value(at + i).toDouble();
        bill.usages[std::size_t(i)] = q.value(at + 4 + i).toDouble();
    }
    bill.cbdatetime = dateOf(q.value(at + 8));
    return bill;
}
