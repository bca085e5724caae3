/*
 * Builds and runs the usage anomaly window: a month picker with threshold labels, a grid on
 * cdsBill, and one UsageChart per meter. A query turns the threshold texts into numbers, runs
 * RunAnomalyAnalysis for the chosen year and month, and opens the result into cdsBill, which the
 * grid shows. Clicking a grid row fills the four charts with that row's room and tenant usage for
 * the chosen year. Each programmatic show resets the picker to today and refreshes the threshold
 * labels.
 */
#include "client/billing/usdyc.h"

#include "client/billing/ReadingStore.h"
#include "client/billing/UsageAnomaly.h"
#include "client/billing/UsageChart.h"
#include "client/core/AppState.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using platform::GridColumn;

// Usage column per meter, in MeterNames order. These are the same names as the usage entries
// (index 3) of meterFields below.
const char *const kUsageColumns[] = {"rsyl", "lsyl", "ydl", "mqyl"};

} // namespace

Tfrmsdyc::Tfrmsdyc(QWidget *parent)
    : QDialog(parent)
    , cdsBill(new platform::Dataset(this))
    , m_grid(new platform::DataGrid(this))
    , m_year(new QSpinBox(this))
    , m_month(new QSpinBox(this))
{
    setObjectName(QStringLiteral("frmsdyc"));
    setWindowTitle(QStringLiteral("水电异常分析"));
    resize(1100, 720);
    cdsBill->setObjectName(QStringLiteral("cdsBill"));

    auto *locate = new QGroupBox(QStringLiteral("快速定位"), this);
    auto *locateLayout = new QHBoxLayout(locate);
    m_year->setObjectName(QStringLiteral("seYear"));
    m_year->setRange(2000, 2050);
    m_month->setObjectName(QStringLiteral("seMonth"));
    m_month->setRange(1, 12);
    locateLayout->addWidget(new QLabel(QStringLiteral("月份："), locate));
    locateLayout->addWidget(m_year);
    locateLayout->addWidget(new QLabel(QStringLiteral("年"), locate));
    locateLayout->addWidget(m_month);
    locateLayout->addWidget(new QLabel(QStringLiteral("月"), locate));
    for (int i = 0; i < 4; ++i) {
        m_thresholdLabels[i] = new QLabel(locate);
        m_thresholdLabels[i]->setObjectName(QStringLiteral("lblThreshold%1").arg(i + 1));
        locateLayout->addWidget(m_thresholdLabels[i]);
    }
    auto *query = new QPushButton(QStringLiteral("查询显示"), locate);
    query->setObjectName(QStringLiteral("btnQuery"));
    auto *exportButton = new QPushButton(QStringLiteral("导出"), locate);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    // Turning off autoDefault keeps Enter in a spin box from pressing a dialog button.
    for (QPushButton *b : {query, exportButton}) {
        b->setAutoDefault(false);
        locateLayout->addWidget(b);
    }

    m_grid->setObjectName(QStringLiteral("cxGrid2"));
    GridColumn office = GridColumn::of("glc", QStringLiteral("管理处"));
    // The office column also carries the grid's row-count summary.
    office.summary = GridColumn::Summary::RowCount;
    office.summaryText = QStringLiteral("记录数：%1");
    GridColumn room = GridColumn::of("fw_code", QStringLiteral("房号"));
    QList<GridColumn> columns {office, room, GridColumn::of("fwcode", QStringLiteral("内部编码")),
        GridColumn::of("ycfx", QStringLiteral("异常分析")), GridColumn::of("lxr", QStringLiteral("联系人")),
        GridColumn::of("fwlx", QStringLiteral("房屋类型")), GridColumn::of("mj", QStringLiteral("面积")),
        GridColumn::of("jzlx", QStringLiteral("收费类型")), GridColumn::of("sbjc", QStringLiteral("设备简称")),
        GridColumn::of("qtsm", QStringLiteral("设备及其他详细说明"))};
    // One row per meter, ordered like suffixes: previous reading, current reading, previous usage,
    // usage, meter changed. For example, i = 1 and k = 3 gives column "lsyl" titled MeterNames[1]
    // + "用量". Only k = 4 becomes a check column.
    const char *const meterFields[4][5] = {
        {"uprs", "rs", "rsyl_up", "rsyl", "isrs"},
        {"upls", "ls", "lsyl_up", "lsyl", "isls"},
        {"upydl", "df", "ydl_up", "ydl", "isdb"},
        {"upmqyl", "mq", "mqyl_up", "mqyl", "ismq"},
    };
    const QString suffixes[] = {QStringLiteral("前刻度"), QStringLiteral("现刻度"), QStringLiteral("前用量"),
        QStringLiteral("用量"), QStringLiteral("换表")};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 5; ++k)
            columns << GridColumn::of(meterFields[i][k], appState().MeterNames[std::size_t(i)] + suffixes[k],
                k == 4 ? GridColumn::Kind::Check : GridColumn::Kind::Number);
    // Columns are set before the dataset is attached.
    m_grid->setColumns(columns);
    m_grid->setDataset(cdsBill);

    auto *charts = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_charts[i] = new UsageChart(appState().MeterNames[std::size_t(i)] + QStringLiteral("分析："), this);
        m_charts[i]->setObjectName(QStringLiteral("DBChart%1").arg(i + 1));
        charts->addWidget(m_charts[i]);
    }
    auto *note = new QLabel(
        QStringLiteral("水电前后月用量比大于等于异常用量，则会提示。比如设置冷水异常用量30吨，如果1月份用量20吨，"
                       "2月份用量60吨，则60－20>=30，则会显示。"),
        this);
    note->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(locate);
    // The grid gets three parts of the height and the charts row two.
    layout->addWidget(m_grid, 3);
    layout->addLayout(charts, 2);
    layout->addWidget(note);

    platform::OnClickGuarded(query, this, &Tfrmsdyc::btnQueryClick);
    connect(exportButton, &QPushButton::clicked, this,
        [this] { platform::guarded([this] { GetAllClass().Form().ExportGridToExcel(*m_grid); }); });
    // A click on any cell of a row redraws the charts for that row.
    connect(m_grid->view(), &QTableView::clicked, this, [this] { platform::guarded([this] { showChartsOfRow(); }); });
}

Tfrmsdyc::~Tfrmsdyc() = default;

void Tfrmsdyc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored. Skipping them keeps the operator's chosen month instead of resetting it to today.
    if (!event->spontaneous())
        platform::guarded([this] { FormShow(); });
}

void Tfrmsdyc::FormShow()
{
    const QDate today = platform::clock().today();
    m_year->setValue(today.year());
    m_month->setValue(today.month());
    const AppState &app = appState();
    for (int i = 0; i < 4; ++i)
        m_thresholdLabels[i]->setText(
            app.MeterNames[std::size_t(i)] + QStringLiteral("异常用量：") + app.AnomalyThresholds[std::size_t(i)]);
}

void Tfrmsdyc::btnQueryClick()
{
    const AppState &app = appState();
    const std::array<int, 4> thresholds = AnomalyThresholdsFromTexts(app.AnomalyThresholds, app.MeterNames);
    // The month key is year * 100 + month, for example 2024 and 3 give 202403.
    RunAnomalyAnalysis(m_year->value() * 100 + m_month->value(), thresholds, app.MeterNames);
    OpenAnomalies(*cdsBill);
}

void Tfrmsdyc::showChartsOfRow()
{
    // With no result open or no current row, the charts keep what they show.
    if (!cdsBill->Active() || cdsBill->Row() < 0)
        return;
    const QString room = cdsBill->FieldByName(QStringLiteral("fw_code")).AsString();
    const QString tenant = cdsBill->FieldByName(QStringLiteral("lxr")).AsString();
    // The year is read from the spin box now, so it follows any change made since the query.
    for (int i = 0; i < 4; ++i)
        m_charts[i]->setMonths(
            MonthlyUsage(QString::fromLatin1(kUsageColumns[i]), QString::number(m_year->value()), room, tenant, false));
}
