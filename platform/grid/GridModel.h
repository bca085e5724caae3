#pragma once

#include "platform/grid/DataGrid.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QVector>

#include <memory>
#include <vector>

namespace platform {

// The table model of a DataGrid: one row per record of the dataset, one column per shown grid column.
// Display texts follow the columns' kinds and formats; lookups are served from a hash built once per reset
// of the lookup dataset; footer summaries are worked out in one pass when the rows change.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using RowPredicate = std::function<bool(Dataset &dataset, int row)>;

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    // Columns as given; without any, one text column per field of the dataset.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const { return m_columns; }
    // The columns shown, in order: the visible given ones, or one per field.
    const QList<GridColumn> &shownColumns() const { return m_shown; }
    // The shown column of a field; -1 when none.
    int columnOf(const QString &field) const;
    void setCaption(const QString &field, const QString &caption);

    void addRowStyle(RowPredicate predicate, const GridRowStyle &style);
    void setColumnStyle(const QString &field, const GridRowStyle &style);
    // The first row style whose predicate holds for the row; nullptr when none does.
    const GridRowStyle *rowStyle(int row) const;

    // What a cell holds (the looked-up value for lookup columns).
    QVariant cellValue(int row, int column) const;
    // The cell as shown.
    QString cellText(int row, int column) const;
    // The cell for export: numbers as double, dates as QDate (QDateTime with a time), checks as bool,
    // texts as QString, null for empty cells.
    QVariant exportValue(int row, int column) const;
    // The footer text of a shown column ("" without a summary).
    QString footerText(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The footer texts may have changed.
    void summariesChanged();

private:
    struct Lookup;

    bool isCell(const QModelIndex &index) const;
    void connectDataset();
    void rebuildLookups();
    void rebuildShown();
    void invalidateRows();
    void rowsChanged();
    const Lookup *lookupOf(int column) const;
    QVariant lookedUp(const Lookup &lookup, const QVariant &key) const;
    void computeSummaries() const;
    bool writeCell(int row, int column, const QVariant &value);

    QPointer<Dataset> m_dataset;
    QList<QMetaObject::Connection> m_datasetConnections;
    QList<GridColumn> m_columns;
    QList<GridColumn> m_shown;
    QVector<int> m_fieldIndex; // per shown column: field of the dataset, -1 when missing
    QVector<int> m_lookupIndex; // per shown column: entry of m_lookups, -1 for plain columns
    std::vector<std::unique_ptr<Lookup>> m_lookups;
    QHash<QString, QString> m_autoCaptions; // lower-case field -> caption, for columns made from fields

    QList<QPair<RowPredicate, GridRowStyle>> m_rowStyles;
    QHash<QString, GridRowStyle> m_columnStyles; // lower-case field -> style
    mutable QVector<qint16> m_rowStyleCache; // -2 not known yet, -1 none, else the rule

    mutable bool m_summariesDirty = true;
    mutable QStringList m_footers;
    bool m_inReset = false;
};

} // namespace platform
