/*
 * Builds the rent-in-transit insert into wcb and binds three values: the last day of today's
 * month, used for a settlement day of 0, and today's yyyymm twice.
 */
#include "client/core/RentInTransit.h"

#include "client/core/SqlDates.h"

SqlStatement RentInTransitInsert(const QDate &today)
{
    // Example: 15 March 2024 gives 202403, compared with the month of zjyxq and with cb.thismonth;
    // daysInMonth gives 31.
    const int month = today.year() * 100 + today.month();
    return {QStringLiteral("insert into wcb (fw_id, kh_id, glc, fw_code, zkhname, fwzj, jfdate, startdate, jzlx, kdrq, "
                           "enddate, zjyxq) select a.fw_id, a.kh_id, a.glc, a.fw_code, a.zkhname, a.fwzj, "
                           "CASE WHEN a.jfdate = 0 THEN ? ELSE a.jfdate END, a.startdate, a.jzlx, a.kdrq, a.enddate, "
                           "b.zjyxq from client_into a, baseinfo b where a.fw_id = b.id and b.flag = 4 and %1 = ? "
                           "and a.istrue = 1 and not exists (select 1 from cb c where c.thismonth = ? and "
                           "c.fw_id = a.fw_id)")
                .arg(MonthNumberSql(QStringLiteral("b.zjyxq"))),
        {today.daysInMonth(), month, month}};
}
