/*
 * Shows a read-only overview of tenancies: a filter bar, a tenancy list bound to cdsBill, three
 * tabs of read-only fields bound to the room, tenant and tenancy queries, and a bill list bound to
 * ADOQuery3. The local Box helper lays those fields out two label-field pairs to a row and can
 * nest one box inside another. On each non-spontaneous show, FormShow refreshes the captions,
 * reopens the room balances and then the tenancies, and loads the details of the current tenancy;
 * a click on the list loads the details again. Fee and meter captions come from appState, so their
 * labels are created blank and filled by setCaptions.
 */
#include "client/tenancy/uClient1.h"
#include "client/core/Buttons.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/tenancy/Client1Data.h"
#include "lib/AllClass.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundLookupComboBox.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using platform::GridColumn;

// Fee field names shared by the room box, the check-in box and the bill list. Slots 0 and 1 are
// null because those two fees use a different field in each place (expand13/expand14, rzds/rzqt,
// dsf/swf), so every loop over this array starts at 2.
const char *const kFeeFields[8] = {nullptr, nullptr, "field1", "field2", "field3", "field4", "field5", "field6"};
// Indexed like appState().MeterNames: entry i of the readings, the unit prices and the meter fees
// all belong to meter i, which setCaptions relies on.
const char *const kMeterReadings[4] = {"rs", "ls", "df", "mq"};
const char *const kUnitPrices[4] = {"z1", "z2", "z3", "z4"};
const char *const kMeterFees[4] = {"rsfy", "lsfy", "ydfy", "mqfy"};

// A box of read-only fields of one query, two label-field pairs to a row.
class Box
{
public:
    // Each control's object name is the box's object name, an underscore and its field, e.g.
    // GroupBox1_yj1 and GroupBox5_yj1, so the same field shown in two boxes still gets two
    // distinct names.
    Box(const char *objectName, const QString &caption, platform::Dataset *query, QWidget *parent)
        : m_box(new QGroupBox(caption, parent))
        , m_grid(new QGridLayout(m_box))
        , m_query(query)
        , m_prefix(QString::fromLatin1(objectName) + QLatin1Char('_'))
    {
        m_box->setObjectName(QString::fromLatin1(objectName));
    }

    QGroupBox *box() const { return m_box; }

    // Each adder returns its label, so the caller can keep the labels whose text is set later, as
    // it does for the fee and meter labels.
    QLabel *text(const QString &caption, const char *field)
    {
        return add(caption, shown(new platform::BoundLineEdit(m_box), field));
    }
    QLabel *date(const QString &caption, const char *field)
    {
        return add(caption, shown(new platform::BoundDateEdit(m_box), field));
    }
    // The object name comes from name rather than field because two lookups in the room box bind
    // the same field expand7 and would otherwise get the same name.
    QLabel *lookup(const QString &caption, const char *field, const char *name, platform::Dataset *rows,
        const char *key, const char *display)
    {
        auto *control = new platform::BoundLookupComboBox(m_box);
        control->setLookup(rows, QString::fromLatin1(key), QString::fromLatin1(display));
        control->bind(m_query, QString::fromLatin1(field));
        control->setReadOnly(true);
        control->setObjectName(m_prefix + QString::fromLatin1(name));
        return add(caption, control);
    }
    // A memo spans all four columns and always starts on a fresh row, even when the current row
    // holds only one pair.
    void memo(const char *field)
    {
        auto *control = shown(new platform::BoundTextEdit(m_box), field);
        control->setMaximumHeight(60);
        // For example, after three pairs m_row is 3 (row 1 half full), so the memo goes on row 2
        // and m_row becomes 6, which puts the next pair at the start of row 3.
        const int row = (m_row + 1) / 2; // the next free row
        m_grid->addWidget(control, row, 0, 1, 4);
        m_row = (row + 1) * 2;
    }
    // A box inside this one, on a row of its own.
    void nest(QGroupBox *inner)
    {
        // An odd m_row means the current row holds one pair; skipping its second slot keeps the
        // nested box on a row of its own.
        if (m_row % 2)
            ++m_row;
        m_grid->addWidget(inner, m_row / 2, 0, 1, 4);
        m_row += 2;
    }
    // The stretch goes to the first row after the filled ones, so the fields stay packed at the
    // top when the box grows.
    void addStretch() { m_grid->setRowStretch((m_row + 1) / 2, 1); }

private:
    // Every field control is bound to the box's query and made read-only, since this window only
    // shows data.
    template <class Control> Control *shown(Control *control, const char *field)
    {
        control->bind(m_query, QString::fromLatin1(field));
        control->setReadOnly(true);
        control->setObjectName(m_prefix + QString::fromLatin1(field));
        return control;
    }
    QLabel *add(const QString &caption, QWidget *control)
    {
        auto *label = new QLabel(caption, m_box);
        // m_row counts pair slots: slot n goes on row n / 2, in columns 0-1 for even n and 2-3 for
        // odd n; e.g. slot 5 lands on row 2, label in column 2, control in column 3.
        const int row = m_row / 2;
        const int col = (m_row % 2) * 2;
        m_grid->addWidget(label, row, col);
        m_grid->addWidget(control, row, col + 1);
        ++m_row;
        return label;
    }

    QGroupBox *m_box;
    QGridLayout *m_grid;
    platform::Dataset *m_query;
    QString m_prefix;
    // Slots used so far, two per grid row.
    int m_row = 0;
};

} // namespace

// The datasets and grids are children of the window and are deleted with it. The Box objects below
// are stack-only layout helpers, and their group boxes stay owned by Qt parents after the helpers
// go out of scope.
TfrmClient1::TfrmClient1(QWidget *parent)
    : QDialog(parent)
    , cdsBill(new platform::Dataset(this))
    , ADOQuery1(new platform::Dataset(this))
    , ADOQuery2(new platform::Dataset(this))
    , ADOQuery3(new platform::Dataset(this))
    , m_rooms(new platform::Dataset(this))
    , m_tenancyGrid(new platform::DataGrid(this))
    , m_billGrid(new platform::DataGrid(this))
{
    setObjectName(QStringLiteral("frmClient1"));
    setWindowTitle(QStringLiteral("信息综合查询"));
    resize(1100, 760);
    cdsBill->setObjectName(QStringLiteral("cdsBill"));
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));
    ADOQuery3->setObjectName(QStringLiteral("ADOQuery3"));

    // filters
    auto *filter = new QGroupBox(QStringLiteral("快速定位"), this);
    filter->setObjectName(QStringLiteral("GroupBox7"));
    m_nameFilter = new QLineEdit(filter);
    m_nameFilter->setObjectName(QStringLiteral("Edit1"));
    m_roomFilter = new QLineEdit(filter);
    m_roomFilter->setObjectName(QStringLiteral("Edit2"));
    auto *btnSearch = NamedButton("BitBtn22", QStringLiteral("查询显示"), filter);
    auto *btnAll = NamedButton("BitBtn2", QStringLiteral("全部数据"), filter);
    auto *btnExcel = NamedButton("btnExcel", QStringLiteral("导出数据"), filter);
    auto *filterLayout = new QHBoxLayout(filter);
    filterLayout->addWidget(new QLabel(QStringLiteral("客户名称："), filter));
    filterLayout->addWidget(m_nameFilter, 1);
    filterLayout->addWidget(new QLabel(QStringLiteral("房号："), filter));
    filterLayout->addWidget(m_roomFilter, 1);
    filterLayout->addWidget(btnSearch);
    filterLayout->addWidget(btnAll);
    filterLayout->addWidget(btnExcel);

    // the tenancies
    GridColumn balance = GridColumn::of("fw_id", QStringLiteral("欠费余额"), GridColumn::Kind::Money);
    // The balance column shows no tenancy field: it looks up the tenancy's fw_id among m_rooms' id
    // and shows that room's yskye, so m_rooms must be open before the list can show balances.
    balance.lookupDataset = m_rooms;
    balance.lookupKey = QStringLiteral("id");
    balance.lookupResult = QStringLiteral("yskye");
    m_tenancyGrid->setObjectName(QStringLiteral("cxGrid1"));
    m_tenancyGrid->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_tenancyGrid->setColumns({
        GridColumn::of("glc", QStringLiteral("管理处")),
        GridColumn::of("fw_code", QStringLiteral("房号")),
        GridColumn::of("fwcode", QStringLiteral("内部编码")),
        GridColumn::of("zkhname", QStringLiteral("客户名称")),
        GridColumn::of("sbyj", QStringLiteral("押金"), GridColumn::Kind::Money),
        GridColumn::of("fwzj", QStringLiteral("每月租金"), GridColumn::Kind::Money),
        balance,
        GridColumn::of("jzlx", QStringLiteral("收费类型")),
        GridColumn::of("startdate", QStringLiteral("合同开始日期"), GridColumn::Kind::Date),
        GridColumn::of("zjyxq", QStringLiteral("租金有效期"), GridColumn::Kind::Date),
        GridColumn::of("jfdate", QStringLiteral("结算时间"), GridColumn::Kind::Date),
        GridColumn::of("sfzh", QStringLiteral("身份证号")),
        GridColumn::of("enddate", QStringLiteral("合同结束日期"), GridColumn::Kind::Date),
        GridColumn::of("memo", QStringLiteral("入住详细说明")),
    });
    m_tenancyGrid->setDataset(cdsBill);

    // the room
    Box room("GroupBox1", QStringLiteral("房屋信息"), ADOQuery1, this);
    room.text(QStringLiteral("房号："), "code");
    room.text(QStringLiteral("内部编码："), "dxze");
    room.text(QStringLiteral("面积："), "expand1");
    room.text(QStringLiteral("租金单价："), "expand2");
    room.text(QStringLiteral("房屋押金："), "yj1");
    room.text(QStringLiteral("水电押金："), "yj2");
    room.text(QStringLiteral("设备押金："), "yj3");
    room.text(QStringLiteral("其他押金："), "yj4");
    room.text(QStringLiteral("押金合计："), "expand4");
    room.text(QStringLiteral("房屋租金："), "expand5");
    room.text(QStringLiteral("管理费单价："), "ckzj");
    room.text(QStringLiteral("管理处："), "expand30");
    room.lookup(QStringLiteral("楼栋号："), "expand7", "building", DM().cdsAdd, "expand4", "expand4");
    room.lookup(QStringLiteral("房屋地址："), "expand7", "address", DM().cdsAdd, "expand4", "code");
    room.lookup(QStringLiteral("房屋类型："), "expand8", "type", DM().cdsHx, "id", "code");
    room.memo("expand20");
    room.addStretch();

    Box roomFees("GroupBox2", QStringLiteral("房屋费用"), ADOQuery1, this);
    // The fee labels are created empty and kept, so setCaptions can fill them from the
    // application's fee names.
    m_roomFeeLabels[0] = roomFees.text(QString(), "expand13");
    m_roomFeeLabels[1] = roomFees.text(QString(), "expand14");
    for (int i = 2; i < 8; ++i)
        m_roomFeeLabels[i] = roomFees.text(QString(), kFeeFields[i]);
    for (int i = 0; i < 4; ++i)
        m_unitPriceLabels[i] = roomFees.text(QString(), kUnitPrices[i]);
    roomFees.addStretch();

    // the tenant
    Box tenant("GroupBox3", QStringLiteral("客户资料"), ADOQuery2, this);
    tenant.text(QStringLiteral("客户名称："), "name");
    tenant.text(QStringLiteral("身份证号："), "expand2");
    tenant.text(QStringLiteral("性别："), "expand1");
    tenant.text(QStringLiteral("籍贯："), "expand5");
    tenant.date(QStringLiteral("出生日期："), "expand9");
    tenant.text(QStringLiteral("银行账号："), "expand19");
    tenant.text(QStringLiteral("联系人："), "expand3");
    tenant.text(QStringLiteral("联系电话："), "expand4");
    tenant.addStretch();

    // the tenancy's check-in figures
    Box tenancy("GroupBox4", QStringLiteral("客户入住信息"), cdsBill, this);
    tenancy.date(QStringLiteral("开始日期："), "startdate");
    tenancy.date(QStringLiteral("结束日期："), "enddate");
    tenancy.text(QStringLiteral("入住时收费类型："), "jzlx_old");
    tenancy.date(QStringLiteral("入住时租金有效期："), "zjyxq");
    tenancy.date(QStringLiteral("租金递增日期："), "zjdzrq");
    Box prepaid("GroupBox5", QStringLiteral("入住预交"), cdsBill, tenancy.box());
    prepaid.text(QStringLiteral("每月租金："), "fwzj");
    prepaid.text(QStringLiteral("入住收房租天数（天）："), "rzfzts");
    // Uses the same eight fee slots as the room box, but the check-in box keeps fee 0 and fee 1 in
    // rzds and rzqt.
    m_tenancyFeeLabels[0] = prepaid.text(QString(), "rzds");
    m_tenancyFeeLabels[1] = prepaid.text(QString(), "rzqt");
    for (int i = 2; i < 8; ++i)
        m_tenancyFeeLabels[i] = prepaid.text(QString(), kFeeFields[i]);
    prepaid.text(QStringLiteral("房屋押金："), "yj1");
    prepaid.text(QStringLiteral("水电押金："), "yj2");
    prepaid.text(QStringLiteral("设备押金："), "yj3");
    prepaid.text(QStringLiteral("其他押金："), "yj4");
    prepaid.text(QStringLiteral("押金合计："), "sbyj");
    prepaid.text(QStringLiteral("入住租金："), "yjfy");
    prepaid.text(QStringLiteral("应收金额："), "ysje");
    prepaid.text(QStringLiteral("实收金额："), "hj");
    prepaid.date(QStringLiteral("财务收费日期："), "kdrq");
    // After the five dates m_row is 5; nest rounds it up to 6, so the prepaid box takes row 3 and
    // the readings box, nested next, takes row 4.
    tenancy.nest(prepaid.box());
    Box readings("GroupBox6", QStringLiteral("刻度初始化"), cdsBill, tenancy.box());
    for (int i = 0; i < 4; ++i)
        m_readingLabels[i] = readings.text(QString(), kMeterReadings[i]);
    tenancy.nest(readings.box());

    auto *details = new QTabWidget(this);
    details->setObjectName(QStringLiteral("PageControl1"));
    auto *roomPage = new QWidget(details);
    auto *roomLayout = new QHBoxLayout(roomPage);
    // The room box gets three parts of the width and its fee box two; adding both boxes to this
    // page's layout moves them from the window onto the page.
    roomLayout->addWidget(room.box(), 3);
    roomLayout->addWidget(roomFees.box(), 2);
    // the pages scroll, so the lists keep their room
    auto page = [details](QWidget *content) {
        auto *scroll = new QScrollArea(details);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        return scroll;
    };
    // Each tab takes the title of its box, so the tab name and the box caption are always the same
    // text.
    details->addTab(page(roomPage), room.box()->title());
    details->addTab(page(tenant.box()), tenant.box()->title());
    details->addTab(page(tenancy.box()), tenancy.box()->title());

    // the bills of the tenancy
    m_billGrid->setObjectName(QStringLiteral("cxGrid2"));
    m_billGrid->view()->setObjectName(QStringLiteral("cxGrid2DBTableView1"));
    QList<GridColumn> billColumns = {
        GridColumn::of("thismonth", QStringLiteral("抄表月份")),
        GridColumn::of("jzlx", QStringLiteral("收费类型")),
        GridColumn::of("ysje", QStringLiteral("应收金额"), GridColumn::Kind::Money),
        GridColumn::of("ssje", QStringLiteral("实收金额"), GridColumn::Kind::Money),
        GridColumn::of("yskye", QStringLiteral("欠费余额"), GridColumn::Kind::Money),
        GridColumn::of("fwzj", QStringLiteral("房屋租金"), GridColumn::Kind::Money),
    };
    // The bill columns run meter fees, then fee 0 (dsf), fee 1 (swf), then the custom fees. Their
    // captions are blank here and are set by setCaptions, which matches them by field name.
    for (const char *field : kMeterFees)
        billColumns << GridColumn::of(field, QString(), GridColumn::Kind::Money);
    billColumns << GridColumn::of("dsf", QString(), GridColumn::Kind::Money)
                << GridColumn::of("swf", QString(), GridColumn::Kind::Money);
    for (int i = 2; i < 8; ++i)
        billColumns << GridColumn::of(kFeeFields[i], QString(), GridColumn::Kind::Money);
    billColumns << GridColumn::of("zjyxq", QStringLiteral("租金有效期"), GridColumn::Kind::Date)
                << GridColumn::of("znj", QStringLiteral("滞纳金"), GridColumn::Kind::Money)
                << GridColumn::of("cldate", QStringLiteral("财务收费日期"), GridColumn::Kind::Date);
    m_billGrid->setColumns(billColumns);
    m_billGrid->setDataset(ADOQuery3);

    // The tenancy list gets three parts of the spare height and the bill list two; the filter bar
    // and the detail tabs get none of it.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(m_tenancyGrid, 3);
    layout->addWidget(details);
    layout->addWidget(m_billGrid, 2);

    platform::OnClickGuarded(btnAll, this, &TfrmClient1::BitBtn2Click);
    platform::OnClickGuarded(btnSearch, this, &TfrmClient1::BitBtn22Click);
    platform::OnClickGuarded(btnExcel, this, &TfrmClient1::btnExcelClick);
    // A click on any cell, in whichever column, reloads the details.
    connect(m_tenancyGrid->view(), &QTableView::clicked, this,
        [this] { platform::guarded([this] { TenancyCellClick(); }); });

    // Captions are set here so the window is labelled before its first show; FormShow sets them
    // again on every show.
    setCaptions();
}

void TfrmClient1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the program asks for reload data; a spontaneous show, such as the window system
    // restoring a minimised window, keeps the rows already loaded.
    if (!event->spontaneous())
        FormShow();
}

// Fee names 0 to 7 go to the fee labels of both boxes and to the bill columns. Meter names 0 to 3
// go to the unit-price labels, the reading labels and the meter-fee columns. Each label gets a
// full-width colon appended, while the meter-fee columns get 费用 instead.
void TfrmClient1::setCaptions()
{
    const AppState &app = appState();
    const QString colon = QStringLiteral("：");
    for (int i = 0; i < 8; ++i) {
        m_roomFeeLabels[i]->setText(app.FeeCaptions[i] + colon);
        m_tenancyFeeLabels[i]->setText(app.FeeCaptions[i] + colon);
    }
    m_billGrid->setCaption(QStringLiteral("dsf"), app.FeeCaptions[0] + colon);
    m_billGrid->setCaption(QStringLiteral("swf"), app.FeeCaptions[1] + colon);
    for (int i = 2; i < 8; ++i)
        m_billGrid->setCaption(QString::fromLatin1(kFeeFields[i]), app.FeeCaptions[i] + colon);
    for (int i = 0; i < 4; ++i) {
        m_unitPriceLabels[i]->setText(app.MeterNames[i] + QStringLiteral("单价："));
        m_readingLabels[i]->setText(app.MeterNames[i] + QStringLiteral("刻度："));
        m_billGrid->setCaption(QString::fromLatin1(kMeterFees[i]), app.MeterNames[i] + QStringLiteral("费用"));
    }
}

// BitBtn2Click and loadDetails share one guarded block, so if opening the lists throws, the
// details are not loaded either.
void TfrmClient1::FormShow()
{
    setCaptions();
    platform::guarded([this] {
        BitBtn2Click();
        // An empty tenancy list leaves the room, tenant and bill queries as they were.
        if (!cdsBill->IsEmpty())
            loadDetails();
    });
}

void TfrmClient1::BitBtn2Click()
{
    // The room balances are opened first because the list's balance column looks them up.
    OpenRoomBalances(*m_rooms);
    OpenCurrentTenancies(*cdsBill);
}

void TfrmClient1::BitBtn22Click()
{
    OpenRoomBalances(*m_rooms);
    // The room-number filter is passed before the name filter.
    OpenTenanciesMatching(*cdsBill, m_roomFilter->text(), m_nameFilter->text());
}

void TfrmClient1::btnExcelClick()
{
    // Only the tenancy list is exported; the bill list is not.
    GetAllClass().Form().ExportGridToExcel(*m_tenancyGrid);
}

void TfrmClient1::TenancyCellClick()
{
    // A click on an unopened or empty list does nothing, so the detail queries keep their last
    // rows.
    if (cdsBill->Active() && !cdsBill->IsEmpty())
        loadDetails();
}

void TfrmClient1::loadDetails()
{
    // FormShow and TenancyCellClick both call this only when cdsBill has rows; OpenTenancyDetails
    // receives cdsBill together with the room, tenant and bill queries.
    OpenTenancyDetails(*cdsBill, *ADOQuery1, *ADOQuery2, *ADOQuery3);
}
