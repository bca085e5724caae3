#include "client/reports/MonthlyFeeQueries.h"

#include "client/core/SqlDates.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dialect.h"

namespace reports {

namespace {

const QString kMeterFees = QStringLiteral("rsfy, lsfy, ydfy, mqfy");
const QString kOtherFees = QStringLiteral("dsf, swf, field1, field2, field3, field4, field5, field6");
const QString kCheckInFees = QStringLiteral("rzds, rzqt, field1, field2, field3, field4, field5, field6");

// The group's totals to the cent.
QString sums()
{
    QStringList out;
    for (const char *column : {"ss_zj", "ss_sd", "ss_qt", "ss_znj", "ss_hj", "ys_zj", "ys_sd", "ys_qt", "ys_hj",
             "qf_zj", "qf_sd", "qf_qt", "qf_hj"})
        out << QStringLiteral("%1 as %2").arg(MoneySum(QLatin1String(column)), QLatin1String(column));
    return out.join(QStringLiteral(", "));
}

// Inserts into stat_yb1 one group per key of the source rows. The source gives per row its keys and r (rent), m
// (meter fees), o (other fees), z (late fee) and d (what is still owed). Owed is d kept between 0 and everything due
// (r + m + o + z); received is the rest. What was received pays the rent first, then the meter fees, the other fees
// and last the late fee, so what is owed sits in the late fee, the other fees, the meter fees and the rent, in that
// order; a late fee still owed counts among the other fees owed. Each row's parts are taken to the cent, so that the
// columns of a group add up to its totals. The rows are computed once (materialized): inlined, every use of p would
// repeat the whole sum of a row's fee columns.
void insertDueReceivedOwed(ReportRun &run, const QString &keys, const QString &source, const QVariantList &params)
{
    const QString owed = QStringLiteral("CASE WHEN d <= 0 THEN 0 WHEN d > r + m + o + z THEN r + m + o + z ELSE d END");
    const QString parts = QStringLiteral(
        "round(CASE WHEN p < r THEN p ELSE r END, 2) AS pr, "
        "round(CASE WHEN p - r <= 0 THEN 0 WHEN p - r < m THEN p - r ELSE m END, 2) AS pm, "
        "round(CASE WHEN p - r - m <= 0 THEN 0 WHEN p - r - m < o THEN p - r - m ELSE o END, 2) AS po, "
        "round(CASE WHEN p - r - m - o <= 0 THEN 0 ELSE p - r - m - o END, 2) AS pz");
    run.exec(QStringLiteral(
                 "insert into stat_yb1 (%1, ys_zj, ys_sd, ys_qt, ys_hj, ss_zj, ss_sd, ss_qt, ss_znj, ss_hj, qf_zj, "
                 "qf_sd, qf_qt, qf_hj, thismonth) "
                 "with rows_owed as materialized (select %1, kmonth, r, m, o, z, %3 AS q from (%4) s1) "
                 "select %1, sum(r), sum(m), sum(o), sum(r + m + o), sum(pr), sum(pm), sum(po), sum(pz), sum(p), "
                 "sum(r - pr), sum(m - pm), sum(o - po + z - pz), sum(q), kmonth from ("
                 "select %1, kmonth, r, m, o, z, q, p, %2 from ("
                 "select %1, kmonth, r, m, o, z, q, round(r + m + o + z - q, 2) AS p from rows_owed) s3) s4 "
                 "group by kmonth, %1")
                 .arg(keys, parts, owed, source),
        params);
}

void fill(ReportRun &run, const MonthRange &range)
{
    const QVariantList months = MonthRangeParams(range.first, range.last);
    const QString keys = QStringLiteral("fw_code, lxdh, khname");

    // check-ins by charge date: rent and fees (deposits stay out); owed is the check-in's balance, at most its
    // charges; the phone is the tenant's (a check-in whose tenant row is gone still counts)
    const QString checkInMonth = MonthKeySql(QStringLiteral("a.kdrq"));
    insertDueReceivedOwed(run, keys,
        QStringLiteral("select a.fw_code AS fw_code, b.expand4 AS lxdh, a.zkhname AS khname, %1 AS kmonth, "
                       "coalesce(a.yjfy, 0) AS r, 0 AS m, %2 AS o, 0 AS z, coalesce(a.yskye, 0) AS d "
                       "from client_into a left join baseinfo b on b.flag = 2 and b.id = a.kh_id where %3")
            .arg(checkInMonth, AddedColumns(kCheckInFees, QStringLiteral("a.")),
                DateInRangeSql(QStringLiteral("a.kdrq"))),
        months);

    // check-outs by settlement month: received are the charges settled at check-out (the deposit refund is paid
    // out, not income), in every view
    const QString outMonth = MonthKeySql(QStringLiteral("cldate"));
    const QString owedRent = QStringLiteral("coalesce(thfz, 0)");
    const QString meters = AddedColumns(kMeterFees);
    const QString others = AddedColumns(kOtherFees);
    const QString charges = QStringLiteral("%1 + %2 + %3").arg(owedRent, meters, others);
    const QString room = QStringLiteral("fw_code, lxdh, ");
    run.exec(QStringLiteral("insert into stat_yb1 (%1ys_zj, ss_zj, ys_sd, ss_sd, ys_qt, ss_qt, ys_hj, ss_hj, khname, "
                            "thismonth) select %1sum(%2), sum(%2), sum(%3), sum(%3), sum(%4), sum(%4), sum(%5), "
                            "sum(%5), lxr, %6 from tf where %7 group by %6, %1lxr")
                 .arg(room, owedRent, meters, others, charges, outMonth, DateInRangeSql(QStringLiteral("cldate"))),
        months);

    // bills by bill month: all of them are due; owed is a paid bill's outstanding amount (also when it was paid in
    // part), everything of an unpaid one; a group for nearly every bill, and so for every line of the report
    const QString sorted = platform::data::sortedGroupingSql(run.engine());
    if (!sorted.isEmpty())
        run.exec(sorted);
    const QString rent = QStringLiteral("coalesce(fwzj, 0)");
    const QString lateFee = QStringLiteral("coalesce(znj, 0)");
    insertDueReceivedOwed(run, keys,
        QStringLiteral("select %1lxr AS khname, thismonth AS kmonth, %2 AS r, %3 AS m, %4 AS o, %5 AS z, "
                       "CASE WHEN isover = 1 THEN coalesce(yskye, 0) ELSE %2 + %3 + %4 + %5 END AS d "
                       "from cb where thismonth >= ? and thismonth <= ?")
            .arg(room, rent, meters, others, lateFee),
        {range.first, range.last});
}

// One row per room, phone, tenant and month, narrowed by a condition on the group. The month groups first: its
// number decides most comparisons of the grouping's sort (the texts compare without regard to case, costly on a
// server), and the rows come out in the order asked for.
QString monthlyRowsSql(const QString &having)
{
    return QStringLiteral("select fw_code, lxdh, %1, khname, thismonth from stat_yb1 "
                          "group by thismonth, fw_code, lxdh, khname %2 order by thismonth")
        .arg(sums(), having);
}

} // namespace

QString MonthlyStatementSql()
{
    return monthlyRowsSql(QString());
}

void OpenMonthlyFees(platform::Dataset &rows, const MonthRange &range, MonthlyView view)
{
    ReportRun run(rows);
    run.exec(QStringLiteral("delete from stat_yb1"));
    fill(run, range);
    switch (view) {
    case MonthlyView::All:
        run.open(MonthlyStatementSql());
        break;
    case MonthlyView::Paid:
        // compared to the cent: sums of amounts in yuan are not exact binary numbers
        run.open(monthlyRowsSql(QStringLiteral("having round(sum(qf_hj), 2) = 0")));
        break;
    case MonthlyView::Arrears:
        run.open(monthlyRowsSql(QStringLiteral("having round(sum(qf_hj), 2) > 0")));
        break;
    }
    run.commit();
}

} // namespace reports
