#include "client/reports/StatisticsQueries.h"

#include "client/core/SqlDates.h"
#include "platform/data/Dataset.h"

namespace reports {

void OpenFeeStatistics(platform::Dataset &rows, int month, const Progress &progress)
{
    const QVariantList days = MonthRangeParams(month, month);
    const QVariantList monthAndDays = QVariantList {month} + days;
    constexpr int kSteps = 6;
    int done = 0;
    const auto step = [&] {
        if (progress)
            progress(++done, kSteps);
    };

    ReportRun run(rows);
    run.exec(QStringLiteral("delete from cb1"));
    step();

    // the bills of the month, paid ones first; an unpaid bill has received nothing
    run.exec(QStringLiteral(
                 "insert into cb1 (lxr, thismonth, fw_code, ysje, fwzj, rsfy, lsfy, ydfy, mqfy, dsf, swf, field1, "
                 "field2, field3, field4, field5, field6, znj, ssje, rs1, rs2, rsyl, ls1, ls2, lsyl, db1, db2, dbyl, "
                 "mq1, mq2, mqyl) select lxr, thismonth, fw_code, ysje, fwzj, rsfy, lsfy, ydfy, mqfy, dsf, swf, "
                 "field1, field2, field3, field4, field5, field6, znj, CASE WHEN isover = 1 THEN ssje ELSE 0 END, "
                 "uprs, rs, rsyl, upls, ls, lsyl, upydl, df, ydl, upmqyl, mq, mqyl from cb where thismonth = ? "
                 "order by isover desc, id"),
        {month});
    step();

    // the room's current check-in of the month on its bill lines (the first by id); an empty amount keeps the date
    run.exec(QStringLiteral("update cb1 set xzrq = m.d, xzje = m.hj from (select fw_code, date(kdrq) as d, hj, "
                            "row_number() over (partition by fw_code order by id) as n from client_into "
                            "where istrue = 1 and %1) m where m.n = 1 and cb1.fw_code = m.fw_code")
                 .arg(DateInRangeSql(QStringLiteral("kdrq"))),
        days);
    step();

    // check-ins of the month, current or not, of rooms without a bill of the month
    run.exec(QStringLiteral("insert into cb1 (lxr, thismonth, fw_code, xzrq, xzje) select c.zkhname, %1, c.fw_code, "
                            "date(c.kdrq), c.hj from client_into c where not exists (select 1 from cb b where "
                            "b.thismonth = ? and b.fw_code = c.fw_code) and %2 order by c.id")
                 .arg(MonthNumberSql(QStringLiteral("c.kdrq")), DateInRangeSql(QStringLiteral("c.kdrq"))),
        monthAndDays);
    step();

    // the room's check-out settled in the month (the last by id) on the lines listed so far
    run.exec(QStringLiteral("update cb1 set tfrq = m.d, tfje = m.tfje from (select fw_code, date(cldate) as d, tfje, "
                            "row_number() over (partition by fw_code order by id desc) as n from tf where %1) m "
                            "where m.n = 1 and cb1.fw_code = m.fw_code")
                 .arg(DateInRangeSql(QStringLiteral("cldate"))),
        days);
    step();

    // check-outs settled in the month of rooms not listed yet, each on its own line
    run.exec(QStringLiteral("insert into cb1 (lxr, thismonth, fw_code, tfrq, tfje) select t.lxr, %1, t.fw_code, "
                            "date(t.cldate), t.tfje from tf t where not exists (select 1 from cb1 a where "
                            "a.fw_code = t.fw_code) and %2 order by t.id")
                 .arg(MonthNumberSql(QStringLiteral("t.cldate")), DateInRangeSql(QStringLiteral("t.cldate"))),
        days);
    step();

    run.open(QStringLiteral("select a.*, b.expand30 as glc from cb1 a, baseinfo b where a.fw_code = b.code and "
                            "b.flag = 4 order by a.rowid"));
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
    run.open(QStringLiteral("select glc, thismonth, zsb, sum(sfsr) as sfsr from sfyk where sfsr > 0 "
                            "group by glc, thismonth, zsb order by thismonth, glc, zsb"));
    run.commit();
}

void OpenOtherFees(platform::Dataset &rows, const MonthRange &range)
{
    const QVariantList months = MonthRangeParams(range.first, range.last);
    CheckAdvanceAmounts(rows.Database(), months);
    // an empty advance amount stays empty, as an empty expense does
    const QString advance = QStringLiteral("CAST(nullif(trim(expand1), '') AS REAL)");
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
    ReportRun run(rows);
    run.exec(QStringLiteral("delete from stat_qt"));
    for (const Kind &kind : kinds) {
        QStringList values;
        for (const char *column : {"qtsr", "zjys", "qtzc", "zj", "df"})
            values << (qstrcmp(column, kind.column) == 0 ? kind.amount : QStringLiteral("0"));
        run.exec(
            QStringLiteral("insert into stat_qt (title, qtsr, zjys, qtzc, zj, df, hj) select name, %1, %2 "
                           "from baseinfo where flag = %3 and %4 order by id")
                .arg(values.join(QStringLiteral(", ")), kind.sign < 0 ? QStringLiteral("-") + kind.amount : kind.amount,
                    QString::number(kind.flag), DateInRangeSql(QStringLiteral("expand9"))),
            months);
    }
    run.open(QStringLiteral("select * from stat_qt order by rowid"));
    run.commit();
}

} // namespace reports
