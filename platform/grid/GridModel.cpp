/*
 * Serves the records of a Dataset as a Qt table model for a grid. setDataset and setColumns reset
 * the model and rebuild the shown columns, their field indexes and their lookup tables, while
 * connections to the dataset turn its reset, insert, remove and change signals into model
 * notifications. Every cell read goes through cellValue, which maps a shown column to a dataset
 * field and, for lookup columns, swaps the stored key for a value from a hash built lazily from
 * another dataset. cellText, exportValue and data format that value by column kind, and setData
 * parses edited text and writes it back through the dataset's edit cycle. Row styles are cached
 * per row, and footer summaries are recomputed only when marked dirty.
 */
#include "platform/grid/GridModel.h"

#include "platform/base/Error.h"
#include "platform/base/FloatText.h"
#include "platform/base/Values.h"
#include "platform/grid/GridFormat.h"
#include "platform/messages/Messages.h"

#include <QBrush>

#include <cmath>

namespace platform {

using namespace gridformat;

// One key-to-result map over a lookup dataset, shared by every column naming the same dataset, key
// field and result field (names compared ignoring case).
struct GridModel::Lookup
{
    // A QPointer, so a destroyed lookup dataset reads as null and build leaves the map empty.
    QPointer<Dataset> dataset;
    QString key;
    QString result;
    // Starts true so the first read builds the map; the change handler in rebuildLookups sets it
    // again on any change to the lookup dataset.
    bool dirty = true;
    QHash<QString, QVariant> values; // lookupKey(key) -> result
    QList<QMetaObject::Connection> connections;

    // The connections capture a raw pointer to this entry, so they are cut here to keep later
    // dataset signals from reaching an entry that rebuildLookups has discarded.
    ~Lookup()
    {
        for (const QMetaObject::Connection &c : std::as_const(connections))
            QObject::disconnect(c);
    }

    void build()
    {
        // Cleared before the early returns, so a missing dataset or field still leaves a built,
        // empty map and is not rebuilt on every read until the next change.
        dirty = false;
        values.clear();
        if (!dataset)
            return;
        const int keyColumn = dataset->FieldIndex(key);
        const int resultColumn = dataset->FieldIndex(result);
        // With either field name unknown, every cell of the lookup columns reads as null.
        if (keyColumn < 0 || resultColumn < 0)
            return;
        const int rows = dataset->RecordCount();
        values.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const QString k = lookupKey(dataset->Value(row, keyColumn));
            // Null keys map to an empty string and are never stored. Because texts are keyed
            // without regard to case, rows keyed "A" and then "a" give one entry that holds the
            // first row's result.
            if (!k.isEmpty() && !values.contains(k)) // the first matching row, as Locate finds it
                values.insert(k, dataset->Value(row, resultColumn));
        }
    }
};

namespace {

bool isNumberKind(GridColumn::Kind kind)
{
    // Number and Money are handled alike for parsing, right alignment and the footer format.
    return kind == GridColumn::Kind::Number || kind == GridColumn::Kind::Money;
}

bool isNumericType(const QVariant &value)
{
    return platform::IsNumericValue(value);
}

// Any 'H' or 'h' counts as showing a time, so "yyyy-MM-dd HH:mm" exports a QDateTime while
// "yyyy-MM-dd" exports only a QDate.
bool formatHasTime(const QString &format)
{
    return format.contains(QLatin1Char('H')) || format.contains(QLatin1Char('h'));
}

} // namespace

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

GridModel::~GridModel()
{
    for (const QMetaObject::Connection &c : std::as_const(m_datasetConnections))
        disconnect(c);
}

// ---------------------------------------------------------------------------------------------------------------
// Dataset and columns

void GridModel::setDataset(Dataset *dataset)
{
    // The whole model is reset, because both the row count and, when no columns are given, the
    // shown columns depend on the dataset.
    beginResetModel();
    // The old dataset's signals are cut before the new pointer is stored; otherwise they would
    // drive begin/end calls for rows that are no longer shown.
    for (const QMetaObject::Connection &c : std::as_const(m_datasetConnections))
        disconnect(c);
    m_datasetConnections.clear();
    m_dataset = dataset;
    if (dataset)
        connectDataset();
    // Runs after m_dataset is set, since field indexes and automatic columns come from it. Lookups
    // are not rebuilt here because they depend only on the columns.
    rebuildShown();
    invalidateRows();
    endResetModel();
    Q_EMIT summariesChanged();
}

void GridModel::connectDataset()
{
    Dataset *ds = m_dataset;
    // A dataset reset spans two signals: beginResetModel here and endResetModel in reset. Between
    // them m_inReset makes rowCount report zero, and the lookup handlers skip their repaints.
    m_datasetConnections << connect(ds, &Dataset::aboutToReset, this, [this] {
        beginResetModel();
        m_inReset = true;
    });
    m_datasetConnections << connect(ds, &Dataset::reset, this, [this] {
        m_inReset = false;
        rebuildShown();
        invalidateRows();
        endResetModel();
        Q_EMIT summariesChanged();
    });
    m_datasetConnections << connect(
        ds, &Dataset::rowsAboutToBeInserted, this, [this](int first, int last) { beginInsertRows({}, first, last); });
    m_datasetConnections << connect(ds, &Dataset::rowsInserted, this, [this](int first, int last) {
        // The cache is kept in step only when it exists. Inserted rows get -2 (not known), so
        // shifted rows keep their cached styles: a cache of 10 with rows 3–4 inserted becomes 12
        // entries, with entries 3 and 4 unknown.
        if (!m_rowStyleCache.isEmpty())
            m_rowStyleCache.insert(first, last - first + 1, qint16(-2));
        endInsertRows();
        rowsChanged();
    });
    m_datasetConnections << connect(
        ds, &Dataset::rowsAboutToBeRemoved, this, [this](int first, int last) { beginRemoveRows({}, first, last); });
    m_datasetConnections << connect(ds, &Dataset::rowsRemoved, this, [this](int first, int last) {
        // When the cache covers the removed range, those entries are taken out so later rows keep
        // their answers; otherwise the cache is dropped and rowStyle refills it.
        if (m_rowStyleCache.size() > last)
            m_rowStyleCache.remove(first, last - first + 1);
        else
            m_rowStyleCache.clear();
        endRemoveRows();
        rowsChanged();
    });
    m_datasetConnections << connect(ds, &Dataset::rowChanged, this, [this](int row) {
        // Changes outside the model's rows are ignored, including any that arrive during a reset,
        // when rowCount is zero.
        if (row < 0 || row >= rowCount() || columnCount() == 0)
            return;
        // Only this row's cached style is forgotten, since its predicates may now give a different
        // answer.
        if (row < m_rowStyleCache.size())
            m_rowStyleCache[row] = -2;
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        rowsChanged();
    });
    // Brings the model to the empty state when the dataset goes away. m_inReset is cleared so
    // rowCount does not stay at zero if the dataset dies between aboutToReset and reset.
    m_datasetConnections << connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_inReset = false;
        m_datasetConnections.clear();
        rebuildShown();
        invalidateRows();
        endResetModel();
        Q_EMIT summariesChanged();
    });
}

void GridModel::setColumns(const QList<GridColumn> &columns)
{
    // Lookups are rebuilt before rebuildShown, because rebuildShown resolves each column's entry
    // in m_lookups.
    beginResetModel();
    m_columns = columns;
    rebuildLookups();
    rebuildShown();
    invalidateRows();
    endResetModel();
    Q_EMIT summariesChanged();
}

void GridModel::rebuildLookups()
{
    // Clearing destroys the old entries, and their destructors cut their dataset connections.
    m_lookups.clear();
    for (const GridColumn &column : std::as_const(m_columns)) {
        if (!column.lookupDataset)
            continue;
        // Columns with the same dataset, key and result share one entry, so for example key "ID"
        // and key "id" into the same dataset build only one hash.
        const auto same = [&column](const std::unique_ptr<Lookup> &l) {
            return l->dataset == column.lookupDataset && l->key.compare(column.lookupKey, Qt::CaseInsensitive) == 0
                && l->result.compare(column.lookupResult, Qt::CaseInsensitive) == 0;
        };
        if (std::any_of(m_lookups.begin(), m_lookups.end(), same))
            continue;
        auto lookup = std::make_unique<Lookup>();
        lookup->dataset = column.lookupDataset;
        lookup->key = column.lookupKey;
        lookup->result = column.lookupResult;
        Lookup *raw = lookup.get();
        // Marks the entry dirty. Outside a reset of the main dataset it also repaints every shown
        // column served by this entry and flags the footers, since sums over lookup columns can
        // change.
        const auto changed = [this, raw] {
            raw->dirty = true;
            if (m_inReset)
                return;
            for (int c = 0; c < m_shown.size(); ++c) {
                if (m_lookupIndex.value(c, -1) >= 0 && m_lookups[size_t(m_lookupIndex[c])].get() == raw
                    && rowCount() > 0)
                    Q_EMIT dataChanged(index(0, c), index(rowCount() - 1, c));
            }
            rowsChanged();
        };
        Dataset *ds = column.lookupDataset;
        lookup->connections << connect(ds, &Dataset::reset, this, changed);
        lookup->connections << connect(ds, &Dataset::rowsInserted, this, changed);
        lookup->connections << connect(ds, &Dataset::rowsRemoved, this, changed);
        lookup->connections << connect(ds, &Dataset::rowChanged, this, changed);
        // Destruction also marks the entry dirty, so the next build sees a null dataset and yields
        // an empty map.
        lookup->connections << connect(ds, &QObject::destroyed, this, changed);
        m_lookups.push_back(std::move(lookup));
    }
}

void GridModel::rebuildShown()
{
    m_shown.clear();
    // Without given columns, each dataset field becomes a text column. Its caption comes from
    // m_autoCaptions, so captions set by setCaption survive a change of dataset.
    if (m_columns.isEmpty()) {
        if (m_dataset) {
            for (const QString &field : m_dataset->FieldNames()) {
                GridColumn column;
                column.field = field;
                column.caption = m_autoCaptions.value(field.toLower());
                m_shown << column;
            }
        }
    } else {
        for (const GridColumn &column : std::as_const(m_columns))
            if (column.visible)
                m_shown << column;
    }
    // m_fieldIndex and m_lookupIndex run parallel to m_shown, and every shown column gets an entry
    // in both.
    m_fieldIndex.resize(m_shown.size());
    m_lookupIndex.resize(m_shown.size());
    for (int c = 0; c < m_shown.size(); ++c) {
        const GridColumn &column = m_shown.at(c);
        // Field names are resolved once per rebuild. A field missing from the dataset gives -1, so
        // its cells read null and flags makes it read-only.
        m_fieldIndex[c] = m_dataset ? m_dataset->FieldIndex(column.field) : -1;
        m_lookupIndex[c] = -1;
        if (!column.lookupDataset)
            continue;
        // Uses the same matching rule as rebuildLookups, so a given lookup column finds the single
        // entry built for its dataset, key and result.
        for (size_t i = 0; i < m_lookups.size(); ++i) {
            const Lookup &l = *m_lookups[i];
            if (l.dataset == column.lookupDataset && l.key.compare(column.lookupKey, Qt::CaseInsensitive) == 0
                && l.result.compare(column.lookupResult, Qt::CaseInsensitive) == 0)
                m_lookupIndex[c] = int(i);
        }
    }
}

void GridModel::invalidateRows()
{
    // Drops the whole style cache and marks the footers dirty; callers send the reset and
    // summariesChanged signals themselves.
    m_rowStyleCache.clear();
    m_summariesDirty = true;
}

void GridModel::rowsChanged()
{
    m_summariesDirty = true;
    Q_EMIT summariesChanged();
}

int GridModel::columnOf(const QString &field) const
{
    // Returns the first shown column whose field matches, ignoring case; hidden columns are never
    // found.
    for (int c = 0; c < m_shown.size(); ++c)
        if (m_shown.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void GridModel::setCaption(const QString &field, const QString &caption)
{
    // Every given column of the field takes the caption, hidden or not. Only fields without a
    // given column keep it in m_autoCaptions, for columns built from fields.
    bool given = false;
    for (GridColumn &column : m_columns) {
        if (column.field.compare(field, Qt::CaseInsensitive) == 0) {
            column.caption = caption;
            given = true;
        }
    }
    if (!given)
        m_autoCaptions.insert(field.toLower(), caption);
    // m_shown holds copies of the columns, so the shown ones are updated separately and their
    // headers repainted.
    for (int c = 0; c < m_shown.size(); ++c) {
        if (m_shown.at(c).field.compare(field, Qt::CaseInsensitive) == 0) {
            m_shown[c].caption = caption;
            Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Styles

void GridModel::addRowStyle(RowPredicate predicate, const GridRowStyle &style)
{
    // Rules are kept in order and the first that holds wins. The cache is dropped because earlier
    // answers may no longer hold.
    m_rowStyles.append({std::move(predicate), style});
    m_rowStyleCache.clear();
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(
            index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

void GridModel::setColumnStyle(const QString &field, const GridRowStyle &style)
{
    // Stored lower-case to match the key data() looks up, so a style can be set before its column
    // is shown; only a shown column is repainted.
    m_columnStyles.insert(field.toLower(), style);
    const int c = columnOf(field);
    if (c >= 0 && rowCount() > 0)
        Q_EMIT dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::BackgroundRole, Qt::ForegroundRole});
}

const GridRowStyle *GridModel::rowStyle(int row) const
{
    // With no rules, no predicate is ever run and no cache is kept.
    if (m_rowStyles.isEmpty() || !m_dataset || row < 0 || row >= rowCount())
        return nullptr;
    // The cache is refilled with "not known" whenever its size differs from the row count, for
    // example after invalidateRows cleared it.
    if (m_rowStyleCache.size() != rowCount())
        m_rowStyleCache.fill(qint16(-2), rowCount());
    qint16 &cached = m_rowStyleCache[row];
    // Rules are tried in order. A row matching both rule 0 and rule 1 caches 0, and rule 1 is
    // never asked.
    if (cached == -2) {
        cached = -1;
        for (int i = 0; i < m_rowStyles.size(); ++i) {
            bool holds = false;
            try {
                holds = m_rowStyles.at(i).first(*m_dataset, row);
            } catch (const std::exception &) {
                holds = false; // a rule that cannot read its row does not apply; painting must go on
            }
            if (holds) {
                cached = qint16(i);
                break;
            }
        }
    }
    return cached < 0 ? nullptr : &m_rowStyles.at(cached).second;
}

// ---------------------------------------------------------------------------------------------------------------
// Cells

const GridModel::Lookup *GridModel::lookupOf(int column) const
{
    // value() gives -1 both for plain columns and for a column out of range.
    const int i = m_lookupIndex.value(column, -1);
    if (i < 0)
        return nullptr;
    Lookup *lookup = m_lookups[size_t(i)].get();
    // The build happens during const reads, through the non-const pointer held in m_lookups.
    if (lookup->dirty)
        lookup->build();
    return lookup;
}

QVariant GridModel::lookedUp(const Lookup &lookup, const QVariant &key) const
{
    const QString k = lookupKey(key);
    // A null cell yields null, and so does a key with no matching row, through QHash::value's
    // default.
    return k.isEmpty() ? QVariant() : lookup.values.value(k);
}

QVariant GridModel::cellValue(int row, int column) const
{
    // Callers pass a row in range; only the column and its field are checked here.
    if (!m_dataset || column < 0 || column >= m_shown.size())
        return {};
    const int field = m_fieldIndex.at(column);
    if (field < 0)
        return {};
    const QVariant value = m_dataset->Value(row, field);
    // Lookup columns show the result found for the stored key, not the key itself.
    if (const Lookup *lookup = lookupOf(column))
        return lookedUp(*lookup, value);
    return value;
}

QString GridModel::cellText(int row, int column) const
{
    if (column < 0 || column >= m_shown.size())
        return {};
    const GridColumn &col = m_shown.at(column);
    const QVariant value = cellValue(row, column);
    if (value.isNull())
        return {};
    switch (col.kind) {
    case GridColumn::Kind::Number:
    case GridColumn::Kind::Money:
        // With format "#,##0.00", the text "1,234.5" reads as 1234.5 and shows "1,234.50"; texts
        // that are not numbers are shown as they are.
        if (const std::optional<double> n = toNumber(value))
            return formatNumber(*n, col.format);
        return plainText(value);
    case GridColumn::Kind::Date: {
        const QDateTime dt = toDateTime(value);
        // Without a format, or when the value is not a date, the date is shown as plainText gives
        // it.
        if (!dt.isValid() || col.format.isEmpty())
            return plainText(value);
        return dt.toString(col.format);
    }
    case GridColumn::Kind::Check:
        return toBool(value) ? QStringLiteral("1") : QStringLiteral("0");
    case GridColumn::Kind::Text:
        break;
    }
    return plainText(value);
}

QVariant GridModel::exportValue(int row, int column) const
{
    if (column < 0 || column >= m_shown.size())
        return {};
    const GridColumn &col = m_shown.at(column);
    const QVariant value = cellValue(row, column);
    if (value.isNull())
        return {};
    switch (col.kind) {
    case GridColumn::Kind::Number:
    case GridColumn::Kind::Money:
        if (const std::optional<double> n = toNumber(value))
            return *n;
        break;
    case GridColumn::Kind::Date: {
        bool hasTime = false;
        const QDateTime dt = toDateTime(value, &hasTime);
        if (!dt.isValid())
            break;
        // Without a format, a time is kept only if the value had one; with a format, its use of
        // hours decides. A value with a time under format "yyyy-MM-dd" exports as a date only.
        const bool withTime = col.format.isEmpty() ? hasTime : formatHasTime(col.format);
        return withTime ? QVariant(dt) : QVariant(dt.date());
    }
    case GridColumn::Kind::Check:
        return toBool(value);
    case GridColumn::Kind::Text:
        // Text columns still export numeric values as doubles, so spreadsheets receive numbers.
        if (isNumericType(value))
            return value.toDouble();
        break;
    }
    const QString text = plainText(value);
    // Empty text exports as null, not as an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// ---------------------------------------------------------------------------------------------------------------
// Footer

void GridModel::computeSummaries() const
{
    // One pass over the rows, covering only Count and Sum columns. Count counts non-null cells,
    // while Sum adds only cells that read as numbers, so text cells count but add nothing.
    // RowCount needs no pass.
    m_summariesDirty = false;
    m_footers.clear();
    const int rows = rowCount();
    QVector<double> sums(m_shown.size(), 0.0);
    QVector<int> counts(m_shown.size(), 0);
    QList<int> summarised;
    for (int c = 0; c < m_shown.size(); ++c)
        if (m_shown.at(c).summary == GridColumn::Summary::Count || m_shown.at(c).summary == GridColumn::Summary::Sum)
            summarised << c;
    for (int row = 0; row < rows && !summarised.isEmpty(); ++row) {
        for (int c : std::as_const(summarised)) {
            const QVariant value = cellValue(row, c);
            if (value.isNull())
                continue;
            ++counts[c];
            if (const std::optional<double> n = toNumber(value))
                sums[c] += *n;
        }
    }
    for (int c = 0; c < m_shown.size(); ++c) {
        const GridColumn &col = m_shown.at(c);
        QString value;
        if (col.summary == GridColumn::Summary::Count)
            value = QString::number(counts.at(c));
        else if (col.summary == GridColumn::Summary::RowCount)
            value = QString::number(rows);
        else if (col.summary == GridColumn::Summary::Sum)
            value = formatNumber(sums.at(c), isNumberKind(col.kind) ? col.format : QString());
        else {
            // Columns without a summary get an empty entry, so m_footers stays parallel to
            // m_shown.
            m_footers << QString();
            continue;
        }
        // Each "%1" in summaryText is replaced by the value: "Total %1" with 3.50 gives "Total
        // 3.50".
        m_footers << (col.summaryText.isEmpty() ? value
                                                : QString(col.summaryText).replace(QStringLiteral("%1"), value));
    }
}

QString GridModel::footerText(int column) const
{
    // Also recomputed when the number of shown columns changed since the last pass.
    if (m_summariesDirty || m_footers.size() != m_shown.size())
        computeSummaries();
    return m_footers.value(column);
}

// ---------------------------------------------------------------------------------------------------------------
// Model

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Reports zero rows between a dataset's aboutToReset and reset, so views read nothing while
    // the dataset is changing.
    if (parent.isValid() || !m_dataset || m_inReset)
        return 0;
    return m_dataset->RecordCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_shown.size());
}

bool GridModel::isCell(const QModelIndex &index) const
{
    // A valid index already has a non-negative row and column, so only the upper bounds and the
    // owning model are checked.
    return index.isValid() && index.model() == this && index.row() < rowCount() && index.column() < m_shown.size();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index))
        return {};
    const int row = index.row();
    const int column = index.column();
    const GridColumn &col = m_shown.at(column);
    switch (role) {
    case Qt::DisplayRole:
        // Check cells show only their box, through CheckStateRole.
        if (col.kind == GridColumn::Kind::Check)
            return {};
        return cellText(row, column);
    case Qt::EditRole:
        if (col.kind == GridColumn::Kind::Check)
            return toBool(cellValue(row, column));
        if (isNumberKind(col.kind)) {
            const QVariant value = cellValue(row, column);
            const std::optional<double> n = toNumber(value);
            // The edit text is the unformatted number from FloatToText rather than the display
            // format, and it is parsed back by setData.
            return n ? FloatToText(*n) : plainText(value);
        }
        return col.kind == GridColumn::Kind::Date ? cellText(row, column) : plainText(cellValue(row, column));
    case Qt::CheckStateRole:
        if (col.kind != GridColumn::Kind::Check)
            return {};
        return int(toBool(cellValue(row, column)) ? Qt::Checked : Qt::Unchecked);
    case Qt::TextAlignmentRole:
        if (isNumberKind(col.kind))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (col.kind == GridColumn::Kind::Check)
            return int(Qt::AlignCenter);
        return {};
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // A matching row rule wins over the column style. A color that is not valid returns no
        // brush, so default painting applies.
        const GridRowStyle *style = rowStyle(row);
        if (!style) {
            auto it = m_columnStyles.constFind(col.field.toLower());
            if (it != m_columnStyles.constEnd())
                style = &it.value();
        }
        if (!style)
            return {};
        const QColor color = role == Qt::BackgroundRole ? style->background : style->text;
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_shown.size())
        return {};
    const GridColumn &col = m_shown.at(section);
    if (role == Qt::DisplayRole)
        return col.caption.isEmpty() ? col.field : col.caption;
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.column() >= m_shown.size())
        return f;
    const GridColumn &col = m_shown.at(index.column());
    // Lookup columns, columns with no dataset field and non-editable columns stay read-only. Check
    // columns become user-checkable instead of editable.
    if (!col.editable || col.lookupDataset || m_fieldIndex.value(index.column(), -1) < 0)
        return f;
    return f | (col.kind == GridColumn::Kind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isCell(index))
        return false;
    // Flags are checked again, so a direct setData call cannot write a read-only cell.
    const Qt::ItemFlags f = flags(index);
    const GridColumn &col = m_shown.at(index.column());
    if (col.kind == GridColumn::Kind::Check) {
        if (!(f & Qt::ItemIsUserCheckable) || role != Qt::CheckStateRole)
            return false;
        return writeCell(index.row(), index.column(), value.toInt() == Qt::Checked ? 1 : 0);
    }
    if (!(f & Qt::ItemIsEditable) || role != Qt::EditRole)
        return false;

    QVariant stored = value;
    // Only string input is parsed; other types fall through and are stored as given.
    const QString text = value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
    if (isNumberKind(col.kind) && value.typeId() == QMetaType::QString) {
        if (text.isEmpty()) {
            stored = QVariant();
        } else if (const std::optional<double> n = toNumber(text)) {
            // Whole-number columns reject fractions and values beyond the 32-bit range, so "2.5"
            // and "3000000000" are refused and "7" is stored as qint64 7.
            if (col.wholeNumber && (std::floor(*n) != *n || std::fabs(*n) > 2147483647.0)) {
                messages().showError(QStringLiteral("“%1”不是有效的整数").arg(value.toString()));
                return false;
            }
            // The minimum applies to the parsed value. The message names the caption, or the field
            // when there is none, and gives the minimum to 17 significant digits.
            if (col.minimum && *n < *col.minimum) {
                const QString name = col.caption.isEmpty() ? col.field : col.caption;
                messages().showError(QStringLiteral("“%1”无效：%2不能小于%3")
                                         .arg(value.toString(), name, QString::number(*col.minimum, 'g', 17)));
                return false;
            }
            stored = col.wholeNumber ? QVariant(qint64(*n)) : QVariant(*n);
        } else {
            messages().showError(QStringLiteral("“%1”不是有效的数值").arg(value.toString()));
            return false;
        }
    } else if (col.kind == GridColumn::Kind::Date && value.typeId() == QMetaType::QString) {
        bool hasTime = false;
        // Blank text clears the cell to null. Otherwise the stored value keeps a time only when
        // the text had one.
        const QDateTime dt = toDateTime(text, &hasTime);
        if (text.isEmpty()) {
            stored = QVariant();
        } else if (!dt.isValid()) {
            messages().showError(QStringLiteral("“%1”不是有效的日期").arg(value.toString()));
            return false;
        } else {
            stored = hasTime ? QVariant(dt) : QVariant(dt.date());
        }
    }
    return writeCell(index.row(), index.column(), stored);
}

bool GridModel::writeCell(int row, int column, const QVariant &value)
{
    // Any index that passed isCell implies a dataset, since rowCount is zero without one.
    Dataset &ds = *m_dataset;
    // Each write is one edit cycle on the current row. An AppError cancels the edit and is
    // reported, returning false; other exceptions pass to the caller.
    try {
        ds.SetRow(row);
        ds.Edit();
        ds.Fields(m_fieldIndex.at(column)).SetValue(value);
        ds.Post();
    } catch (const AppError &e) {
        ds.Cancel();
        messages().showError(e.message());
        return false;
    }
    return true;
}

} // namespace platform
