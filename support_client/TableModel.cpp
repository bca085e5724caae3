/*
 * Presents a server result table through Qt's model interface as a flat, read-only grid: each
 * column picks a field by name and shows a caption, and check columns give a check state instead
 * of text. setTable replaces the whole table inside a model reset, so attached views drop their
 * selection and reread everything.
 */
#include "support_client/TableModel.h"

namespace nuvreth {

TableModel::TableModel(QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{ }

void TableModel::setTable(const platform::appserver::Table &table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for children, and this flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(m_table.rows.size());
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // Indexes past the table's rows or the column list yield an invalid QVariant.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Column &column = m_columns.at(index.column());
    const QVariant value = m_table.value(index.row(), column.field);
    if (column.check) {
        // A check column answers only the check-state role, so its cell shows no text.
        if (role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return value.isNull() ? QString() : value.toString();
    return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace nuvreth
