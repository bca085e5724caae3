/*
 * Meter-reading browser. The constructor lays out a month range, room-code and internal-code
 * filters, a query button and the grid columns, and shades the rows of paid bills. FormShow sets
 * the months and the meter captions and then runs the base show. The query button reads the month
 * range and, when it is valid, passes it with both filter texts to reports::OpenMeterReadings
 * through ShowRows.
 */
#include "client/reports/uQry_cb.h"

#include "client/core/DataModule.h"
#include "client/reports/BrowserQueries.h"
#include "client/reports/ReportColumns.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace reports::columns;

TfrmQry_cb::TfrmQry_cb(QWidget *parent)
    : TfrmBase_Qry(QStringLiteral("frmQry_cb"), parent)
{
    resize(900, 500);
    // The base refresh button is hidden; BitBtn22, connected at the end of the constructor, runs
    // btnRefreshClick instead.
    btnRefresh->hide();
    AddMonthRange();
    edtCheck = AddFilterEdit(QStringLiteral("edtCheck"), QStringLiteral("房号："));
    Edit1 = AddFilterEdit(QStringLiteral("Edit1"), QStringLiteral("内部编码："));
    BitBtn22 = AddQueryButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"));
    // The meter columns (rs, rsyl and so on) start without captions; FormShow gives them their
    // captions through SetMeterCaptions.
    grid()->setColumns({
        counted("thismonth", QStringLiteral("抄表月份"), QStringLiteral("抄表数：")),
        text("glc", QStringLiteral("管理处")),
        text("fw_code", QStringLiteral("房号")),
        text("fwcode", QStringLiteral("内部编码")),
        text("upthismonth", QStringLiteral("上次抄表月份")),
        platform::GridColumn::lookup(QStringLiteral("kh_id"), QStringLiteral("客户名称"), DM().cdsClient,
            QStringLiteral("id"), QStringLiteral("name")),
        text("lx", QStringLiteral("收费类型")),
        money("fwzj", QStringLiteral("房屋租金"), false),
        text("jfdate", QStringLiteral("结算时间")),
        number("rs", {}),
        number("rsyl", {}, true),
        number("ls", {}),
        number("lsyl", {}, true),
        number("df", {}),
        number("ydl", {}, true),
        number("mq", {}),
        number("mqyl", {}, true),
        text("oprman_cb", QStringLiteral("抄表人")),
        platform::GridColumn::of(
            QStringLiteral("isover"), QStringLiteral("是否缴费"), platform::GridColumn::Kind::Check),
    });
    // The style is copied here, so its colours are fixed at construction.
    const RowStyle style = DM().RowStyles[1];
    grid()->addRowStyle(
        [](platform::Dataset &rows, int row) {
            // The column is looked up by name for each row, so a dataset without isover (index -1)
            // leaves every row unstyled instead of failing.
            const int column = rows.FieldIndex(QStringLiteral("isover"));
            return column >= 0 && rows.Value(row, column).toInt() != 0;
        },
        {style.Background, style.Text});
    platform::OnClickGuarded(BitBtn22, this, &TfrmQry_cb::btnRefreshClick);
}

void TfrmQry_cb::FormShow()
{
    // The months and captions are set before the base FormShow runs.
    SetMonthsToCurrent();
    SetMeterCaptions({QStringLiteral("rs"), QStringLiteral("ls"), QStringLiteral("df"), QStringLiteral("mq")},
        QStringLiteral("刻度"));
    SetMeterCaptions({QStringLiteral("rsyl"), QStringLiteral("lsyl"), QStringLiteral("ydl"), QStringLiteral("mqyl")},
        QStringLiteral("用量"));
    TfrmBase_Qry::FormShow();
}

void TfrmQry_cb::btnRefreshClick()
{
    const std::optional<reports::MonthRange> range = ReadMonthRange();
    // No valid range means no query, and the grid keeps what it showed.
    if (!range)
        return;
    const QString room = edtCheck->text();
    const QString internal = Edit1->text();
    ShowRows([&](platform::Dataset &rows) { reports::OpenMeterReadings(rows, *range, room, internal); });
}
