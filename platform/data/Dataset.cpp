/*
 * Runs a statement, keeps all its rows in memory and moves a current row over them, Delphi-style,
 * with Qt signals for views to follow. Field is a handle of a dataset and a column index, read
 * against whatever row is current. Edit saves a copy of the row and SetValue records the changed
 * columns. Post writes only those columns into the table named after FROM, described by a
 * TableInfo read once from the database, then reads the row back by the engine's physical row key.
 * Moving the cursor posts a pending edit first, and Close and Open discard one.
 */
#include "platform/data/Dataset.h"

#include "platform/base/Error.h"
#include "platform/base/FloatText.h"
#include "platform/base/Values.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace platform {

// ---------------------------------------------------------------------------------------------------------------
// Base table description, read once per statement.

struct Dataset::TableInfo
{
    struct Column
    {
        QString name;
        // True for any type containing DATE or TIME (DATE, DATETIME, TIMESTAMP); `time` only where
        // TIME appears, so a DATE column gets date-only text.
        bool date = false;
        bool time = false;
        bool notNull = false;
        QVariant defaultValue;
    };
    QString table;
    QHash<QString, Column> columns; // by lower-case name

    // Case-insensitive through the lower-case keys; nullptr for a result column that is not in the
    // table (an expression, a joined column), which the writers then skip.
    const Column *find(const QString &field) const
    {
        auto it = columns.constFind(field.toLower());
        return it == columns.constEnd() ? nullptr : &it.value();
    }
};

namespace {

QString quoted(const QString &identifier)
{
    QString inner = identifier;
    // Embedded quotes are doubled: a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// A column default as the database would store it; expressions (CURRENT_TIMESTAMP ...) stay to the database.
QVariant parseDefault(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    // The integer is tried before the double, so "3" stays a qlonglong; "'it''s'" becomes it's; an
    // expression such as CURRENT_TIMESTAMP gives an invalid QVariant and is left to the database.
    bool ok = false;
    const qlonglong i = t.toLongLong(&ok);
    if (ok)
        return i;
    const double d = t.toDouble(&ok);
    if (ok)
        return d;
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
        QString inner = t.mid(1, t.size() - 2);
        inner.replace(QStringLiteral("''"), QStringLiteral("'"));
        return inner;
    }
    return {};
}

QVariant bindable(const QVariant &value)
{
    // A bound parameter has no known column: a QDate becomes yyyy-MM-dd, a QDateTime a full
    // timestamp, and text is left as it is.
    return Dataset::NormalizeForWrite(value, false, false);
}

void bindAll(QSqlQuery &q, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindable(params.at(i)));
}

// A statement without values runs as it stands: a server answers it in one round trip, where a prepared statement
// costs three (prepare, execute, release). A server prepares no DDL either.
bool runStatement(QSqlQuery &q, const QString &sql, const QVariantList &params)
{
    if (params.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    bindAll(q, params);
    return q.exec();
}

QSqlQuery runOrThrow(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    // May reopen a lost server connection, or throw the lost-connection error before anything
    // runs.
    data::readyForStatement(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The statement is passed as the error text, so the daily log shows what failed.
    if (!runStatement(q, sql, params))
        throw data::statementError(db, q.lastError(), sql);
    return q;
}

const QRegularExpression &dateTextPattern()
{
    // A four-digit year, a one- or two-digit month and day separated by '-', '/' or '.', then an
    // optional time after a space or 'T', with optional seconds; any fraction of a second is
    // matched and dropped.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?:\.\d+)?)?\s*$)"));
    return re;
}

QDateTime parseDateTimeText(const QString &text, bool *hasTime = nullptr)
{
    const QRegularExpressionMatch m = dateTextPattern().match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // An impossible day, such as month 13, makes the whole text unreadable rather than clamped.
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        // Missing seconds capture as empty and read as 0; an out-of-range hour or minute rejects
        // the text.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return {};
    }
    // Set only on success, so a caller's default survives an unreadable text.
    if (hasTime)
        *hasTime = !m.captured(4).isEmpty();
    return QDateTime(date, time);
}

// The one physical row a write just touched.
QString rowKeyWhere(data::Engine engine)
{
    return data::rowKeySql(engine) + QStringLiteral(" = ") + data::rowKeyParamSql(engine);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Field

QString Field::FieldName() const
{
    // No range check: the index was checked when the Field was made (FieldByName, Fields).
    return m_dataset->m_fieldNames.at(m_index);
}

QVariant Field::Value() const
{
    // With no current row (closed, empty, after a cancelled append) every reader sees null and
    // returns its empty value.
    if (m_dataset->m_row < 0 || m_dataset->m_row >= m_dataset->m_rows.size())
        return {};
    return m_dataset->m_rows.at(m_dataset->m_row).at(m_index);
}

bool Field::IsNull() const
{
    return Value().isNull();
}

QString Field::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return FloatToText(v.toDouble()); // as amounts are written everywhere
    return v.toString();
}

qint64 Field::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
        // Rounded, not truncated: 2.5 gives 3.
        return qRound64(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        // Integer text is read first so values beyond a double's 53 bits stay exact; other text
        // goes through NumberFromText, and text it cannot read gives 0.
        const QString s = v.toString().trimmed();
        bool ok = false;
        const qint64 i = s.toLongLong(&ok);
        if (ok)
            return i;
        const std::optional<double> d = NumberFromText(s);
        return d ? qRound64(*d) : 0;
    }
    default:
        return v.toLongLong();
    }
}

int Field::AsInteger() const
{
    // Truncates the 64-bit value to int.
    return int(AsLargeInt());
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString)
        return NumberFromText(v.toString()).value_or(0.0);
    return v.toDouble();
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // Only "true" (any case) or text read as a non-zero number is true.
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        const std::optional<double> d = NumberFromText(s);
        return d && *d != 0.0;
    }
    if (v.typeId() == QMetaType::Double)
        return v.toDouble() != 0.0;
    return v.toLongLong() != 0;
}

QDate Field::AsDate() const
{
    return AsDateTime().date();
}

QDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Text is read with the same pattern as writes use; unreadable text gives an invalid
    // QDateTime, and so an invalid QDate from AsDate.
    return parseDateTimeText(v.toString());
}

void Field::SetValue(const QVariant &value)
{
    // Throws unless the dataset is in Edit or Insert.
    m_dataset->setValueAt(m_index, value);
}

// ---------------------------------------------------------------------------------------------------------------
// Dataset

Dataset::Dataset(QObject *parent)
    : QObject(parent)
{ }

Dataset::Dataset(const QString &name, const QString &sql, int tag, QObject *parent)
    : QObject(parent)
    , m_sql(sql)
    , m_tag(tag)
{
    setObjectName(name);
}

Dataset::~Dataset() = default;

void Dataset::SetConnectionName(const QString &name)
{
    // Another connection may hold a different table of the same name, so the cached description
    // goes too.
    Close();
    m_connectionName = name;
    m_tableInfo.reset();
}

QSqlDatabase Dataset::Database() const
{
    return data::connection(m_connectionName);
}

void Dataset::SetSql(const QString &sql)
{
    Close();
    m_sql = sql;
    // The parameters belong to the old statement: set new ones after SetSql.
    m_params.clear();
    m_tableInfo.reset();
}

void Dataset::SetParams(const QVariantList &params)
{
    m_params = params;
}

QString Dataset::TableName() const
{
    // An explicit table name wins over the one read from the statement.
    if (!m_tableName.isEmpty())
        return m_tableName;
    static const QRegularExpression from(
        QStringLiteral(R"(\bfrom\s+["\[]?([A-Za-z_][A-Za-z0-9_]*))"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = from.match(m_sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

void Dataset::setState(State state)
{
    // Emits only on a real change.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void Dataset::Open()
{
    // Any pending edit is discarded here, not posted.
    Close();
    const QSqlDatabase db = Database();
    data::readyForStatement(db);
    if (!db.isOpen())
        throw SqlError(QStringLiteral("数据库未连接"));
    // A statement that returns no rows is refused before it runs.
    if (!data::returnsRows(db, m_sql))
        throw SqlError(QStringLiteral("语句不返回记录集"));

    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!runStatement(q, m_sql, m_params))
        throw data::statementError(db, q.lastError(), QString());

    const QSqlRecord record = q.record();
    const int columns = record.count();
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names << record.fieldName(i);

    // Rows are gathered into locals first, so a failure part-way leaves the dataset closed and
    // emits nothing.
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        rows.append(std::move(row));
    }
    // A fetch that failed part-way (a dropped connection) shows only after the loop.
    if (q.lastError().isValid())
        throw data::statementError(db, q.lastError(), QString());

    Q_EMIT aboutToReset();
    m_fieldNames = names;
    m_rows = std::move(rows);
    m_row = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    m_modified.clear();
    // Set directly rather than through setState, so stateChanged is emitted even when the state
    // was already Browse.
    m_state = State::Browse;
    Q_EMIT reset();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentChanged(m_row);
}

void Dataset::Close()
{
    // Already closed: nothing to reset and no signals.
    if (m_state == State::Inactive && m_fieldNames.isEmpty())
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        Cancel();
    Q_EMIT aboutToReset();
    m_rows.clear();
    m_fieldNames.clear();
    m_row = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
    Q_EMIT reset();
    Q_EMIT stateChanged(m_state);
}

void Dataset::Requery()
{
    const int row = m_row;
    Open();
    // Row 0 or -1 needs nothing, since Open already stands on row 0; a former row 7 over 5 new
    // rows lands on row 4.
    if (!m_rows.isEmpty() && row > 0)
        moveTo(qMin(row, m_rows.size() - 1));
}

bool Dataset::ExecSql()
{
    // Reports failure by its return value and the last error rather than by throwing.
    Close();
    m_lastError.clear();
    m_rowsAffected = 0;
    const QSqlDatabase db = Database();
    try {
        data::readyForStatement(db);
    } catch (const SqlError &error) {
        m_lastError = error.message();
        return false;
    }
    if (!db.isOpen()) {
        m_lastError = QStringLiteral("数据库未连接");
        return false;
    }
    QSqlQuery q(db);
    if (!runStatement(q, m_sql, m_params)) {
        m_lastError = data::statementError(db, q.lastError(), QString()).message();
        return false;
    }
    m_rowsAffected = q.numRowsAffected();
    return true;
}

void Dataset::checkRow(const char *what) const
{
    if (m_state == State::Inactive)
        throw AppError(QStringLiteral("%1: 数据集未打开").arg(QLatin1String(what)));
    if (m_row < 0 || m_row >= m_rows.size())
        throw AppError(QStringLiteral("%1: 没有当前记录").arg(QLatin1String(what)));
}

void Dataset::autoPost()
{
    // Post throws on a failed write, so a move that posts stops before the cursor changes.
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
}

void Dataset::moveTo(int row)
{
    // Leaves the BOF and EOF flags to the caller.
    if (row == m_row)
        return;
    m_row = row;
    Q_EMIT currentChanged(m_row);
}

void Dataset::SetRow(int row)
{
    autoPost();
    if (m_rows.isEmpty())
        return;
    // Clamped: row 10 of 3 rows gives row 2; both flags are cleared even at the ends.
    row = qBound(0, row, int(m_rows.size()) - 1);
    m_bof = m_eof = false;
    moveTo(row);
}

void Dataset::First()
{
    autoPost();
    m_bof = true;
    // Both flags stay true on an empty dataset.
    m_eof = m_rows.isEmpty();
    moveTo(m_rows.isEmpty() ? -1 : 0);
}

void Dataset::Last()
{
    autoPost();
    m_eof = true;
    m_bof = m_rows.isEmpty();
    moveTo(int(m_rows.size()) - 1);
}

void Dataset::Next()
{
    autoPost();
    if (m_row + 1 < m_rows.size()) {
        m_bof = false;
        moveTo(m_row + 1);
    } else {
        // On the last row, Next only sets EOF and stays: a loop while not EOF visits every row
        // once.
        m_eof = true;
    }
}

void Dataset::Prior()
{
    autoPost();
    if (m_row > 0) {
        m_eof = false;
        moveTo(m_row - 1);
    } else {
        m_bof = true;
    }
}

bool Dataset::Locate(const QString &fieldName, const QVariant &value)
{
    const int column = FieldIndex(fieldName);
    // The field is checked before any pending edit is posted.
    if (column < 0)
        throw AppError(QStringLiteral("Field '%1' not found").arg(fieldName));
    autoPost();
    // Text compares case-insensitively; null matches only null; other values match when equivalent
    // or when their text is equal, so 5 finds a text cell holding "5". When nothing matches, the
    // position and flags stay.
    const bool text = value.typeId() == QMetaType::QString;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariant &v = m_rows.at(r).at(column);
        if (v.isNull() != value.isNull())
            continue;
        const bool same = v.isNull()
            || (text ? v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0
                     : QVariant::compare(v, value) == QPartialOrdering::Equivalent || v.toString() == value.toString());
        if (same) {
            m_bof = m_eof = false;
            moveTo(r);
            return true;
        }
    }
    return false;
}

int Dataset::FieldIndex(const QString &name) const
{
    // Case-insensitive; with duplicate names, as in a join, the first wins.
    for (int i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field Dataset::FieldByName(const QString &name)
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw AppError(QStringLiteral("Field '%1' not found").arg(name));
    return Field(this, index);
}

Field Dataset::Fields(int index)
{
    if (index < 0 || index >= m_fieldNames.size())
        throw AppError(QStringLiteral("Field index %1 out of range").arg(index));
    return Field(this, index);
}

QVariant Dataset::Value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fieldNames.size())
        return {};
    return m_rows.at(row).at(column);
}

const Dataset::TableInfo &Dataset::tableInfo()
{
    const QString table = TableName();
    // Cached per table name, so a new statement on the same table reuses the description.
    if (m_tableInfo && m_tableInfo->table.compare(table, Qt::CaseInsensitive) == 0)
        return *m_tableInfo;
    if (table.isEmpty())
        throw SqlError(QStringLiteral("没有可写的数据表: ") + m_sql);
    auto info = std::make_unique<TableInfo>();
    info->table = table;
    const QList<data::ColumnInfo> columns = data::tableColumns(Database(), table);
    for (const data::ColumnInfo &column : columns) {
        TableInfo::Column c;
        c.name = column.name;
        const QString type = column.type.toUpper();
        c.date = type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME"));
        c.time = type.contains(QLatin1String("TIME"));
        c.notNull = column.notNull;
        c.defaultValue = parseDefault(column.defaultText);
        info->columns.insert(c.name.toLower(), c);
    }
    // No columns means the table does not exist.
    if (info->columns.isEmpty())
        throw SqlError(QStringLiteral("数据表不存在: ") + table);
    m_tableInfo = std::move(info);
    return *m_tableInfo;
}

void Dataset::setValueAt(int column, const QVariant &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw AppError(QStringLiteral("数据集不在编辑状态"));
    // Edit and Insert both imply a current row. Each column enters m_modified once, in the order
    // of first change, which is the column order of the INSERT.
    QVariant &slot = m_rows[m_row][column];
    slot = value;
    if (!m_modified.contains(column))
        m_modified.append(column);
    Q_EMIT rowChanged(m_row);
}

void Dataset::Append()
{
    if (m_state == State::Inactive)
        throw AppError(QStringLiteral("Append: 数据集未打开"));
    autoPost();
    const TableInfo &info = tableInfo();
    QVector<QVariant> row(m_fieldNames.size());
    for (int i = 0; i < m_fieldNames.size(); ++i)
        if (const TableInfo::Column *c = info.find(m_fieldNames.at(i)))
            row[i] = c->defaultValue;
    const int at = int(m_rows.size());
    Q_EMIT rowsAboutToBeInserted(at, at);
    m_rows.append(row);
    Q_EMIT rowsInserted(at, at);
    m_modified.clear();
    m_original.clear();
    m_bof = m_eof = false;
    setState(State::Insert);
    moveTo(at);
    // Runs in Insert state on the new current row, so the hook can set values.
    if (m_onNewRecord)
        m_onNewRecord(*this);
}

void Dataset::Edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    checkRow("Edit");
    // The copy both restores the row on Cancel and finds the stored row at Post and Delete.
    m_original = m_rows.at(m_row);
    m_modified.clear();
    setState(State::Edit);
}

QVariant Dataset::NormalizeForWrite(const QVariant &value, bool dateColumn, bool timeColumn)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().isValid() ? QVariant(value.toDate().toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        // A date-and-time value written to a DATE column keeps only its date.
        return dateColumn && !timeColumn ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                         : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QString: {
        if (!dateColumn)
            return value;
        const QString text = value.toString();
        // Blank text in a date column is written as null; text the pattern cannot read is written
        // as typed, for the database to judge.
        if (text.trimmed().isEmpty())
            return {};
        bool hasTime = false;
        const QDateTime dt = parseDateTimeText(text, &hasTime);
        if (!dt.isValid())
            return value;
        // Date-only text stays date-only even in a column with a time.
        return timeColumn && hasTime ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                     : dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    default:
        return value;
    }
}

QString Dataset::keyWhere(QVariantList &params) const
{
    // The row as it was read: by its key, or by all its original values.
    const QVector<QVariant> &original = m_state == State::Edit ? m_original : m_rows.at(m_row);
    const int key = FieldIndex(m_keyField);
    // The key is used only when it is a selected column of the table and is not null; else every
    // table column of the selection must match, with the parameters in the selection's order.
    if (key >= 0 && m_tableInfo->find(m_keyField) && !original.at(key).isNull()) {
        params << original.at(key);
        return quoted(m_tableInfo->find(m_keyField)->name) + QStringLiteral(" = ?");
    }
    QStringList parts;
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        if (const TableInfo::Column *c = m_tableInfo->find(m_fieldNames.at(i))) {
            parts << quoted(c->name) + data::sameValueSql(data::engineOf(Database()));
            params << original.at(i);
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

void Dataset::rereadRow(const QString &whereSql, const QVariantList &whereParams)
{
    QSqlQuery q = runOrThrow(
        Database(), QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quoted(m_tableInfo->table), whereSql), whereParams);
    // When the row cannot be found again, the cells stay as they were.
    if (!q.next())
        return;
    const QSqlRecord record = q.record();
    QVector<QVariant> &row = m_rows[m_row];
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        const int at = record.indexOf(m_fieldNames.at(i));
        // Only table columns are refreshed; computed or joined cells keep their values.
        if (at >= 0 && m_tableInfo->find(m_fieldNames.at(i)))
            row[i] = q.value(at);
    }
}

// What a column gets for a value: dates normalised; an empty value of a NOT NULL column with a default (a yes/no
// left unset) takes the default instead of failing the write.
static QVariant valueToWrite(const QVariant &value, bool date, bool time, bool notNull, const QVariant &fallback)
{
    const QVariant written = Dataset::NormalizeForWrite(value, date, time);
    // A NOT NULL column with default 0 and a null cell is written as 0; a default that is an
    // expression has no valid value, so the null goes to the database.
    if (written.isNull() && notNull && fallback.isValid())
        return fallback;
    return written;
}

void Dataset::postInsert()
{
    // Called for its side effect: m_tableInfo is read if not yet cached.
    tableInfo();
    QStringList columns;
    QVariantList values;
    for (int i : std::as_const(m_modified)) {
        const TableInfo::Column *c = m_tableInfo->find(m_fieldNames.at(i));
        if (!c)
            continue;
        columns << quoted(c->name);
        values << valueToWrite(m_rows.at(m_row).at(i), c->date, c->time, c->notNull, c->defaultValue);
    }
    const QString table = quoted(m_tableInfo->table);
    // With no changed table columns the row gets all the database's defaults.
    const QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(table, columns.join(QStringLiteral(", ")),
                  QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    const data::Engine engine = data::engineOf(Database());
    QSqlQuery q = runOrThrow(
        Database(), engine == data::Engine::SQLite ? sql : sql + QStringLiteral(" RETURNING ctid"), values);
    const QVariant rowid = engine == data::Engine::SQLite ? q.lastInsertId() : (q.next() ? q.value(0) : QVariant());
    // The reread brings in what the database filled in: generated keys, defaults, triggers'
    // changes.
    rereadRow(rowKeyWhere(engine), {rowid});
}

void Dataset::postEdit()
{
    tableInfo();
    QStringList sets;
    QVariantList values;
    for (int i : std::as_const(m_modified)) {
        const TableInfo::Column *c = m_tableInfo->find(m_fieldNames.at(i));
        if (!c)
            continue;
        sets << quoted(c->name) + QStringLiteral(" = ?");
        values << valueToWrite(m_rows.at(m_row).at(i), c->date, c->time, c->notNull, c->defaultValue);
    }
    // Nothing changed: no statement, and Post still returns to Browse.
    if (sets.isEmpty())
        return;
    QVariantList whereParams;
    const QString where = keyWhere(whereParams);
    const QString table = quoted(m_tableInfo->table);
    const data::Engine engine = data::engineOf(Database());
    const QString key = data::rowKeySql(engine);
    QSqlQuery find = runOrThrow(
        Database(), QStringLiteral("SELECT %3 FROM %1 WHERE %2 LIMIT 1").arg(table, where, key), whereParams);
    if (!find.next())
        throw SqlError(data::kRowChangedText);
    QVariant rowid = find.value(0);
    // Releases the look-up before the update runs on the same connection.
    find.finish();
    values << rowid;
    // a server's row moves when it is updated: the statement tells where to
    QSqlQuery update = runOrThrow(Database(),
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), rowKeyWhere(engine))
            + (engine == data::Engine::SQLite ? QString() : QStringLiteral(" RETURNING ctid")),
        values);
    // another workstation's change between the look-up and the write leaves nothing written: said, never lost
    const bool written = engine == data::Engine::SQLite ? update.numRowsAffected() > 0 : update.next();
    if (!written)
        throw SqlError(data::kRowChangedText);
    // The server's update returned the row's new ctid, which the reread needs.
    if (engine != data::Engine::SQLite)
        rowid = update.value(0);
    rereadRow(rowKeyWhere(engine), {rowid});
}

void Dataset::Post()
{
    // A write that throws leaves the state and the changed columns as they were, so the operator
    // can post again or cancel.
    if (m_state == State::Insert)
        postInsert();
    else if (m_state == State::Edit)
        postEdit();
    else
        return;
    m_modified.clear();
    m_original.clear();
    setState(State::Browse);
    Q_EMIT rowChanged(m_row);
}

void Dataset::Cancel()
{
    if (m_state == State::Insert) {
        const int at = m_row;
        Q_EMIT rowsAboutToBeRemoved(at, at);
        m_rows.removeAt(at);
        Q_EMIT rowsRemoved(at, at);
        m_modified.clear();
        // Cleared first so moveTo always emits, even when the new index equals the removed one:
        // after an append to 3 rows is cancelled, the cursor moves from row 3 to row 2.
        m_row = -1;
        setState(State::Browse);
        m_eof = m_rows.isEmpty();
        moveTo(m_rows.isEmpty() ? -1 : qMin(at, int(m_rows.size()) - 1));
    } else if (m_state == State::Edit) {
        m_rows[m_row] = m_original;
        m_original.clear();
        m_modified.clear();
        setState(State::Browse);
        Q_EMIT rowChanged(m_row);
    }
}

QVariant Dataset::OldValue(int column) const
{
    if (m_state == State::Edit && column >= 0 && column < m_original.size())
        return m_original.at(column);
    // Outside Edit, the current value.
    return Value(m_row, column);
}

void Dataset::Delete()
{
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    // Cancelled first so keyWhere matches the row as stored, not the unsaved edits.
    if (m_state == State::Edit)
        Cancel();
    checkRow("Delete");
    tableInfo();
    QVariantList whereParams;
    const QString where = keyWhere(whereParams);
    const QString table = quoted(m_tableInfo->table);
    runOrThrow(Database(),
        QStringLiteral("DELETE FROM %1 WHERE %3 = (SELECT %3 FROM %1 WHERE %2 LIMIT 1)")
            .arg(table, where, data::rowKeySql(data::engineOf(Database()))),
        whereParams);
    const int at = m_row;
    Q_EMIT rowsAboutToBeRemoved(at, at);
    m_rows.removeAt(at);
    Q_EMIT rowsRemoved(at, at);
    m_row = -1;
    m_eof = m_rows.isEmpty();
    // The cursor stays at the same index, or on the new last row, or -1 when nothing is left.
    moveTo(m_rows.isEmpty() ? -1 : qMin(at, int(m_rows.size()) - 1));
}

} // namespace platform
