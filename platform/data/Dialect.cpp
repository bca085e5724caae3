#include "platform/data/Dialect.h"

#include <QSqlQuery>
#include <QVariant>

namespace platform::data {

Engine engineOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres : Engine::SQLite;
}

Engine currentEngine()
{
    return engineOf(QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false));
}

QString beginTransactionSql(Engine engine, bool write)
{
    if (engine == Engine::SQLite)
        return write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    return write ? QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED")
                 : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

QString lockRowsSql(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

QString lockKeySql(Engine engine)
{
    return engine == Engine::Postgres
        ? QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))")
        : QString();
}

QString noCaseSql(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral(" collate nocase") : QString();
}

QString digitKeyOrderSql(Engine engine, const QString &column)
{
    return engine == Engine::Postgres ? QStringLiteral("cast(%1 as text) collate \"C\"").arg(column) : column;
}

QString sortedGroupingSql(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("set local enable_hashagg = off") : QString();
}

QString manyValuesPlanSql(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("set plan_cache_mode = force_generic_plan") : QString();
}

QString manyValuesPlanEndSql(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("reset plan_cache_mode") : QString();
}

namespace {

// A date text as SQLite's date functions read it: "yyyy-MM-dd" with a month of 01-12 and a day of 01-31, perhaps a
// time of day after it; any other text is no date (NULL), never a failed statement. No "?" in the pattern: it
// would read as a placeholder.
QString pgIsDate(const QString &date)
{
    return QStringLiteral("CAST(%1 AS text) ~ '^[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])"
                          "([ T][0-9]{2}:[0-9]{2}(:[0-9]{2}(\\.[0-9]+){0,1}){0,1}"
                          "([-+][0-9]{2}:[0-9]{2}|[Zz]){0,1}){0,1} *$'")
        .arg(date);
}

// The date text as a date value; a day past the month's end runs on into the next month, as SQLite counts it.
QString pgDate(const QString &date)
{
    return QStringLiteral("(CASE WHEN %2 THEN to_date(substr(CAST(%1 AS text), 1, 7) || '-01', 'YYYY-MM-DD') "
                          "+ (CAST(substr(CAST(%1 AS text), 9, 2) AS integer) - 1) END)")
        .arg(date, pgIsDate(date));
}

// Year, month and day as typed (SQLite formats a date text's own fields, even a day past the month's end).
QString pgDateFields(const QString &date, const QString &fields)
{
    return QStringLiteral("(CASE WHEN %1 THEN %2 END)")
        .arg(pgIsDate(date),
            QString(fields).replace(QStringLiteral("%t"), QStringLiteral("CAST(%1 AS text)")).arg(date));
}

} // namespace

QString dayKeySql(Engine engine, const QString &date)
{
    if (engine == Engine::SQLite)
        return QStringLiteral("strftime('%Y%m%d', %1)").arg(date);
    return pgDateFields(date, QStringLiteral("substr(%t, 1, 4) || substr(%t, 6, 2) || substr(%t, 9, 2)"));
}

QString monthKeySql(Engine engine, const QString &date)
{
    if (engine == Engine::SQLite)
        return QStringLiteral("strftime('%Y%m', %1)").arg(date);
    return pgDateFields(date, QStringLiteral("substr(%t, 1, 4) || substr(%t, 6, 2)"));
}

QString monthNumberSql(Engine engine, const QString &date)
{
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(monthKeySql(engine, date));
}

QString monthsBetweenSql(Engine engine, const QString &d1, const QString &d2)
{
    if (engine == Engine::SQLite)
        return QStringLiteral("((CAST(strftime('%Y', %2) AS INTEGER) - CAST(strftime('%Y', %1) AS INTEGER)) * 12"
                              " + CAST(strftime('%m', %2) AS INTEGER) - CAST(strftime('%m', %1) AS INTEGER))")
            .arg(d1, d2);
    const QString monthIndex
        = QStringLiteral("CAST(substr(%t, 1, 4) AS integer) * 12 + CAST(substr(%t, 6, 2) AS integer)");
    return QStringLiteral("(%2 - %1)").arg(pgDateFields(d1, monthIndex), pgDateFields(d2, monthIndex));
}

QString daysBetweenSql(Engine engine, const QString &d1, const QString &d2)
{
    if (engine == Engine::SQLite)
        return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(d1, d2);
    return QStringLiteral("(%2 - %1)").arg(pgDate(d1), pgDate(d2));
}

QString isoDateSql(Engine engine, const QString &year, const QString &month, const QString &day)
{
    if (engine == Engine::SQLite) {
        // date() keeps a day past the month's end ("2010-02-30") as typed; the day moved by nothing shows it. The
        // format is joined, not filled in: arg() would read its %02 as a place marker.
        const QString typed = QStringLiteral("printf('%04d-%02d-%02d', CAST(") + year
            + QStringLiteral(" AS INTEGER), CAST(") + month + QStringLiteral(" AS INTEGER), CAST(") + day
            + QStringLiteral(" AS INTEGER))");
        return QStringLiteral("(CASE WHEN date(%1, '+0 days') = %1 THEN %1 END)").arg(typed);
    }
    // an impossible date is no date, as SQLite's date() gives NULL
    return QStringLiteral("(CASE WHEN CAST(%3 AS INTEGER) BETWEEN 1 AND 31 AND CAST(%2 AS INTEGER) BETWEEN 1 AND 12"
                          " AND CAST(%3 AS INTEGER) <= extract(day from (make_date(CAST(%1 AS INTEGER), "
                          "CAST(%2 AS INTEGER), 1) + interval '1 month' - interval '1 day'))"
                          " THEN to_char(make_date(CAST(%1 AS INTEGER), CAST(%2 AS INTEGER), CAST(%3 AS INTEGER)), "
                          "'YYYY-MM-DD') END)")
        .arg(year, month, day);
}

QString addDaysSql(Engine engine, const QString &date, const QString &days)
{
    if (engine == Engine::SQLite)
        return QStringLiteral("date(%1, (%2) || ' days')").arg(date, days);
    return QStringLiteral("to_char(%1 + CAST(%2 AS INTEGER), 'YYYY-MM-DD')").arg(pgDate(date), days);
}

QString containsAtSql(Engine engine, const QString &haystack, const QString &needle)
{
    if (engine == Engine::SQLite)
        return QStringLiteral("instr(lower(%1), lower(%2))").arg(haystack, needle);
    return QStringLiteral("strpos(lower(%1), lower(%2))").arg(haystack, needle);
}

bool tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.prepare(engineOf(db) == Engine::SQLite
            ? QStringLiteral("select count(*) from main.sqlite_master where type = 'table' and lower(name) = lower(?)")
            : QStringLiteral("select count(*) from information_schema.tables where table_schema = current_schema() "
                             "and lower(table_name) = lower(?)"));
    q.addBindValue(table);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

// Restore on a server
QString lockTablesSql(Engine engine, const QStringList &tables)
{
    if (engine == Engine::SQLite || tables.isEmpty())
        return {};
    return QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", ")));
}

// Compaction
QStringList compactSql(Engine engine)
{
    if (engine == Engine::SQLite)
        // the compacted pages are in the log until they are written back into the file, which then shrinks
        return {QStringLiteral("VACUUM"), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")};
    return {QStringLiteral("VACUUM ANALYZE")};
}

// Writing a row back through a query
QList<ColumnInfo> tableColumns(const QSqlDatabase &db, const QString &table)
{
    QList<ColumnInfo> columns;
    QSqlQuery q(db);
    if (engineOf(db) == Engine::SQLite) {
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted)))
            return columns;
        while (q.next())
            columns.append(
                {q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() != 0, q.value(4).toString()});
        return columns;
    }
    // the connection's own schema first, as an unqualified name finds it
    q.prepare(QStringLiteral("select column_name, coalesce(domain_name, "
                             "CASE WHEN data_type = 'USER-DEFINED' THEN udt_name ELSE data_type END), "
                             "is_nullable, column_default "
                             "from information_schema.columns where lower(table_name) = lower(?) "
                             "and table_schema = (select table_schema from information_schema.columns "
                             "where lower(table_name) = lower(?) "
                             "order by array_position(current_schemas(true), CAST(table_schema AS name)) limit 1) "
                             "order by ordinal_position"));
    q.addBindValue(table);
    q.addBindValue(table);
    if (!q.exec())
        return columns;
    while (q.next()) {
        QString fallback = q.value(3).toString();
        // '' ::citext, 0 ::numeric: the value without its cast
        const qsizetype cast = fallback.lastIndexOf(QStringLiteral("::"));
        if (cast > 0 && !fallback.mid(cast).contains(QLatin1Char('\'')))
            fallback.truncate(cast);
        if (fallback.startsWith(QLatin1Char('(')) && fallback.endsWith(QLatin1Char(')')))
            fallback = fallback.mid(1, fallback.size() - 2);
        columns.append(
            {q.value(0).toString(), q.value(1).toString(), q.value(2).toString() == QLatin1String("NO"), fallback});
    }
    return columns;
}

QString rowKeySql(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

QString rowKeyParamSql(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("?") : QStringLiteral("CAST(? AS tid)");
}

QString sameValueSql(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral(" IS ?") : QStringLiteral(" IS NOT DISTINCT FROM ?");
}

// Amounts kept in text columns
QString textNumberSql(Engine engine, const QString &text)
{
    if (engine == Engine::SQLite)
        return QStringLiteral("CAST(%1 AS REAL)").arg(text);
    return QStringLiteral("(CASE WHEN trim(CAST(%1 AS text)) "
                          "~ '^[-+]{0,1}([0-9]+(\\.[0-9]*){0,1}|\\.[0-9]+)([eE][-+]{0,1}[0-9]+){0,1}$' "
                          "THEN CAST(trim(CAST(%1 AS text)) AS numeric) END)")
        .arg(text);
}

} // namespace platform::data
