/*
 * Builds the SQL for the money a bill brought in, with each amount counted on the day it came in.
 * amountsByOwner makes one grouped left join per baseinfo kind. PaidBillsSql and CheckInsSql
 * attach those sums to their tables. The "…OnPaymentDay" and "…AtCheckIn" expressions subtract the
 * sums, so money collected later is not counted twice. ReceivedLinesSql joins the fragments into
 * one UNION ALL. ReceivedLinesParams must then supply one date range per branch, in the order the
 * branches appear: bills, instalments, then late fees.
 */
#include "client/reports/ReceivedMoney.h"

#include "client/core/SqlDates.h"

#include <QStringList>

namespace reports {

namespace {

// Per row of the owning table, the sum of the amounts of a baseinfo kind whose bm_id names it.
QString amountsByOwner(int flag, const QString &sum, const QString &alias, const QString &owner)
{
    // The subquery is grouped by bm_id before the join, so each owner row meets at most one sum
    // row, and the two joins in PaidBillsSql cannot multiply each other's rows. Being a left join,
    // it keeps owners with no rows of the kind, whose sum is then NULL. For example, (117,
    // "later", "lat", "cb") yields "… sum(coalesce(expand12, 0)) as later … where flag = 117 group
    // by bm_id) lat on lat.bm_id = cb.id".
    return QStringLiteral("left join (select bm_id, sum(coalesce(expand12, 0)) as %1 from baseinfo where flag = %2 "
                          "group by bm_id) %3 on %3.bm_id = %4.id")
        .arg(sum, QString::number(flag), alias, owner);
}

} // namespace

QString PaidBillsSql()
{
    // The aliases lat and laf differ, so lat.later and laf.fees can be named next to cb's
    // unqualified columns.
    return QStringLiteral("cb ")
        + amountsByOwner(117, QStringLiteral("later"), QStringLiteral("lat"), QStringLiteral("cb")) + QLatin1Char(' ')
        + amountsByOwner(118, QStringLiteral("fees"), QStringLiteral("laf"), QStringLiteral("cb"));
}

QString LateFeeOnPaymentDaySql()
{
    // Example: znj 30 with 10 charged on the arrears since gives 20 on the payment day; the 10
    // counts on its own days.
    return QStringLiteral("coalesce(znj, 0) - coalesce(laf.fees, 0)");
}

QString ArrearsLateFeesSql()
{
    return QStringLiteral("baseinfo f join cb b on b.id = f.bm_id and b.isover = 1");
}

QString ArrearsLateFeeKindSql()
{
    return QStringLiteral("f.flag = 118");
}

QString CheckInsSql()
{
    return QStringLiteral("client_into ")
        + amountsByOwner(116, QStringLiteral("later"), QStringLiteral("sup"), QStringLiteral("client_into"));
}

QString ReceivedAtCheckInSql()
{
    // A check-in with no supplementary payments has sup.later NULL, so the coalesce leaves hj
    // unchanged.
    return QStringLiteral("coalesce(hj, 0) - coalesce(sup.later, 0)");
}

QString SupplementaryPaymentsSql()
{
    return QStringLiteral("baseinfo s join client_into c on c.id = s.bm_id");
}

QString SupplementaryKindSql()
{
    return QStringLiteral("s.flag = 116");
}

QString ReceivedOnPaymentDaySql()
{
    // Example: ssje 500 with instalments of 120 and 80 gives 300 on the payment day.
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

QString ReceivedLinesSql(LateFees lateFees)
{
    const bool onTheirDays = lateFees == LateFees::OnTheirDays;
    // A UNION matches columns by position, so every branch must give these 16 columns in this
    // order. znj stays last so that last() in both places below targets it.
    static const QStringList fees {QStringLiteral("ysje"), QStringLiteral("yskye"), QStringLiteral("fwzj"),
        QStringLiteral("rsfy"), QStringLiteral("lsfy"), QStringLiteral("ydfy"), QStringLiteral("mqfy"),
        QStringLiteral("dsf"), QStringLiteral("swf"), QStringLiteral("field1"), QStringLiteral("field2"),
        QStringLiteral("field3"), QStringLiteral("field4"), QStringLiteral("field5"), QStringLiteral("field6"),
        QStringLiteral("znj")};
    QStringList billFees = fees;
    // Only znj changes; the alias keeps the column name the same on every line.
    if (onTheirDays)
        billFees.last() = LateFeeOnPaymentDaySql() + QStringLiteral(" as znj");
    // One NULL per fee column, so the instalment and late-fee branches fill the same 16 positions.
    QStringList none;
    for (qsizetype i = 0; i < fees.size(); ++i)
        none << QStringLiteral("NULL");
    // The %4 placeholder precedes %8 in the text, so the bill branch's date parameters bind before
    // the instalment branch's. An instalment line carries its own day (expand9) and amount
    // (expand12) as cldate and ssje.
    QString sql = QStringLiteral(
        "select cb.id as id, glc, fw_code, fwcode, lxr, thismonth, cldate, round(%1, 2) as ssje, %2, "
        "NULL as instalment_id from %3 where isover = 1 and %4 "
        "union all select i.bm_id, b.glc, b.fw_code, b.fwcode, b.lxr, b.thismonth, i.expand9, i.expand12, %5, i.id "
        "from %6 where %7 and %8")
                      .arg(ReceivedOnPaymentDaySql(), billFees.join(QStringLiteral(", ")), PaidBillsSql(),
                          DateInRangeSql(QStringLiteral("cldate")), none.join(QStringLiteral(", ")), InstalmentsSql(),
                          InstalmentKindSql(), DateInRangeSql(QStringLiteral("i.expand9")));
    if (onTheirDays) {
        QStringList lateFee = none;
        lateFee.last() = QStringLiteral("f.expand12");
        // The late-fee branch comes last, so its date parameters are appended last in
        // ReceivedLinesParams.
        sql += QStringLiteral(" union all select f.bm_id, b.glc, b.fw_code, b.fwcode, b.lxr, b.thismonth, f.expand9, "
                              "NULL, %1, NULL from %2 where %3 and %4")
                   .arg(lateFee.join(QStringLiteral(", ")), ArrearsLateFeesSql(), ArrearsLateFeeKindSql(),
                       DateInRangeSql(QStringLiteral("f.expand9")));
    }
    return sql;
}

QVariantList ReceivedLinesParams(const QDate &first, const QDate &last, LateFees lateFees)
{
    // There is one date range for the bill branch and one for the instalment branch; a third is
    // added only when the late-fee branch exists.
    QVariantList params = DateRangeParams(first, last) + DateRangeParams(first, last);
    if (lateFees == LateFees::OnTheirDays)
        params += DateRangeParams(first, last);
    return params;
}

} // namespace reports
