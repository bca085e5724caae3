/*
 * Shows one month's fee statistics per room, chosen by year and month spin boxes instead of the
 * base window's date range, which the constructor hides along with the base refresh button. The
 * constructor also adds a query button, a progress bar and a red note under the grid, and declares
 * the columns. Many fee and meter columns get no fixed caption there; FormShow fills them from the
 * settings. btnRefreshClick turns the spin boxes into one month number and fills the grid through
 * reports::OpenFeeStatistics, which reports its progress to the bar while it runs.
 */
#include "client/reports/uQry_sd1.h"

#include "client/reports/InputsOff.h"
#include "client/reports/ReportColumns.h"
#include "client/reports/StatisticsQueries.h"
#include "platform/base/Clock.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

using namespace reports::columns;

namespace {

// Creates a spin box owned by parent and named so it can be found by object name. QSpinBox clamps
// any later setValue into [low, high].
QSpinBox *spin(const char *name, int low, int high, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    return box;
}

} // namespace

TfrmQry_sd1::TfrmQry_sd1(QWidget *parent)
    : TfrmBase_Qry(QStringLiteral("frmQry_sd1"), parent)
{
    resize(1000, 560);
    // Queries run from BitBtn22 instead, so the inherited refresh button would only be a second
    // entry point.
    btnRefresh->hide();
    // This report works on a single month, so the inherited date labels and pickers are hidden
    // rather than removed; base code that refers to them still finds them.
    for (QWidget *w : {static_cast<QWidget *>(lblStart), static_cast<QWidget *>(dtStart),
             static_cast<QWidget *>(lblEnd), static_cast<QWidget *>(dtEnd)})
        w->hide();
    // Years are limited to 2000..2050 and months to 1..12, so the month number built in
    // btnRefreshClick always ends in 01..12.
    m_year = spin("RzSpinEdit1", 2000, 2050, GroupBox1);
    m_month = spin("RzSpinEdit2", 1, 12, GroupBox1);
    AddFilterWidget(new QLabel(QStringLiteral("统计月份："), GroupBox1));
    AddFilterWidget(m_year);
    AddFilterWidget(new QLabel(QStringLiteral("年"), GroupBox1));
    AddFilterWidget(m_month);
    AddFilterWidget(new QLabel(QStringLiteral("月"), GroupBox1));
    BitBtn22 = AddQueryButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A 0..1 range with value 0 shows an empty bar until the first progress callback sets the real
    // step count.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    AddBelowGrid(ProgressBar1);
    auto *note
        = new QLabel(QStringLiteral("有新租金额则表示该房号本月有入住，有退房金额则表示本月有退房，通过此表可知入住"
                                    "退房情况及闲置情况(实收金额为0得表示还没收费的)。"),
            this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: red;"));
    AddBelowGrid(note);

    // Columns given only a key (rsfy, field1, rs1 and so on) start without a caption; FormShow
    // sets them from the settings on every show.
    grid()->setColumns({
        counted("thismonth", QStringLiteral("抄表月份"), QStringLiteral("记录数：")),
        text("glc", QStringLiteral("管理处")),
        text("fw_code", QStringLiteral("房号")),
        text("lxr", QStringLiteral("客户名称")),
        date("xzrq", QStringLiteral("新租日期")),
        money("xzje", QStringLiteral("新租金额")),
        date("tfrq", QStringLiteral("退房日期")),
        money("tfje", QStringLiteral("退房金额")),
        money("ysje", QStringLiteral("应收金额")),
        money("ssje", QStringLiteral("财务实收")),
        money("fwzj", QStringLiteral("房租")),
        money("rsfy"),
        money("lsfy"),
        money("ydfy"),
        money("mqfy"),
        money("dsf"),
        money("swf"),
        money("field1"),
        money("field2"),
        money("field3"),
        money("field4"),
        money("field5"),
        money("field6"),
        money("znj", QStringLiteral("滞纳金")),
        number("rs1", {}),
        number("rs2", {}),
        number("rsyl", {}, true),
        number("ls1", {}),
        number("ls2", {}),
        number("lsyl", {}, true),
        number("db1", {}),
        number("db2", {}),
        number("dbyl", {}, true),
        number("mq1", {}),
        number("mq2", {}),
        number("mqyl", {}, true),
    });
    // The click runs the refresh inside platform::guarded instead of calling it bare from the Qt
    // slot.
    connect(BitBtn22, &QPushButton::clicked, this, [this] { platform::guarded([this] { btnRefreshClick(); }); });
}

void TfrmQry_sd1::FormShow()
{
    // The date comes from platform::clock() rather than the system clock directly, and both spin
    // boxes start on the current month.
    const QDate today = platform::clock().today();
    m_year->setValue(today.year());
    m_month->setValue(today.month());
    // The four meter groups are passed in the same meter order each time: fee, previous reading,
    // current reading and usage columns get the suffixes 费用, 前, 后 and 用量.
    SetFeeCaptions();
    SetMeterCaptions({QStringLiteral("rsfy"), QStringLiteral("lsfy"), QStringLiteral("ydfy"), QStringLiteral("mqfy")},
        QStringLiteral("费用"));
    SetMeterCaptions({QStringLiteral("rs1"), QStringLiteral("ls1"), QStringLiteral("db1"), QStringLiteral("mq1")},
        QStringLiteral("前"));
    SetMeterCaptions({QStringLiteral("rs2"), QStringLiteral("ls2"), QStringLiteral("db2"), QStringLiteral("mq2")},
        QStringLiteral("后"));
    SetMeterCaptions({QStringLiteral("rsyl"), QStringLiteral("lsyl"), QStringLiteral("dbyl"), QStringLiteral("mqyl")},
        QStringLiteral("用量"));
}

void TfrmQry_sd1::btnRefreshClick()
{
    // Builds the month as year * 100 + month; the lowest year 2000 with month 12 gives 200012.
    const int month = m_year->value() * 100 + m_month->value();
    // The InputsOff guard over the filter box lives until the method returns, so it covers the
    // whole query, including the event processing done in the progress callback.
    const InputsOff off(GroupBox1);
    // Resets the bar so a second query does not start from the end position of the first.
    ProgressBar1->setValue(0);
    ShowRows([&](platform::Dataset &rows) {
        // Each callback resets the range to the reported step count before setting the value, so
        // the bar follows the query even if the count changes. Processing events with user input
        // excluded repaints the bar without letting clicks or keys start anything mid-query.
        reports::OpenFeeStatistics(rows, month, [this](int done, int steps) {
            ProgressBar1->setRange(0, steps);
            ProgressBar1->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
}
