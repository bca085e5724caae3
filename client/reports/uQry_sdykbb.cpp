/*
 * One window class for both master meter summaries: the meter passed to the protected constructor
 * picks the meter column and income captions and, at query time, which of the settings' four meter
 * flags to send. Months come from the base month range, and each query replaces the grid's rows
 * with reports::OpenMeterTotals.
 */
#include "client/reports/uQry_sdykbb.h"

#include "client/core/AppState.h"
#include "client/reports/ReportColumns.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QPushButton>
#include <QToolButton>

using namespace reports::columns;

TfrmQry_sdykbb::TfrmQry_sdykbb(const QString &objectName, reports::MasterMeter meter, QWidget *parent)
    : TfrmBase_Qry(objectName, parent)
    , m_meter(meter)
{
    btnRefresh->hide();
    AddMonthRange();
    BitBtn22 = AddQueryButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"));
    // The meter kind only chooses the two captions here; the query picks up the kind again from
    // m_meter.
    const bool water = meter == reports::MasterMeter::Water;
    grid()->setColumns({
        text("glc", QStringLiteral("管理处")),
        text("thismonth", QStringLiteral("抄表月份")),
        text("zsb", water ? QStringLiteral("总水表") : QStringLiteral("总电表")),
        money("sfsr", water ? QStringLiteral("水费收入") : QStringLiteral("电费收入")),
    });
    connect(BitBtn22, &QPushButton::clicked, this, [this] { platform::guarded([this] { btnRefreshClick(); }); });
}

void TfrmQry_sdykbb::FormShow()
{
    // The months are set before the base FormShow runs, so whatever that base step does already
    // sees the current month.
    SetMonthsToCurrent();
    TfrmBase_Qry::FormShow();
}

void TfrmQry_sdykbb::btnRefreshClick()
{
    const std::optional<reports::MonthRange> range = ReadMonthRange();
    // An empty result from ReadMonthRange leaves the grid as it was.
    if (!range)
        return;
    const AppState &app = appState();
    // Copies the four flags for the matching meter kind; the water and power summaries each read
    // their own array.
    const std::array<bool, 4> meters
        = m_meter == reports::MasterMeter::Water ? app.WaterSummaryMeters : app.PowerSummaryMeters;
    ShowRows([&](platform::Dataset &rows) { reports::OpenMeterTotals(rows, *range, m_meter, meters); });
}
