/*
 * Runs a multi-tab analysis dialog whose tab positions are fixed by the Tab enum and must match
 * the order of addTab calls in the constructor. The Profit, Vacancy, RentInTransit, Deposits and
 * TenantTypes pages have their own builders and query methods. The six date-range pages share
 * dateTab and runDateTab, and m_dateTabs keyed by tab index holds each one's pickers, chart,
 * datasets, open function and optional caption setter. Each tab change, and the first show, goes
 * through RzPageControl1Change, which presets that tab's inputs and runs its query. Query failures
 * reach platform::guarded after the chart has been cleared or redrawn.
 */
#include "client/reports/uylfx.h"

#include "client/core/AppState.h"
#include "client/reports/AnalysisChart.h"
#include "client/reports/AnalysisColumns.h"
#include "client/reports/InputsOff.h"
#include "client/reports/ReportQuery.h"
#include "client/reports/VacancyQueries.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Each value is the position of its page in RzPageControl1; adding or reordering pages without
// updating this enum sends tab changes to the wrong query.
enum Tab {
    Profit = 0,
    Vacancy = 1,
    RentInTransit = 2,
    DailyRent = 3,
    Penalties = 4,
    CheckIns = 5,
    CheckOuts = 6,
    Deposits = 7,
    OtherIncome = 8,
    OtherExpenses = 9,
    TenantTypes = 10,
};

// A vacant day of the vacancy table is drawn red.
class VacantDayDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only a cell whose displayed text is exactly "1" turns red; any other value, including an
        // empty cell, keeps the default background.
        if (index.data(Qt::DisplayRole).toString() == QStringLiteral("1"))
            option->backgroundBrush = QColor(255, 0, 0);
    }
};

// Same helper as in the fee statistics report: a named spin box clamped to [low, high].
QSpinBox *spin(const char *name, int low, int high, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    return box;
}

QPushButton *queryButton(const char *name, QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("查询显示"), parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a QDialog, push buttons are auto-default by default and take the Enter key when focused;
    // turning that off keeps Enter from firing queries.
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("color: red;"));
    return button;
}

QDateEdit *datePicker(const QString &name, QWidget *parent)
{
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    // A fixed yyyy-MM-dd format, so the display does not follow the system locale.
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return picker;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

platform::Dataset *rowsNamed(const char *name, QObject *parent)
{
    auto *rows = new platform::Dataset(parent);
    rows->setObjectName(QString::fromLatin1(name));
    return rows;
}

// Captions from the settings: the meter columns followed by the suffix, then the fixed and custom fees.
void setSettingCaptions(platform::DataGrid *grid, const QStringList &meters, const QString &suffix,
    const QString &firstFee, const QString &secondFee)
{
    const AppState &app = appState();
    // meters must hold four keys, in the order of MeterNames.
    for (int i = 0; i < 4; ++i)
        grid->setCaption(meters[i], app.MeterNames[size_t(i)] + suffix);
    grid->setCaption(firstFee, app.FeeCaptions[0]);
    grid->setCaption(secondFee, app.FeeCaptions[1]);
    // FeeCaptions[0] and [1] go to the two fixed fees and FeeCaptions[2..7] to field1..field6;
    // field3, for example, gets FeeCaptions[4].
    for (int i = 1; i <= 6; ++i)
        grid->setCaption(QStringLiteral("field%1").arg(i), app.FeeCaptions[size_t(1 + i)]);
}

// The handler is copied into the connection, and the context object means Qt drops the connection
// when that object is destroyed.
template <class F> void connectGuarded(QPushButton *button, QObject *context, F handler)
{
    QObject::connect(button, &QPushButton::clicked, context, [handler] { platform::guarded(handler); });
}

} // namespace

// All datasets are created in the initializer list with the dialog as parent, so every page
// builder called from the body can already bind grids to them.
Tfrm_ylfx::Tfrm_ylfx(QWidget *parent)
    : QDialog(parent)
    , RzPageControl1(new QTabWidget(this))
    , ProgressBar1(new QProgressBar(this))
    , cdsStat1(rowsNamed("cdsStat1", this))
    , cdsStat2(rowsNamed("cdsStat2", this))
    , cdsStat21(rowsNamed("cdsStat21", this))
    , cdsStat22(rowsNamed("cdsStat22", this))
    , cdsStat23(rowsNamed("cdsStat23", this))
    , cdsStat24(rowsNamed("cdsStat24", this))
    , m_vacancy(rowsNamed("cdsVacancy", this))
    , m_transit(rowsNamed("cdsTransit", this))
    , m_deposits(rowsNamed("cdsDeposits", this))
    , cdsStat3(rowsNamed("cdsStat3", this))
    , m_tenants(rowsNamed("cdsTenants", this))
    , m_rooms(rowsNamed("cdsRooms", this))
{
    setObjectName(QStringLiteral("frm_ylfx"));
    resize(1000, 680);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The initial range 0..5 is only a placeholder; btn_xzClick resets the range before its query.
    ProgressBar1->setRange(0, 5);
    ProgressBar1->setValue(0);

    using namespace reports;
    RzPageControl1->addTab(profitTab(), QStringLiteral("盈利分析"));
    RzPageControl1->addTab(vacancyTab(), QStringLiteral("房屋闲置分析"));
    RzPageControl1->addTab(rentInTransitTab(), QStringLiteral("当前在途租金"));
    // open and setCaptions are looked up only at run time, so assigning them around the dateTab
    // call is safe. setCaptions reads m_dateTabs[...].grid when called, after dateTab has stored
    // the grid.
    m_dateTabs[DailyRent].open = OpenDailyRent;
    m_dateTabs[DailyRent].setCaptions = [this] {
        setSettingCaptions(m_dateTabs[DailyRent].grid, {"rsfy", "lsfy", "ydfy", "mqfy"}, QStringLiteral("费用"),
            QStringLiteral("dsf"), QStringLiteral("swf"));
    };
    RzPageControl1->addTab(
        dateTab(DailyRent, QStringLiteral("sz"), QStringLiteral("收费开始日期："), QStringLiteral("收费结束日期："),
            new AnalysisChart(AnalysisChart::Kind::Line, QStringLiteral("每月收租分析"), QStringLiteral("财务实收"),
                QStringLiteral("日期")),
            "cxGrid1", "BitBtn2",
            QStringLiteral(
                "没收费的不计算在内（既租户交钱功能里没点收费按钮的数据，为欠费或未缴费的数据不计算在内）。")),
        QStringLiteral("每月收租分析"));
    // Penalties gets no caption setter; RzPageControl1Change checks for one before calling.
    m_dateTabs[Penalties].open = OpenPenalties;
    RzPageControl1->addTab(
        dateTab(Penalties, QStringLiteral("wyj"), QStringLiteral("退房开始日期："), QStringLiteral("退房结束日期："),
            new AnalysisChart(AnalysisChart::Kind::Line, QStringLiteral("违约金分析"), QStringLiteral("违约金"),
                QStringLiteral("日期")),
            "cxGrid4", "BitBtn3",
            QStringLiteral("财务退还金额为0，表示意外退房(既租户突然搬走，不要押金也不缴纳费用的情况)。")),
        QStringLiteral("违约金分析"));
    m_dateTabs[CheckIns].open = OpenCheckInFrequency;
    m_dateTabs[CheckIns].setCaptions = [this] {
        setSettingCaptions(m_dateTabs[CheckIns].grid, {"rs", "ls", "df", "mq"}, QStringLiteral("刻度"),
            QStringLiteral("rzds"), QStringLiteral("rzqt"));
    };
    RzPageControl1->addTab(
        dateTab(CheckIns, QStringLiteral("rz"), QStringLiteral("合同开始日期："), QStringLiteral("合同结束日期："),
            new AnalysisChart(AnalysisChart::Kind::Line, QStringLiteral("入住频率分析"), QStringLiteral("入住户数"),
                QStringLiteral("日期")),
            "cxGrid5", "BitBtn4", QString()),
        QStringLiteral("入住频率分析"));
    m_dateTabs[CheckOuts].open = OpenCheckOutFrequency;
    m_dateTabs[CheckOuts].setCaptions = [this] {
        setSettingCaptions(m_dateTabs[CheckOuts].grid, {"rsfy", "lsfy", "ydfy", "mqfy"}, QStringLiteral("费用"),
            QStringLiteral("dsf"), QStringLiteral("swf"));
    };
    RzPageControl1->addTab(
        dateTab(CheckOuts, QStringLiteral("tf"), QStringLiteral("退房开始日期："), QStringLiteral("退房结束日期："),
            new AnalysisChart(AnalysisChart::Kind::Line, QStringLiteral("退房频率分析"), QStringLiteral("退房户数"),
                QStringLiteral("日期")),
            "cxGrid6", "BitBtn5", QString()),
        QStringLiteral("退房频率分析"));
    RzPageControl1->addTab(depositTab(), QStringLiteral("目前押金分析"));
    // Both money-type tabs share OpenMoneyTypes and differ only in the fixed type number passed, 8
    // here and 23 for expenses.
    m_dateTabs[OtherIncome].open = [](platform::Dataset &pie, platform::Dataset &rows, const QDate &first,
                                       const QDate &last) { OpenMoneyTypes(pie, rows, 8, first, last); };
    RzPageControl1->addTab(
        dateTab(OtherIncome, QStringLiteral("qtsr"), QStringLiteral("收费开始日期："), QStringLiteral("收费结束日期："),
            new AnalysisChart(AnalysisChart::Kind::Pie, QStringLiteral("其他收入分析")), "cxGrid9", "BitBtn7",
            QString()),
        QStringLiteral("其他收入分析"));
    m_dateTabs[OtherExpenses].open = [](platform::Dataset &pie, platform::Dataset &rows, const QDate &first,
                                         const QDate &last) { OpenMoneyTypes(pie, rows, 23, first, last); };
    RzPageControl1->addTab(dateTab(OtherExpenses, QStringLiteral("qtzc"), QStringLiteral("收费开始日期："),
                               QStringLiteral("收费结束日期："),
                               new AnalysisChart(AnalysisChart::Kind::Pie, QStringLiteral("其他支出分析")), "cxGrid15",
                               "BitBtn10", QString()),
        QStringLiteral("其他支出分析"));
    RzPageControl1->addTab(tenantTab(), QStringLiteral("企业类型分析"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RzPageControl1, 1);
    layout->addWidget(ProgressBar1);

    // Tab changes run inside platform::guarded, so a failing query is handled there instead of
    // escaping the signal.
    connect(RzPageControl1, &QTabWidget::currentChanged, this,
        [this](int index) { platform::guarded([this, index] { RzPageControl1Change(index); }); });
}

Tfrm_ylfx::~Tfrm_ylfx() = default;

void Tfrm_ylfx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore from minimized;
    // only a show requested by the program runs FormShow and its queries.
    if (!event->spontaneous())
        platform::guarded([this] { FormShow(); });
}

AnalysisChart *Tfrm_ylfx::chart(int tab) const
{
    // Vacancy, RentInTransit and Deposits have no chart, so for them, and for unknown indices,
    // this returns null.
    if (tab == Profit)
        return DBChart8;
    if (tab == TenantTypes)
        return m_tenantChart;
    return m_dateTabs.contains(tab) ? m_dateTabs[tab].chart : nullptr;
}

platform::DataGrid *Tfrm_ylfx::addGrid(const char *name, const QList<platform::GridColumn> &columns, QWidget *parent)
{
    auto *grid = new platform::DataGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    // Grids are read-only and select whole rows.
    grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setColumns(columns);
    return grid;
}

// The grid pointer is captured by the export handler, and the grid must stay alive as long as the
// button can be clicked; here both live on the same page.
QPushButton *Tfrm_ylfx::exportButton(
    const char *name, const QString &caption, platform::DataGrid *grid, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    connectGuarded(button, this, [grid] { GetAllClass().Form().ExportGridToExcel(*grid); });
    return button;
}

QWidget *Tfrm_ylfx::profitTab()
{
    using namespace reports::analysis;
    auto *page = new QWidget(this);
    auto *box = new QGroupBox(QStringLiteral("分析周期"), page);
    auto *inputs = new QHBoxLayout(box);
    // RzSpinEdit1/2 are the start year and month, and RzSpinEdit4/3 the end year and month, in
    // that order.
    RzSpinEdit1 = spin("RzSpinEdit1", 2000, 2050, box);
    RzSpinEdit2 = spin("RzSpinEdit2", 1, 12, box);
    RzSpinEdit4 = spin("RzSpinEdit4", 2000, 2050, box);
    RzSpinEdit3 = spin("RzSpinEdit3", 1, 12, box);
    btn_yl = queryButton("btn_yl", box);
    inputs->addWidget(new QLabel(QStringLiteral("开始月份："), box));
    inputs->addWidget(RzSpinEdit1);
    inputs->addWidget(new QLabel(QStringLiteral("年"), box));
    inputs->addWidget(RzSpinEdit2);
    inputs->addWidget(new QLabel(QStringLiteral("月"), box));
    inputs->addWidget(new QLabel(QStringLiteral("结束月份："), box));
    inputs->addWidget(RzSpinEdit4);
    inputs->addWidget(new QLabel(QStringLiteral("年"), box));
    inputs->addWidget(RzSpinEdit3);
    inputs->addWidget(new QLabel(QStringLiteral("月"), box));
    inputs->addWidget(btn_yl);

    DBChart8 = new AnalysisChart(
        AnalysisChart::Kind::Line, QStringLiteral("盈利分析"), QStringLiteral("财务实收"), QStringLiteral("月份"));
    DBChart8->setObjectName(QStringLiteral("DBChart8"));
    auto *details = new QTabWidget(page);
    details->setObjectName(QStringLiteral("ProfitDetails"));
    // Each detail grid is bound to its dataset once here; btn_ylClick refills those datasets, and
    // the grids follow.
    const auto detail = [&](const char *name, const Columns &columns, platform::Dataset *rows, const QString &title) {
        platform::DataGrid *grid = addGrid(name, columns, details);
        grid->setDataset(rows);
        details->addTab(grid, title);
        return grid;
    };
    platform::DataGrid *income
        = detail("cxGrid10", ProfitIncomeColumns(false), cdsStat2, QStringLiteral("其他收入明细"));
    platform::DataGrid *bills
        = detail("cxGrid12", ProfitBillColumns(), cdsStat21, QStringLiteral("租金水电及管理费等收入明细"));
    platform::DataGrid *expenses
        = detail("cxGrid11", ProfitIncomeColumns(true), cdsStat22, QStringLiteral("其他支出明细"));
    detail("cxGrid13", ProfitCheckInColumns(), cdsStat23, QStringLiteral("客户入住明细"));
    detail("cxGrid14", ProfitCheckOutColumns(), cdsStat24, QStringLiteral("租户退房明细"));
    // Only three of the five detail grids get an export button; the check-in and check-out details
    // have none.
    inputs->addWidget(exportButton("BitBtn14", QStringLiteral("导出其他收入"), income, box));
    inputs->addWidget(exportButton("BitBtn13", QStringLiteral("导出租金水电"), bills, box));
    inputs->addWidget(exportButton("BitBtn1", QStringLiteral("导出其他支出"), expenses, box));
    inputs->addStretch();

    auto *split = new QSplitter(Qt::Vertical, page);
    split->addWidget(DBChart8);
    split->addWidget(details);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(split, 1);
    layout->addWidget(
        note(QStringLiteral("这里的租金水电管理费用的收入包括抄表未收费的数据，这里根据抄表月份进行核算（没抄表的"
                            "房号不计算在内，没抄表的为在途租金）。"),
            page));
    connectGuarded(btn_yl, this, [this] { btn_ylClick(); });
    return page;
}

QWidget *Tfrm_ylfx::vacancyTab()
{
    auto *page = new QWidget(this);
    auto *box = new QGroupBox(QStringLiteral("分析周期"), page);
    auto *inputs = new QHBoxLayout(box);
    RzSpinEdit5 = spin("RzSpinEdit5", 2000, 2050, box);
    RzSpinEdit6 = spin("RzSpinEdit6", 1, 12, box);
    Edit1 = new QLineEdit(box);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    btn_xz = queryButton("btn_xz", box);
    platform::DataGrid *grid = addGrid("cxGrid2", reports::analysis::VacancyColumns(), page);
    grid->setDataset(m_vacancy);
    auto *red = new VacantDayDelegate(grid);
    // Day d of the month is column 2 + d, so day 1 is column 3 and day 31 column 33; one delegate,
    // owned by the grid, serves all 31 columns.
    for (int d = 1; d <= 31; ++d)
        grid->view()->setItemDelegateForColumn(2 + d, red);
    inputs->addWidget(new QLabel(QStringLiteral("统计月份："), box));
    inputs->addWidget(RzSpinEdit5);
    inputs->addWidget(new QLabel(QStringLiteral("年"), box));
    inputs->addWidget(RzSpinEdit6);
    inputs->addWidget(new QLabel(QStringLiteral("月"), box));
    inputs->addWidget(new QLabel(QStringLiteral("管理处："), box));
    inputs->addWidget(Edit1);
    inputs->addWidget(btn_xz);
    inputs->addWidget(exportButton("btnExcel", QStringLiteral("导出"), grid, box));
    inputs->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(grid, 1);
    connectGuarded(btn_xz, this, [this] { btn_xzClick(); });
    return page;
}

QWidget *Tfrm_ylfx::rentInTransitTab()
{
    auto *page = new QWidget(this);
    platform::DataGrid *grid = addGrid("cxGrid3", reports::analysis::RentInTransitColumns(), page);
    grid->setDataset(m_transit);
    // The bar has no parent until addLayout takes it into the page layout.
    auto *bar = new QHBoxLayout;
    bar->addWidget(exportButton("BitBtn8", QStringLiteral("导出"), grid, page));
    bar->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(grid, 1);
    layout->addWidget(
        note(QStringLiteral("分析目前本月还有多少租金可以收取，方便企业进行金钱的合理最大化使用(注意windows系统"
                            "日期要正确)。"),
            page));
    return page;
}

QWidget *Tfrm_ylfx::depositTab()
{
    auto *page = new QWidget(this);
    platform::DataGrid *grid = addGrid("cxGrid7", reports::analysis::DepositColumns(), page);
    grid->setDataset(m_deposits);
    auto *bar = new QHBoxLayout;
    bar->addWidget(exportButton("BitBtn6", QStringLiteral("导出"), grid, page));
    bar->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(grid, 1);
    return page;
}

QWidget *Tfrm_ylfx::tenantTab()
{
    auto *page = new QWidget(this);
    m_tenantChart = new AnalysisChart(AnalysisChart::Kind::Pie, QStringLiteral("企业类型分析"));
    m_tenantChart->setObjectName(QStringLiteral("DBChart_qy"));
    // TenantColumns receives m_rooms, which showTenants reloads before each tenant query.
    platform::DataGrid *grid = addGrid("cxGrid8", reports::analysis::TenantColumns(m_rooms), page);
    grid->setDataset(m_tenants);
    auto *bar = new QHBoxLayout;
    const auto button = [&](const char *name, const QString &caption, reports::TenantSelection selection) {
        auto *b = new QPushButton(caption, page);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        // The selection is copied into the handler, so each of the three buttons keeps its own.
        connectGuarded(b, this, [this, selection] { showTenants(selection); });
        bar->addWidget(b);
    };
    button("btn_zh", QStringLiteral("全部企业"), reports::TenantSelection::All);
    button("BitBtn11", QStringLiteral("目前在租企业"), reports::TenantSelection::Current);
    button("BitBtn12", QStringLiteral("已退房企业"), reports::TenantSelection::Former);
    bar->addWidget(exportButton("BitBtn9", QStringLiteral("导出"), grid, page));
    bar->addStretch();
    auto *split = new QSplitter(Qt::Vertical, page);
    split->addWidget(m_tenantChart);
    split->addWidget(grid);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    return page;
}

QWidget *Tfrm_ylfx::dateTab(int index, const QString &suffix, const QString &startLabel, const QString &endLabel,
    AnalysisChart *chart, const char *gridName, const char *exportName, const QString &noteText)
{
    // The record for this index is created or reused in m_dateTabs and filled with the page's
    // widgets and datasets.
    DateTab &tab = m_dateTabs[index];
    auto *page = new QWidget(this);
    tab.start = datePicker(QStringLiteral("dtStart_") + suffix, page);
    tab.end = datePicker(QStringLiteral("dtEnd_") + suffix, page);
    tab.chart = chart;
    // The chart is created without a parent by the caller and becomes the page's child here.
    chart->setParent(page);
    chart->setObjectName(QStringLiteral("DBChart_") + suffix);
    // Both datasets belong to the dialog, not the page; chartRows feeds only the chart, rows feeds
    // the grid.
    tab.chartRows = new platform::Dataset(this);
    tab.rows = new platform::Dataset(this);
    using namespace reports::analysis;
    // The four fixed date tabs have their own column sets; any other index falls through to the
    // money-type columns, with the expense variant only for OtherExpenses.
    const Columns columns = index == DailyRent ? DailyRentColumns()
        : index == Penalties                   ? PenaltyColumns()
        : index == CheckIns                    ? CheckInColumns()
        : index == CheckOuts                   ? CheckOutColumns()
                                               : MoneyTypeColumns(index == OtherExpenses);
    tab.grid = addGrid(gridName, columns, page);
    tab.grid->setDataset(tab.rows);
    // qPrintable's pointer lives only until the end of this statement; queryButton copies it into
    // the object name before returning.
    QPushButton *query = queryButton(qPrintable(QStringLiteral("btn_") + suffix), page);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(startLabel, page));
    bar->addWidget(tab.start);
    bar->addWidget(new QLabel(endLabel, page));
    bar->addWidget(tab.end);
    bar->addWidget(query);
    bar->addWidget(exportButton(exportName, QStringLiteral("导出"), tab.grid, page));
    bar->addStretch();
    auto *split = new QSplitter(Qt::Vertical, page);
    split->addWidget(chart);
    split->addWidget(tab.grid);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    if (!noteText.isEmpty())
        layout->addWidget(note(noteText, page));
    connectGuarded(query, this, [this, index, query] {
        // Focus moves to the button before the query runs.
        query->setFocus();
        runDateTab(index);
    });
    return page;
}

void Tfrm_ylfx::FormShow()
{
    {
        // Blocking signals keeps setCurrentIndex from firing the tab query itself; the explicit
        // call below then runs the profit query exactly once, even when Profit was already the
        // current tab and no change signal would fire.
        const QSignalBlocker quiet(RzPageControl1);
        RzPageControl1->setCurrentIndex(Profit);
    }
    RzPageControl1Change(Profit);
}

void Tfrm_ylfx::RzPageControl1Change(int index)
{
    const QDate today = platform::clock().today();
    switch (index) {
    case Profit:
        // Profit covers January of the current year up to the current month.
        RzSpinEdit1->setValue(today.year());
        RzSpinEdit2->setValue(1);
        RzSpinEdit4->setValue(today.year());
        RzSpinEdit3->setValue(today.month());
        btn_ylClick();
        break;
    case Vacancy:
        RzSpinEdit5->setValue(today.year());
        RzSpinEdit6->setValue(today.month());
        btn_xzClick();
        break;
    case RentInTransit:
        runRentInTransit();
        break;
    case Deposits:
        runDeposits();
        break;
    case TenantTypes:
        showTenants(reports::TenantSelection::All);
        break;
    default:
        // Any index without a date tab, such as -1 when no tab is current, is ignored.
        if (m_dateTabs.contains(index)) {
            DateTab &tab = m_dateTabs[index];
            // Date tabs run from the first day of the current month to today, and their captions
            // are reapplied on every visit.
            tab.start->setDate(QDate(today.year(), today.month(), 1));
            tab.end->setDate(today);
            if (tab.setCaptions)
                tab.setCaptions();
            runDateTab(index);
        }
        break;
    }
}

void Tfrm_ylfx::btn_ylClick()
{
    btn_yl->setFocus();
    // Both ends use the year * 100 + month form; nothing checks that the start comes before the
    // end.
    const int first = RzSpinEdit1->value() * 100 + RzSpinEdit2->value();
    const int last = RzSpinEdit4->value() * 100 + RzSpinEdit3->value();
    try {
        reports::OpenProfit({*cdsStat1, *cdsStat2, *cdsStat21, *cdsStat22, *cdsStat23, *cdsStat24}, first, last);
    } catch (...) {
        // On failure the chart is cleared so it does not keep the previous period, then the
        // exception goes on to the guarded caller.
        DBChart8->clear();
        throw;
    }
    DBChart8->show(*cdsStat1);
}

void Tfrm_ylfx::btn_xzClick()
{
    btn_xz->setFocus();
    const int year = RzSpinEdit5->value();
    const int month = RzSpinEdit6->value();
    const QString office = Edit1->text();
    // The InputsOff guard over the whole tab control lasts until the vacancy query returns,
    // including the event processing in the callback.
    const InputsOff off(RzPageControl1);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    // As in the fee statistics report, the callback resets the range, sets the value and repaints
    // without handling user input.
    reports::OpenVacancy(*m_vacancy, year, month, office, [this](int done, int total) {
        ProgressBar1->setRange(0, total);
        ProgressBar1->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void Tfrm_ylfx::runRentInTransit()
{
    reports::OpenRentInTransit(*m_transit, platform::clock().today());
}

void Tfrm_ylfx::runDeposits()
{
    reports::OpenCurrentDeposits(*m_deposits);
}

void Tfrm_ylfx::runDateTab(int index)
{
    DateTab &tab = m_dateTabs[index];
    try {
        // The open function fills chartRows for the chart and rows for the grid from the two
        // picker dates.
        tab.open(*tab.chartRows, *tab.rows, tab.start->date(), tab.end->date());
    } catch (...) {
        // On failure the chart is still redrawn from whatever chartRows holds, before rethrowing.
        tab.chart->show(*tab.chartRows);
        throw;
    }
    tab.chart->show(*tab.chartRows);
}

void Tfrm_ylfx::showTenants(reports::TenantSelection selection)
{
    // m_rooms is reloaded before every tenant query so the grid's columns read current room data.
    reports::OpenRows(*m_rooms, QStringLiteral("select id, code from baseinfo where flag = 4"));
    try {
        reports::OpenTenantTypes(*cdsStat3, *m_tenants, selection);
    } catch (...) {
        // The chart is redrawn with the same arguments on failure as on success, then the
        // exception is passed on.
        m_tenantChart->show(*cdsStat3, QStringLiteral("xx"));
        throw;
    }
    m_tenantChart->show(*cdsStat3, QStringLiteral("xx"));
}
