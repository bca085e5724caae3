#include "client/reports/LedgerQueries.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"
#include "platform/data/LikePattern.h"

#include "client/core/SqlDates.h"
#include "client/reports/ReceivedMoney.h"
#include "client/reports/ReportQuery.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Dataset.h"

#include <QSqlError>
#include <QSqlQuery>

namespace reports {

namespace {

const QString kFields = QStringLiteral("field1, field2, field3, field4, field5, field6");

QString fieldSums(const QString &prefix = QString())
{
    QStringList sums;
    for (int i = 1; i <= 6; ++i)
        sums << SumOf(QStringLiteral("%1field%2").arg(prefix).arg(i));
    return sums.join(QStringLiteral(", "));
}

const QString kAdvanceAmount = AdvanceAmountSql();

// The ledger's lines are grouped day first: the day's digits decide most comparisons of the grouping's sort, where
// the room, office and operator compare without regard to case (costly on a server); within a day the lines keep
// the order of the other keys.

// Inserts into dzday one line per day and group of a money kind of baseinfo (date expand9). amount is the sum's
// expression, sign +1 or -1 for ssje (and ysje where asked).
struct KindLine
{
    int flag;
    QString czy; // expression
    QString glc; // expression or empty
    QString column; // the kind's own column
    QString amount;
    int sign;
    bool withDue; // ysje as well
    QString groupBy; // besides the day
};

void insertKind(ReportRun &run, const KindLine &k, const QVariantList &range)
{
    const QString day = DayKeySql(QStringLiteral("expand9"));
    const QString sum = SumOf(k.amount);
    const QString signedSum = k.sign < 0 ? QLatin1Char('-') + sum : sum;
    QString columns = QStringLiteral("thismonth, czy, %1, ssje").arg(k.column);
    QString values = QStringLiteral("%1, %2, %3, %4").arg(day, k.czy, sum, signedSum);
    if (k.withDue) {
        columns += QStringLiteral(", ysje");
        values += QStringLiteral(", ") + signedSum;
    }
    if (!k.glc.isEmpty()) {
        columns += QStringLiteral(", glc");
        values += QStringLiteral(", ") + k.glc;
    }
    const QString group = k.groupBy.isEmpty() ? day : day + QStringLiteral(", ") + k.groupBy;
    run.exec(QStringLiteral("insert into dzday (%1) select %2 from baseinfo where flag = %3 and %4 group by %5")
                 .arg(columns, values, QString::number(k.flag), DateInRangeSql(QStringLiteral("expand9")), group),
        range);
}

// What the paid bills of a group brought in on their payment day, and the late fee they carried that day.
QString receivedOnPaymentDaySum()
{
    return QStringLiteral("round(sum(%1), 2)").arg(ReceivedOnPaymentDaySql());
}

QString lateFeeOnPaymentDaySum()
{
    return QStringLiteral("round(sum(%1), 2)").arg(LateFeeOnPaymentDaySql());
}

// What the check-ins of a group took at check-in.
QString receivedAtCheckInSum()
{
    return QStringLiteral("round(sum(%1), 2)").arg(ReceivedAtCheckInSql());
}

// Amounts of a baseinfo kind dated in expand9 with the amount in expand12 (alias a. in `from`), each on its own day:
// per room and operator who took the money (expand30; empty on rows written before it was kept) in the ledger, per
// day in the daily statistics.
struct DatedAmounts
{
    QString alias;
    QString column; // dzday's column for the amount
    QString from;
    QString kind;
    QString glc;
    QString czy;
    QString rooms; // the ledger's grouping besides the day
};

const DatedAmounts kSupplementary {QStringLiteral("s"), QStringLiteral("ssje"), SupplementaryPaymentsSql(),
    SupplementaryKindSql(), QStringLiteral("c.glc"), QStringLiteral("c.fw_code || '补入住费用'"),
    QStringLiteral("c.glc, c.fw_code")};
const DatedAmounts kInstalments {QStringLiteral("i"), QStringLiteral("ssje"), InstalmentsSql(), InstalmentKindSql(),
    QStringLiteral("b.glc"), QStringLiteral("coalesce(b.fw_code || '补收租费用', i.expand2)"),
    QStringLiteral("b.glc, b.fw_code, i.expand2")};
const DatedAmounts kArrearsLateFees {QStringLiteral("f"), QStringLiteral("znj"), ArrearsLateFeesSql(),
    ArrearsLateFeeKindSql(), QStringLiteral("b.glc"), QStringLiteral("b.fw_code || '滞纳金'"),
    QStringLiteral("b.glc, b.fw_code")};

void insertDated(ReportRun &run, const DatedAmounts &d, const QVariantList &range, bool perRoom)
{
    const QString date = d.alias + QStringLiteral(".expand9");
    const QString day = DayKeySql(date);
    const QString amount = SumOf(d.alias + QStringLiteral(".expand12"));
    const QString where = d.kind + QStringLiteral(" and ") + DateInRangeSql(date);
    const QString operatorName = d.alias + QStringLiteral(".expand30");
    if (perRoom)
        run.exec(QStringLiteral("insert into dzday (thismonth, glc, czy, sfr, %1) select %2, %3, %4, %9, %5 from %6 "
                                "where %7 group by %2, %8, %9")
                     .arg(d.column, day, d.glc, d.czy, amount, d.from, where, d.rooms, operatorName),
            range);
    else
        run.exec(QStringLiteral("insert into dzday (thismonth, %1) select %2, %3 from %4 where %5 group by %2")
                     .arg(d.column, day, amount, d.from, where),
            range);
}

} // namespace

void OpenLedger(platform::Dataset &rows, const QDate &first, const QDate &last, const QString &nameFilter)
{
    const QVariantList range = DateRangeParams(first, last);
    ReportRun run(rows);
    CheckAdvanceAmounts(rows.Database(), range);
    run.exec(QStringLiteral("delete from dzday"));

    // check-in charges with what was taken at check-in; each supplementary payment on its own day
    const QString checkIn = DayKeySql(QStringLiteral("kdrq"));
    run.exec(QStringLiteral("insert into dzday (thismonth, glc, czy, sfr, %1, yj, zj, dsf, qtf, ssje, ysje, czf, gz) "
                            "select %2, glc, fw_code || '入住信息', oprname, %3, %4, %5, %6, %7, %8, %9, %10, %11 "
                            "from %12 where %13 group by %2, oprname, glc, fw_code")
                 .arg(kFields, checkIn, fieldSums(), SumOf(QStringLiteral("sbyj")), SumOf(QStringLiteral("yjfy")),
                     SumOf(QStringLiteral("rzds")), SumOf(QStringLiteral("rzqt")), receivedAtCheckInSum(),
                     MoneySum(AddedColumns(kFields + QStringLiteral(", sbyj, yjfy, rzds, rzqt, czje"))),
                     SumOf(QStringLiteral("czje")), SumOf(QStringLiteral("yskye")), CheckInsSql(),
                     DateInRangeSql(QStringLiteral("kdrq"))),
        range);
    insertDated(run, kSupplementary, range, true);

    const QString amount12 = QStringLiteral("expand12");
    insertKind(run,
        {6, QStringLiteral("code || '租金预收'"), QStringLiteral("expand30"), QStringLiteral("wx"), kAdvanceAmount, 1,
            true, QStringLiteral("expand30, code")},
        range);
    insertKind(run,
        {23, QStringLiteral("'支出'"), {}, QStringLiteral("wh"), amount12, -1, true, QStringLiteral("code")}, range);
    insertKind(run, {28, QStringLiteral("'折旧及摊销'"), {}, QStringLiteral("zjtx"), amount12, -1, true, {}}, range);
    insertKind(
        run, {8, QStringLiteral("name"), {}, QStringLiteral("pcf"), amount12, 1, true, QStringLiteral("name")}, range);
    insertKind(run,
        {110, QStringLiteral("code || '退押金'"), QStringLiteral("expand30"), QStringLiteral("cqgf"), amount12, -1,
            true, QStringLiteral("expand30, code")},
        range);

    // check-out settlements; the debt a settlement took from the deposit is received in its refund, and nothing of
    // it is left owing
    const QString checkOut = DayKeySql(QStringLiteral("tfdate"));
    run.exec(QStringLiteral("insert into dzday (thismonth, glc, czy, %1, yj, ssje, ysje, lsf, rsf, df, mqf, zj, dsf, "
                            "qtf, gz) select %2, glc, fw_code || '退房信息', %3, -%4, -%5, -%5, %6, %7, %8, %9, %10, "
                            "%11, %12, %13 from tf where %14 group by %2, glc, fw_code")
                 .arg(kFields, checkOut, fieldSums(), SumOf(QStringLiteral("yj")), SumOf(QStringLiteral("tfje")),
                     SumOf(QStringLiteral("lsfy")), SumOf(QStringLiteral("rsfy")), SumOf(QStringLiteral("ydfy")),
                     SumOf(QStringLiteral("mqfy")), SumOf(QStringLiteral("thfz")), SumOf(QStringLiteral("dsf")),
                     SumOf(QStringLiteral("swf")), QStringLiteral("0"))
                 .arg(DateInRangeSql(QStringLiteral("tfdate"))),
        range);

    // paid bills on their payment day, with what was received that day: a line for nearly every bill
    const QString sorted = platform::data::sortedGroupingSql(run.engine());
    if (!sorted.isEmpty())
        run.exec(sorted);
    const QString paid = DayKeySql(QStringLiteral("cldate"));
    run.exec(QStringLiteral("insert into dzday (thismonth, glc, czy, sfr, %1, ssje, ysje, lsf, rsf, df, mqf, zj, dsf, "
                            "qtf, cqgf, znj, gz) select %2, glc, fw_code || '收租', oprman_sf, %3, %4, %5, %6, %7, %8, "
                            "%9, %10, %11, %12, %13, %14, %15 from %16 where isover = 1 and %17 "
                            "group by %2, glc, oprman_sf, fw_code")
                 .arg(kFields, paid, fieldSums(), receivedOnPaymentDaySum(), SumOf(QStringLiteral("ysje")),
                     SumOf(QStringLiteral("lsfy")), SumOf(QStringLiteral("rsfy")), SumOf(QStringLiteral("ydfy")),
                     SumOf(QStringLiteral("mqfy")), SumOf(QStringLiteral("fwzj")), SumOf(QStringLiteral("dsf")),
                     SumOf(QStringLiteral("swf")), SumOf(QStringLiteral("otherfy")), lateFeeOnPaymentDaySum(),
                     SumOf(QStringLiteral("yskye")))
                 .arg(PaidBillsSql(), DateInRangeSql(QStringLiteral("cldate"))),
        range);

    // late fees charged on arrears, each room's on the day it was charged
    insertDated(run, kArrearsLateFees, range, true);

    // the instalments of paid bills, each room's on its own day
    insertDated(run, kInstalments, range, true);

    // no name: every line (the pattern would match them all, each compared)
    const QString byDay
        = platform::data::digitKeyOrderSql(platform::data::engineOf(rows.Database()), QStringLiteral("thismonth"));
    if (nameFilter.isEmpty())
        run.open(QStringLiteral("select * from dzday order by %1").arg(byDay));
    else
        run.open(QStringLiteral("select * from dzday where %1 order by %2")
                     .arg(platform::LikeContainsSql(QStringLiteral("czy")), byDay),
            {platform::LikeContains(nameFilter)});
    run.commit();
}

void OpenDailyStatistics(platform::Dataset &rows, const QDate &first, const QDate &last)
{
    const QVariantList range = DateRangeParams(first, last);
    ReportRun run(rows);
    CheckAdvanceAmounts(rows.Database(), range);
    run.exec(QStringLiteral("delete from dzday"));

    const QString checkIn = DayKeySql(QStringLiteral("kdrq"));
    run.exec(QStringLiteral("insert into dzday (thismonth, %1, yj, zj, dsf, qtf, ssje, czf) "
                            "select %2, %3, %4, %5, %6, %7, %8, %9 from %10 where %11 group by %2")
                 .arg(kFields, checkIn, fieldSums(), SumOf(QStringLiteral("sbyj")), SumOf(QStringLiteral("yjfy")),
                     SumOf(QStringLiteral("rzds")), SumOf(QStringLiteral("rzqt")), receivedAtCheckInSum(),
                     SumOf(QStringLiteral("czje")), CheckInsSql(), DateInRangeSql(QStringLiteral("kdrq"))),
        range);
    insertDated(run, kSupplementary, range, false);

    const QString amount12 = QStringLiteral("expand12");
    // advance rent is subtracted from the received total here, unlike the ledger
    insertKind(run, {6, QStringLiteral("NULL"), {}, QStringLiteral("wx"), kAdvanceAmount, -1, false, {}}, range);
    insertKind(run, {23, QStringLiteral("NULL"), {}, QStringLiteral("wh"), amount12, -1, false, {}}, range);
    insertKind(run, {8, QStringLiteral("NULL"), {}, QStringLiteral("pcf"), amount12, 1, false, {}}, range);
    insertKind(run, {110, QStringLiteral("NULL"), {}, QStringLiteral("cqgf"), amount12, -1, false, {}}, range);
    insertKind(run, {28, QStringLiteral("NULL"), {}, QStringLiteral("zjtx"), amount12, -1, false, {}}, range);

    const QString checkOut = DayKeySql(QStringLiteral("tfdate"));
    run.exec(QStringLiteral("insert into dzday (thismonth, %1, yj, ssje, lsf, rsf, df, mqf, zj, dsf, qtf) "
                            "select %2, %3, -%4, -%5, %6, %7, %8, %9, %10, %11, %12 from tf where %13 group by %2")
                 .arg(kFields, checkOut, fieldSums(), SumOf(QStringLiteral("yj")), SumOf(QStringLiteral("tfje")),
                     SumOf(QStringLiteral("lsfy")), SumOf(QStringLiteral("rsfy")), SumOf(QStringLiteral("ydfy")),
                     SumOf(QStringLiteral("mqfy")), SumOf(QStringLiteral("thfz")), SumOf(QStringLiteral("dsf")),
                     SumOf(QStringLiteral("swf")))
                 .arg(DateInRangeSql(QStringLiteral("tfdate"))),
        range);

    // paid bills on their payment day, the instalments on theirs
    const QString paid = DayKeySql(QStringLiteral("cldate"));
    run.exec(QStringLiteral("insert into dzday (thismonth, %1, ssje, lsf, rsf, df, mqf, zj, dsf, qtf, znj) "
                            "select %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12 from %13 "
                            "where isover = 1 and %14 group by %2")
                 .arg(kFields, paid, fieldSums(), receivedOnPaymentDaySum(), SumOf(QStringLiteral("lsfy")),
                     SumOf(QStringLiteral("rsfy")), SumOf(QStringLiteral("ydfy")), SumOf(QStringLiteral("mqfy")),
                     SumOf(QStringLiteral("fwzj")), SumOf(QStringLiteral("dsf")), SumOf(QStringLiteral("swf")))
                 .arg(lateFeeOnPaymentDaySum(), PaidBillsSql(), DateInRangeSql(QStringLiteral("cldate"))),
        range);
    insertDated(run, kArrearsLateFees, range, false);
    insertDated(run, kInstalments, range, false);

    const QString wages = DayKeySql(QStringLiteral("oprdate"));
    run.exec(QStringLiteral("insert into dzday (thismonth, gz, ssje) select %1, %2, -%2 from gz "
                            "where isover = 1 and %3 group by %1")
                 .arg(wages, SumOf(QStringLiteral("gz")), DateInRangeSql(QStringLiteral("oprdate"))),
        range);

    QStringList sums;
    for (const char *column : {"ssje", "znj", "yj", "zj", "czf", "zjtx", "rsf", "lsf", "df", "mqf", "dsf", "qtf",
             "cqgf", "pcf", "wx", "wh", "field1", "field2", "field3", "field4", "field5", "field6", "tyj", "gz"})
        sums << QStringLiteral("%1 as %2").arg(MoneySum(QLatin1String(column)), QLatin1String(column));
    sums << MoneySum(QStringLiteral("yj + lsf + rsf + df + mqf + pcf + zj + czf + dsf + qtf - cqgf + znj + field1 + "
                                    "field2 + field3 + field4 + field5 + field6 - gz - tyj - wx - wh - zjtx"))
            + QStringLiteral(" as hj");
    run.open(QStringLiteral("select thismonth, %1 from dzday group by thismonth order by thismonth")
                 .arg(sums.join(QStringLiteral(", "))));
    run.commit();
}

QString RoomArrearsText()
{
    QSqlQuery q;
    if (!q.exec(QStringLiteral("select round(sum(yskye), 2) from baseinfo where flag = 4")))
        throw platform::data::statementError(platform::data::connection(), q.lastError(), q.lastQuery());
    if (!q.next() || q.value(0).isNull())
        return QStringLiteral("0");
    return platform::plainText(q.value(0));
}

} // namespace reports
