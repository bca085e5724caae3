/*
 * Builds the home page: eight tabs of buttons, counter labels and data grids over datasets created
 * unopened in the constructor. A tab's datasets are opened each time that tab becomes current,
 * through LoadPage. Buttons are wired later: BindToActions links named buttons to main-window
 * actions, SetDirectWindow registers openers for the direct buttons, and ApplyRights recomputes
 * every button's enabled state from the actions, the registered openers and the home-page rules of
 * the rights table. The live page is reachable through frmMain_tp and receives HomeCounters
 * through a registered callback; the destructor clears both. A one-second timer updates the clock
 * and refreshes the calendar when the date changes.
 */
#include "client/core/uMain_tp.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridFormat.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using platform::DataGrid;
using platform::Dataset;
using platform::GridColumn;
using platform::GridRowStyle;

namespace {

// Set at the end of the constructor and cleared by the destructor only while it still points to
// that page, so it holds the most recently constructed page still alive.
TfrmMain_tp *g_homePage = nullptr;

// These helpers build a column from a Latin-1 field name and a caption; money, date and number
// also set the column kind.
GridColumn col(const char *field, const QString &caption)
{
    return GridColumn::of(QString::fromLatin1(field), caption);
}

GridColumn money(const char *field, const QString &caption)
{
    return GridColumn::of(QString::fromLatin1(field), caption, GridColumn::Kind::Money);
}

GridColumn date(const char *field, const QString &caption)
{
    return GridColumn::of(QString::fromLatin1(field), caption, GridColumn::Kind::Date);
}

GridColumn number(const char *field, const QString &caption)
{
    return GridColumn::of(QString::fromLatin1(field), caption, GridColumn::Kind::Number);
}

// The footer under the column shows the number of rows of the list after the text.
GridColumn counted(GridColumn c, const QString &text)
{
    c.summary = GridColumn::Summary::RowCount;
    // The %1 placeholder is what the grid fills with the row count.
    c.summaryText = text + QStringLiteral("%1");
    return c;
}

GridColumn summed(GridColumn c)
{
    c.summary = GridColumn::Summary::Sum;
    return c;
}

// The key columns' own style.
GridRowStyle keyColumnStyle()
{
    return {GridRowStyle::fromBgr(0x00FFFF00), GridRowStyle::fromBgr(0x00FF0000)};
}

// The data module's second highlight style.
GridRowStyle highlightStyle()
{
    // Without a data module, fixed fallback colours are used instead.
    if (HasDM())
        return {DM().RowStyles[1].Background, DM().RowStyles[1].Text};
    return {GridRowStyle::fromBgr(0x00C0DCC0), GridRowStyle::fromBgr(0x00000080)};
}

// Rows whose field holds a number not above the limit.
std::function<bool(Dataset &, int)> atMost(const char *field, int limit)
{
    const QString name = QString::fromLatin1(field);
    return [name, limit](Dataset &ds, int row) {
        // The field is looked up by name on every call. A missing field or a value that is not a
        // number gives no highlight. For atMost("ts", 5), a value of 5 is highlighted, 6 is not,
        // and an empty value is not.
        const int column = ds.FieldIndex(name);
        if (column < 0)
            return false;
        const std::optional<double> number = platform::gridformat::toNumber(ds.Value(row, column));
        return number && *number <= limit;
    };
}

QGroupBox *titled(const QString &title, QWidget *content)
{
    // The group box has no parent; it is owned by whatever layout or splitter it is added to.
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(content);
    return box;
}

// Maps a button objectName to an action objectName for BindToActions. RzBitBtn6, 12, 31 and 32 are
// not listed; buildFlowPage wires them itself. RzBitBtn18 to 30 are the office-page buttons.
const QList<TfrmMain_tp::ActionButton> kActionButtons = {
    {"RzBitBtn8", "act_client_fw"},
    {"RzBitBtn1", "act_sf_cb"},
    {"RzBitBtn3", "act_sf"},
    {"RzBitBtn2", "act_df"},
    {"RzBitBtn5", "act_client_fh"},
    {"RzBitBtn7", "act_other_sbpc"},
    {"RzBitBtn10", "act_other_wh"},
    {"RzBitBtn11", "act_other_khsj"},
    {"RzBitBtn17", "act_client_lr"},
    {"RzBitBtn4", "act_help_about"},
    {"RzBitBtn9", "act_ylfx"},
    {"RzBitBtn15", "act_rzyskjs"},
    {"RzBitBtn16", "act_szyskjs"},
    {"RzBitBtn13", "act_dx"},
    {"RzBitBtn14", "act_plcb"},
    {"RzBitBtn18", "act_aq"},
    {"RzBitBtn19", "act_zxyj"},
    {"RzBitBtn20", "act_wtr"},
    {"RzBitBtn21", "act_khyd"},
    {"RzBitBtn22", "act_sq_gg"},
    {"RzBitBtn23", "act_base_gzqk"},
    {"RzBitBtn24", "act_gzzb"},
    {"RzBitBtn25", "act_gzzb1"},
    {"RzBitBtn26", "act_ldrwxd"},
    {"RzBitBtn27", "act_gzlxd"},
    {"RzBitBtn28", "act_wy_fwgs"},
    {"RzBitBtn29", "act_ygckrw"},
    {"RzBitBtn30", "act_base_gzqksp"},
};

} // namespace

TfrmMain_tp *frmMain_tp()
{
    return g_homePage;
}

const QList<TfrmMain_tp::ActionButton> &TfrmMain_tp::ActionButtons()
{
    return kActionButtons;
}

TfrmMain_tp::TfrmMain_tp(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain_tp"));
    setWindowTitle(QStringLiteral("主页"));

    // Every dataset is a child of the page and stays unopened until LoadPage opens it for its tab.
    m_kf = query("cdsKf");
    m_qzbj = query("cdsQzbj");
    m_dq = query("cdsDq");
    m_dyRz = query("cdsDyRz");
    m_wcb = query("cdsWcb");
    m_wcb1 = query("cdsWcb1");
    m_ycb = query("cdsYcb");
    m_zjdz = query("cdsZjdz");
    m_zjbj = query("cdszjbj");
    m_tenants = query("cdsLookupClient");
    m_rooms = query("cdsLookupFw");
    m_buildings = query("cdsLookupAdd");
    m_roomTypes = query("cdsLookupHx");

    // LoadPage, setTabVisible and the counter labels address tabs by the page index constants, so
    // the addTab order must stay in step with those constants.
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("RzPageControl1"));
    m_pages->addTab(buildFlowPage(), QStringLiteral("业务流程"));
    m_pages->addTab(buildOfficePage(), QStringLiteral("办公管理"));
    m_pages->addTab(buildVacantPage(), QStringLiteral("空房查看"));
    m_pages->addTab(buildAlarmPage(), QStringLiteral("报警提醒"));
    m_pages->addTab(buildCheckInPage(), QStringLiteral("当月入住"));
    m_pages->addTab(buildReadingPage(), QStringLiteral("抄表提醒"));
    m_pages->addTab(buildRentChangePage(), QStringLiteral("租金变化"));
    m_pages->addTab(buildRentIncreasePage(), QStringLiteral("租金递增"));
    // The rent-change tab is hidden, but its data still loads if the tab is made current by code.
    m_pages->setTabVisible(RentChangePage, false);
    m_pages->setCurrentIndex(FlowPage);
    // a list that fails to load is reported and the page stays usable
    connect(m_pages, &QTabWidget::currentChanged, this,
        [this](int index) { platform::guarded([this, index] { LoadPage(index); }); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // Both calls use m_kfGrid, m_wcbGrid, m_zjdzGrid, m_qzbjGrid and m_dqGrid, so they must follow
    // the page builders above.
    applyCaptions();
    applyKeyColumnStyles();

    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("clockTimer"));
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &TfrmMain_tp::updateClock);
    m_clockTimer->start();
    // Called once directly so the clock is not blank during the first second.
    updateClock();

    g_homePage = this;
    // The QPointer lets the registered callback outlive the page; once the page is gone, the
    // callback does nothing.
    SetHomeCountersView([page = QPointer<TfrmMain_tp>(this)](const HomeCounters &counters) {
        if (page)
            page->ShowCounters(counters);
    });
}

TfrmMain_tp::~TfrmMain_tp()
{
    // Only the page that is still registered clears the pointer and the callback, so destroying an
    // older page does not unhook a newer one.
    if (g_homePage == this) {
        g_homePage = nullptr;
        SetHomeCountersView({});
    }
}

Dataset *TfrmMain_tp::query(const char *name)
{
    return new Dataset(QString::fromLatin1(name), QString(), 1, this);
}

DataGrid *TfrmMain_tp::grid(const char *name, Dataset *dataset, QWidget *parent)
{
    auto *g = new DataGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setDataset(dataset);
    return g;
}

QPushButton *TfrmMain_tp::button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(40);
    return b;
}

QLabel *TfrmMain_tp::counterLabel(const char *name, const QString &caption, int page, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setCursor(Qt::PointingHandCursor);
    // Clicks on the label are handled in eventFilter, and m_labelPages records which tab each
    // label opens.
    label->installEventFilter(this);
    m_labelPages.insert(label, page);
    return label;
}

QWidget *TfrmMain_tp::buildFlowPage()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);

    auto *flow = new QGroupBox(QStringLiteral("业务流程"), page);
    auto *buttons = new QGridLayout(flow);
    struct Caption
    {
        const char *name;
        const char *text;
    };
    static const Caption flowButtons[] = {
        {"RzBitBtn8", "房屋信息"},
        {"RzBitBtn17", "客户资料"},
        {"RzBitBtn2", "订房登记"},
        {"RzBitBtn1", "每月抄表"},
        {"RzBitBtn14", "批量抄表"},
        {"RzBitBtn3", "租户交钱"},
        {"RzBitBtn15", "补入住费用"},
        {"RzBitBtn16", "补收租费用"},
        {"RzBitBtn13", "短信群发收费通知"},
        {"RzBitBtn5", "信息综合查询"},
        {"RzBitBtn7", "其他收入"},
        {"RzBitBtn10", "其他支出"},
        {"RzBitBtn11", "客户事件"},
        {"RzBitBtn9", "盈利分析图解"},
        {"RzBitBtn4", "供应商"},
        {"RzBitBtn31", "房屋信息强行变更"},
        {"RzBitBtn32", "房屋信息顺序调整"},
        {"RzBitBtn12", "数据清零"},
        {"RzBitBtn6", "软件安装目录定位"},
    };
    QHash<QString, QPushButton *> made;
    // Three buttons per row: i = 4 lands at row 1, column 1, and the 19 buttons fill six rows plus
    // one button on the seventh.
    int i = 0;
    for (const Caption &c : flowButtons) {
        QPushButton *b = button(c.name, QString::fromUtf8(c.text), flow);
        made.insert(b->objectName(), b);
        buttons->addWidget(b, i / 3, i % 3);
        ++i;
    }
    // Opens the application folder, with no action or rights check.
    connect(made.value(QStringLiteral("RzBitBtn6")), &QPushButton::clicked, this,
        [] { platform::messages().openFolder(appState().AppPath); });
    // These three buttons open a window class directly. They start disabled and are enabled by
    // ApplyRights only once SetDirectWindow has registered an opener for their class.
    m_directButtons.insert(made.value(QStringLiteral("RzBitBtn12")), QStringLiteral("TfrmSjql"));
    m_directButtons.insert(made.value(QStringLiteral("RzBitBtn31")), QStringLiteral("TfrmYskbg"));
    m_directButtons.insert(made.value(QStringLiteral("RzBitBtn32")), QStringLiteral("TfrmFwsx"));
    for (auto it = m_directButtons.cbegin(); it != m_directButtons.cend(); ++it) {
        // The class name is copied into the lambda, so the handler does not depend on the map
        // entry.
        const QString windowClass = it.value();
        connect(it.key(), &QPushButton::clicked, this,
            [this, windowClass] { platform::guarded([this, windowClass] { openDirect(windowClass); }); });
        it.key()->setEnabled(false);
    }
    layout->addWidget(flow, 3);

    auto *side = new QVBoxLayout;
    m_clock = new QLabel(page);
    m_clock->setObjectName(QStringLiteral("RxClock1"));
    m_clock->setAlignment(Qt::AlignCenter);
    QFont clockFont = m_clock->font();
    clockFont.setPointSize(clockFont.pointSize() * 2);
    m_clock->setFont(clockFont);
    side->addWidget(m_clock);
    m_calendar = new QLabel(page);
    m_calendar->setObjectName(QStringLiteral("DateTimePicker1"));
    m_calendar->setAlignment(Qt::AlignCenter);
    side->addWidget(m_calendar);

    auto *counters = new QGroupBox(page);
    auto *counterLayout = new QVBoxLayout(counters);
    // A click on each label switches to the given tab; for example, Label1 opens the reading page.
    counterLayout->addWidget(counterLabel("Label9", ArrearsCaption(), AlarmPage, counters));
    counterLayout->addWidget(counterLabel("Label10", ContractsDueCaption(), AlarmPage, counters));
    counterLayout->addWidget(counterLabel("Label1", ReadingsDueCaption(), ReadingPage, counters));
    counterLayout->addWidget(counterLabel("Label12", VacantRoomsCaption(), VacantPage, counters));
    counterLayout->addWidget(counterLabel("Label4", RentIncreasesCaption(), RentIncreasePage, counters));
    side->addWidget(counters);

    // Without a data module, the notices grid has no dataset.
    DataGrid *notices = grid("cxGridGg", HasDM() ? DM().cdsSq_gg : nullptr, page);
    notices->setColumns({col("code", QStringLiteral("公告标题")), col("expand1", QStringLiteral("发布部门")),
        col("name", QStringLiteral("发布人")), date("expand15", QStringLiteral("发布时间")),
        col("expand20", QStringLiteral("公告内容"))});
    side->addWidget(titled(QStringLiteral("今日公告"), notices), 1);
    layout->addLayout(side, 2);
    return page;
}

QWidget *TfrmMain_tp::buildOfficePage()
{
    auto *page = new QWidget;
    auto *buttons = new QGridLayout(page);
    static const char *const captions[]
        = {"安全隐患检查", "装修押金收入", "委托人信息登记表", "客户异动登记", "公告管理", "工作请示", "工作周报录入",
            "工作周报查看", "领导任务下达", "工作联系单", "服务公司登记", "员工查看任务", "工作审批"};
    // Names run from RzBitBtn18 to RzBitBtn30, four per row; i = 12 lands at row 3, column 0. The
    // stretch on row 4 keeps the buttons at the top.
    for (int i = 0; i < 13; ++i) {
        const QByteArray name = "RzBitBtn" + QByteArray::number(18 + i);
        buttons->addWidget(button(name.constData(), QString::fromUtf8(captions[i]), page), i / 4, i % 4);
    }
    buttons->setRowStretch(4, 1);
    return page;
}

QWidget *TfrmMain_tp::buildVacantPage()
{
    auto *page = new QWidget;
    m_kfGrid = grid("cxGridKf", m_kf, page);
    // The eight money columns start with empty captions; applyCaptions fills them from appState's
    // FeeCaptions.
    m_kfGrid->setColumns({counted(col("expand30", QStringLiteral("管理处")), QStringLiteral("空房数：")),
        GridColumn::lookup("expand7", QStringLiteral("楼栋号"), m_buildings, "expand4", "expand4"),
        col("code", QStringLiteral("房号")), col("expand18", QStringLiteral("出租类型")),
        GridColumn::lookup("expand8", QStringLiteral("房屋类型"), m_roomTypes, "id", "code"),
        col("expand1", QStringLiteral("面积")), col("expand2", QStringLiteral("朝向")),
        col("expand4", QStringLiteral("押金")), col("expand5", QStringLiteral("房屋租金")),
        money("expand13", QString()), money("expand14", QString()), money("field1", QString()),
        money("field2", QString()), money("field3", QString()), money("field4", QString()), money("field5", QString()),
        money("field6", QString()), col("expand20", QStringLiteral("设备及其他详细说明"))});
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(titled(QStringLiteral("空房信息浏览"), m_kfGrid));
    return page;
}

QWidget *TfrmMain_tp::buildAlarmPage()
{
    auto *page = new QWidget;
    m_qzbjGrid = grid("cxGridQzbj", m_qzbj, page);
    m_qzbjGrid->setColumns({counted(col("glc", QStringLiteral("管理处")), QStringLiteral("欠费数：")),
        number("thismonth", QStringLiteral("抄表月份")), number("jfdate", QStringLiteral("结算时间(号)")),
        number("upthismonth", QStringLiteral("上次抄表月份")), col("fw_code", QStringLiteral("房号")),
        number("ts", QStringLiteral("欠费天数")), date("zjyxq", QStringLiteral("租金有效期")),
        GridColumn::lookup("kh_id", QStringLiteral("联系人"), m_tenants, "id", "name"),
        GridColumn::lookup("kh_id", QStringLiteral("联系电话"), m_tenants, "id", "expand4")});

    m_dqGrid = grid("cxGridDq", m_dq, page);
    m_dqGrid->setColumns({counted(col("glc", QStringLiteral("管理处")), QStringLiteral("房间数：")),
        GridColumn::lookup("fw_id", QStringLiteral("房号"), m_rooms, "id", "code"),
        GridColumn::lookup("kh_id", QStringLiteral("客户名称"), m_tenants, "id", "name"),
        GridColumn::lookup("kh_id", QStringLiteral("联系电话"), m_tenants, "id", "expand4"),
        number("zpq", QStringLiteral("租赁期(月)")), money("sbyj", QStringLiteral("押金")),
        number("jznum", QStringLiteral("居住人数")), money("fwzj", QStringLiteral("房屋租金")),
        number("jfdate", QStringLiteral("结算时间")), date("enddate", QStringLiteral("结束居住日期")),
        number("cy", QStringLiteral("到期月差")), date("startdate", QStringLiteral("开始居住日期"))});
    // Contract rows whose cy value is zero or negative get the highlight style.
    m_dqGrid->addRowStyle(atMost("cy", 0), highlightStyle());

    auto *menuAdd = new QAction(QStringLiteral("欠费报警导出"), page);
    menuAdd->setObjectName(QStringLiteral("menuAdd"));
    menuAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // With this context, Ctrl+A and Ctrl+D work only while the focus is inside the alarm page.
    menuAdd->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(menuAdd, &QAction::triggered, this, [this] { exportGrid(*m_qzbjGrid); });
    auto *menuDel = new QAction(QStringLiteral("合同到期报警导出"), page);
    menuDel->setObjectName(QStringLiteral("menuDel"));
    menuDel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    menuDel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(menuDel, &QAction::triggered, this, [this] { exportGrid(*m_dqGrid); });
    page->addAction(menuAdd);
    page->addAction(menuDel);
    // Both grids share one menu builder that offers both exports; the row argument is ignored.
    auto popup = [menuAdd, menuDel](QMenu &menu, int) {
        menu.addAction(menuAdd);
        menu.addAction(menuDel);
        menu.addSeparator();
    };
    m_qzbjGrid->setContextMenuHook(popup);
    m_dqGrid->setContextMenuHook(popup);

    auto *split = new QSplitter(Qt::Vertical, page);
    split->addWidget(titled(QStringLiteral("欠租报警(点鼠标右键导出)"), m_qzbjGrid));
    split->addWidget(titled(QStringLiteral("合同到期报警(点鼠标右键导出)"), m_dqGrid));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(split);
    return page;
}

QWidget *TfrmMain_tp::buildCheckInPage()
{
    auto *page = new QWidget;
    DataGrid *g = grid("cxGridDyRz", m_dyRz, page);
    // The deposit, check-in rent and received-amount columns show a sum in the footer.
    g->setColumns({counted(col("glc", QStringLiteral("管理处")), QStringLiteral("入住数：")),
        col("fw_code", QStringLiteral("房号")), col("zkhname", QStringLiteral("客户名称")),
        money("fwzj", QStringLiteral("房屋租金")), col("jzlx", QStringLiteral("收费类型")),
        summed(money("sbyj", QStringLiteral("押金"))), summed(money("yjfy", QStringLiteral("入住租金"))),
        number("jfdate", QStringLiteral("结算时间")), date("zjyxq", QStringLiteral("租金有效期")),
        date("startdate", QStringLiteral("合同开始日期")), date("enddate", QStringLiteral("合同结束日期")),
        summed(money("hj", QStringLiteral("财务实收"))), date("kdrq", QStringLiteral("收费日期"))});
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(g);
    return page;
}

QWidget *TfrmMain_tp::buildReadingPage()
{
    auto *page = new QWidget;
    m_wcbGrid = grid("cxGridWcb", m_wcb, page);
    m_wcbGrid->setColumns({counted(col("glc", QStringLiteral("管理处")), QStringLiteral("抄表数：")),
        col("fw_code", QStringLiteral("房号")), col("zkhname", QStringLiteral("客户名称")),
        GridColumn::lookup("kh_id", QStringLiteral("联系电话"), m_tenants, "id", "expand4"),
        money("fwzj", QStringLiteral("房屋租金")), number("jfdate", QStringLiteral("结算时间")),
        date("zjyxq", QStringLiteral("租金有效期")), date("startdate", QStringLiteral("合同开始日期")),
        col("jzlx", QStringLiteral("收费类型")), date("kdrq", QStringLiteral("入住收费日期")),
        date("enddate", QStringLiteral("合同结束日期")), number("ts", QStringLiteral("天数差")),
        number("rs", QString()), number("rsyl", QString()), number("ls", QString()), number("lsyl", QString()),
        number("df", QString()), number("ydl", QString()), number("mq", QString()), number("mqyl", QString())});
    // Reading rows whose ts value is 5 or less get the highlight style.
    m_wcbGrid->addRowStyle(atMost("ts", 5), highlightStyle());

    auto *excel = new QAction(QStringLiteral("导出抄表提醒数据"), page);
    excel->setObjectName(QStringLiteral("Excel1"));
    connect(excel, &QAction::triggered, this, [this] { exportGrid(*m_wcbGrid); });
    m_wcbGrid->setContextMenuHook([excel](QMenu &menu, int) { menu.addAction(excel); });

    DataGrid *notDue = grid("cxGridWcb1", m_wcb1, page);
    notDue->setColumns({counted(col("glc", QStringLiteral("管理处")), QStringLiteral("房间数：")),
        col("fw_code", QStringLiteral("房号")), col("zkhname", QStringLiteral("客户名称")),
        money("fwzj", QStringLiteral("房屋租金")), date("zjyxq", QStringLiteral("租金有效期")),
        number("jfdate", QStringLiteral("结算时间")), date("startdate", QStringLiteral("合同开始日期")),
        col("jzlx", QStringLiteral("收费类型")), date("kdrq", QStringLiteral("收费日期")),
        date("enddate", QStringLiteral("合同结束日期"))});
    DataGrid *read = grid("cxGridYcb", m_ycb, page);
    read->setColumns({counted(col("glc", QStringLiteral("管理处")), QStringLiteral("房间数：")),
        col("fw_code", QStringLiteral("房号")), col("lxr", QStringLiteral("客户名称"))});

    m_busy = new QProgressBar(page);
    m_busy->setObjectName(QStringLiteral("Animate2"));
    // A 0 to 0 range makes the bar an indeterminate busy indicator.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->hide();

    auto *bottom = new QSplitter(Qt::Horizontal);
    bottom->addWidget(titled(QStringLiteral("本月不需抄表的房号信息"), notDue));
    bottom->addWidget(titled(QStringLiteral("本月已抄表房号信息"), read));
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(titled(
        QStringLiteral("今天要抄表的房号信息(点鼠标右键导出)-------只处理当月的报警，不处理跨月报警"), m_wcbGrid));
    split->addWidget(bottom);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_busy);
    layout->addWidget(split);
    return page;
}

QWidget *TfrmMain_tp::buildRentChangePage()
{
    auto *page = new QWidget;
    m_zjdzGrid = grid("cxGridZjdz", m_zjdz, page);
    m_zjdzGrid->setColumns({counted(col("glc", QStringLiteral("管理处")), QStringLiteral("房间数：")),
        col("fw_code", QStringLiteral("房号")), col("zkhname", QStringLiteral("客户名称")),
        money("ckzj", QStringLiteral("参考租金")), money("fwzj", QStringLiteral("房屋租金")),
        money("zjc", QStringLiteral("租金差")), col("jzlx", QStringLiteral("收费类型")),
        money("sbyj", QStringLiteral("押金")), money("yjfy", QStringLiteral("入住租金")),
        date("startdate", QStringLiteral("合同开始日期")), date("enddate", QStringLiteral("合同结束日期")),
        col("kdr", QStringLiteral("收费人")), date("kdrq", QStringLiteral("收费日期"))});
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_zjdzGrid);
    return page;
}

QWidget *TfrmMain_tp::buildRentIncreasePage()
{
    auto *page = new QWidget;
    DataGrid *g = grid("cxGridZjbj", m_zjbj, page);
    g->setColumns({col("glc", QStringLiteral("管理处")), col("fw_code", QStringLiteral("房号")),
        col("zkhname", QStringLiteral("主要客户")), money("fwzj", QStringLiteral("每月租金")),
        date("zjdzrq", QStringLiteral("租金递增日期")), date("startdate", QStringLiteral("合同开始日期")),
        number("jfdate", QStringLiteral("结算时间")), date("zjyxq", QStringLiteral("租金有效期")),
        date("enddate", QStringLiteral("合同结束日期")), col("jzlx", QStringLiteral("收费类型")),
        date("kdrq", QStringLiteral("收费日期"))});

    // Builds a wrapped, framed note label placed beside the grid.
    auto note = [page](const char *name, const QString &text) {
        auto *label = new QLabel(text, page);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setFrameShape(QFrame::StyledPanel);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMargin(6);
        return label;
    };
    auto *notes = new QVBoxLayout;
    notes->addWidget(note("RentIncreaseSteps",
        QStringLiteral("租金递增的操作方法：1、到房屋信息里修改每月租金。2、到错误纠正的入住纠正里更改"
                       "租金递增日期。")));
    notes->addWidget(note("RentIncreaseNotice",
        QStringLiteral("租金递增报警会提前一个多月提醒，为避免虽要租金递增但根据现实情况未必递增，系统"
                       "软件如果强行自动递增，可能导致数据乱了的问题，顾系统不自动改变租金，")));
    notes->addStretch(1);

    auto *layout = new QHBoxLayout(page);
    layout->addWidget(g, 4);
    layout->addLayout(notes, 1);
    return page;
}

void TfrmMain_tp::applyCaptions()
{
    const AppState &app = appState();
    // feeFields[i] takes FeeCaptions[i], so the two must keep the same order of eight.
    static const char *const feeFields[]
        = {"expand13", "expand14", "field1", "field2", "field3", "field4", "field5", "field6"};
    for (int i = 0; i < 8; ++i)
        m_kfGrid->setCaption(QString::fromLatin1(feeFields[i]), app.FeeCaptions[i]);
    static const char *const readings[] = {"rs", "ls", "df", "mq"};
    static const char *const usages[] = {"rsyl", "lsyl", "ydl", "mqyl"};
    // With a meter name X at index i, the reading column gets 上月X刻度 and the usage column gets X用量.
    for (int i = 0; i < 4; ++i) {
        m_wcbGrid->setCaption(
            QString::fromLatin1(readings[i]), QStringLiteral("上月") + app.MeterNames[i] + QStringLiteral("刻度"));
        m_wcbGrid->setCaption(QString::fromLatin1(usages[i]), app.MeterNames[i] + QStringLiteral("用量"));
    }
}

void TfrmMain_tp::applyKeyColumnStyles()
{
    // Each grid's key column gets its own style.
    m_zjdzGrid->setColumnStyle(QStringLiteral("zjc"), keyColumnStyle());
    m_qzbjGrid->setColumnStyle(QStringLiteral("ts"), keyColumnStyle());
    m_wcbGrid->setColumnStyle(QStringLiteral("ts"), keyColumnStyle());
    m_dqGrid->setColumnStyle(QStringLiteral("cy"), keyColumnStyle());
}

void TfrmMain_tp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Styles and captions are applied again on the first show, so changes to appState made between
    // construction and showing appear.
    applyKeyColumnStyles();
    applyCaptions();
    m_pages->setCurrentIndex(FlowPage);
    updateCalendar();
    m_pages->setTabVisible(OfficePage, true);
}

bool TfrmMain_tp::eventFilter(QObject *watched, QEvent *event)
{
    // a left click on a counter label: released over the label it was pressed on
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto page = m_labelPages.constFind(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (page != m_labelPages.constEnd() && mouse->button() == Qt::LeftButton
            && static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint())) {
            m_pages->setCurrentIndex(*page);
            // Returning true consumes the release after switching tabs.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain_tp::BindToActions(const std::function<QAction *(const QString &name)> &findAction)
{
    for (const ActionButton &link : kActionButtons) {
        auto *b = findChild<QPushButton *>(QString::fromLatin1(link.Button));
        QAction *action = findAction(QString::fromLatin1(link.Action));
        // Buttons or actions that cannot be found are skipped and keep their earlier binding.
        if (!b || !action)
            continue;
        // The previous link for this button is dropped first, so calling BindToActions again does
        // not make one click trigger twice.
        disconnect(m_actionLinks.value(b));
        // The button's caption is replaced by the action's text.
        b->setText(action->text());
        m_actionLinks.insert(b, connect(b, &QPushButton::clicked, action, [action] { action->trigger(); }));
        m_buttonActions.insert(b, action);
        // UniqueConnection keeps a repeated bind from calling ApplyRights more than once per
        // change.
        connect(action, &QAction::changed, this, &TfrmMain_tp::ApplyRights, Qt::UniqueConnection);
    }
    ApplyRights();
}

void TfrmMain_tp::ApplyRights()
{
    // a button works when its action does and the operator holds its right
    for (auto it = m_buttonActions.cbegin(); it != m_buttonActions.cend(); ++it)
        if (it.value())
            it.key()->setEnabled(it.value()->isEnabled());
    // A direct button is enabled exactly when an opener for its class is registered.
    for (auto it = m_directButtons.cbegin(); it != m_directButtons.cend(); ++it)
        it.key()->setEnabled(m_directWindows.contains(it.value()));
    // The rights pass can only disable bound buttons further, while a button in neither map is
    // enabled purely by its right. For example, a bound button whose action is disabled stays
    // disabled even when the operator holds the right.
    for (const RightRule &rule : RightsTable()) {
        if (!rule.OnHomePage)
            continue;
        if (auto *b = findChild<QPushButton *>(rule.Control)) {
            const bool bound = m_buttonActions.contains(b) || m_directButtons.contains(b);
            b->setEnabled((!bound || b->isEnabled()) && HasRightColumn(rule.Column));
        }
    }
}

void TfrmMain_tp::SetDirectWindow(const QString &windowClass, std::function<void()> open)
{
    // An empty function unregisters the class, which disables its button.
    if (open)
        m_directWindows.insert(windowClass, std::move(open));
    else
        m_directWindows.remove(windowClass);
    ApplyRights();
}

void TfrmMain_tp::exportGrid(DataGrid &grid)
{
    // Without an ExportGrid handler, the export does nothing.
    if (ExportGrid)
        platform::guarded([this, &grid] { ExportGrid(grid); });
}

void TfrmMain_tp::openDirect(const QString &windowClass)
{
    // the forced change of room fields has a right of its own
    if (windowClass == QLatin1String("TfrmYskbg") && !CheckRightColumn(QStringLiteral("isby25")))
        return;
    const auto open = m_directWindows.value(windowClass);
    // If no opener is registered for the class, the click does nothing.
    if (open)
        open();
}

void TfrmMain_tp::ShowCounters(const HomeCounters &counters)
{
    auto show = [this](const char *name, const QString &caption, int value) {
        // A label that cannot be found is skipped.
        if (auto *label = findChild<QLabel *>(QString::fromLatin1(name)))
            label->setText(caption + QString::number(value));
    };
    show("Label9", ArrearsCaption(), counters.Arrears);
    show("Label10", ContractsDueCaption(), counters.ContractsDue);
    show("Label1", ReadingsDueCaption(), counters.ReadingsDue);
    show("Label12", VacantRoomsCaption(), counters.VacantRooms);
    show("Label4", RentIncreasesCaption(), counters.RentIncreases);
}

void TfrmMain_tp::loadLookups()
{
    // The tenant, room, building and room-type lookups are reopened on every visit to a tab that
    // uses them.
    OpenKindLookup(*m_tenants, 2);
    OpenKindLookup(*m_rooms, 4);
    OpenKindLookup(*m_buildings, 16);
    OpenKindLookup(*m_roomTypes, 13);
}

void TfrmMain_tp::LoadPage(int index)
{
    // Each case opens only the datasets shown on that tab. A failure propagates to the guarded
    // call in the currentChanged handler.
    switch (index) {
    case FlowPage:
        RefreshHomeCounters();
        break;
    case VacantPage:
        loadLookups();
        OpenVacantRooms(*m_kf);
        break;
    case AlarmPage:
        loadLookups();
        OpenArrearsAlarms(*m_qzbj);
        OpenContractAlarms(*m_dq);
        break;
    case CheckInPage:
        OpenMonthCheckIns(*m_dyRz);
        break;
    case ReadingPage:
        loadLookups();
        loadReadingReminder();
        break;
    case RentChangePage:
        OpenRentDifferences(*m_zjdz);
        break;
    case RentIncreasePage:
        OpenRentIncreases(*m_zjbj);
        break;
    default:
        break;
    }
}

void TfrmMain_tp::loadReadingReminder()
{
    {
        // repaint draws the bar at once, before the rebuild runs on this thread.
        m_busy->show();
        m_busy->repaint();
        // The guard hides the bar when the inner block ends, including when RebuildReadingReminder
        // throws, so the bar is already hidden while the three lists open.
        struct HideOnExit
        {
            QProgressBar *bar;
            ~HideOnExit() { bar->hide(); }
        } hide {m_busy};
        RebuildReadingReminder();
    }
    // These opens run only if the rebuild succeeded.
    OpenReadingsDue(*m_wcb);
    OpenNoReadingNeeded(*m_wcb1);
    OpenReadThisMonth(*m_ycb);
}

void TfrmMain_tp::updateClock()
{
    const QDateTime now = platform::clock().now();
    m_clock->setText(now.toString(QStringLiteral("HH:mm:ss")));
    // The date is compared on every tick, so the calendar updates at the first tick after
    // midnight.
    if (now.date() != m_calendarDate)
        updateCalendar();
}

void TfrmMain_tp::updateCalendar()
{
    m_calendarDate = platform::clock().today();
    // An empty lunar text leaves only the solar date line.
    const QString lunar = LunarDateText(m_calendarDate);
    m_calendar->setText(
        SolarDateText(m_calendarDate) + (lunar.isEmpty() ? QString() : QStringLiteral("\n农历 ") + lunar));
}
