/*
 * Fills the per-connection table ycfx with the bills of one reading month whose meter usage rose
 * over the previous usage by more than that meter's threshold. insertOf builds one insert-select
 * per meter. RunAnomalyAnalysis empties ycfx and runs the statement of each meter that has a
 * positive threshold, all in one transaction, and sums the rows added. A bill over the threshold
 * on two meters appears twice, once per meter. OpenAnomalies then lists the table.
 */
#include "client/billing/UsageAnomaly.h"

#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"

#include <QSqlQuery>

#include <cmath>

namespace {

// Column names in cb for one meter; only rise names a column of ycfx.
struct MeterColumns
{
    const char *previous;
    const char *current;
    const char *usage;
    const char *changed;
    const char *previousUsage; // in cb
    const char *rise; // in ycfx
};

// By Meter: hot water, cold water, electricity, gas.
const MeterColumns kMeterColumns[] = {
    {"uprs", "rs", "rsyl", "isrs", "up_rs1", "rscy"},
    {"upls", "ls", "lsyl", "isls", "up_ls1", "lscy"},
    {"upydl", "df", "ydl", "isdb", "up_db1", "dbcy"},
    {"upmqyl", "mq", "mqyl", "ismq", "up_mq1", "mqcy"},
};

// target and source grow in step: target column k takes source expression k.
QString insertOf(const MeterColumns &meter)
{
    // The first value, for ycfx, is bound to the meter's description text.
    QStringList target {QStringLiteral("ycfx"), QStringLiteral("lxr"), QStringLiteral("glc"), QStringLiteral("fw_code"),
        QStringLiteral("fwcode"), QStringLiteral("jzlx"), QStringLiteral("fwlx"), QStringLiteral("mj"),
        QStringLiteral("sbjc"), QStringLiteral("qtsm")};
    QStringList source {QStringLiteral("?"), QStringLiteral("a.lxr"), QStringLiteral("a.glc"),
        QStringLiteral("a.fw_code"), QStringLiteral("a.fwcode"), QStringLiteral("a.jzlx"), QStringLiteral("c.code"),
        QStringLiteral("b.expand1"), QStringLiteral("b.expand3"), QStringLiteral("b.expand20")};
    const char *const ycfxUp[] = {"rsyl_up", "lsyl_up", "ydl_up", "mqyl_up"};
    // All four meters' readings are copied whichever meter is analysed; each meter's previous
    // usage goes into its *_up column.
    for (std::size_t i = 0; i < 4; ++i) {
        const MeterColumns &m = kMeterColumns[i];
        for (const char *column : {m.previous, m.current, m.usage, m.changed}) {
            target << QString::fromLatin1(column);
            source << QStringLiteral("a.") + QString::fromLatin1(column);
        }
        target << QString::fromLatin1(ycfxUp[i]);
        source << QStringLiteral("a.") + QString::fromLatin1(m.previousUsage);
    }
    const QString usage = QStringLiteral("a.") + QString::fromLatin1(meter.usage);
    const QString previousUsage = QStringLiteral("a.") + QString::fromLatin1(meter.previousUsage);
    target << QString::fromLatin1(meter.rise);
    // The rise stored is the analysed meter's usage minus its previous usage.
    source << QStringLiteral("(%1 - %2)").arg(usage, previousUsage);
    // Binds in order: description, month, threshold. Bills without a positive previous usage are
    // skipped, and the rise must exceed the threshold strictly: previous 10 and usage 25 is listed
    // at threshold 14 but not at 15.
    return QStringLiteral("insert into ycfx (%1) select %2 from cb a, baseinfo b, baseinfo c "
                          "where a.fw_code = b.code and b.flag = 4 and b.expand8 = c.id and a.thismonth = ? "
                          "and %3 > 0 and %4 - %3 > ?")
        .arg(target.join(QLatin1Char(',')), source.join(QLatin1Char(',')), previousUsage, usage);
}

} // namespace

std::array<int, 4> AnomalyThresholdsFromTexts(
    const std::array<QString, 4> &texts, const std::array<QString, 4> &meterNames)
{
    std::array<int, 4> out {};
    for (std::size_t i = 0; i < 4; ++i) {
        const QString text = texts[i].trimmed();
        if (text.isEmpty())
            continue;
        const std::optional<double> value = platform::NumberFromText(text);
        // Rejects text that is no number, has a fraction or is above 1e9 in size, so the value
        // fits an int; "12.0" passes as 12, and negatives pass and switch the meter off in
        // RunAnomalyAnalysis.
        if (!value || std::trunc(*value) != *value || std::abs(*value) > 1e9)
            throw platform::AppError(meterNames[i] + QStringLiteral("异常用量设置不正确,请在基本设置里输入整数!"));
        out[i] = int(*value);
    }
    return out;
}

int RunAnomalyAnalysis(int month, const std::array<int, 4> &thresholds, const std::array<QString, 4> &meterNames)
{
    // ycfx is a TEMP table: reading the bills needs no write lock, so another workstation's save never blocks this
    platform::Transaction tx(platform::data::connection(), platform::Transaction::Lock::Read);
    QSqlQuery q;
    // Emptied first, so the table holds only this run's rows.
    const QString empty = QStringLiteral("delete from ycfx");
    if (!q.exec(empty))
        GetAllClass().FileBase().LogErrorAndRaise(empty);
    int added = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // A zero or negative threshold skips the meter.
        if (thresholds[i] <= 0)
            continue;
        const QString sql = insertOf(kMeterColumns[i]);
        if (!q.prepare(sql))
            GetAllClass().FileBase().LogErrorAndRaise(sql);
        q.addBindValue(meterNames[i] + QStringLiteral("异常用量"));
        q.addBindValue(month);
        q.addBindValue(thresholds[i]);
        if (!q.exec())
            GetAllClass().FileBase().LogErrorAndRaise(sql);
        // Counts rows per meter, so a bill listed under two meters counts twice.
        added += q.numRowsAffected();
    }
    // Committed only after every meter's statement succeeded.
    tx.commit();
    return added;
}

void OpenAnomalies(platform::Dataset &query)
{
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from ycfx"), query);
}
