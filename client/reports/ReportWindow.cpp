/*
 * Shared dialog for report windows. The constructor builds the toolbar, the "查询条件" group box with
 * its two date pickers, and a read-only grid over the cdsBill dataset. Subclasses add controls
 * through the Add… helpers, which insert before the trailing stretch, or, for the month spins,
 * right after the end picker. The first application show runs FormShow, which sets the dates and
 * clicks the refresh button. The refresh, as overridden in btnRefreshClick, normally goes through
 * ShowRows, which replaces the dataset only when the new one opens.
 */
#include "client/reports/ReportWindow.h"

#include "client/core/AppState.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QDateEdit *datePicker(const char *objectName, QWidget *parent)
{
    // The picker is given a popup calendar and a fixed year-month-day display.
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(objectName));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return picker;
}

QSpinBox *spin(const char *objectName, int low, int high, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setRange(low, high);
    return box;
}

} // namespace

TfrmReportWindow::TfrmReportWindow(const QString &objectName, const QString &gridName, QWidget *parent)
    : QDialog(parent)
    , m_grid(new platform::DataGrid(this))
    , m_rows(new platform::Dataset(this))
{
    setObjectName(objectName);
    resize(800, 500);
    QFont font = this->font();
    font.setFamily(QStringLiteral("宋体"));
    font.setPointSize(9);
    setFont(font);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolbar = new QHBoxLayout(toolbar);
    m_toolbar->setContentsMargins(0, 0, 0, 0);
    // The stretch is added first so that AddToolButton, which inserts at count() - 1, keeps the
    // buttons left-aligned in the order they are created.
    m_toolbar->addStretch();
    btnExcel = AddToolButton(QStringLiteral("btnExcel"), QStringLiteral("导出数据"));
    btnRefresh = AddToolButton(QStringLiteral("btnRefresh"), QStringLiteral("本期查询"));

    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_filters = new QHBoxLayout(GroupBox1);
    lblStart = new QLabel(QStringLiteral("开始日期："), GroupBox1);
    lblEnd = new QLabel(QStringLiteral("结束日期："), GroupBox1);
    dtStart = datePicker("dtStart", GroupBox1);
    dtEnd = datePicker("dtEnd", GroupBox1);
    m_filters->addWidget(lblStart);
    m_filters->addWidget(dtStart);
    m_filters->addWidget(lblEnd);
    m_filters->addWidget(dtEnd);
    // This stretch stays last in the filter row; AddQueryButton, AddFilterEdit and AddFilterWidget
    // all insert just before it.
    m_filters->addStretch();

    m_rows->setObjectName(QStringLiteral("cdsBill"));
    m_grid->setObjectName(gridName);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // m_rows is parented to the dialog and later replaced and deleted by ShowRows; the grid always
    // points at the current one.
    m_grid->setDataset(m_rows);

    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(toolbar);
    m_layout->addWidget(GroupBox1);
    m_layout->addWidget(m_grid, 1);

    // Both clicks run their handler through platform::guarded, as the first-show refresh does.
    connect(btnExcel, &QToolButton::clicked, this, [this] { platform::guarded([this] { btnExcelClick(); }); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { platform::guarded([this] { btnRefreshClick(); }); });
}

TfrmReportWindow::~TfrmReportWindow() = default;

void TfrmReportWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore from minimized.
    // Only the application's own show() runs FormShow, so restoring the window does not reset the
    // dates or refresh again.
    if (!event->spontaneous())
        platform::guarded([this] { FormShow(); });
}

void TfrmReportWindow::FormShow()
{
    const QDate today = platform::clock().today();
    dtStart->setDate(today);
    dtEnd->setDate(today);
    // click() emits clicked, so the first refresh takes the same guarded path as a user's click.
    btnRefresh->click();
}

void TfrmReportWindow::btnExcelClick()
{
    GetAllClass().Form().ExportGridToExcel(*m_grid);
}

std::optional<reports::MonthRange> TfrmReportWindow::ReadMonthRange()
{
    std::optional<reports::MonthRange> range;
    // Without AddMonthRange the spins are null, the range stays empty, and the refusal message is
    // shown. RzSpinEdit4 and RzSpinEdit3 are the end year and end month.
    if (RzSpinEdit1)
        range = reports::MonthRangeOf(
            RzSpinEdit1->value(), RzSpinEdit2->value(), RzSpinEdit4->value(), RzSpinEdit3->value());
    if (!range)
        platform::messages().messageBox(QStringLiteral("开始月份不能大于结束月份!"));
    return range;
}

bool TfrmReportWindow::ReadDateRange(QDate &first, QDate &last)
{
    first = dtStart->date();
    last = dtEnd->date();
    if (first > last) {
        platform::messages().messageBox(QStringLiteral("开始日期不能大于结束日期"));
        return false;
    }
    return true;
}

bool TfrmReportWindow::ShowRows(const std::function<void(platform::Dataset &rows)> &open)
{
    // Refreshing into a separate dataset means a failed open leaves the rows on screen untouched.
    auto *rows = new platform::Dataset(this);
    try {
        open(*rows);
    } catch (const platform::AppError &e) {
        delete rows;
        platform::messages().messageBox(e.message());
        return false;
    } catch (...) {
        delete rows;
        throw;
    }
    rows->setObjectName(QStringLiteral("cdsBill"));
    // The grid is switched to the new rows before the old ones are deleted, so it never refers to
    // a deleted dataset.
    m_grid->setDataset(rows);
    delete m_rows;
    m_rows = rows;
    return true;
}

void TfrmReportWindow::AddMonthRange()
{
    RzSpinEdit1 = spin("RzSpinEdit1", 2000, 2050, GroupBox1);
    RzSpinEdit2 = spin("RzSpinEdit2", 1, 12, GroupBox1);
    RzSpinEdit4 = spin("RzSpinEdit4", 2000, 2050, GroupBox1);
    RzSpinEdit3 = spin("RzSpinEdit3", 1, 12, GroupBox1);
    // The month controls are inserted right after dtEnd, in call order, taking the place of the
    // date pickers hidden below.
    int i = m_filters->indexOf(dtEnd) + 1;
    const auto add = [&](QWidget *w) { m_filters->insertWidget(i++, w); };
    add(new QLabel(QStringLiteral("开始月份："), GroupBox1));
    add(RzSpinEdit1);
    add(new QLabel(QStringLiteral("年"), GroupBox1));
    add(RzSpinEdit2);
    add(new QLabel(QStringLiteral("月"), GroupBox1));
    add(new QLabel(QStringLiteral("结束月份："), GroupBox1));
    add(RzSpinEdit4);
    add(new QLabel(QStringLiteral("年"), GroupBox1));
    add(RzSpinEdit3);
    add(new QLabel(QStringLiteral("月"), GroupBox1));
    // The date pickers are only hidden; they still exist and keep their dates.
    for (QWidget *w : {static_cast<QWidget *>(lblStart), static_cast<QWidget *>(dtStart),
             static_cast<QWidget *>(lblEnd), static_cast<QWidget *>(dtEnd)})
        w->hide();
}

void TfrmReportWindow::SetMonthsToCurrent()
{
    // Both months become the current month, so the range covers one month.
    const QDate today = platform::clock().today();
    RzSpinEdit1->setValue(today.year());
    RzSpinEdit4->setValue(today.year());
    RzSpinEdit2->setValue(today.month());
    RzSpinEdit3->setValue(today.month());
}

QPushButton *TfrmReportWindow::AddQueryButton(const QString &objectName, const QString &caption)
{
    auto *button = new QPushButton(caption, GroupBox1);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("color: red;"));
    // The button is inserted before the trailing stretch, so added controls line up left in the
    // order they are added.
    m_filters->insertWidget(m_filters->count() - 1, button);
    return button;
}

QLineEdit *TfrmReportWindow::AddFilterEdit(const QString &objectName, const QString &label)
{
    auto *edit = new QLineEdit(GroupBox1);
    edit->setObjectName(objectName);
    m_filters->insertWidget(m_filters->count() - 1, new QLabel(label, GroupBox1));
    m_filters->insertWidget(m_filters->count() - 1, edit);
    return edit;
}

void TfrmReportWindow::AddFilterWidget(QWidget *widget)
{
    // The widget is inserted before the trailing stretch, like the other filter controls.
    m_filters->insertWidget(m_filters->count() - 1, widget);
}

QToolButton *TfrmReportWindow::AddToolButton(const QString &objectName, const QString &caption)
{
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setMinimumSize(55, 35);
    // The button is inserted before the toolbar's stretch, so it sits right of the buttons added
    // before it.
    m_toolbar->insertWidget(m_toolbar->count() - 1, button);
    return button;
}

void TfrmReportWindow::AddBelowGrid(QWidget *widget)
{
    // The widget is appended below the grid; the grid's stretch factor of 1 still gives it all the
    // extra height.
    m_layout->addWidget(widget);
}

void TfrmReportWindow::SetDateLabels(const QString &start, const QString &end)
{
    lblStart->setText(start);
    lblEnd->setText(end);
}

void TfrmReportWindow::SetMonthToDate()
{
    const QDate today = platform::clock().today();
    // Example: on the 17th of a month the range runs from the 1st of that month to the 17th.
    dtStart->setDate(QDate(today.year(), today.month(), 1));
    dtEnd->setDate(today);
}

void TfrmReportWindow::SetFeeCaptions(const QString &secondFixedFee)
{
    const AppState &app = appState();
    // Fields the grid lacks are skipped, so one caption set serves windows with different fee
    // columns.
    const auto set = [this](const QString &field, const QString &caption) {
        if (m_grid->column(field))
            m_grid->setCaption(field, caption);
    };
    set(QStringLiteral("dsf"), app.FeeCaptions[0]);
    set(secondFixedFee, app.FeeCaptions[1]);
    // FeeCaptions index 0 is dsf and 1 is the second fixed fee; field1 to field6 take indices 2 to
    // 7, so i = 6 reads index 7.
    for (int i = 1; i <= 6; ++i)
        set(QStringLiteral("field%1").arg(i), app.FeeCaptions[1 + i]);
}

void TfrmReportWindow::SetMeterCaptions(const QStringList &fields, const QString &suffix)
{
    // At most four meters are set; each field takes the MeterNames entry at its own position.
    for (int i = 0; i < fields.size() && i < 4; ++i)
        if (m_grid->column(fields[i]))
            m_grid->setCaption(fields[i], appState().MeterNames[i] + suffix);
}

void TfrmReportWindow::SizeMoneyColumns()
{
    // room for the cell's and the header's padding and the grid line
    constexpr int kPadding = 20;
    QList<platform::GridColumn> columns = m_grid->columns();
    // Amounts are measured in the grid's font and captions in the header's, because the two fonts
    // can differ.
    const int amount = m_grid->view()->fontMetrics().horizontalAdvance(QStringLiteral("9,999,999.99"));
    const QFontMetrics header = m_grid->view()->horizontalHeader()->fontMetrics();
    for (platform::GridColumn &column : columns) {
        if (column.kind != platform::GridColumn::Kind::Money)
            continue;
        const QString caption = column.caption.isEmpty() ? column.field : column.caption;
        // Example: an amount width of 80 and a caption width of 100 give 100 + 20 = 120.
        column.width = qMax(amount, header.horizontalAdvance(caption)) + kPadding;
    }
    // The columns are copied, resized and written back in one setColumns call.
    m_grid->setColumns(columns);
}
