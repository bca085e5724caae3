/*
 * Adapts a Dataset to Qt's table model. Rows and columns are read straight from the dataset's
 * snapshot, and its reset, insert, remove and row-change signals are forwarded as the model's
 * begin/end notifications. Captions and editability are kept per field name in lower case. A cell
 * edit from a view moves the dataset to that row, sets the field, and posts at once when the
 * dataset was browsing; if that post fails, the edit is cancelled and reported through
 * writeFailed.
 */
#include "platform/data/DatasetModel.h"

#include "platform/base/Error.h"

namespace platform {

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
{
    // m_inReset makes rowCount and columnCount report 0 between aboutToReset and reset, so a view
    // that queries the model during the reset sees no rows.
    connect(dataset, &Dataset::aboutToReset, this, [this] {
        m_inReset = true;
        beginResetModel();
    });
    connect(dataset, &Dataset::reset, this, [this] {
        endResetModel();
        m_inReset = false;
    });
    connect(dataset, &Dataset::rowsAboutToBeInserted, this,
        [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(dataset, &Dataset::rowsInserted, this, [this] { endInsertRows(); });
    connect(dataset, &Dataset::rowsAboutToBeRemoved, this,
        [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(dataset, &Dataset::rowsRemoved, this, [this] { endRemoveRows(); });
    // A row outside the current count, or a dataset with no fields, is skipped because index()
    // would give invalid indexes.
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(dataset, &QObject::destroyed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

void DatasetModel::setCaption(const QString &fieldName, const QString &caption)
{
    // Lower-cased keys match the dataset's case-insensitive field names. When the field is not in
    // the result, the caption is stored but no header signal is emitted.
    m_captions.insert(fieldName.toLower(), caption);
    const int column = m_dataset ? m_dataset->FieldIndex(fieldName) : -1;
    if (column >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::setEditable(const QString &fieldName, bool editable)
{
    m_editable.insert(fieldName.toLower(), editable);
}

QString DatasetModel::fieldName(int column) const
{
    if (!m_dataset || column < 0 || column >= m_dataset->FieldCount())
        return {};
    return m_dataset->FieldNames().at(column);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataset || m_inReset)
        return 0;
    return m_dataset->RecordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataset || m_inReset)
        return 0;
    return m_dataset->FieldCount();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataset || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant value = m_dataset->Value(index.row(), index.column());
    // NULL shows as empty text; EditRole still returns the null.
    if (role == Qt::DisplayRole && value.isNull())
        return QString();
    return value;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const QString name = fieldName(section);
    return m_captions.value(name.toLower(), name);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_editable.value(fieldName(index.column()).toLower(), false))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_dataset || !index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Edit and Fields act on the current row, so the dataset must move there first.
    m_dataset->SetRow(index.row());
    // In Edit or Insert state the value joins the pending change and nothing is posted here; only
    // a browse-state edit is written at once, one cell per Post.
    const bool wasBrowsing = m_dataset->state() == Dataset::State::Browse;
    if (wasBrowsing)
        m_dataset->Edit();
    m_dataset->Fields(index.column()).SetValue(value);
    if (wasBrowsing) {
        try {
            m_dataset->Post();
        } catch (const AppError &e) {
            // Cancel puts the row's values back, so the view does not keep the rejected value.
            m_dataset->Cancel();
            Q_EMIT writeFailed(e.message());
            return false;
        }
    }
    return true;
}

} // namespace platform
