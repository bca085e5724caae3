/*
 * Builds parameterised SQL for numbered lookup, bill and monthly report cases. GetSql takes the
 * text for a case number from statementText, converts the date arguments of cases 45 and 66, and
 * passes them to bindMarkers. bindMarkers turns each brace marker into a '?' and appends the
 * matching value to the parameters in text order. Month numbers, day and month differences, date
 * parts and text-to-number conversions come from helper functions instead of being written inline.
 * A case number with no text gives an empty statement.
 */
#include "client/core/SqlCatalogue.h"

#include "client/core/AppState.h"
#include "client/core/SqlDates.h"
#include "platform/data/Dialect.h"
#include "platform/base/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace {

// Statements are written with markers where values go: {A}, {B}, {today}, {stamp}, {opr}. Each marker becomes one
// '?' and its value is appended to the parameters in the order the markers stand in the text.
struct Values
{
    // Bound at every {A} in the text, so a statement using {A} twice carries this value twice in
    // its parameters.
    QVariant A;
    QVariant B;
};

// Copies the text between matches and replaces each match with '?'. For example, "x = {A} and y
// between {A} and {B}" becomes "x = ? and y between ? and ?" with parameters A, A, B. Text without
// markers comes back unchanged with no parameters.
SqlStatement bindMarkers(const QString &text, const Values &values)
{
    // Only these five names match, so any other braced word stays in the SQL as written.
    static const QRegularExpression marker(QStringLiteral("\\{(A|B|today|stamp|opr)\\}"));
    // The clock is read once per statement, so {today} and {stamp} in one statement come from the
    // same instant.
    const QDateTime now = platform::clock().now();
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));

    SqlStatement st;
    // Index just past the previous match. The text from here up to the next match is copied as is.
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = marker.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        st.Sql += QStringView(text).mid(last, m.capturedStart() - last);
        st.Sql += QLatin1Char('?');
        last = m.capturedEnd();
        const QString name = m.captured(1);
        // The pattern allows only five names, so a match that is not A, B, today or stamp can only
        // be opr and falls to the final else.
        if (name == QLatin1String("A"))
            st.Params << values.A;
        else if (name == QLatin1String("B"))
            st.Params << values.B;
        else if (name == QLatin1String("today"))
            st.Params << today;
        else if (name == QLatin1String("stamp"))
            st.Params << now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); // the print time, to the second
        else
            st.Params << appState().OperatorName;
    }
    // Appends the text after the last marker, or the whole text when there was none.
    st.Sql += QStringView(text).mid(last);
    return st;
}

// A date argument as 'yyyy-MM-dd', also when given as a QDate or with one-digit month or day ("2010-3-5").
QVariant dateValue(const QVariant &value)
{
    // QDate and QDateTime values lose any time part. Other types, and strings that do not parse as
    // dates, are returned unchanged.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // Only the part before the first space is parsed, and the format accepts one- or two-digit
        // month and day, so "2010-3-5 14:00" gives "2010-03-05".
        const QDate date = QDate::fromString(text.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
        if (date.isValid())
            return date.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return value;
}

// Rent period and reading period of a bill row, empty when the bill has no rent.
QString billPeriods(const QString &alias)
{
    // The alias must include its trailing dot, or be empty for an unaliased table. When fwzj is 0
    // both columns are empty strings. Otherwise each joins its start and end columns with '至'.
    return QStringLiteral("CASE WHEN %1fwzj = 0 THEN '' ELSE CAST(%1cb_update AS TEXT) || '至' || "
                          "CAST(%1cb_thisdate AS TEXT) END AS myrq, "
                          "CASE WHEN %1fwzj = 0 THEN '' ELSE CAST(%1up_cbdatetime AS TEXT) || '至' || "
                          "CAST(%1cbdatetime AS TEXT) END AS cbrq")
        .arg(alias);
}

QString sumOf(const QString &column)
{
    // Nulls count as 0, so a group whose rows hold only nulls sums to 0 instead of null.
    return QStringLiteral("sum(coalesce(%1, 0))").arg(column);
}

// The amount texts of baseinfo kept as text (kinds 5 and 6).
QString textAmount(const QString &column)
{
    using namespace platform::data;
    // The stored text is turned into a number by the SQL for the current engine before coalesce,
    // so a null text counts as 0.
    return QStringLiteral("coalesce(%1, 0)").arg(textNumberSql(currentEngine(), column));
}

// One monthly sum of a money kind of baseinfo (amount in expand12, date in expand9), months A to B.
QString kindMonthlySum(const QString &target, const QString &column, int flag, const QString &amount)
{
    // The same month expression is used for the range test and the grouping, so {A} and {B} must
    // be month numbers of the same form.
    const QString month = MonthNumberSql(QStringLiteral("expand9"));
    // The flag is written into the text as a literal, not a parameter. The insert adds one row per
    // month that has matching rows and fills only the named column.
    return QStringLiteral("insert into %1 (thismonth, %2) select %3, sum(%4) from baseinfo where flag = %5 and "
                          "%3 between {A} and {B} group by %3")
        .arg(target, column, month, amount, QString::number(flag));
}

QString statementText(int caseNo)
{
    // Kept as a marker so the helper expressions wrap it. It is bound as today's date only when
    // the statement is built.
    const QString today = QStringLiteral("{today}");
    switch (caseNo) {
    case 1:
        return QStringLiteral("select a.*, b.ckzj, (a.fwzj - b.ckzj) as zjc from client_into a, baseinfo b "
                              "where a.istrue = 1 and b.flag = 4 and a.fw_id = b.id and a.fwzj <> b.ckzj");
    case 2:
        return QStringLiteral("select * from client_into where istrue = 1 and %1 = {A}")
            .arg(MonthNumberSql(QStringLiteral("startdate")));
    case 3:
        return QStringLiteral("select * from client_into where istrue = 1 and jzlx_id = {A}");
    case 4:
        return QStringLiteral("select * from tf where id = {A}");
    case 5:
        // The password is not compared here: the caller checks it against the stored hash.
        return QStringLiteral("select * from baseinfo where flag = 9 and code = {A}");
    case 7:
        return QStringLiteral("select a.*, b.expand13, b.expand14, b.expand5, b.z1, b.z2, b.z3, b.z4, b.zjyxq as yxq "
                              "from client_into a, baseinfo b where a.fw_id = b.id and a.istrue = 1 and "
                              "a.fw_id = {A}");
    case 8:
        // Keeps rows whose month difference from today to zjdzrq is 0 or 1, and drops rows whose
        // zjdzrq is null or equals the literal date in the CASE.
        return QStringLiteral("select * from client_into where istrue = 1 and %1 >= 0 and %1 <= 1 and "
                              "CASE WHEN zjdzrq IS NULL THEN '2000-01-01' ELSE %2 END <> '2000-01-01'")
            .arg(MonthsBetweenSql(today, QStringLiteral("zjdzrq")), DateOnlySql(QStringLiteral("zjdzrq")));
    case 12:
        return QStringLiteral("update client_into set istrue = 0 where fw_id = {A}");
    case 13:
        return QStringLiteral("select * from cb where isover = 0 and fw_id = {A}");
    case 18:
        return QStringLiteral("select a.*, b.expand2, b.expand4, b.name from client_into a, baseinfo b "
                              "where b.flag = 2 and a.kh_id = b.id and a.istrue = 1 and a.fw_id = {A}");
    case 19:
        return QStringLiteral("select a.*, b.expand2, b.expand4, b.name, c.expand1 as mj, c.expand20 as fwmemo, "
                              "d.code as addr from client_into a, baseinfo b, baseinfo c, baseinfo d "
                              "where c.expand7 = d.expand4 and d.flag = 16 and c.flag = 4 and a.fw_id = c.id and "
                              "b.flag = 2 and a.kh_id = b.id and a.istrue = 1 and a.fw_id = {A}");
    case 20:
        // {opr} and {stamp} are returned as the columns kdr and kdrq, so the row carries the
        // operator name and the time to the second at which the statement was built.
        return QStringLiteral("select c.expand20 as cmemo, a.*, %1, {opr} as kdr, {stamp} as kdrq "
                              "from cb a, baseinfo c where c.flag = 4 and a.fw_id = c.id and a.id = {A}")
            .arg(billPeriods(QStringLiteral("a.")));
    case 22:
        return QStringLiteral("select c.expand20 as cmemo, c.expand1 as mj, b.startdate, b.enddate, a.*, %1, "
                              "{opr} as kdr, {stamp} as kdrq from cb a, client_into b, baseinfo c "
                              "where b.istrue = 1 and a.fw_id = b.fw_id and a.isover = 0 and a.iscb = 1 and "
                              "c.flag = 4 and a.fw_id = c.id")
            .arg(billPeriods(QStringLiteral("a.")));
    case 23:
        // The empty alias makes the period columns refer to cb's own columns.
        return QStringLiteral("select *, %1 from cb where isover = 0 and iscb = 1").arg(billPeriods(QString()));
    case 24:
        return QStringLiteral("select a.ysje as hj1, c.expand20 as cmemo, c.expand1 as mj, b.startdate, b.enddate, "
                              "a.*, %1, {opr} as kdr, {stamp} as kdrq from cb a, client_into b, baseinfo c "
                              "where b.istrue = 1 and a.fw_id = b.fw_id and a.isover = 0 and a.iscb = 1 and "
                              "c.flag = 4 and a.fw_id = c.id and a.id = {A}")
            .arg(billPeriods(QStringLiteral("a.")));
    case 25:
        return QStringLiteral("select fw_id, fw_code, glc, kh_id, zkhname, zpq, sbyj, fwzj, startdate, enddate, "
                              "%1 as monthnum from client_into where istrue = 1")
            .arg(MonthsBetweenSql(QStringLiteral("startdate"), today));
    case 26:
        return QStringLiteral("select * from cb where isover = 1 and thismonth >= {A} and thismonth <= {B}");
    case 27:
        return QStringLiteral("select * from cb where isover = 1 and znj > 0");
    case 28:
        // Sums ssje per item of kind 4 and keeps the ten largest totals.
        return QStringLiteral("select b.code, %1 as je from cb a, baseinfo b where a.isover = 1 and b.flag = 4 and "
                              "a.fw_id = b.id group by b.id, b.code order by je desc limit 10")
            .arg(sumOf(QStringLiteral("a.ssje")));
    case 29:
        return QStringLiteral("select kh_id, lxr, fw_id, fw_code, count(*) as qfnum from cb "
                              "where isover = 1 and znj > 0 group by kh_id, lxr, fw_id, fw_code");
    case 30:
        return QStringLiteral("select %1 as thismonth, %2 as ysje from cb where isover = 1 and "
                              "%1 between {A} and {B} group by %1 order by %1")
            .arg(MonthNumberSql(QStringLiteral("cldate")), sumOf(QStringLiteral("ysje")));
    case 31:
        // The month number is split with integer arithmetic: for a value 201003, /100 gives 2010,
        // which is compared with {A}, and %100 gives 3 as mon. The "% 100" is SQL modulo and is
        // left alone by arg, which replaces only %1 and %2.
        return QStringLiteral("select (%2 % 100) as mon, sum(%1) as je from baseinfo "
                              "where flag = 6 and (%2 / 100) = {A} group by (%2 % 100) order by mon")
            .arg(textAmount(QStringLiteral("expand1")), MonthNumberSql(QStringLiteral("expand9")));
    case 33:
        // Each of the inserts into mon (33 to 38, 64, 68) adds its own rows per month, so running
        // several of them gives a month more than one row, each filling different columns.
        return QStringLiteral("insert into mon (thismonth, into_rs, into_je) select %1, count(*), "
                              "sum(coalesce(sbyj, 0) + coalesce(yjfy, 0)) from client_into where istrue = 1 and "
                              "%1 between {A} and {B} group by %1")
            .arg(MonthNumberSql(QStringLiteral("startdate")));
    case 34:
        return kindMonthlySum(QStringLiteral("mon"), QStringLiteral("xlf"), 6, textAmount(QStringLiteral("expand1")));
    case 35:
        return kindMonthlySum(QStringLiteral("mon"), QStringLiteral("pcf"), 8, QStringLiteral("coalesce(expand12, 0)"));
    case 36:
        return kindMonthlySum(
            QStringLiteral("mon"), QStringLiteral("czfy"), 14, QStringLiteral("coalesce(expand12, 0)"));
    case 38:
        // qtfy is the sum of field1 to field6 plus otherfy per month; a null in any of them counts
        // as 0.
        return QStringLiteral(
            "insert into mon (thismonth, ysje, ssje, lsyl, lsje, rsyl, rsje, ydl, ydje, mqyl, mqje, zj, dsf, swf, "
            "qtfy) select %1, %2 from cb where isover = 1 and %1 between {A} and {B} group by %1")
            .arg(MonthNumberSql(QStringLiteral("cldate")),
                QStringLiteral("sum(coalesce(ysje, 0)), sum(coalesce(ssje, 0)), sum(coalesce(lsyl, 0)), "
                               "sum(coalesce(lsfy, 0)), sum(coalesce(rsyl, 0)), sum(coalesce(rsfy, 0)), "
                               "sum(coalesce(ydl, 0)), sum(coalesce(ydfy, 0)), sum(coalesce(mqyl, 0)), "
                               "sum(coalesce(mqfy, 0)), sum(coalesce(zj, 0)), sum(coalesce(dsf, 0)), "
                               "sum(coalesce(swf, 0)), sum(coalesce(field1, 0) + coalesce(field2, 0) + "
                               "coalesce(field3, 0) + coalesce(field4, 0) + coalesce(field5, 0) + "
                               "coalesce(field6, 0) + coalesce(otherfy, 0))"));
    case 39:
        return QStringLiteral("delete from client_into where istrue = 1 and fw_id = {A}");
    case 40:
        // today is bound as a parameter and converted to a month number, so this matches unsettled
        // rows of the current month.
        return QStringLiteral("select * from cb where isover = 0 and thismonth = %1").arg(MonthNumberSql(today));
    case 41:
        return QStringLiteral("select glc, fw_id, kh_id, zpq, sbyj, jznum, fwzj, jfdate, startdate, enddate, %1 as cy "
                              "from client_into where istrue = 1 and %1 <= 2 order by cy")
            .arg(MonthsBetweenSql(today, QStringLiteral("enddate")));
    case 42:
        return QStringLiteral("select a.jzlx, a.isdsf, a.isswf, a.isls, a.kh_id, a.fwzj, a.jfdate, a.jznum, a.rzds, "
                              "a.rzqt, b.* from client_into a, baseinfo b where a.fw_id = b.id and b.flag = 4 and "
                              "a.istrue = 1 and a.fw_id = {A}");
    case 43:
        return QStringLiteral("select * from baseinfo where flag = 2 and istrue = 1 and id = {A}");
    case 45:
        // Both operands are markers, so the statement returns one value computed from the two
        // bound dates.
        return QStringLiteral("select %1").arg(MonthsBetweenSql(QStringLiteral("{A}"), QStringLiteral("{B}")));
    case 47:
        // The outer coalesce returns 0 instead of null when no kind 5 row exists.
        return QStringLiteral("select coalesce(sum(%1), 0) as je from baseinfo where flag = 5")
            .arg(textAmount(QStringLiteral("name")));
    case 49: {
        // The due date is built from the year, month and day columns of each cb row.
        const QString due
            = IsoDateSql(QStringLiteral("cb_year"), QStringLiteral("cb_month"), QStringLiteral("jfdate1"));
        // Keeps unsettled rows whose day count from today to the due date is between 0 and 7, and
        // returns that count as ts.
        return QStringLiteral("select *, %1 as ts from cb where isover = 0 and %1 between 0 and 7")
            .arg(DaysBetweenSql(today, due));
    }
    case 50:
        return QStringLiteral("select *, yjfy as je from client_into where istrue = 1");
    case 51:
        // Deletes every gz row of month {A}.
        return QStringLiteral("delete from gz where thismonth = {A}");
    case 55:
        return QStringLiteral("insert into yb (thismonth, field1, field2, field3, field4, field5, field6, yj, zj, dsf, "
                              "qtf, ssje, ysje, czf, cqgf) select %1, sum(coalesce(field1, 0)), "
                              "sum(coalesce(field2, 0)), sum(coalesce(field3, 0)), sum(coalesce(field4, 0)), "
                              "sum(coalesce(field5, 0)), sum(coalesce(field6, 0)), sum(coalesce(sbyj, 0)), "
                              "sum(coalesce(yjfy, 0)), sum(coalesce(rzds, 0)), sum(coalesce(rzqt, 0)), "
                              "sum(coalesce(hj, 0)), sum(coalesce(ysje, 0)), sum(coalesce(czje, 0)), "
                              "sum(coalesce(rzzf, 0)) from client_into where %1 between {A} and {B} group by %1")
            .arg(MonthNumberSql(QStringLiteral("kdrq")));
    case 56:
        return kindMonthlySum(QStringLiteral("yb"), QStringLiteral("zj"), 6, textAmount(QStringLiteral("expand1")));
    case 57:
        return QStringLiteral("insert into yb (thismonth, gz) select thismonth, sum(coalesce(gz, 0)) from gz "
                              "where isover = 1 and thismonth between {A} and {B} group by thismonth");
    case 58:
        return kindMonthlySum(QStringLiteral("yb"), QStringLiteral("pcf"), 8, QStringLiteral("coalesce(expand12, 0)"));
    case 59:
        return kindMonthlySum(QStringLiteral("yb"), QStringLiteral("czf"), 14, QStringLiteral("coalesce(expand12, 0)"));
    case 60:
        // tfje is stored negated in ssje.
        return QStringLiteral("insert into yb (thismonth, yj, zj, dsf, qtf, field1, field2, field3, field4, field5, "
                              "field6, lsf, rsf, df, mqf, ssje) select %1, sum(coalesce(yj, 0)), "
                              "sum(coalesce(thfz, 0)), sum(coalesce(dsf, 0)), sum(coalesce(swf, 0)), "
                              "sum(coalesce(field1, 0)), sum(coalesce(field2, 0)), sum(coalesce(field3, 0)), "
                              "sum(coalesce(field4, 0)), sum(coalesce(field5, 0)), sum(coalesce(field6, 0)), "
                              "sum(coalesce(lsfy, 0)), sum(coalesce(rsfy, 0)), sum(coalesce(ydfy, 0)), "
                              "sum(coalesce(mqfy, 0)), -sum(coalesce(tfje, 0)) from tf "
                              "where %1 between {A} and {B} group by %1")
            .arg(MonthNumberSql(QStringLiteral("tfdate")));
    case 61:
        return QStringLiteral(
            "insert into yb (thismonth, field1, field2, field3, field4, field5, field6, zj, dsf, qtf, "
            "ssje, ysje, lsf, rsf, df, mqf, znj) select %1, sum(coalesce(field1, 0)), "
            "sum(coalesce(field2, 0)), sum(coalesce(field3, 0)), sum(coalesce(field4, 0)), "
            "sum(coalesce(field5, 0)), sum(coalesce(field6, 0)), sum(coalesce(fwzj, 0)), "
            "sum(coalesce(dsf, 0)), sum(coalesce(swf, 0)), sum(coalesce(ssje, 0)), "
            "sum(coalesce(ysje, 0)), sum(coalesce(lsfy, 0)), sum(coalesce(rsfy, 0)), "
            "sum(coalesce(ydfy, 0)), sum(coalesce(mqfy, 0)), sum(coalesce(znj, 0)) from cb "
            "where isover = 1 and %1 between {A} and {B} group by %1")
            .arg(MonthNumberSql(QStringLiteral("cldate")));
    case 62:
        // Groups by the stored thismonth column instead of a month derived from a date.
        return QStringLiteral("insert into yb (thismonth, wsfy) select thismonth, sum(coalesce(ysje, 0)) from cb "
                              "where isover = 0 and thismonth between {A} and {B} group by thismonth");
    case 64:
        return QStringLiteral("insert into mon (thismonth, ysje, ssje, lsyl, lsje, rsyl, rsje, ydl, ydje, mqyl, mqje, "
                              "zj, dsf, swf) select thismonth, sum(coalesce(ysje, 0)), sum(coalesce(ssje, 0)), "
                              "sum(coalesce(lsyl, 0)), sum(coalesce(lsfy, 0)), sum(coalesce(rsyl, 0)), "
                              "sum(coalesce(rsfy, 0)), sum(coalesce(ydl, 0)), sum(coalesce(ydfy, 0)), "
                              "sum(coalesce(mqyl, 0)), sum(coalesce(mqfy, 0)), sum(coalesce(zj, 0)), "
                              "sum(coalesce(dsf, 0)), sum(coalesce(swf, 0)) from cb "
                              "where isover = 1 and thismonth between {A} and {B} group by thismonth");
    case 65:
        // ts is the day count from zjyxq to today, and only unsettled rows with a positive count
        // are kept.
        return QStringLiteral("select glc, thismonth, jfdate, fw_code, fw_id, fwzj, kh_id, upthismonth, zjyxq, "
                              "%1 as ts from cb where %1 > 0 and isover = 0")
            .arg(DaysBetweenSql(QStringLiteral("zjyxq"), today));
    case 66:
        // The range test uses the date part of expand9, which is why GetSql converts this case's
        // arguments to 'yyyy-MM-dd'. The grouping still uses the month number.
        return QStringLiteral("select %1 as thismonth, sum(coalesce(expand12, 0)) as je from baseinfo "
                              "where flag = 23 and %2 between {A} and {B} group by %1 order by %1")
            .arg(MonthNumberSql(QStringLiteral("expand9")), DateOnlySql(QStringLiteral("expand9")));
    case 67:
        return kindMonthlySum(QStringLiteral("yb"), QStringLiteral("wh"), 23, QStringLiteral("coalesce(expand12, 0)"));
    case 68:
        return kindMonthlySum(
            QStringLiteral("mon"), QStringLiteral("whfy"), 23, QStringLiteral("coalesce(expand12, 0)"));
    case 69:
        return QStringLiteral("select * from baseinfo where flag = 4 and expand10 = 0");
    case 70:
        return kindMonthlySum(
            QStringLiteral("yb"), QStringLiteral("zjtx"), 28, QStringLiteral("coalesce(expand12, 0)"));
    // Numbers with no case, such as 6 or 9 to 11, give empty text, and GetSql turns that into an
    // empty statement.
    default:
        return QString();
    }
}

} // namespace

SqlStatement GetSql(int caseNo, const QVariant &A, const QVariant &B)
{
    const QString text = statementText(caseNo);
    // A default SqlStatement is returned, with no SQL and no parameters.
    if (text.isEmpty())
        return {};
    // Cases whose arguments are dates get them in the stored form.
    const bool dates = caseNo == 45 || caseNo == 66;
    return bindMarkers(text, dates ? Values {dateValue(A), dateValue(B)} : Values {A, B});
}
