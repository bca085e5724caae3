#pragma once

#include "platform/appserver/AppServerCall.h"

#include <QAbstractTableModel>
#include <QList>

namespace nuvreth {

// A read-only view of a result set of the application server, with chosen columns under their captions.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString caption;
        bool check = false; // a yes/no mark, shown as a check box
    };

    TableModel(QList<Column> columns, QObject *parent = nullptr);

    void setTable(const platform::appserver::Table &table);
    const platform::appserver::Table &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Column> m_columns;
    platform::appserver::Table m_table;
};

} // namespace nuvreth
