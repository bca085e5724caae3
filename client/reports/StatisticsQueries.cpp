#include "client/reports/StatisticsQueries.h"

#include "client/core/SqlDates.h"
#include "platform/data/Dataset.h"

namespace reports {

void OpenFeeStatistics(platform::Dataset &rows, int month, const Progress &progress)
{
    const QVariantList days = MonthRangeParams(month, month);
    constexpr int kSteps = 4;
    int done = 0;
    const auto step = [&] {
        if (progress)
            progress(++done, kSteps);
    };
    // the room's current check-in of the month (the first by id) and its check-out settled in the month (the last
    // by id): the month's few of each, found once per room code (codes compare as the columns do) and joined to
    // the rows by code; each takes the month's days
    const QString checkIn = QStringLiteral(
        "left join (select fw_code, min(id) as id from client_into where istrue = 1 and kdrq >= ? and kdrq < ? "
        "group by fw_code) cim on cim.fw_code = %1 left join client_into ci on ci.id = cim.id ");
    const QString checkOut = QStringLiteral(
        "left join (select fw_code, max(id) as id from tf where cldate >= ? and cldate < ? group by fw_code) com "
        "on com.fw_code = %1 left join tf co on co.id = com.id ");
    const QVariantList twice = days + days;
    // the lines' order goes into px (read back through its index, so the wide lines are never sorted): a block of
    // ids per kind of line, written into the statements as a whole number that needs 64 bits
    const QString kBlock = QStringLiteral("1000000000000");

    ReportRun run(rows);
    run.exec(QStringLiteral("delete from cb1"));
    step();

    // the bills of the month, paid ones first, with the room's check-in and check-out; an unpaid bill has received
    // nothing; an empty amount keeps its date
    run.exec(QStringLiteral("insert into cb1 (lxr, thismonth, fw_code, ysje, fwzj, rsfy, lsfy, ydfy, mqfy, dsf, swf, "
                            "field1, field2, field3, field4, field5, field6, znj, ssje, rs1, rs2, rsyl, ls1, ls2, "
                            "lsyl, db1, db2, dbyl, mq1, mq2, mqyl, xzrq, xzje, tfrq, tfje, px) ")
            + QStringLiteral(
                "select b.lxr, b.thismonth, b.fw_code, b.ysje, b.fwzj, b.rsfy, b.lsfy, b.ydfy, b.mqfy, "
                "b.dsf, b.swf, b.field1, b.field2, b.field3, b.field4, b.field5, b.field6, b.znj, "
                "CASE WHEN b.isover = 1 THEN b.ssje ELSE 0 END, b.uprs, b.rs, b.rsyl, b.upls, b.ls, "
                "b.lsyl, b.upydl, b.df, b.ydl, b.upmqyl, b.mq, b.mqyl, substr(ci.kdrq, 1, 10), ci.hj, "
                "substr(co.cldate, 1, 10), co.tfje, CASE WHEN b.isover = 1 THEN 0 ELSE 1 END * %1 + b.id from cb b ")
                  .arg(kBlock)
            + checkIn.arg(QStringLiteral("b.fw_code")) + checkOut.arg(QStringLiteral("b.fw_code"))
            + QStringLiteral("where b.thismonth = ?"),
        twice + QVariantList {month});
    step();

    // check-ins of the month, current or not, of rooms without a bill of the month, with the room's check-out
    run.exec(QStringLiteral(
                 "insert into cb1 (lxr, thismonth, fw_code, xzrq, xzje, tfrq, tfje, px) select c.zkhname, "
                 "%1, c.fw_code, substr(c.kdrq, 1, 10), c.hj, substr(co.cldate, 1, 10), co.tfje, 2 * %2 + c.id from "
                 "client_into c ")
                 .arg(MonthNumberSql(QStringLiteral("c.kdrq")), kBlock)
            + checkOut.arg(QStringLiteral("c.fw_code"))
            + QStringLiteral("where c.kdrq >= ? and c.kdrq < ? and not exists (select 1 from cb b where b.fw_code = "
                             "c.fw_code and b.thismonth = ?)"),
        days + days + QVariantList {month});
    step();

    // check-outs settled in the month of rooms without a bill or a check-in of the month, each on its own line
    run.exec(QStringLiteral("insert into cb1 (lxr, thismonth, fw_code, tfrq, tfje, px) select t.lxr, %1, t.fw_code, "
                            "substr(t.cldate, 1, 10), t.tfje, 3 * %2 + t.id from tf t where t.cldate >= ? and t.cldate "
                            "< ? and not exists "
                            "(select 1 from cb b where b.fw_code = t.fw_code and b.thismonth = ?) and not exists "
                            "(select 1 from client_into c where c.fw_code = t.fw_code and c.kdrq >= ? and "
                            "c.kdrq < ?)")
                 .arg(MonthNumberSql(QStringLiteral("t.cldate")), kBlock),
        days + QVariantList {month} + days);
    step();

    run.open(QStringLiteral("select a.*, b.expand30 as glc from cb1 a, baseinfo b where b.code = a.fw_code and "
                            "b.flag = 4 order by a.px"));
    run.commit();
}

void OpenMeterTotals(
    platform::Dataset &rows, const MonthRange &range, MasterMeter meter, const std::array<bool, 4> &meters)
{
    static const char *const kFees[4] = {"rsfy", "lsfy", "ydfy", "mqfy"};
    const QString master = meter == MasterMeter::Water ? QStringLiteral("zsb") : QStringLiteral("zdb");
    ReportRun run(rows);
    run.exec(QStringLiteral("delete from sfyk"));
    for (int i = 0; i < 4; ++i) {
        if (!meters[size_t(i)])
            continue;
        run.exec(QStringLiteral("insert into sfyk (glc, zsb, thismonth, sfsr) select glc, %1, thismonth, %2 from cb "
                                "where %2 > 0 and thismonth >= ? and thismonth <= ?")
                     .arg(master, QLatin1String(kFees[i])),
            {range.first, range.last});
    }
    run.open(QStringLiteral("select glc, thismonth, zsb, %1 as sfsr from sfyk where sfsr > 0 "
                            "group by glc, thismonth, zsb order by thismonth, glc, zsb")
                 .arg(MoneySum(QStringLiteral("sfsr"))));
    run.commit();
}

void OpenOtherFees(platform::Dataset &rows, const MonthRange &range)
{
    const QVariantList months = MonthRangeParams(range.first, range.last);
    CheckAdvanceAmounts(rows.Database(), months);
    // an empty advance amount stays empty, as an empty expense does
    const QString advance = QStringLiteral("CAST(nullif(trim(expand1), '') AS NUMERIC)");
    struct Kind
    {
        int flag;
        const char *column;
        QString amount;
        int sign;
    };
    const Kind kinds[] = {
        {8, "qtsr", QStringLiteral("expand12"), 1},
        {6, "zjys", advance, 1},
        {23, "qtzc", QStringLiteral("expand12"), -1},
        {28, "zj", QStringLiteral("expand12"), -1},
        {110, "df", QStringLiteral("expand12"), -1},
    };
    // one statement for every kind: the lines keep the kinds' order and, within a kind, the ids' order (px)
    QStringList selects;
    QVariantList params;
    qint64 kindIndex = 0;
    for (const Kind &kind : kinds) {
        QStringList values;
        for (const char *column : {"qtsr", "zjys", "qtzc", "zj", "df"})
            values << (qstrcmp(column, kind.column) == 0 ? kind.amount : QStringLiteral("0"));
        selects << QStringLiteral("select name, %1, %2, %5 + id from baseinfo where flag = %3 and %4")
                       .arg(values.join(QStringLiteral(", ")),
                           kind.sign < 0 ? QStringLiteral("-") + kind.amount : kind.amount, QString::number(kind.flag),
                           DateInRangeSql(QStringLiteral("expand9")), QString::number(kindIndex++ * 1000000000000LL));
        params += months;
    }
    ReportRun run(rows);
    run.exec(QStringLiteral("delete from stat_qt"));
    run.exec(QStringLiteral("insert into stat_qt (title, qtsr, zjys, qtzc, zj, df, hj, px) ")
            + selects.join(QStringLiteral(" union all ")),
        params);
    run.open(QStringLiteral("select title, qtsr, zjys, qtzc, zj, df, hj from stat_qt order by px"));
    run.commit();
}

} // namespace reports
