/*
 * Joins a QTableView to a GridModel over a dataset and keeps the view's current row and the
 * dataset's current row in step, each way. A dataset's "about to" signals raise a counter that
 * holds back syncing in both directions until the matching end signal, which schedules a
 * zero-interval sync so the view follows once the model has taken the change. A model reset shows
 * the footer only when some shown column has a summary, and refits column widths, exactly when the
 * list of fields changed. Inserted or changed rows widen columns later through a second
 * zero-interval timer. Enter and double-click emit rowActivated.
 */
#include "platform/grid/DataGrid.h"

#include "platform/base/Error.h"
#include "platform/grid/GridFooter.h"
#include "platform/grid/GridModel.h"
#include "platform/messages/Messages.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

GridColumn GridColumn::of(const QString &field, const QString &caption, Kind kind)
{
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.kind = kind;
    // Only Money and Date get a default format; every other kind keeps an empty format and is
    // shown as stored.
    if (kind == Kind::Money)
        c.format = QStringLiteral("0.00");
    else if (kind == Kind::Date)
        c.format = QStringLiteral("yyyy-MM-dd");
    return c;
}

GridColumn GridColumn::lookup(
    const QString &field, const QString &caption, Dataset *rows, const QString &key, const QString &result)
{
    // A lookup column is built as a Text column, so it carries no default format.
    GridColumn c = of(field, caption);
    c.lookupDataset = rows;
    c.lookupKey = key;
    c.lookupResult = result;
    return c;
}

namespace {

// Enter on the table (not in an editor) activates the current row.
class EnterFilter : public QObject
{
public:
    // Parented to the view, the filter is deleted with it and needs no owner of its own.
    EnterFilter(QTableView *view, std::function<void()> activate)
        : QObject(view)
        , m_activate(std::move(activate))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_activate();
                // Returning true consumes the key, so the view's own key handling does not also
                // act on it; every other event goes on unchanged.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_activate;
};

// Upper bound in pixels for any width fitted to contents, here and in setCaption.
constexpr int kMaxFittedWidth = 400;

} // namespace

class DataGrid::Private
{
public:
    GridModel *model = nullptr;
    QTableView *view = nullptr;
    GridFooter *footer = nullptr;
    QTimer *syncTimer = nullptr;
    // Becomes null when the dataset is destroyed, which the null checks in both sync methods rely
    // on.
    QPointer<Dataset> dataset;
    // Kept so that setDataset and the destructor undo exactly these connections and no others.
    QList<QMetaObject::Connection> datasetConnections;
    std::function<void(QMenu &, int)> contextMenuHook;

    bool syncing = false; // the view is being moved to the dataset's row
    int datasetChanging = 0; // between a dataset's "about to" signal and its end
    QStringList fittedFields;
    QTimer *fitTimer = nullptr; // rows added or changed: columns widened once the change is over
};

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent)
    , d(new Private)
{
    d->model = new GridModel(this);
    d->view = new QTableView(this);
    d->view->setObjectName(QStringLiteral("gridView"));
    d->view->setModel(d->model);
    d->view->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click activates the row; editable cells are edited by typing, F2 or a click on the current cell.
    d->view->setEditTriggers(
        QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    d->view->setWordWrap(false);
    d->view->verticalHeader()->hide();
    d->view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With word wrap off, each row is one text line high plus 8 pixels.
    d->view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    d->view->horizontalHeader()->setHighlightSections(false);
    d->view->setContextMenuPolicy(Qt::CustomContextMenu);

    // The footer is given the view and the model to follow column geometry and texts; afterReset
    // shows it only when a column has a summary.
    d->footer = new GridFooter(d->view, d->model, this);
    d->footer->setObjectName(QStringLiteral("gridFooter"));
    d->footer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->view);
    layout->addWidget(d->footer);

    // Single-shot with zero interval: several start calls in one event-loop pass run
    // syncViewToDataset once, after the pending signals are handled.
    d->syncTimer = new QTimer(this);
    d->syncTimer->setSingleShot(true);
    d->syncTimer->setInterval(0);
    connect(d->syncTimer, &QTimer::timeout, this, [this] { syncViewToDataset(); });

    connect(d->view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT rowActivated(index.row());
    });
    new EnterFilter(d->view, [this] {
        const QModelIndex current = d->view->currentIndex();
        if (current.isValid())
            Q_EMIT rowActivated(current.row());
    });
    // Moving the current row in the view moves the dataset's current row.
    connect(d->view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) { syncDatasetToView(current); });
    connect(d->view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = d->view->indexAt(pos);
        // A right-click first makes the row under the mouse current, so the hook is asked about
        // that row.
        if (index.isValid())
            d->view->setCurrentIndex(index);
        QMenu menu(this);
        populateContextMenu(menu, index.isValid() ? index.row() : -1);
        // An empty menu, with no hook or nothing added by it, is not shown.
        if (!menu.isEmpty())
            menu.exec(d->view->viewport()->mapToGlobal(pos));
    });
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] { afterReset(); });

    d->fitTimer = new QTimer(this);
    d->fitTimer->setSingleShot(true);
    d->fitTimer->setInterval(0);
    connect(d->fitTimer, &QTimer::timeout, this, [this] { fitColumns(false); });
    // Both signals restart the same timer, so a burst of inserts or edits widens the columns once;
    // fitting here never narrows a column.
    connect(d->model, &QAbstractItemModel::rowsInserted, d->fitTimer, qOverload<>(&QTimer::start));
    connect(d->model, &QAbstractItemModel::dataChanged, d->fitTimer, qOverload<>(&QTimer::start));
}

DataGrid::~DataGrid()
{
    // Disconnected first so that a dataset outliving the grid cannot call into the deleted state.
    for (const QMetaObject::Connection &c : std::as_const(d->datasetConnections))
        disconnect(c);
    // The view goes before its model, and both before the state their signals reach.
    delete d->footer;
    delete d->view;
    delete d->model;
    // d is a plain pointer and is deleted by hand, last.
    delete d;
}

void DataGrid::setDataset(Dataset *dataset)
{
    for (const QMetaObject::Connection &c : std::as_const(d->datasetConnections))
        disconnect(c);
    d->datasetConnections.clear();
    // A change begun on the previous dataset would otherwise leave the counter raised and block
    // syncing for good.
    d->datasetChanging = 0;
    d->dataset = dataset;
    if (dataset) {
        // Connected before the model so that the view does not move the dataset while its rows change.
        const auto begin = [this] { ++d->datasetChanging; };
        const auto end = [this] {
            // qMax keeps the counter at zero when an end arrives without its begin, e.g. one begun
            // before this dataset was set.
            d->datasetChanging = qMax(0, d->datasetChanging - 1);
            // These ends are connected after the model, so the model has taken the change when
            // this runs; the sync itself still waits for the timer.
            d->syncTimer->start();
        };
        d->datasetConnections << connect(dataset, &Dataset::aboutToReset, this, begin);
        d->datasetConnections << connect(dataset, &Dataset::rowsAboutToBeInserted, this, begin);
        d->datasetConnections << connect(dataset, &Dataset::rowsAboutToBeRemoved, this, begin);
        d->model->setDataset(dataset);
        d->datasetConnections << connect(dataset, &Dataset::reset, this, end);
        d->datasetConnections << connect(dataset, &Dataset::rowsInserted, this, end);
        d->datasetConnections << connect(dataset, &Dataset::rowsRemoved, this, end);
        // A move of the current row alone is synced the same deferred way.
        d->datasetConnections << connect(dataset, &Dataset::currentChanged, this, [this] { d->syncTimer->start(); });
    } else {
        d->model->setDataset(nullptr);
    }
}

Dataset *DataGrid::dataset() const
{
    return d->dataset;
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // With the remembered fields cleared, the next afterReset fits every column exactly, even for
    // the same field list.
    d->fittedFields.clear();
    d->model->setColumns(columns);
}

QList<GridColumn> DataGrid::columns() const
{
    return d->model->columns();
}

const GridColumn *DataGrid::column(const QString &field) const
{
    const int c = d->model->columnOf(field);
    // The index among shown columns indexes shownColumns directly; nullptr when the field is not
    // shown.
    return c < 0 ? nullptr : &d->model->shownColumns().at(c);
}

void DataGrid::setCaption(const QString &field, const QString &caption)
{
    d->model->setCaption(field, caption);
    // a column fitted to its contents widens to show the whole new caption
    const int c = d->model->columnOf(field);
    // A column with a given width keeps it. Example: a header hint of 520 pixels is capped at 400.
    if (c < 0 || d->model->shownColumns().at(c).width > 0)
        return;
    const int wanted = qMin(d->view->horizontalHeader()->sectionSizeHint(c), kMaxFittedWidth);
    // Only widened, so an operator's wider column stays.
    if (d->view->columnWidth(c) < wanted)
        d->view->setColumnWidth(c, wanted);
}

void DataGrid::addRowStyle(std::function<bool(Dataset &dataset, int row)> predicate, const GridRowStyle &style)
{
    d->model->addRowStyle(std::move(predicate), style);
}

void DataGrid::setColumnStyle(const QString &field, const GridRowStyle &style)
{
    d->model->setColumnStyle(field, style);
}

void DataGrid::setContextMenuHook(std::function<void(QMenu &menu, int row)> hook)
{
    d->contextMenuHook = std::move(hook);
}

void DataGrid::populateContextMenu(QMenu &menu, int row) const
{
    if (d->contextMenuHook)
        d->contextMenuHook(menu, row);
}

QString DataGrid::footerText(const QString &field) const
{
    const int c = d->model->columnOf(field);
    return c < 0 ? QString() : d->model->footerText(c);
}

DataGrid::Table DataGrid::exportTable() const
{
    Table table;
    // Only shown columns are exported; captions come from headerData, so they read as the header
    // does.
    const QList<GridColumn> &shown = d->model->shownColumns();
    for (int c = 0; c < shown.size(); ++c) {
        table.captions << d->model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        table.kinds << shown.at(c).kind;
        table.formats << shown.at(c).format;
    }
    const int rows = d->model->rowCount();
    table.rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QVariantList values;
        values.reserve(shown.size());
        for (int c = 0; c < shown.size(); ++c)
            values << d->model->exportValue(row, c);
        table.rows << values;
    }
    return table;
}

QTableView *DataGrid::view() const
{
    return d->view;
}

GridModel *DataGrid::model() const
{
    return d->model;
}

int DataGrid::currentRow() const
{
    const QModelIndex current = d->view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DataGrid::syncViewToDataset()
{
    // Held back while the dataset's rows change; the end signal starts the timer again.
    if (!d->dataset || d->datasetChanging > 0)
        return;
    const int row = d->dataset->Row();
    const QModelIndex current = d->view->currentIndex();
    // Nothing to do when the view is already on the dataset's row.
    if (current.isValid() && current.row() == row)
        return;
    // Set so that the currentRowChanged this causes is not sent back into the dataset by
    // syncDatasetToView.
    d->syncing = true;
    // A dataset row of -1, or one the model does not have, leaves the view with no selection.
    if (row < 0 || row >= d->model->rowCount()) {
        d->view->selectionModel()->clear();
    } else {
        // The current column is kept, stepping right past hidden columns; the last column is used
        // even when hidden. Example: three columns with 0 and 1 hidden give column 2.
        int column = current.isValid() ? current.column() : 0;
        while (column < d->model->columnCount() - 1 && d->view->isColumnHidden(column))
            ++column;
        const QModelIndex index = d->model->index(row, column);
        d->view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        d->view->scrollTo(index);
    }
    d->syncing = false;
}

void DataGrid::syncDatasetToView(const QModelIndex &current)
{
    if (d->syncing || d->datasetChanging > 0 || !d->dataset || !current.isValid())
        return;
    // Already there, e.g. when the view was just moved by syncViewToDataset.
    if (d->dataset->Row() == current.row())
        return;
    try {
        d->dataset->SetRow(current.row());
    } catch (const AppError &e) {
        // the row could not be left (its pending changes did not post): the view goes back to it
        messages().showError(e.message());
        // The timer moves the view back to the row the dataset stayed on.
        d->syncTimer->start();
    }
}

void DataGrid::afterReset()
{
    const QList<GridColumn> &shown = d->model->shownColumns();
    bool summaries = false;
    QStringList fields;
    for (const GridColumn &column : shown) {
        // The footer is shown when any shown column has a summary.
        summaries = summaries || column.summary != GridColumn::Summary::None;
        fields << column.field;
    }
    d->footer->setVisible(summaries);

    // new columns are fitted anew; new rows may widen a column, and an operator's wider column stays
    const bool newColumns = fields != d->fittedFields;
    d->fittedFields = fields;
    // Exact fitting only for a new field list; otherwise columns may only widen.
    fitColumns(newColumns);
    // Scheduled after the reset so that the view picks up the dataset's current row again.
    d->syncTimer->start();
}

void DataGrid::fitColumns(bool exactly)
{
    // A fit already queued by inserts or edits would be redundant after this one.
    d->fitTimer->stop();
    const QList<GridColumn> &shown = d->model->shownColumns();
    for (int c = 0; c < shown.size(); ++c) {
        // A given width is applied only on an exact fit, so a column the operator resized keeps
        // its width otherwise.
        if (shown.at(c).width > 0) {
            if (exactly)
                d->view->setColumnWidth(c, shown.at(c).width);
            continue;
        }
        // the caption, the cells (the view measures up to the header's precision in rows) and the footer, within
        // a bound so that one long text does not push the other columns away
        const int footer = d->footer->fontMetrics().horizontalAdvance(d->model->footerText(c)) + 12;
        // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, so it is
        // called through the base pointer; the call still reaches QTableView's override.
        const QAbstractItemView *cells = d->view;
        const int wanted = std::min(
            std::max({d->view->horizontalHeader()->sectionSizeHint(c), cells->sizeHintForColumn(c), footer}),
            kMaxFittedWidth);
        // Example: caption 80, cells 150, footer 60 give 150; a column already 200 wide stays 200
        // unless exactly is set.
        if (exactly || d->view->columnWidth(c) < wanted)
            d->view->setColumnWidth(c, wanted);
    }
}

} // namespace platform
