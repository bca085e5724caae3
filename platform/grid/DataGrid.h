#pragma once

#include "platform/data/Dataset.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QModelIndex;
class QTableView;

namespace platform {

class GridModel;

// One column of a grid: a field of the grid's dataset, or a lookup into another dataset.
struct GridColumn
{
    enum class Kind { Text, Number, Money, Date, Check };
    // Count: the cells of the column that hold a value; RowCount: every row of the grid; Sum: the column's total.
    enum class Summary { None, Count, RowCount, Sum };

    QString field; // field of the grid's dataset
    QString caption; // header; the field name when empty
    Kind kind = Kind::Text;
    QString format; // "0.00", "#,##0.00", "0" for numbers; "yyyy-MM-dd" for dates; empty = as stored
    int width = 0; // pixels; 0 = fit the contents
    bool visible = true;
    bool editable = false; // written through the dataset (Edit, SetValue, Post)
    bool wholeNumber = false; // an edited number column takes whole numbers only
    std::optional<double> minimum; // an edited number column refuses numbers below it
    // Lookup: shows lookupResult of the row of lookupDataset whose lookupKey equals this column's field value.
    Dataset *lookupDataset = nullptr;
    QString lookupKey;
    QString lookupResult;
    Summary summary = Summary::None; // shown in the footer under the column
    QString summaryText; // footer text with %1 for the value ("共%1条"); empty = the value alone

    // A column of a field in the usual format of its kind: money "0.00", dates "yyyy-MM-dd".
    static GridColumn of(const QString &field, const QString &caption, Kind kind = Kind::Text);
    // A column showing the result field of the row of rows whose key field equals this field's value.
    static GridColumn lookup(
        const QString &field, const QString &caption, Dataset *rows, const QString &key, const QString &result);
};

// Background and text colour of a row style.
struct GridRowStyle
{
    QColor background;
    QColor text;

    // A colour given as 0x00BBGGRR (Windows colour order), e.g. 128 is dark red.
    static QColor fromBgr(quint32 bgr)
    {
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }
};

// The grid every list window uses: a table over a dataset with captions, formats, lookup columns, footer
// summaries, row styles by predicate, editable columns, a context menu hook and export of every row.
class DataGrid : public QWidget
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const;

    // Without columns, every field is shown under its own name.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const;
    // The shown column of a field (nullptr when there is none).
    const GridColumn *column(const QString &field) const;
    // Changes apply at once.
    void setCaption(const QString &field, const QString &caption);

    // Rows for which the predicate holds are drawn in the style; the first matching rule wins.
    void addRowStyle(std::function<bool(Dataset &dataset, int row)> predicate, const GridRowStyle &style);
    // Style of single cells (e.g. key columns): applies to the named field's cells of every row.
    void setColumnStyle(const QString &field, const GridRowStyle &style);

    // Called before the context menu opens, to fill it for the row under the mouse (-1 for none).
    void setContextMenuHook(std::function<void(QMenu &menu, int row)> hook);
    // Fills the menu through the hook, as the context menu does before it opens.
    void populateContextMenu(QMenu &menu, int row) const;

    // The footer text of a column ("" when it has no summary).
    QString footerText(const QString &field) const;

    // Every row as shown (captions, formats, lookups), for export.
    struct Table
    {
        QStringList captions;
        QList<GridColumn::Kind> kinds;
        QStringList formats; // the columns' display formats ("" = as stored)
        QList<QVariantList> rows; // numbers as numbers, dates as QDate, texts as QString
    };
    Table exportTable() const;

    QTableView *view() const;
    GridModel *model() const;
    // The view's current row (-1 for none); it follows the dataset's current row once events are processed.
    int currentRow() const;

Q_SIGNALS:
    // The user double-clicked or pressed Enter on a row.
    void rowActivated(int row);

private:
    void syncViewToDataset();
    void syncDatasetToView(const QModelIndex &current);
    void afterReset();
    // Every column whose width is not given fits its caption, its cells and its footer; exactly: narrower too.
    void fitColumns(bool exactly);

    class Private;
    Private *d;
};

} // namespace platform
