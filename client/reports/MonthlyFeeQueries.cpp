#include "client/reports/MonthlyFeeQueries.h"

#include "client/core/SqlDates.h"
#include "platform/data/Dataset.h"

namespace reports {

namespace {

const QString kMeterFees = QStringLiteral("rsfy, lsfy, ydfy, mqfy");
const QString kOtherFees = QStringLiteral("dsf, swf, field1, field2, field3, field4, field5, field6");
const QString kCheckInFees = QStringLiteral("rzds, rzqt, field1, field2, field3, field4, field5, field6");

const QString kSums = QStringLiteral(
    "sum(ss_zj) as ss_zj, sum(ss_sd) as ss_sd, sum(ss_qt) as ss_qt, sum(ss_znj) as ss_znj, sum(ss_hj) as ss_hj, "
    "sum(ys_zj) as ys_zj, "
    "sum(ys_sd) as ys_sd, sum(ys_qt) as ys_qt, sum(ys_hj) as ys_hj, sum(qf_zj) as qf_zj, sum(qf_sd) as qf_sd, "
    "sum(qf_qt) as qf_qt, sum(qf_hj) as qf_hj");

// Sums of the bills with the given paid mark only (0 for the others).
QString sumWhere(const QString &mark, const QString &expression)
{
    return QStringLiteral("sum(CASE WHEN isover = %1 THEN %2 ELSE 0 END)").arg(mark, expression);
}

void fill(ReportRun &run, const MonthRange &range, bool byRoom)
{
    const QVariantList months = MonthRangeParams(range.first, range.last);
    const QString checkInMonth = MonthKeySql(QStringLiteral("a.kdrq"));
    const QString rent = QStringLiteral("coalesce(a.yjfy, 0)");
    const QString other = AddedColumns(kCheckInFees, QStringLiteral("a."));
    if (byRoom) {
        run.exec(
            QStringLiteral("insert into stat_yb1 (fw_code, lxdh, ys_zj, ss_zj, ys_qt, ss_qt, ys_hj, ss_hj, khname, "
                           "thismonth) select a.fw_code, b.expand4, sum(%1), sum(%1), sum(%2), sum(%2), "
                           "sum(%1 + %2), sum(%1 + %2), a.zkhname, %3 from client_into a, baseinfo b "
                           "where b.flag = 2 and a.kh_id = b.id and %4 "
                           "group by a.fw_code, a.zkhname, b.expand4, %3")
                .arg(rent, other, checkInMonth, DateInRangeSql(QStringLiteral("a.kdrq"))),
            months);
    } else {
        run.exec(QStringLiteral("insert into stat_yb1 (ys_zj, ss_zj, ys_qt, ss_qt, ys_hj, ss_hj, khname, thismonth) "
                                "select sum(%1), sum(%1), sum(%2), sum(%2), sum(%1 + %2), sum(%1 + %2), a.zkhname, %3 "
                                "from client_into a where %4 group by a.zkhname, %3")
                     .arg(rent, other, checkInMonth, DateInRangeSql(QStringLiteral("a.kdrq"))),
            months);
    }

    // check-outs by settlement month: received are the charges settled at check-out (the deposit refund is paid
    // out, not income), in every view
    const QString outMonth = MonthKeySql(QStringLiteral("cldate"));
    const QString owedRent = QStringLiteral("coalesce(thfz, 0)");
    const QString meters = AddedColumns(kMeterFees);
    const QString others = AddedColumns(kOtherFees);
    const QString charges = QStringLiteral("%1 + %2 + %3").arg(owedRent, meters, others);
    const QString room = byRoom ? QStringLiteral("fw_code, lxdh, ") : QString();
    run.exec(QStringLiteral("insert into stat_yb1 (%1ys_zj, ss_zj, ys_sd, ss_sd, ys_qt, ss_qt, ys_hj, ss_hj, khname, "
                            "thismonth) select %1sum(%2), sum(%2), sum(%3), sum(%3), sum(%4), sum(%4), sum(%5), "
                            "sum(%5), lxr, %6 from tf where %7 group by %1lxr, %6")
                 .arg(room, owedRent, meters, others, charges, outMonth, DateInRangeSql(QStringLiteral("cldate"))),
        months);

    // bills by bill month: all of them are due, the paid ones received with their late fees, the unpaid ones owed
    const QString billRent = QStringLiteral("coalesce(fwzj, 0)");
    const QString lateFee = QStringLiteral("coalesce(znj, 0)");
    const QString total = QStringLiteral("%1 + %2 + %3").arg(billRent, meters, others);
    const QString received = QStringLiteral("%1 + %2").arg(total, lateFee);
    const QString paid = QStringLiteral("1");
    const QString unpaid = QStringLiteral("0");
    const QStringList sums {sumWhere(paid, billRent), sumWhere(paid, meters), sumWhere(paid, others),
        sumWhere(paid, lateFee), sumWhere(paid, received), sumWhere(unpaid, billRent), sumWhere(unpaid, meters),
        sumWhere(unpaid, others), sumWhere(unpaid, total)};
    run.exec(QStringLiteral("insert into stat_yb1 (%1ss_zj, ss_sd, ss_qt, ss_znj, ss_hj, qf_zj, qf_sd, qf_qt, qf_hj, "
                            "ys_zj, ys_sd, ys_qt, ys_hj, khname, thismonth) select %1%2, sum(%3), sum(%4), sum(%5), "
                            "sum(%6), lxr, thismonth from cb where thismonth >= ? and thismonth <= ? "
                            "group by %1lxr, thismonth")
                 .arg(room, sums.join(QStringLiteral(", ")), billRent, meters, others, total),
        {range.first, range.last});
}

} // namespace

QString MonthlyStatementSql()
{
    return QStringLiteral("select fw_code, lxdh, %1, khname, thismonth from stat_yb1 "
                          "group by fw_code, lxdh, khname, thismonth order by thismonth")
        .arg(kSums);
}

void OpenMonthlyFees(platform::Dataset &rows, const MonthRange &range, MonthlyView view)
{
    ReportRun run(rows);
    run.exec(QStringLiteral("delete from stat_yb1"));
    fill(run, range, view != MonthlyView::Arrears);
    switch (view) {
    case MonthlyView::All:
        run.open(MonthlyStatementSql());
        break;
    case MonthlyView::Paid:
        // compared to the cent: sums of amounts in yuan are not exact binary numbers
        run.open(QStringLiteral("select fw_code, lxdh, %1, khname, thismonth from stat_yb1 "
                                "group by fw_code, lxdh, khname, thismonth having round(sum(qf_hj), 2) = 0 "
                                "order by thismonth")
                     .arg(kSums));
        break;
    case MonthlyView::Arrears:
        run.open(QStringLiteral("select NULL as fw_code, NULL as lxdh, %1, khname, thismonth from stat_yb1 "
                                "group by khname, thismonth having round(sum(qf_hj), 2) > 0 order by thismonth")
                     .arg(kSums));
        break;
    }
    run.commit();
}

} // namespace reports
