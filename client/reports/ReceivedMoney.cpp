#include "client/reports/ReceivedMoney.h"

#include "client/core/SqlDates.h"

#include <QStringList>

namespace reports {

QString PaidBillsSql()
{
    return QStringLiteral("cb left join (select bm_id, sum(coalesce(expand12, 0)) as later from baseinfo "
                          "where flag = 117 group by bm_id) lat on lat.bm_id = cb.id");
}

QString ReceivedOnPaymentDaySql()
{
    return QStringLiteral("coalesce(ssje, 0) - coalesce(lat.later, 0)");
}

QString InstalmentsSql()
{
    return QStringLiteral("baseinfo i left join cb b on b.id = i.bm_id");
}

QString InstalmentKindSql()
{
    return QStringLiteral("i.flag = 117");
}

QString ReceivedLinesSql()
{
    static const QStringList fees {QStringLiteral("ysje"), QStringLiteral("yskye"), QStringLiteral("fwzj"),
        QStringLiteral("rsfy"), QStringLiteral("lsfy"), QStringLiteral("ydfy"), QStringLiteral("mqfy"),
        QStringLiteral("dsf"), QStringLiteral("swf"), QStringLiteral("field1"), QStringLiteral("field2"),
        QStringLiteral("field3"), QStringLiteral("field4"), QStringLiteral("field5"), QStringLiteral("field6"),
        QStringLiteral("znj")};
    QStringList none;
    for (qsizetype i = 0; i < fees.size(); ++i)
        none << QStringLiteral("NULL");
    return QStringLiteral(
        "select cb.id as id, glc, fw_code, fwcode, lxr, thismonth, cldate, round(%1, 2) as ssje, %2, "
        "NULL as instalment_id from %3 where isover = 1 and %4 "
        "union all select i.bm_id, b.glc, b.fw_code, b.fwcode, b.lxr, b.thismonth, i.expand9, i.expand12, %5, i.id "
        "from %6 where %7 and %8")
        .arg(ReceivedOnPaymentDaySql(), fees.join(QStringLiteral(", ")), PaidBillsSql(),
            DateInRangeSql(QStringLiteral("cldate")), none.join(QStringLiteral(", ")), InstalmentsSql(),
            InstalmentKindSql(), DateInRangeSql(QStringLiteral("i.expand9")));
}

QVariantList ReceivedLinesParams(const QDate &first, const QDate &last)
{
    return DateRangeParams(first, last) + DateRangeParams(first, last);
}

} // namespace reports
