#pragma once

#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

namespace platform {
class Dataset;
}

namespace reports {

// A range of bill months, numbers yyyymm, first <= last.
struct MonthRange
{
    int first = 0;
    int last = 0;
};

// The months from year1/month1 to year2/month2; nothing when the start lies after the end.
std::optional<MonthRange> MonthRangeOf(int year1, int month1, int year2, int month2);

// One refresh of a report: its statements run on the connection of the result rows inside one transaction, the
// final SELECT opens into the rows, and only commit() keeps the work. A failing statement is logged and raised
// (SqlError with the driver's reason); the transaction then rolls back, so the scratch tables hold what they held.
class ReportRun
{
public:
    explicit ReportRun(platform::Dataset &rows);

    void exec(const QString &sql, const QVariantList &params = {});
    void open(const QString &sql, const QVariantList &params = {});
    void commit() { m_transaction.commit(); }
    platform::data::Engine engine() const;

private:
    platform::Dataset &m_rows;
    platform::Transaction m_transaction;
};

// Runs a statement that returns rows into the dataset, logging and raising with the driver's reason on failure.
void OpenRows(platform::Dataset &rows, const QString &sql, const QVariantList &params = {});

// The amount of an advance-rent row (expand1, kept as text) as a number; an empty text counts as 0.
QString AdvanceAmountSql();
// The advance-rent rows (flag 6) dated (expand9) in the range (DateRangeParams or MonthRangeParams) must hold numbers:
// raises AppError naming the first that does not.
void CheckAdvanceAmounts(const QSqlDatabase &db, const QVariantList &range);

// Sums of money in what a report shows, exports or prints are taken to the cent: a sum of amounts in yuan is no exact
// binary number on the file (0.1 + 0.2), the server's are exact already.
// "round(sum(x), 2)": the total of an amount to the cent, NULL when every part is NULL.
QString MoneySum(const QString &expression);
// The total to the cent with a NULL part counting as 0.
QString SumOf(const QString &expression);
// "coalesce(a, 0) + coalesce(b, 0) + ..." over a comma-separated list of columns, each with the prefix.
QString AddedColumns(const QString &columns, const QString &prefix = QString());

} // namespace reports
