#pragma once

#include "platform/data/Dataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

namespace platform {

// A table model over a dataset for grids: a column per field, a row per record.
// Captions replace field names in the header; editable columns write through the dataset (Edit, SetValue, Post).
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const { return m_dataset; }
    void setCaption(const QString &fieldName, const QString &caption);
    void setEditable(const QString &fieldName, bool editable);
    // Field name of a column.
    QString fieldName(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // An edit could not be written; the row is back as it was.
    void writeFailed(const QString &message);

private:
    QPointer<Dataset> m_dataset;
    QHash<QString, QString> m_captions; // lower-case field name -> caption
    QHash<QString, bool> m_editable;
    bool m_inReset = false;
};

} // namespace platform
