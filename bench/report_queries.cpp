// Times each report and browser of the queries area through its query module on a large database (5,000 rooms,
// ten years of monthly bills, payments, check-ins and check-outs) beside a hand-written minimal SQLite query that
// gives the same numbers, and prints the ratio per report.

#include "ReportData.h"

#include "client/core/Schema.h"
#include "client/reports/BrowserQueries.h"
#include "client/reports/LedgerQueries.h"
#include "client/reports/MonthlyFeeQueries.h"
#include "client/reports/StatisticsQueries.h"
#include "client/reports/VacancyQueries.h"
#include "platform/base/Clock.h"
#include "platform/base/Paths.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using bench::Numbers;
using bench::numbersOf;

// Number of rooms FillReportData creates. Every report below reads data derived from this count.
constexpr int kRooms = 5000;

// Executes the prepared query and stops the program with qFatal if it fails, naming the SQL and
// the driver error, so a broken reference query ends the run instead of being timed.
void run(QSqlQuery &q)
{
    if (!q.exec())
        qFatal("%s: %s", qPrintable(q.lastQuery()), qPrintable(q.lastError().text()));
}

// Runs the statement and reads every value of every row, as showing it would.
Numbers minimal(const QString &sql, const QVariantList &params, const char *column)
{
    // numbered placeholders (?1) become plain ones with their values repeated in order
    static const QRegularExpression numbered(QStringLiteral("\\?(\\d)"));
    // Rewrites numbered placeholders in the order they appear. For example, "a >= ?1 and a < ?2 or
    // b >= ?1" with {x, y} becomes three plain "?" bound x, y, x. Only one digit is read, so
    // numbers run from 1 to 9. Without numbered placeholders, params are bound unchanged.
    QString text = sql;
    QVariantList values = params;
    if (text.contains(numbered)) {
        values.clear();
        QRegularExpressionMatchIterator it = numbered.globalMatch(sql);
        while (it.hasNext())
            values << params.value(it.next().captured(1).toInt() - 1);
        text.replace(numbered, QStringLiteral("?"));
    }
    QSqlQuery q;
    // Rows are only read forward once, so the query need not keep earlier rows.
    q.setForwardOnly(true);
    q.prepare(text);
    for (const QVariant &v : values)
        q.addBindValue(v);
    run(q);
    Numbers n;
    const int c = q.record().indexOf(QString::fromLatin1(column));
    const int columns = q.record().count();
    // Every value of every row is copied into this reused buffer so the cost matches reading a
    // full result. Only column c is added into total.
    QVector<QVariant> row(columns);
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        ++n.rows;
        n.total += row[c].toDouble();
    }
    return n;
}

// Returns the fastest of five runs in milliseconds. The start value 1e300 is above any real time.
double best(const std::function<void()> &work)
{
    double fastest = 1e300;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, t.nsecsElapsed() / 1e6);
    }
    return fastest;
}

// One grouped SELECT of a union: the day or month key, the text columns and the amounts; an amount a source does
// not fill is 0.
struct Part
{
    // SQL expression producing the grouping key k, a day or a month.
    QString key;
    // Matched by position to the text columns of unionOf. Positions past the end become NULL.
    QStringList texts;
    // Amount columns the part fills. Columns it does not list become 0.
    QList<QPair<QString, QString>> amounts; // column, expression (summed)
    // Text placed after "from": the tables and their where clause.
    QString from;
    // Extra group-by columns placed before k. Empty means grouping by k alone.
    QString group;
};

// Gives every part the same column list in the same order (k, the text columns, then the amount
// columns) so the union lines up. For example, amounts {"yj", "ssje"} with the pair {"ssje",
// s("hj")} yields "0 as yj, sum(coalesce(hj, 0)) as ssje". If a part names a column twice, the
// later expression wins.
QString unionOf(const QStringList &textColumns, const QStringList &amountColumns, const QList<Part> &parts)
{
    QStringList selects;
    for (const Part &part : parts) {
        QStringList columns {part.key + QStringLiteral(" as k")};
        for (int i = 0; i < textColumns.size(); ++i)
            columns << part.texts.value(i, QStringLiteral("NULL")) + QStringLiteral(" as ") + textColumns[i];
        for (const QString &column : amountColumns) {
            QString expression = QStringLiteral("0");
            for (const auto &[name, sum] : part.amounts)
                if (name == column)
                    expression = sum;
            columns << expression + QStringLiteral(" as ") + column;
        }
        selects << QStringLiteral("select %1 from %2 group by %3")
                       .arg(columns.join(QStringLiteral(", ")), part.from,
                           part.group.isEmpty() ? QStringLiteral("k") : part.group + QStringLiteral(", k"));
    }
    // union all keeps identical lines from different parts rather than merging them.
    return selects.join(QStringLiteral(" union all "));
}

// Sum that treats NULL as zero, for example s("hj") gives "sum(coalesce(hj, 0))".
QString s(const char *column)
{
    return QStringLiteral("sum(coalesce(%1, 0))").arg(QLatin1String(column));
}

// Negated sum, used for amounts the ledger counts as money going out.
QString neg(const char *column)
{
    return QLatin1Char('-') + s(column);
}

// Day key in yyyymmdd form, for example a kdrq of "2025-03-07" gives "20250307".
QString dayOf(const char *column)
{
    return QStringLiteral("strftime('%Y%m%d', %1)").arg(QLatin1String(column));
}

// The union has eight parts: client_into check-ins, baseinfo rows of flags 6, 23, 28, 8 and 110,
// tf check-outs, and cb bills with isover 1. All are ordered by day key.
QString ledgerSql()
{
    const QStringList texts {"glc", "czy", "sfr"};
    const QStringList amounts {"ysje", "ssje", "gz", "yj", "zj", "rsf", "lsf", "df", "mqf", "dsf", "qtf", "field1",
        "field2", "field3", "field4", "field5", "field6", "znj", "pcf", "cqgf", "wh", "wx", "zjtx", "czf"};
    // Adds the six field1..field6 sums to a part's amount list.
    const auto fields = [](QList<QPair<QString, QString>> list) {
        for (int i = 1; i <= 6; ++i)
            list << qMakePair(QStringLiteral("field%1").arg(i), s(qPrintable(QStringLiteral("field%1").arg(i))));
        return list;
    };
    // between("kdrq") becomes "kdrq >= ?1 and kdrq < ?2", a half-open range, with ?1 and ?2 reused
    // by every part.
    const QString inRange = QStringLiteral(" >= ?1 and %1 < ?2");
    const auto between = [&](const char *column) { return QLatin1String(column) + inRange.arg(QLatin1String(column)); };
    // The %1 survives because between adds no placeholder. kind.arg(6) and the others later fill
    // in the flag.
    const QString kind = QStringLiteral("baseinfo where flag = %1 and ") + between("expand9");
    // expand1 is cast to REAL before being summed.
    const QString advance = QStringLiteral("sum(coalesce(CAST(expand1 AS REAL), 0))");
    const QList<Part> parts {
        {dayOf("kdrq"), {"glc", "fw_code || '入住信息'", "oprname"},
            fields({{"yj", s("sbyj")}, {"zj", s("yjfy")}, {"dsf", s("rzds")}, {"qtf", s("rzqt")}, {"ssje", s("hj")},
                {"ysje",
                    "sum(coalesce(field1, 0) + coalesce(field2, 0) + coalesce(field3, 0) + coalesce(field4, 0) + "
                    "coalesce(field5, 0) + coalesce(field6, 0) + coalesce(sbyj, 0) + coalesce(yjfy, 0) + "
                    "coalesce(rzds, 0) + coalesce(rzqt, 0) + coalesce(czje, 0))"},
                {"czf", s("czje")}, {"gz", s("yskye")}}),
            QStringLiteral("client_into where ") + between("kdrq"), "oprname, glc, fw_code"},
        {dayOf("expand9"), {"expand30", "code || '租金预收'"}, {{"wx", advance}, {"ssje", advance}, {"ysje", advance}},
            kind.arg(6), "expand30, code"},
        {dayOf("expand9"), {"NULL", "'支出'"},
            {{"wh", s("expand12")}, {"ssje", neg("expand12")}, {"ysje", neg("expand12")}}, kind.arg(23), "code"},
        {dayOf("expand9"), {"NULL", "'折旧及摊销'"},
            {{"zjtx", s("expand12")}, {"ssje", neg("expand12")}, {"ysje", neg("expand12")}}, kind.arg(28), {}},
        {dayOf("expand9"), {"NULL", "name"}, {{"pcf", s("expand12")}, {"ssje", s("expand12")}, {"ysje", s("expand12")}},
            kind.arg(8), "name"},
        {dayOf("expand9"), {"expand30", "code || '退押金'"},
            {{"cqgf", s("expand12")}, {"ssje", neg("expand12")}, {"ysje", neg("expand12")}}, kind.arg(110),
            "expand30, code"},
        {dayOf("tfdate"), {"glc", "fw_code || '退房信息'"},
            fields({{"yj", neg("yj")}, {"ssje", neg("tfje")}, {"ysje", neg("tfje")}, {"lsf", s("lsfy")},
                {"rsf", s("rsfy")}, {"df", s("ydfy")}, {"mqf", s("mqfy")}, {"zj", s("thfz")}, {"dsf", s("dsf")},
                {"qtf", s("swf")}, {"gz", s("yskye")}}),
            QStringLiteral("tf where ") + between("tfdate"), "glc, fw_code"},
        {dayOf("cldate"), {"glc", "fw_code || '收租'", "oprman_sf"},
            fields({{"ssje", s("ssje")}, {"ysje", s("ysje")}, {"lsf", s("lsfy")}, {"rsf", s("rsfy")}, {"df", s("ydfy")},
                {"mqf", s("mqfy")}, {"zj", s("fwzj")}, {"dsf", s("dsf")}, {"qtf", s("swf")}, {"cqgf", s("otherfy")},
                {"znj", s("znj")}, {"gz", s("yskye")}}),
            QStringLiteral("cb where isover = 1 and ") + between("cldate"), "glc, oprman_sf, fw_code"},
    };
    // Only the day key sets the order. Lines with the same day keep no order set here.
    return unionOf(texts, amounts, parts) + QStringLiteral(" order by k");
}

// Three parts keyed by month: check-ins by kdrq, check-outs by cldate, and bills by thismonth.
// Bills take month numbers ?3 and ?4 while the others take dates ?1 and ?2. The outer select sums
// each amount per fw_code, lxdh, khname and month.
QString monthlySql()
{
    const QString meters
        = QStringLiteral("coalesce(rsfy, 0) + coalesce(lsfy, 0) + coalesce(ydfy, 0) + coalesce(mqfy, 0)");
    const QString others = QStringLiteral("coalesce(dsf, 0) + coalesce(swf, 0) + coalesce(field1, 0) + "
                                          "coalesce(field2, 0) + coalesce(field3, 0) + coalesce(field4, 0) + "
                                          "coalesce(field5, 0) + coalesce(field6, 0)");
    const QString checkInOthers
        = QStringLiteral("coalesce(a.rzds, 0) + coalesce(a.rzqt, 0) + coalesce(a.field1, 0) + "
                         "coalesce(a.field2, 0) + coalesce(a.field3, 0) + "
                         "coalesce(a.field4, 0) + coalesce(a.field5, 0) + coalesce(a.field6, 0)");
    const QString rent = QStringLiteral("coalesce(a.yjfy, 0)");
    const QString billTotal = QStringLiteral("coalesce(fwzj, 0) + %1 + %2").arg(meters, others);
    const QString outTotal = QStringLiteral("coalesce(thfz, 0) + %1 + %2").arg(meters, others);
    const auto sumOf = [](const QString &e) { return QStringLiteral("sum(%1)").arg(e); };
    // Sums e only over rows whose isover equals mark, splitting bill amounts between rows with
    // isover 1 and rows with isover 0.
    const auto when = [](const char *mark, const QString &e) {
        return QStringLiteral("sum(CASE WHEN isover = %1 THEN %2 ELSE 0 END)").arg(QLatin1String(mark), e);
    };
    const QStringList amounts {
        "ys_zj", "ys_sd", "ys_qt", "ys_hj", "ss_zj", "ss_sd", "ss_qt", "ss_hj", "qf_zj", "qf_sd", "qf_qt", "qf_hj"};
    // Check-in rows join baseinfo with flag 2 on kh_id to take expand4 as their lxdh column.
    const QList<Part> parts {
        {QStringLiteral("strftime('%Y%m', a.kdrq)"), {"a.fw_code", "b.expand4", "a.zkhname"},
            {{"ys_zj", sumOf(rent)}, {"ss_zj", sumOf(rent)}, {"ys_qt", sumOf(checkInOthers)},
                {"ss_qt", sumOf(checkInOthers)}, {"ys_hj", sumOf(rent + " + " + checkInOthers)},
                {"ss_hj", sumOf(rent + " + " + checkInOthers)}},
            "client_into a, baseinfo b where b.flag = 2 and a.kh_id = b.id and a.kdrq >= ?1 and a.kdrq < ?2",
            "a.fw_code, b.expand4, a.zkhname"},
        {QStringLiteral("strftime('%Y%m', cldate)"), {"fw_code", "lxdh", "lxr"},
            {{"ys_zj", s("thfz")}, {"ss_zj", s("thfz")}, {"ys_sd", sumOf(meters)}, {"ss_sd", sumOf(meters)},
                {"ys_qt", sumOf(others)}, {"ss_qt", sumOf(others)}, {"ys_hj", sumOf(outTotal)}, {"ss_hj", s("tfje")}},
            "tf where cldate >= ?1 and cldate < ?2", "fw_code, lxdh, lxr"},
        {QStringLiteral("CAST(thismonth AS TEXT)"), {"fw_code", "lxdh", "lxr"},
            {{"ys_zj", s("fwzj")}, {"ys_sd", sumOf(meters)}, {"ys_qt", sumOf(others)}, {"ys_hj", sumOf(billTotal)},
                {"ss_zj", when("1", "coalesce(fwzj, 0)")}, {"ss_sd", when("1", meters)}, {"ss_qt", when("1", others)},
                {"ss_hj", when("1", billTotal)}, {"qf_zj", when("0", "coalesce(fwzj, 0)")},
                {"qf_sd", when("0", meters)}, {"qf_qt", when("0", others)}, {"qf_hj", when("0", billTotal)}},
            "cb where thismonth >= ?3 and thismonth <= ?4", "fw_code, lxdh, lxr"},
    };
    // Sums each amount again after the union, so a room's check-in, check-out and bill in the same
    // month end up on one line.
    QStringList sums;
    for (const QString &column : amounts)
        sums << QStringLiteral("sum(%1) as %1").arg(column);
    return QStringLiteral(
        "select fw_code, lxdh, khname, k as thismonth, %1 from (%2) group by fw_code, lxdh, khname, k "
        "order by k")
        .arg(sums.join(QStringLiteral(", ")), unionOf({"fw_code", "lxdh", "khname"}, amounts, parts));
}

// Cleared when any report gives different numbers or runs 1.5 times slower than its minimal query,
// or more. It decides the exit status.
bool g_allWithin = true;

// Times the report module, including reading its numbers through numbersOf, and then the minimal
// query, each as the best of five runs. The ratio is report time over minimal time.
void compare(const char *what, const char *column, const std::function<void(platform::Dataset &)> &report,
    const QString &sql, const QVariantList &params)
{
    platform::Dataset rows;
    Numbers mine;
    Numbers theirs;
    const double a = best([&] {
        report(rows);
        mine = numbersOf(rows, column);
    });
    const double b = best([&] { theirs = minimal(sql, params, column); });
    // Equal numbers mean the same row count and the same total of the chosen column.
    const bool same = mine == theirs;
    const double ratio = a / b;
    g_allWithin = g_allWithin && same && ratio < 1.5;
    std::printf("%-22s %7d rows %14.2f  %8.1f ms  minimal %8.1f ms  ratio %5.2f%s\n", what, mine.rows, mine.total, a, b,
        ratio, same ? "" : "  NUMBERS DIFFER");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Both the data folder and the machine folder point inside the temporary directory.
    platform::paths::setDataFolder(dir.path());
    platform::paths::setMachineFolder(dir.path() + QStringLiteral("/machine"));
    // A fixed clock at 2026-03-15 09:00 means anything reading the current date sees the same
    // value on every run.
    platform::setClock(std::make_shared<platform::FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(9, 0))));
    const QString path = dir.path() + QStringLiteral("/fw.db");
    // Creates the database file, then the work tables on the connection openDatabase returns for
    // it.
    core::CreateDatabaseFile(path);
    core::CreateWorkTables(platform::data::openDatabase(path));

    QElapsedTimer build;
    build.start();
    // Filling the data is timed separately and printed in seconds.
    bench::FillReportData(kRooms);
    std::printf("data set: %d rooms, %d months of bills; built in %.1f s\n", kRooms, bench::kReportMonths,
        build.nsecsElapsed() / 1e9);

    // The report modules take inclusive dates. The minimal queries use a half-open range ending at
    // 2026-01-01, so every time on 2025-12-31 is included.
    const QDate first(2025, 1, 1);
    const QDate last(2025, 12, 31);
    const QVariantList days {QStringLiteral("2025-01-01"), QStringLiteral("2026-01-01")};
    // Inclusive month range 202501..202512, matching the month numbers bound to the minimal
    // queries.
    const reports::MonthRange months {202501, 202512};
    const auto sum = [&](const char *c) { return QStringLiteral("sum(coalesce(%1, 0))").arg(QLatin1String(c)); };
    const QString day = QStringLiteral("strftime('%Y%m%d', %1)");

    // every movement of a year, one line per day and group, with every amount the ledger shows
    compare(
        "ledger", "ssje", [&](platform::Dataset &rows) { reports::OpenLedger(rows, first, last, QString()); },
        ledgerSql(), days);
    // Adds check-in hj and paid bill ssje. Flag 6 advances are subtracted, flag 8 rows are added
    // while flags 23, 28 and 110 are subtracted, and check-out tfje and paid gz amounts are
    // subtracted.
    compare(
        "daily statistics", "ssje", [&](platform::Dataset &rows) { reports::OpenDailyStatistics(rows, first, last); },
        QStringLiteral(
            "select d, sum(v) as ssje from ("
            "select %1 as d, %2 as v from client_into where kdrq >= ?1 and kdrq < ?2 group by 1 "
            "union all select %3, -sum(coalesce(CAST(expand1 AS REAL), 0)) from baseinfo where flag = 6 and "
            "expand9 >= ?1 and expand9 < ?2 group by 1 "
            "union all select %3, sum(CASE WHEN flag = 8 THEN 1 ELSE -1 END * coalesce(expand12, 0)) from baseinfo "
            "where flag in (8, 23, 28, 110) and expand9 >= ?1 and expand9 < ?2 group by 1 "
            "union all select %4, -%5 from tf where tfdate >= ?1 and tfdate < ?2 group by 1 "
            "union all select %6, %7 from cb where isover = 1 and cldate >= ?1 and cldate < ?2 group by 1 "
            "union all select %8, -sum(coalesce(gz, 0)) from gz where isover = 1 and oprdate >= ?1 and oprdate < ?2 "
            "group by 1) group by d order by d")
            .arg(day.arg(QLatin1String("kdrq")), sum("hj"), day.arg(QLatin1String("expand9")),
                day.arg(QLatin1String("tfdate")), sum("tfje"), day.arg(QLatin1String("cldate")), sum("ssje"),
                day.arg(QLatin1String("oprdate"))),
        days);

    // Binding days followed by the two months gives ?1 and ?2 as dates and ?3 and ?4 as month
    // numbers.
    compare(
        "monthly fees", "ys_hj",
        [&](platform::Dataset &rows) { reports::OpenMonthlyFees(rows, months, reports::MonthlyView::All); },
        monthlySql(), days + QVariantList {202501, 202512});

    // Plain positional placeholders, so the month numbers are bound in order without rewriting.
    compare("meter readings", "fwzj",
        [&](platform::Dataset &rows) { reports::OpenMeterReadings(rows, months, QString(), QString()); },
        QStringLiteral("select *, jzlx as lx from cb where thismonth >= ? and thismonth <= ?"), {202501, 202512});
    compare("payments", "ssje",
        [&](platform::Dataset &rows) { reports::OpenPayments(rows, months, QString(), QString()); },
        QStringLiteral("select * from cb where isover = 1 and thismonth >= ? and thismonth <= ?"), {202501, 202512});
    // Grouped by day of collection over paid bills only. The ssje column is what both sides
    // compare.
    compare(
        "daily receipts", "ssje", [&](platform::Dataset &rows) { reports::OpenDailyReceipts(rows, first, last); },
        QStringLiteral("select strftime('%Y%m%d', cldate) as d, sum(ssje) as ssje, sum(ysje), sum(fwzj), sum(rsfy), "
                       "sum(lsfy), sum(ydfy), sum(mqfy), sum(dsf), sum(swf), sum(field1), sum(field2), sum(field3), "
                       "sum(field4), sum(field5), sum(field6), sum(znj) from cb where isover = 1 and cldate >= ? and "
                       "cldate < ? group by d order by d"),
        days);
    compare(
        "check-outs", "tfje", [&](platform::Dataset &rows) { reports::OpenCheckOuts(rows, first, last); },
        QStringLiteral("select * from tf where tfdate >= ? and tfdate < ?"), days);
    // Check-ins of the year, newest first.
    compare(
        "check-ins", "hj",
        [&](platform::Dataset &rows) { reports::OpenCheckIns(rows, first, last, QString(), QString()); },
        QStringLiteral("select * from client_into where kdrq >= ? and kdrq < ? order by kdrq desc"), days);

    // one month's bills with the room's check-in and check-out of the month, the check-ins of rooms without a bill
    // and the check-outs of rooms not listed otherwise
    {
        // the bill columns of cb1 and their sources in cb
        const QStringList lineColumns {"lxr", "thismonth", "fw_code", "ysje", "fwzj", "rsfy", "lsfy", "ydfy", "mqfy",
            "dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6", "znj", "ssje", "rs1", "rs2",
            "rsyl", "ls1", "ls2", "lsyl", "db1", "db2", "dbyl", "mq1", "mq2", "mqyl"};
        // billSources[i] feeds lineColumns[i], so both lists must keep the same length and order.
        // ssje counts only bills with isover 1.
        const QStringList billSources {"b.lxr", "b.thismonth", "b.fw_code", "b.ysje", "b.fwzj", "b.rsfy", "b.lsfy",
            "b.ydfy", "b.mqfy", "b.dsf", "b.swf", "b.field1", "b.field2", "b.field3", "b.field4", "b.field5",
            "b.field6", "b.znj", "CASE WHEN b.isover = 1 THEN b.ssje ELSE 0 END", "b.uprs", "b.rs", "b.rsyl", "b.upls",
            "b.ls", "b.lsyl", "b.upydl", "b.df", "b.ydl", "b.upmqyl", "b.mq", "b.mqyl"};
        QStringList bill;
        QStringList checkIn;
        QStringList checkOut;
        // Check-in and check-out lines fill only lxr, thismonth and fw_code and leave the rest
        // NULL, so they line up with billed rows in the union. thismonth is cast to an integer
        // yyyymm to match b.thismonth.
        for (int i = 0; i < lineColumns.size(); ++i) {
            bill << billSources[i] + QStringLiteral(" as ") + lineColumns[i];
            const QString column = lineColumns[i];
            checkIn << (column == "lxr"     ? QStringLiteral("c.zkhname")
                    : column == "thismonth" ? QStringLiteral("CAST(strftime('%Y%m', c.kdrq) AS INTEGER)")
                    : column == "fw_code"   ? QStringLiteral("c.fw_code")
                                            : QStringLiteral("NULL"));
            checkOut << (column == "lxr"    ? QStringLiteral("t.lxr")
                    : column == "thismonth" ? QStringLiteral("CAST(strftime('%Y%m', t.cldate) AS INTEGER)")
                    : column == "fw_code"   ? QStringLiteral("t.fw_code")
                                            : QStringLiteral("NULL"));
        }
        // ?1 is the bill month, and ?2 and ?3 bound December by date.
        const QVariantList december {202512, QStringLiteral("2025-12-01"), QStringLiteral("2026-01-01")};
        // ci keeps each room's lowest-id check-in and co its highest-id check-out. Check-ins are
        // added for rooms with no December bill, and check-outs for rooms with neither a bill nor
        // a check-in. Joining baseinfo with flag 4 drops any line whose room has no such row.
        compare(
            "fee statistics", "ysje", [&](platform::Dataset &rows) { reports::OpenFeeStatistics(rows, 202512); },
            QStringLiteral(
                "with ci as (select fw_code, date(kdrq) as d, hj, row_number() over (partition by fw_code order by "
                "id) as n from client_into where istrue = 1 and kdrq >= ?2 and kdrq < ?3), "
                "co as (select fw_code, date(cldate) as d, tfje, row_number() over (partition by fw_code order by "
                "id desc) as n from tf where cldate >= ?2 and cldate < ?3), "
                "billed as (select %1, ci.d as xzrq, ci.hj as xzje, co.d as tfrq, co.tfje as tfje from cb b "
                "left join ci on ci.n = 1 and ci.fw_code = b.fw_code left join co on co.n = 1 and co.fw_code = "
                "b.fw_code where b.thismonth = ?1), "
                "lines as (select * from billed union all select %2, date(c.kdrq), c.hj, co.d, co.tfje from "
                "client_into c left join co on co.n = 1 and co.fw_code = c.fw_code where c.kdrq >= ?2 and c.kdrq "
                "< ?3 and not exists (select 1 from cb b where b.thismonth = ?1 and b.fw_code = c.fw_code) "
                "union all select %3, NULL, NULL, date(t.cldate), t.tfje from tf t where t.cldate >= ?2 and "
                "t.cldate < ?3 and not exists (select 1 from cb b where b.thismonth = ?1 and b.fw_code = "
                "t.fw_code) and not exists (select 1 from client_into c where c.kdrq >= ?2 and c.kdrq < ?3 and "
                "c.fw_code = t.fw_code)) "
                "select l.*, r.expand30 as glc from lines l join baseinfo r on r.flag = 4 and r.code = l.fw_code")
                .arg(bill.join(QStringLiteral(", ")), checkIn.join(QStringLiteral(", ")),
                    checkOut.join(QStringLiteral(", "))),
            december);
    }

    // the vacant days of every room in a month, one line per room, from the lets and check-outs
    compare("vacancy", "hjts", [&](platform::Dataset &rows) { reports::OpenVacancy(rows, 2025, 12, QString()); },
        QStringLiteral(
            "with recursive days(d) as (select '2025-12-01' union all select date(d, '+1 day') from days "
            "where d < '2025-12-31') "
            "select r.id as fw_id, r.expand30 as glc, r.code as fw_code, (select count(*) from days where "
            "coalesce((select k from (select date(startdate) as day, 1 as k from client_into where fw_id = r.id "
            "and startdate < ?1 union all select date(tfdate), 0 from tf where fw_id = r.id and tfdate < ?1) "
            "where day <= days.d order by day desc, k desc limit 1), 0) = 0) as hjts from baseinfo r "
            "where r.flag = 4"),
        {QStringLiteral("2026-01-01")});

    std::printf(g_allWithin ? "all reports within 1.5 of the minimal query\n" : "SOME REPORT IS OUTSIDE 1.5\n");
    // Exit status 1 when any report's numbers differed or its ratio reached 1.5, otherwise 0.
    return g_allWithin ? 0 : 1;
}
