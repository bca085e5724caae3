/*
 * Maps a BillRow to and from named columns through one table of Column entries, each a column name
 * with a getter that gives the value to store and a setter that reads a stored value back.
 * BillRowColumns lists names and values for a whole row, LoadBillRow fills a row from a dataset's
 * current row, and StoreBillRow writes changed values into a dataset; all three walk the same
 * table in the same order. Empty values (no id, month, date, price or settlement day) are stored
 * as null and read back in their empty form. The file also parses the two month texts: yyyymm and
 * the reading month.
 */
#include "client/billing/BillRow.h"
#include "platform/base/Values.h"

#include "platform/data/Dataset.h"

#include <functional>
#include <vector>

namespace {

QVariant dateValue(const QDate &date)
{
    // Dates are stored as yyyy-MM-dd text; an invalid date, which is also the default, is stored
    // as null.
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
}

QDate dateOf(const QVariant &value)
{
    // Date and date-time values are taken directly; anything else is read as text cut at the first
    // space, and text that does not parse gives an invalid date, which dateValue stores back as
    // null.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed().section(QLatin1Char(' '), 0, 0);
    return QDate::fromString(text, QStringLiteral("yyyy-M-d"));
}

QVariant optionalNumber(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// One column: its name as it stands in the dataset, a getter and a setter. The macros below build
// one from the BillRow member of the same name by stringizing it with #col.
struct Column
{
    const char *name;
    std::function<QVariant(const BillRow &)> get;
    std::function<void(BillRow &, const QVariant &)> set;
};

#define TEXT(col)                                                                                                      \
    Column                                                                                                             \
    {                                                                                                                  \
#col, [](const BillRow &r) { return QVariant(r.col); },                                                        \
            [](BillRow & r, const QVariant &v) { r.col = v.toString(); }                                               \
    }
#define NUMBER(col)                                                                                                    \
    Column                                                                                                             \
    {                                                                                                                  \
#col, [](const BillRow &r) { return QVariant(r.col); },                                                        \
            [](BillRow & r, const QVariant &v) { r.col = v.toDouble(); }                                               \
    }
#define INTEGER(col)                                                                                                   \
    Column                                                                                                             \
    {                                                                                                                  \
#col, [](const BillRow &r) { return QVariant(r.col); },                                                        \
            [](BillRow & r, const QVariant &v) { r.col = v.toInt(); }                                                  \
    }
// A month yyyymm; 0 is no month and stands as null in the row.
#define MONTH(col)                                                                                                     \
    Column                                                                                                             \
    {                                                                                                                  \
#col, [](const BillRow &r) { return r.col > 0 ? QVariant(r.col) : QVariant(); },                               \
            [](BillRow & r, const QVariant &v) { r.col = v.toInt(); }                                                  \
    }
// BOOL stores 1 or 0 and reads back true for any nonzero integer or the text "true" in any case;
// null and any other text read as false.
#define BOOL(col)                                                                                                      \
    Column                                                                                                             \
    {                                                                                                                  \
#col, [](const BillRow &r) { return QVariant(r.col ? 1 : 0); },                                                \
            [](BillRow & r,                                                                                            \
                const QVariant                                                                                         \
                    &v) { r.col = v.toInt() != 0 || v.toString().compare("true", Qt::CaseInsensitive) == 0; }          \
    }
#define DATE(col)                                                                                                      \
    Column                                                                                                             \
    {                                                                                                                  \
#col, [](const BillRow &r) { return dateValue(r.col); },                                                       \
            [](BillRow & r, const QVariant &v) { r.col = dateOf(v); }                                                  \
    }

// Binds a column to one member of one meter through a pointer to member, capturing the meter's
// index; for example ("rsyl", Meter::Hot, &BillMeter::usage) reads and writes r.meters[Hot].usage.
Column meterColumn(const char *name, Meter m, double BillMeter::*member)
{
    const auto i = std::size_t(m);
    return {name, [i, member](const BillRow &r) { return QVariant(r.meters[i].*member); },
        [i, member](BillRow &r, const QVariant &v) { r.meters[i].*member = v.toDouble(); }};
}

Column priceColumn(const char *name, Meter m)
{
    const auto i = std::size_t(m);
    // An unset price is stored as null, so a price of 0 and no price stay distinct.
    return {name, [i](const BillRow &r) { return optionalNumber(r.meters[i].price); },
        [i](BillRow &r, const QVariant &v) { r.meters[i].price = platform::NumberFromValue(v); }};
}

Column changedColumn(const char *name, Meter m)
{
    const auto i = std::size_t(m);
    return {name, [i](const BillRow &r) { return QVariant(r.meters[i].changed ? 1 : 0); },
        [i](BillRow &r, const QVariant &v) { r.meters[i].changed = v.toInt() != 0; }};
}

Column fieldColumn(const char *name, int i)
{
    return {name, [i](const BillRow &r) { return QVariant(r.field[std::size_t(i)]); },
        [i](BillRow &r, const QVariant &v) { r.field[std::size_t(i)] = v.toDouble(); }};
}

const std::vector<Column> &columns()
{
    // The table is built once, on the first call, and C++ makes that initialisation thread-safe.
    // Its 73 columns come in a fixed order: 39 named fields, field1 to field6, then seven per
    // meter in Meter order.
    static const std::vector<Column> all = [] {
        std::vector<Column> c {
            Column {"id", [](const BillRow &r) { return r.id > 0 ? QVariant(r.id) : QVariant(); },
                [](BillRow &r, const QVariant &v) { r.id = v.toLongLong(); }},
            Column {"fw_id", [](const BillRow &r) { return r.fw_id > 0 ? QVariant(r.fw_id) : QVariant(); },
                [](BillRow &r, const QVariant &v) { r.fw_id = v.toLongLong(); }},
            TEXT(fw_code),
            TEXT(fwcode),
            TEXT(glc),
            TEXT(zsb),
            TEXT(zdb),
            Column {"kh_id", [](const BillRow &r) { return QVariant(r.kh_id); },
                [](BillRow &r, const QVariant &v) { r.kh_id = v.toLongLong(); }},
            TEXT(lxr),
            TEXT(lxdh),
            TEXT(sfzh),
            INTEGER(mans),
            MONTH(thismonth),
            MONTH(upthismonth),
            TEXT(cb_year),
            TEXT(cb_month),
            DATE(cbdatetime),
            DATE(up_cbdatetime),
            DATE(cb_update),
            DATE(cb_thisdate),
            DATE(zfdate),
            TEXT(jzlx),
            Column {"jfdate", [](const BillRow &r) { return r.jfdate ? QVariant(*r.jfdate) : QVariant(); },
                [](BillRow &r, const QVariant &v) {
                    bool ok = false;
                    const int day = v.toInt(&ok);
                    // A null or non-integer value reads as no settlement day, while 0 is kept as a
                    // day and stored as 0, not null.
                    r.jfdate = v.isNull() || !ok ? std::nullopt : std::optional<int>(day);
                }},
            TEXT(jfdate1),
            DATE(zjyxq),
            BOOL(istrue),
            BOOL(isover),
            BOOL(iscb),
            NUMBER(fwzj),
            NUMBER(dsf),
            NUMBER(swf),
            NUMBER(dsf1),
            NUMBER(swf1),
            NUMBER(zj),
            NUMBER(ysje),
            NUMBER(ssje),
            TEXT(dxze),
            TEXT(oprman_cb),
            TEXT(clientflag),
        };
        const char *const fields[] = {"field1", "field2", "field3", "field4", "field5", "field6"};
        for (int i = 0; i < 6; ++i)
            c.push_back(fieldColumn(fields[i], i));
        // The seven names of each meter follow no single pattern (sfprice for cold water, isdb for
        // power), so each meter lists all of them.
        struct MeterNames
        {
            Meter m;
            const char *previous, *current, *usage, *price, *fee, *previousUsage, *changed;
        };
        const MeterNames meters[] = {
            {Meter::Hot, "uprs", "rs", "rsyl", "rsprice", "rsfy", "up_rs1", "isrs"},
            {Meter::Cold, "upls", "ls", "lsyl", "sfprice", "lsfy", "up_ls1", "isls"},
            {Meter::Power, "upydl", "df", "ydl", "dfprice", "ydfy", "up_db1", "isdb"},
            {Meter::Gas, "upmqyl", "mq", "mqyl", "mqprice", "mqfy", "up_mq1", "ismq"},
        };
        for (const MeterNames &m : meters) {
            c.push_back(meterColumn(m.previous, m.m, &BillMeter::previous));
            c.push_back(meterColumn(m.current, m.m, &BillMeter::current));
            c.push_back(meterColumn(m.usage, m.m, &BillMeter::usage));
            c.push_back(priceColumn(m.price, m.m));
            c.push_back(meterColumn(m.fee, m.m, &BillMeter::fee));
            c.push_back(meterColumn(m.previousUsage, m.m, &BillMeter::previousUsage));
            c.push_back(changedColumn(m.changed, m.m));
        }
        return c;
    }();
    return all;
}

} // namespace

BillColumns BillRowColumns(const BillRow &row)
{
    // The names are built once, but the values are taken at each call in the same order, so
    // names[i] labels values[i].
    static const QStringList names = [] {
        QStringList out;
        for (const Column &c : columns())
            out << QString::fromLatin1(c.name);
        return out;
    }();
    BillColumns out;
    out.names = names;
    out.values.reserve(names.size());
    for (const Column &c : columns())
        out.values << c.get(row);
    return out;
}

BillRow LoadBillRow(platform::Dataset &query)
{
    BillRow row;
    // A column the dataset lacks is skipped and keeps its BillRow default; with no current row
    // (Row() below 0) nothing is read and a default row comes back.
    for (const Column &c : columns()) {
        const int index = query.FieldIndex(QString::fromLatin1(c.name));
        if (index >= 0 && query.Row() >= 0)
            c.set(row, query.Value(query.Row(), index));
    }
    return row;
}

void StoreBillRow(const BillRow &row, platform::Dataset &query)
{
    for (const Column &c : columns()) {
        const QString name = QString::fromLatin1(c.name);
        // With id 0 the id column is left as the dataset has it, so a new row's id is not
        // overwritten with null.
        if (name == QLatin1String("id") && row.id == 0)
            continue;
        if (query.FieldIndex(name) < 0)
            continue;
        platform::Field field = query.FieldByName(name);
        const QVariant value = c.get(row);
        // A field is written only when its stored value differs from the getter's, so fields that
        // already match are left untouched.
        if (field.Value() != value)
            field.SetValue(value);
    }
}

std::optional<int> MonthFromText(const QString &text)
{
    const QString t = text.trimmed();
    // Exactly six characters after trimming: " 202405 " gives 202405, "2024-5" is refused for its
    // length, and "202413" for its month.
    if (t.size() != 6)
        return std::nullopt;
    for (const QChar ch : t)
        if (!ch.isDigit() || ch.unicode() > '9')
            return std::nullopt;
    const int month = t.mid(4, 2).toInt();
    if (month < 1 || month > 12)
        return std::nullopt;
    return t.toInt();
}

QString ReadingMonthText(int month)
{
    // Pads to two digits with a leading zero: 3 gives "03" and 12 gives "12"; a longer number is
    // not cut.
    return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

std::optional<int> ReadingMonthFromText(const QString &text)
{
    // Reverses ReadingMonthText for months 1 to 12: one or two ASCII digits after trimming, so
    // "3", "03" and " 12 " are accepted while "0", "13" and "003" are refused.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 2)
        return std::nullopt;
    for (const QChar ch : t)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
    const int month = t.toInt();
    if (month < 1 || month > 12)
        return std::nullopt;
    return month;
}
