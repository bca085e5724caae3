/*
 * Gives the report code its shared pieces. It turns spin-edit months into a yyyymm range.
 * ReportRun runs a report's scratch statements inside one read-locked transaction on the result
 * dataset's connection, then opens the final SELECT through OpenRows. Failures are logged with the
 * statement text and raised. CheckAdvanceAmounts validates the text amounts that AdvanceAmountSql
 * casts. MoneySum, SumOf and AddedColumns compose the cent-rounded sums used in the report SQL.
 */
#include "client/reports/ReportQuery.h"

#include "client/core/SqlDates.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"

#include <QSqlError>
#include <QSqlQuery>

namespace reports {

std::optional<MonthRange> MonthRangeOf(int year1, int month1, int year2, int month2)
{
    // Encoding yyyymm makes integer order match month order: year Y month 11 gives Y*100+11, which
    // is below (Y+1)*100+2. Equal months form a one-month range.
    const MonthRange range {year1 * 100 + month1, year2 * 100 + month2};
    if (range.first > range.last)
        return std::nullopt;
    return range;
}

ReportRun::ReportRun(platform::Dataset &rows)
    : m_rows(rows)
    , m_transaction(rows.Database(), platform::Transaction::Lock::Read) // TEMP tables only: no write lock
{ }

void ReportRun::exec(const QString &sql, const QVariantList &params)
{
    // Without parameters the statement runs directly; with them it is prepared and the values are
    // bound by position, in list order.
    QSqlQuery q(m_rows.Database());
    // without values the statement runs as it stands: one round trip to a server instead of three
    bool ok = params.isEmpty() ? q.exec(sql) : q.prepare(sql);
    if (ok && !params.isEmpty()) {
        for (const QVariant &value : params)
            q.addBindValue(value);
        ok = q.exec();
    }
    if (!ok)
        GetAllClass().FileBase().LogErrorAndRaise(sql + QStringLiteral("\r\n") + q.lastError().text());
}

platform::data::Engine ReportRun::engine() const
{
    return platform::data::engineOf(m_rows.Database());
}

void ReportRun::open(const QString &sql, const QVariantList &params)
{
    OpenRows(m_rows, sql, params);
}

void OpenRows(platform::Dataset &rows, const QString &sql, const QVariantList &params)
{
    // The dataset is closed before its SQL and parameters change, so the new statement opens with
    // the new values.
    rows.Close();
    rows.SetSql(sql);
    rows.SetParams(params);
    try {
        rows.Open();
    } catch (const platform::AppError &e) {
        const QString reason = e.message();
        GetAllClass().FileBase().LogErrorAndRaise(
            reason.startsWith(sql) ? reason : sql + QStringLiteral("\r\n") + reason);
    }
}

QString AdvanceAmountSql()
{
    // trim then nullif turns blank or all-space text into NULL before the cast, and coalesce makes
    // that 0.
    return QStringLiteral("coalesce(CAST(nullif(trim(expand1), '') AS NUMERIC), 0)");
}

// The amounts are checked on the client so that a bad text is reported by its code and value.
// Blank texts are skipped, matching AdvanceAmountSql's 0.
void CheckAdvanceAmounts(const QSqlDatabase &db, const QVariantList &range)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select code, expand1 from baseinfo where flag = 6 and %1")
                  .arg(DateInRangeSql(QStringLiteral("expand9"))));
    // The number of values must match the placeholders DateInRangeSql puts into the statement.
    for (const QVariant &value : range)
        q.addBindValue(value);
    if (!q.exec())
        throw platform::data::statementError(db, q.lastError(), q.lastQuery());
    while (q.next()) {
        const QString amount = q.value(1).toString().trimmed();
        if (!amount.isEmpty() && !platform::NumberFromText(amount))
            throw platform::AppError(QStringLiteral("租金预收金额不是数值：%1 %2").arg(q.value(0).toString(), amount));
    }
}

QString MoneySum(const QString &expression)
{
    // sum over only NULL parts stays NULL; SumOf wraps each part in coalesce when 0 is wanted.
    return QStringLiteral("round(sum(%1), 2)").arg(expression);
}

QString SumOf(const QString &expression)
{
    return MoneySum(QStringLiteral("coalesce(%1, 0)").arg(expression));
}

QString AddedColumns(const QString &columns, const QString &prefix)
{
    QStringList parts;
    // Example: " dsf, swf," with prefix "b." gives "coalesce(b.dsf, 0) + coalesce(b.swf, 0)".
    // Empty parts are dropped, and an empty list gives an empty string.
    for (const QString &column : columns.split(QLatin1Char(','), Qt::SkipEmptyParts))
        parts << QStringLiteral("coalesce(%1%2, 0)").arg(prefix, column.trimmed());
    return parts.join(QStringLiteral(" + "));
}

} // namespace reports
