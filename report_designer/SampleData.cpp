#include "report_designer/SampleData.h"

#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/report/Expression.h"
#include "platform/report/Format.h"
#include "platform/report/Report.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <memory>
#include <vector>

namespace qorvith {

using namespace platform::report;

namespace {

// How an expression uses a value; it decides the kind of sample value the field gets.
enum class Use { Text, Number, Date };

class Collector
{
public:
    explicit Collector(SampleFields &out)
        : m_out(out)
    { }

    // A part's own format wins over the memo's format. With no format the value counts as text;
    // otherwise it is a number if isNumberFormat accepts the format, else a date.
    void text(const QString &text, const QString &memoFormat)
    {
        QList<TextPart> parts;
        try {
            parts = parseText(text);
        } catch (const platform::AppError &) {
            return; // the preview reports it when it prepares the template
        }
        for (const TextPart &part : parts) {
            if (!part.expr)
                continue;
            const QString format = part.hasFormat ? part.format : memoFormat;
            Use use = Use::Text;
            if (!format.isEmpty())
                use = isNumberFormat(format) ? Use::Number : Use::Date;
            walk(*part.expr, use);
        }
    }

private:
    // Only names and fields record anything; literals and builtins are skipped. A plain name
    // belongs to the master dataset, or to the variables when there is no master. A field belongs
    // to the dataset named before it, lowercased.
    void walk(const Expr &e, Use use)
    {
        switch (e.kind) {
        case Expr::Kind::Literal:
        case Expr::Kind::Builtin:
            break;
        case Expr::Kind::Name:
            add(m_out.master, e.name, use);
            break;
        case Expr::Kind::Field:
            add(e.name.toLower(), e.field, use);
            break;
        case Expr::Kind::Aggregate:
            // Count accepts any value, so its argument is text; every other aggregate makes its
            // argument numeric.
            if (e.left)
                walk(*e.left, e.aggregate == Aggregate::Count ? Use::Text : Use::Number);
            break;
        case Expr::Kind::Negate:
            if (e.left)
                walk(*e.left, Use::Number);
            break;
        case Expr::Kind::Binary: {
            // '+' joins texts, the other operators need numbers
            const Use operands
                = e.op == QLatin1Char('+') ? (use == Use::Number ? Use::Number : Use::Text) : Use::Number;
            if (e.left)
                walk(*e.left, operands);
            if (e.right)
                walk(*e.right, operands);
            break;
        }
        }
    }

    // Fields are deduplicated case-insensitively, keeping the first spelling seen. Number always
    // wins over Date: a field first formatted as a date and later summed ends up numeric only,
    // while a later date use never takes a numeric field back.
    void add(const QString &datasetKey, const QString &field, Use use)
    {
        SampleFields::Source &source = datasetKey.isEmpty() ? m_out.variables : m_out.datasets[datasetKey];
        if (source.name.isEmpty())
            source.name = datasetKey;
        const QString key = field.toLower();
        bool known = false;
        for (const QString &f : std::as_const(source.fields))
            known = known || f.toLower() == key;
        if (!known)
            source.fields.append(field);
        if (use == Use::Number) {
            source.numeric.insert(key);
            source.dates.remove(key);
        } else if (use == Use::Date && !source.numeric.contains(key)) {
            source.dates.insert(key);
        }
    }

    SampleFields &m_out;
};

// An in-memory database for the preview's datasets, removed with them.
class SampleDatabase
{
public:
    SampleDatabase()
    {
        // Each instance gets its own connection name, so several sample databases can exist at
        // once without replacing one another.
        static int serial = 0;
        m_name = QStringLiteral("qorvith-sample-%1").arg(++serial);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            throw platform::AppError(QStringLiteral("无法建立示例数据: %1").arg(db.lastError().text()));
    }
    ~SampleDatabase()
    {
        // The datasets use this connection, so they are released before it is closed and removed.
        m_datasets.clear();
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    SampleDatabase(const SampleDatabase &) = delete;
    SampleDatabase &operator=(const SampleDatabase &) = delete;

    // A dataset with the fields (at least one column) and the given number of rows of sample values.
    platform::Dataset *dataset(const SampleFields::Source &source, int rows)
    {
        QStringList columns = source.fields;
        // The query needs at least one column, even when no field is referenced.
        if (columns.isEmpty())
            columns << QStringLiteral("sample_row");
        // Field names are identifiers and cannot be bound: they are quoted, every value is bound.
        QStringList selected;
        for (const QString &column : columns)
            selected << QStringLiteral("? AS ") + quoted(column);
        // For columns a and b with two rows this gives SELECT ? AS "a", ? AS "b" UNION ALL SELECT
        // ?, ?, with four parameters bound in row order.
        QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", "));
        const QString more = QStringLiteral(" UNION ALL SELECT ")
            + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        QVariantList params;
        for (int row = 0; row < rows; ++row) {
            if (row > 0)
                sql += more;
            for (const QString &column : columns)
                params << sampleValue(source, column, row);
        }
        auto dataset = std::make_unique<platform::Dataset>();
        dataset->SetConnectionName(m_name);
        dataset->SetSql(sql);
        dataset->SetParams(params);
        dataset->Open();
        m_datasets.push_back(std::move(dataset));
        return m_datasets.back().get();
    }

private:
    // NUL characters are removed and embedded quotes are doubled, so a"b becomes "a""b".
    static QString quoted(QString identifier)
    {
        identifier.remove(QChar(0));
        return QLatin1Char('"') + identifier.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }

    QString m_name;
    std::vector<std::unique_ptr<platform::Dataset>> m_datasets;
};

} // namespace

SampleFields SampleFields::of(const Template &report)
{
    SampleFields out;
    // The master dataset is registered even when none of its fields is used, so the preview still
    // gets its rows.
    if (const Band *master = report.band(BandType::MasterData)) {
        out.master = master->dataset.toLower();
        out.datasets[out.master].name = master->dataset;
    }
    Collector collector(out);
    for (const Band &band : report.bands) {
        if (band.type == BandType::GroupHeader)
            collector.text(band.condition, QString());
        for (const ReportObject &object : band.objects) {
            if (object.type == ObjectType::Memo)
                collector.text(object.text, object.format);
        }
    }
    return out;
}

QVariant sampleValue(const SampleFields::Source &source, const QString &field, int row)
{
    const QString key = field.toLower();
    // Rows count from zero, so a numeric field gives 1234.5, 2469.0, 3703.5 and so on.
    if (source.numeric.contains(key))
        return 1234.5 * (row + 1);
    // Each row is one day later than the one before, starting today, written as an ISO date.
    if (source.dates.contains(key))
        return platform::clock().today().addDays(row).toString(Qt::ISODate);
    return field;
}

PreparedReport prepareSample(const Template &report)
{
    const SampleFields fields = SampleFields::of(report);
    Report prepared;
    prepared.SetTemplate(report);
    SampleDatabase database;
    for (auto it = fields.datasets.cbegin(); it != fields.datasets.cend(); ++it)
        prepared.SetDataset(it->name, database.dataset(*it, it.key() == fields.master ? sampleRows : 1));
    for (const QString &name : fields.variables.fields)
        prepared.SetVariable(name, sampleValue(fields.variables, name, 0));
    return prepared.Prepare();
}

} // namespace qorvith
