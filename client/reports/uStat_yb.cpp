/*
 * Monthly fee report with three views of the same month range, all due, paid and arrears, each
 * button calling ShowView with its view. Rows whose total arrears are above half a cent get a
 * highlight style. The print button sends m_print, named cdsTzd, with a fixed template and SQL to
 * PrintTemplate, but only when cdsBill is open and holds rows. FormShow sets both months to the
 * current month before the base show runs.
 */
#include "client/reports/uStat_yb.h"

#include "client/core/DataModule.h"
#include "client/core/PrintReport.h"
#include "client/reports/ReportColumns.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>

using namespace reports::columns;

// m_print is owned by the window through its QObject parent and exists from construction, so
// cdsTzd() never returns null.
TfrmStat_yb::TfrmStat_yb(QWidget *parent)
    : TfrmBase_Stat(QStringLiteral("frmStat_yb"), parent)
    , m_print(new platform::Dataset(this))
{
    resize(932, 489);
    m_print->setObjectName(QStringLiteral("cdsTzd"));
    btnRefresh->hide();
    ToolButton4 = AddToolButton(QStringLiteral("ToolButton4"), QStringLiteral("打印月报表"));
    AddMonthRange();
    BitBtn22 = AddQueryButton(QStringLiteral("BitBtn22"), QStringLiteral("全部显示"));
    BitBtn2 = AddQueryButton(QStringLiteral("BitBtn2"), QStringLiteral("实收显示"));
    BitBtn1 = AddQueryButton(QStringLiteral("BitBtn1"), QStringLiteral("欠费显示"));

    // the bands "应收", "本月实收" and "欠费" lead the captions of their columns
    grid()->setColumns({
        text("thismonth", QStringLiteral("抄表月份")),
        text("fw_code", QStringLiteral("房号")),
        text("khname", QStringLiteral("客户名称")),
        text("lxdh", QStringLiteral("联系电话")),
        money("ys_zj", QStringLiteral("应收租金")),
        money("ys_sd", QStringLiteral("应收水电")),
        money("ys_qt", QStringLiteral("应收其他")),
        money("ys_hj", QStringLiteral("应收合计")),
        money("ss_zj", QStringLiteral("本月实收租金")),
        money("ss_sd", QStringLiteral("本月实收水电")),
        money("ss_qt", QStringLiteral("本月实收其他")),
        money("ss_znj", QStringLiteral("本月实收滞纳金")),
        money("ss_hj", QStringLiteral("本月实收合计")),
        money("qf_zj", QStringLiteral("欠费租金")),
        money("qf_sd", QStringLiteral("欠费水电")),
        money("qf_qt", QStringLiteral("欠费其他")),
        money("qf_hj", QStringLiteral("欠费合计")),
    });
    // The style is copied once from the fourth entry of DM().RowStyles (index 2); later changes to
    // that entry do not reach this grid.
    const RowStyle style = DM().RowStyles[2];
    grid()->addRowStyle(
        [](platform::Dataset &rows, int row) {
            // The column is looked up on each call; if the result has no qf_hj column the index is
            // negative and no row is styled.
            const int column = rows.FieldIndex(QStringLiteral("qf_hj"));
            // The 0.005 threshold ignores rounding residue: 0.004 left owing is not highlighted,
            // 0.01 is.
            return column >= 0 && rows.Value(row, column).toDouble() > 0.005;
        },
        {style.Background, style.Text});

    // Wraps a member handler in platform::guarded for a button click. The handler pointer is
    // copied into the connected lambda, so it stays valid after this helper lambda ends.
    const auto guardedClick = [this](QAbstractButton *button, void (TfrmStat_yb::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
            [this, handler] { platform::guarded([&] { (this->*handler)(); }); });
    };
    guardedClick(BitBtn22, &TfrmStat_yb::btnRefreshClick);
    guardedClick(BitBtn2, &TfrmStat_yb::BitBtn2Click);
    guardedClick(BitBtn1, &TfrmStat_yb::BitBtn1Click);
    guardedClick(ToolButton4, &TfrmStat_yb::ToolButton4Click);
}

void TfrmStat_yb::FormShow()
{
    // Months are set before the base FormShow so any query it starts uses the current month.
    SetMonthsToCurrent();
    TfrmBase_Stat::FormShow();
}

void TfrmStat_yb::ShowView(reports::MonthlyView view)
{
    const std::optional<reports::MonthRange> range = ReadMonthRange();
    // An unreadable month range leaves the grid and the current view unchanged.
    if (!range)
        return;
    ShowRows([&](platform::Dataset &rows) { reports::OpenMonthlyFees(rows, *range, view); });
}

void TfrmStat_yb::ToolButton4Click()
{
    // Nothing is printed when the bill dataset is closed or holds no rows.
    if (!cdsBill()->Active() || cdsBill()->IsEmpty())
        return;
    PrintJob job;
    job.TemplateFile = QStringLiteral("Monthly-fee-statements.frf");
    job.Data = m_print;
    job.Sql = reports::MonthlyStatementSql();
    // The no-row message is cleared, so PrintTemplate receives an empty text for that case.
    job.NoRowMessage.clear();
    PrintTemplate(job);
}
