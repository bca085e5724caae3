/*
 * Runs the meter-reading window over the shared unpaid-bill dataset DM().cdsCb: the grid, the
 * bound input group, the year and month spins and the quick search all read and write that one
 * dataset's current row. The buttons take a row through append or edit and then save or cancel,
 * while SetEditMode switches the tagged controls for as long as a row is pending. Saving and
 * deleting go through stale::ReloadWhenChanged with a re-read of the list as the other path.
 * m_syncing keeps the spins and the row from feeding each other, and m_matching with the two
 * search texts lets every re-read repeat the last search.
 */
#include "client/billing/uOperation.h"
#include "client/billing/StaleBills.h"

#include "client/billing/UsageChart.h"
#include "client/billing/ctr_Operation.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/HomePage.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/uSel_fw.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/base/Clock.h"
#include "platform/bound/BoundCheckBox.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using platform::GridColumn;

// By Meter: hot water, cold water, electricity, gas.
struct MeterControls
{
    // Field names in the bills dataset: the current reading, the previous reading, the
    // meter-changed flag and the usage, whose edit shows only while that flag is ticked.
    const char *current;
    const char *previous;
    const char *changed;
    const char *usage;
    // Object names of the bound controls built for the four fields above, in the same order.
    const char *currentEdit;
    const char *previousEdit;
    const char *changedBox;
    const char *usageEdit;
};
// Row i feeds meterName(i), the grid's meter columns and m_current[i] and its siblings.
// btnAddClick indexes m_current by Meter::Cold, so Meter's values are taken as positions in this
// table.
const MeterControls kMeterControls[] = {
    {"rs", "uprs", "isrs", "rsyl", "edtRs", "edtUprs", "chkRs", "edtRsyl"},
    {"ls", "upls", "isls", "lsyl", "edtLs", "edtUpls", "chkLs", "edtLsyl"},
    {"df", "upydl", "isdb", "ydl", "edtDf", "edtUpydl", "chkDb", "edtYdl"},
    {"mq", "upmqyl", "ismq", "mqyl", "edtMq", "edtUpmqyl", "chkMq", "edtMqyl"},
};

// Builds the control without a parent, names it and binds it to one field. It gets a parent only
// when a layout of a widget takes it, so each result has to be added to one.
template <class Control> Control *boundControl(const char *objectName, platform::Dataset *query, const char *field)
{
    auto *control = new Control;
    control->setObjectName(QString::fromLatin1(objectName));
    control->bind(query, QString::fromLatin1(field));
    return control;
}

QString meterName(int i)
{
    // There is no bounds check, so i must be 0 to 3, the positions in kMeterControls.
    return appState().MeterNames[std::size_t(i)];
}

} // namespace

// The monthly window uses function number 27, which becomes the window's function number and the
// Tag of its edit-mode controls.
TfrmOperation::TfrmOperation(QWidget *parent)
    : TfrmOperation(27, ReadingWindow::Monthly, parent)
{ }

// m_engine is built from m_lookups, which is sound only because m_lookups is declared before
// m_engine in the class. m_bills points at the data module's dataset and is not owned by the
// dialog.
TfrmOperation::TfrmOperation(int functionNo, ReadingWindow window, QWidget *parent)
    : QDialog(parent)
    , m_functionNo(functionNo)
    , m_window(window)
    , m_engine(m_lookups)
    , m_bills(DM().cdsCb)
{
    // The object name and the title tell the combined window from the monthly one.
    setObjectName(window == ReadingWindow::Combined ? QStringLiteral("frmOperation1") : QStringLiteral("frmOperation"));
    setWindowTitle(window == ReadingWindow::Combined ? QStringLiteral("抄表收费合并") : QStringLiteral("每月抄表"));
    SetWindowFunctionNo(this, functionNo);
    resize(1100, 720);
    build();
}

TfrmOperation::~TfrmOperation()
{
    // The dialog does not own the dataset, so a row left in insert or edit would stay pending in
    // it after the window closes. The exception is swallowed because a destructor must not throw.
    if (m_bills->state() == platform::Dataset::State::Insert || m_bills->state() == platform::Dataset::State::Edit) {
        try {
            m_bills->Cancel();
        } catch (const std::exception &) {
            // closing drops the pending row either way
        }
    }
    RefreshHomeCountersIfShown(); // bills may have been made or paid
}

QPushButton *TfrmOperation::addButton(const char *objectName, const QString &text)
{
    // Buttons are added after the bar's stretch, so they line up on the right in the order they
    // are added. With autoDefault off, a focused button does not become the dialog's default for
    // Enter.
    auto *b = new QPushButton(text, m_buttonBar);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAutoDefault(false);
    // The Tag carries the function number, the same mark the search buttons get so that they are
    // switched off while a row is pending.
    b->setProperty("Tag", m_functionNo);
    m_buttonBar->layout()->addWidget(b);
    return b;
}

void TfrmOperation::build()
{
    const bool combined = m_window == ReadingWindow::Combined;
    m_grid = new platform::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->view()->setObjectName(QStringLiteral("cxGridDBTableView1"));
    m_grid->setProperty("Tag", m_functionNo);
    // The month column also shows the row count in the footer, filled into 记录数：%1.
    GridColumn month = GridColumn::of("thismonth", QStringLiteral("抄表月份"));
    month.summary = GridColumn::Summary::RowCount;
    month.summaryText = QStringLiteral("记录数：%1");
    GridColumn office = GridColumn::of("glc", QStringLiteral("管理处"));
    QList<GridColumn> columns {month, office, GridColumn::of("fw_code", QStringLiteral("房号")),
        GridColumn::of("fwcode", QStringLiteral("内部编码")),
        GridColumn::of("zfdate", QStringLiteral("合同开始日期"), GridColumn::Kind::Date),
        GridColumn::of("upthismonth", QStringLiteral("上次抄表月份")),
        GridColumn::of("jzlx", QStringLiteral("收费类型")), GridColumn::of("jfdate1", QStringLiteral("结算时间"))};
    // The meter columns start out captioned with their field names, and FormShow replaces these
    // with the configured meter names.
    for (const MeterControls &m : kMeterControls) {
        columns << GridColumn::of(m.previous, QString::fromLatin1(m.previous), GridColumn::Kind::Number);
        columns << GridColumn::of(m.current, QString::fromLatin1(m.current), GridColumn::Kind::Number);
    }
    m_grid->setColumns(columns);
    m_grid->setDataset(m_bills);

    // input group
    m_input = new QGroupBox(QStringLiteral("抄表输入框"), this);
    m_input->setObjectName(QStringLiteral("GroupBox1"));
    m_input->setProperty("Tag", m_functionNo);
    // The input group starts disabled and carries the same Tag as the buttons that edit mode
    // switches.
    m_input->setEnabled(false);
    auto *inputLayout = new QGridLayout(m_input);
    auto *room = boundControl<platform::BoundLineEdit>("DBEdtRoom", m_bills, "fw_code");
    room->setReadOnly(true);
    auto *sel = new QPushButton(QStringLiteral("选"), m_input);
    sel->setObjectName(QStringLiteral("btnSel"));
    sel->setAutoDefault(false); // untagged: it works while a row is edited, inside the input group
    auto *payType = boundControl<platform::BoundLineEdit>("DBEdtJzlx", m_bills, "jzlx");
    payType->setReadOnly(true);
    auto *start = boundControl<platform::BoundDateEdit>("DBDateZfdate", m_bills, "zfdate");
    start->setReadOnly(true);
    // The contract start date is shown only; it can be neither typed into nor focused.
    start->setEnabled(false);
    m_year = new QSpinBox(m_input);
    m_year->setObjectName(QStringLiteral("seYear"));
    // QSpinBox::setValue clamps to these ranges, so a row whose year lies outside 2000–2050 shows
    // the nearest bound.
    m_year->setRange(2000, 2050);
    m_month = new QSpinBox(m_input);
    m_month->setObjectName(QStringLiteral("seMonth"));
    m_month->setRange(1, 12);
    inputLayout->addWidget(new QLabel(QStringLiteral("房号："), m_input), 0, 0);
    inputLayout->addWidget(room, 0, 1);
    inputLayout->addWidget(sel, 0, 2);
    inputLayout->addWidget(new QLabel(QStringLiteral("收费类型："), m_input), 0, 3);
    inputLayout->addWidget(payType, 0, 4);
    inputLayout->addWidget(new QLabel(QStringLiteral("合同开始日期："), m_input), 1, 0);
    inputLayout->addWidget(start, 1, 1);
    auto *monthRow = new QHBoxLayout;
    monthRow->addWidget(m_year);
    monthRow->addWidget(new QLabel(QStringLiteral("年"), m_input));
    monthRow->addWidget(m_month);
    monthRow->addWidget(new QLabel(QStringLiteral("月"), m_input));
    inputLayout->addWidget(new QLabel(QStringLiteral("抄表月份："), m_input), 1, 3);
    inputLayout->addLayout(monthRow, 1, 4);

    auto *readings = new QGroupBox(QStringLiteral("抄刻度"), m_input);
    readings->setObjectName(QStringLiteral("GroupBox2"));
    auto *readingLayout = new QGridLayout(readings);
    for (int i = 0; i < 4; ++i) {
        const MeterControls &m = kMeterControls[i];
        // All four controls of a meter bind to the current row, so whatever the operator types
        // lands straight in the bills dataset.
        m_current[i] = boundControl<platform::BoundNumberEdit>(m.currentEdit, m_bills, m.current);
        m_previous[i] = boundControl<platform::BoundNumberEdit>(m.previousEdit, m_bills, m.previous);
        m_previous[i]->setStyleSheet(QStringLiteral("background-color: #fff2cc;"));
        m_changed[i] = boundControl<platform::BoundCheckBox>(m.changedBox, m_bills, m.changed);
        m_changed[i]->setText(QStringLiteral("换表"));
        m_usage[i] = boundControl<platform::BoundNumberEdit>(m.usageEdit, m_bills, m.usage);
        // readings and usages have their meter's range, which the bill engine checks with its own message
        for (QWidget *edit : {static_cast<QWidget *>(m_current[i]), static_cast<QWidget *>(m_previous[i]),
                 static_cast<QWidget *>(m_usage[i])})
            platform::BoundNumberEdit::setOwnRange(edit);
        m_currentLabels[i] = new QLabel(readings);
        m_usageLabels[i] = new QLabel(readings);
        readingLayout->addWidget(m_currentLabels[i], i, 0);
        readingLayout->addWidget(m_current[i], i, 1);
        readingLayout->addWidget(new QLabel(QStringLiteral("前刻度："), readings), i, 2);
        readingLayout->addWidget(m_previous[i], i, 3);
        readingLayout->addWidget(m_changed[i], i, 4);
        readingLayout->addWidget(m_usageLabels[i], i, 5);
        readingLayout->addWidget(m_usage[i], i, 6);
        // Ticking 换表 shows that meter's usage edit and its label, and unticking hides them again.
        connect(m_changed[i], &QCheckBox::toggled, this, [this, i](bool on) {
            m_usage[i]->setVisible(on);
            m_usageLabels[i]->setVisible(on);
        });
    }
    // Every usage edit starts hidden, whatever the first row holds.
    hideUsageEdits();
    inputLayout->addWidget(readings, 2, 0, 1, 5);
    m_coldChart = new UsageChart(QStringLiteral("冷水"), m_input);
    m_coldChart->setObjectName(QStringLiteral("DBChart1"));
    m_powerChart = new UsageChart(QStringLiteral("电表"), m_input);
    m_powerChart->setObjectName(QStringLiteral("DBChart2"));
    auto *charts = new QHBoxLayout;
    charts->addWidget(m_coldChart);
    charts->addWidget(m_powerChart);
    inputLayout->addLayout(charts, 3, 0, 1, 5);

    // quick search
    auto *search = new QGroupBox(QStringLiteral("快速定位"), this);
    search->setObjectName(QStringLiteral("GroupBox3"));
    search->setProperty("Tag", 14);
    auto *searchLayout = new QGridLayout(search);
    m_edit1 = new QLineEdit(search);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2 = new QLineEdit(search);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    auto *query = new QPushButton(QStringLiteral("查询显示"), search);
    query->setObjectName(QStringLiteral("btnQuery"));
    auto *all = new QPushButton(QStringLiteral("全部数据"), search);
    all->setObjectName(QStringLiteral("btnAll"));
    for (QPushButton *b : {query, all}) {
        b->setAutoDefault(false);
        // off while a row is pending: re-reading the list would drop it
        b->setProperty("Tag", m_functionNo);
    }
    searchLayout->addWidget(new QLabel(QStringLiteral("房号："), search), 0, 0);
    searchLayout->addWidget(m_edit1, 0, 1);
    searchLayout->addWidget(new QLabel(QStringLiteral("内部编码："), search), 1, 0);
    searchLayout->addWidget(m_edit2, 1, 1);
    searchLayout->addWidget(query, 2, 0);
    searchLayout->addWidget(all, 2, 1);

    m_buttonBar = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttonBar);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    auto *exportButton = addButton("btnExport", QStringLiteral("导出抄表单"));
    auto *add = addButton("btnAdd", combined ? QStringLiteral("抄表") : QStringLiteral("单个抄表"));
    auto *edit = addButton("btnEdit", QStringLiteral("编辑"));
    auto *del = addButton("btnDelete", QStringLiteral("删除"));
    auto *save = addButton("btnSave", QStringLiteral("保存"));
    auto *cancel = addButton("btnCancel", QStringLiteral("取消"));
    save->setEnabled(false);
    cancel->setEnabled(false);

    m_belowGrid = new QWidget(this);
    new QVBoxLayout(m_belowGrid);
    m_belowGrid->layout()->setContentsMargins(0, 0, 0, 0);

    auto *lower = new QHBoxLayout;
    lower->addWidget(m_input, 3);
    auto *side = new QVBoxLayout;
    side->addWidget(search);
    side->addStretch();
    lower->addLayout(side, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 2);
    layout->addWidget(m_belowGrid);
    layout->addLayout(lower, 3);
    layout->addWidget(m_buttonBar);

    const QString menuCaptions[] = {combined ? QStringLiteral("抄表") : QStringLiteral("单个抄表"),
        combined ? QStringLiteral("编辑") : QStringLiteral("数据编辑"),
        combined ? QStringLiteral("删除") : QStringLiteral("数据删除"), QStringLiteral("导出抄表单")};
    QPushButton *const menuButtons[] = {add, edit, del, exportButton};
    // The hook takes copies of both arrays because build's locals end when it returns. Each action
    // copies its button's enabled state at the moment of the popup and clicks the button, so the
    // same guarded handler runs.
    m_grid->setContextMenuHook([menuCaptions, menuButtons](QMenu &popup, int) {
        for (int i = 0; i < 4; ++i) {
            QPushButton *b = menuButtons[i];
            QAction *a = popup.addAction(menuCaptions[i], b, [b] { b->click(); });
            a->setEnabled(b->isEnabled());
        }
    });

    platform::OnClickGuarded(exportButton, this, &TfrmOperation::btnExportClick);
    platform::OnClickGuarded(add, this, &TfrmOperation::btnAddClick);
    platform::OnClickGuarded(edit, this, &TfrmOperation::btnEditClick);
    platform::OnClickGuarded(del, this, &TfrmOperation::btnDeleteClick);
    platform::OnClickGuarded(save, this, &TfrmOperation::btnSaveClick);
    platform::OnClickGuarded(cancel, this, &TfrmOperation::btnCancelClick);
    platform::OnClickGuarded(sel, this, &TfrmOperation::btnSelClick);
    platform::OnClickGuarded(query, this, &TfrmOperation::btnQueryClick);
    platform::OnClickGuarded(all, this, &TfrmOperation::btnAllClick);
    // Both spins lead to monthChanged, which does nothing unless a row is pending and no sync is
    // under way.
    connect(m_year, &QSpinBox::valueChanged, this, [this] { platform::guarded([this] { monthChanged(); }); });
    connect(m_month, &QSpinBox::valueChanged, this, [this] { platform::guarded([this] { monthChanged(); }); });
    connect(m_grid->view(), &QTableView::clicked, this, [this] { platform::guarded([this] { gridClicked(); }); });
    // Moving to another row, resetting the list or changing the row all re-read the spins from the
    // current row.
    connect(m_bills, &platform::Dataset::currentChanged, this, [this] { syncFromRow(); });
    connect(m_bills, &platform::Dataset::reset, this, [this] { syncFromRow(); });
    connect(m_bills, &platform::Dataset::rowChanged, this, [this] { syncFromRow(); });
    LeaveEditModeWhenRowEnds(this, m_bills);
    platform::EnterMovesFocus::install(this);
}

void TfrmOperation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Only a show made by the program re-reads the captions and the list.
    if (!event->spontaneous())
        platform::guarded([this] { FormShow(); });
}

void TfrmOperation::FormShow()
{
    m_editKind = EditKind::New;
    // The labels and grid captions follow AppState's meter names each time the window is shown.
    for (int i = 0; i < 4; ++i) {
        m_currentLabels[i]->setText(meterName(i) + QStringLiteral("现刻度："));
        m_usageLabels[i]->setText(meterName(i) + QStringLiteral("用量："));
        m_grid->setCaption(QString::fromLatin1(kMeterControls[i].previous), meterName(i) + QStringLiteral("前刻度"));
        m_grid->setCaption(QString::fromLatin1(kMeterControls[i].current), meterName(i) + QStringLiteral("现刻度"));
    }
    // Opens the full list and forgets any earlier search.
    btnAllClick();
}

void TfrmOperation::setEditMode(bool editing)
{
    SetEditMode(this, true, editing);
}

void TfrmOperation::hideUsageEdits()
{
    for (int i = 0; i < 4; ++i) {
        m_usage[i]->setVisible(false);
        m_usageLabels[i]->setVisible(false);
    }
}

void TfrmOperation::showTickedUsageEdits()
{
    // a box ticked when the row was saved gives no click now
    for (int i = 0; i < 4; ++i) {
        const bool ticked = m_changed[i]->isChecked();
        m_usage[i]->setVisible(ticked);
        m_usageLabels[i]->setVisible(ticked);
    }
}

void TfrmOperation::syncFromRow()
{
    // setValue fires valueChanged, which calls monthChanged. The flag turns that call into a
    // no-op, so displaying a row never writes back into it.
    if (m_syncing)
        return;
    m_syncing = true;
    // With no open list or no current row, the spins show today's year and month.
    const bool hasRow = m_bills->Active() && m_bills->Row() >= 0;
    const QDate today = platform::clock().today();
    // cb_month is written as text through ReadingMonthText but read back here as an integer.
    m_year->setValue(hasRow ? m_bills->FieldByName(QStringLiteral("cb_year")).AsInteger() : today.year());
    m_month->setValue(hasRow ? m_bills->FieldByName(QStringLiteral("cb_month")).AsInteger() : today.month());
    m_syncing = false;
}

void TfrmOperation::btnAllClick()
{
    // The next re-read opens every unpaid bill, whatever the search boxes hold.
    m_matching = false;
    rereadList();
}

void TfrmOperation::btnQueryClick()
{
    // The texts are taken at this click, so later re-reads repeat this search even if the boxes
    // have been edited since.
    m_matching = true;
    m_roomText = m_edit1->text();
    m_internalText = m_edit2->text();
    rereadList();
}

void TfrmOperation::rereadList(qint64 keepId)
{
    // keepId is passed on to both open calls, and 0 means there is no bill to keep.
    if (m_matching)
        OpenUnpaidBillsMatching(*m_bills, m_roomText, m_internalText, keepId);
    else
        OpenUnpaidBills(*m_bills, keepId);
}

void TfrmOperation::btnAddClick()
{
    m_editKind = EditKind::New;
    // Append needs an open dataset, so a closed one is first opened on the full list.
    if (!m_bills->Active())
        OpenUnpaidBills(*m_bills);
    m_bills->Append();
    const QDate today = platform::clock().today();
    // A new reading defaults to today's year and month, the month going through ReadingMonthText,
    // and is stamped with today's date in cbdatetime.
    m_bills->FieldByName(QStringLiteral("cb_year")).SetValue(QString::number(today.year()));
    m_bills->FieldByName(QStringLiteral("cb_month")).SetValue(ReadingMonthText(today.month()));
    m_bills->FieldByName(QStringLiteral("cbdatetime")).SetValue(today.toString(QStringLiteral("yyyy-MM-dd")));
    // The spins are brought in line with the defaults just written.
    syncFromRow();
    setEditMode(true);
    // Typing starts at the current reading of the cold-water meter.
    m_current[std::size_t(Meter::Cold)]->setFocus();
}

void TfrmOperation::btnEditClick()
{
    // A closed or empty list has nothing to edit.
    if (!m_bills->Active() || m_bills->IsEmpty())
        return;
    // m_editKind is handed to SaveReading and returned by editKind().
    m_editKind = EditKind::Change;
    m_bills->Edit();
    setEditMode(true);
    // Rows saved with 换表 ticked get their usage edits shown again.
    showTickedUsageEdits();
}

void TfrmOperation::btnDeleteClick()
{
    // Answering no leaves the list untouched.
    if (!platform::messages().ask(QStringLiteral("是否要删除该抄表信息")))
        return;
    // a bill paid or changed by another desk since the list was read is not deleted
    if (m_bills->Active() && !m_bills->IsEmpty())
        stale::ReloadWhenChanged([this] { DeleteReading(*m_bills); }, [this] { rereadList(); });
    // The list is reopened after every confirmed delete, whether the delete ran, was turned down
    // as stale or found the list closed or empty.
    ReopenQuery(*m_bills);
}

void TfrmOperation::btnCancelClick()
{
    // The controller cancels the pending row, and the usage edits are hidden again for the next
    // row.
    GetCtrOperation().CancelEdit(*m_bills, this, true);
    hideUsageEdits();
}

void TfrmOperation::btnExportClick()
{
    GetAllClass().Form().ExportGridToExcel(*m_grid);
}

void TfrmOperation::btnSelClick()
{
    OpenPicker(new TfrmSel_fw, this, [this] { ApplyChosenRoom(); });
}

void TfrmOperation::ApplyChosenRoom()
{
    const AppState &app = appState();
    // The choice is ignored when no room was chosen or when no row is pending.
    if (app.SelectedRoomId.isEmpty())
        return;
    using State = platform::Dataset::State;
    if (m_bills->state() != State::Insert && m_bills->state() != State::Edit)
        return;
    // fw_id is stored as a number, and the other room fields are stored as the picker left them.
    m_bills->FieldByName(QStringLiteral("fw_id")).SetValue(app.SelectedRoomId.toLongLong());
    m_bills->FieldByName(QStringLiteral("fwcode")).SetValue(app.SelectedRoomInternalCode);
    m_bills->FieldByName(QStringLiteral("fw_code")).SetValue(app.SelectedRoomCode);
    m_bills->FieldByName(QStringLiteral("glc")).SetValue(app.SelectedRoomOffice);
    m_bills->FieldByName(QStringLiteral("zsb")).SetValue(app.SelectedRoomWaterMeter);
    m_bills->FieldByName(QStringLiteral("zdb")).SetValue(app.SelectedRoomPowerMeter);
    // The charts show this year for the room with no tenant and allBills set, unlike gridClicked,
    // which passes the tenant and false.
    showCharts(QString::number(platform::clock().today().year()), app.SelectedRoomCode, QString(), true);
    // The reading context is refreshed with the same engine after each change of room or month.
    RefreshReadingContext(*m_bills, m_engine);
}

void TfrmOperation::monthChanged()
{
    if (m_syncing)
        return;
    using State = platform::Dataset::State;
    // On a browsed row the spins only display values and write nothing.
    if (m_bills->state() != State::Insert && m_bills->state() != State::Edit)
        return;
    // both values as the operator set them, before writing one re-syncs the spins from the row
    const int year = m_year->value();
    const int month = m_month->value();
    {
        // The rollback restores m_syncing even when SetValue throws, so a failed write cannot
        // leave syncing stuck on.
        const QScopedValueRollback<bool> syncing(m_syncing, true);
        m_bills->FieldByName(QStringLiteral("cb_year")).SetValue(QString::number(year));
        m_bills->FieldByName(QStringLiteral("cb_month")).SetValue(ReadingMonthText(month));
    }
    RefreshReadingContext(*m_bills, m_engine);
}

void TfrmOperation::btnSaveClick()
{
    // Saving stops when CheckNumberEdits rejects any edit.
    if (!platform::CheckNumberEdits(this))
        return;
    bool saved = false;
    // saved stays false when SaveReading returns false or when the stale path runs. That path
    // drops the pending row, leaves edit mode and re-reads the list under the last search.
    stale::ReloadWhenChanged([this, &saved] { saved = SaveReading(*m_bills, m_engine, m_window, m_editKind); },
        [this] {
            using State = platform::Dataset::State;
            if (m_bills->state() == State::Insert || m_bills->state() == State::Edit)
                m_bills->Cancel();
            setEditMode(false);
            hideUsageEdits();
            rereadList();
        });
    if (!saved)
        return;
    // The id is read while the saved row is still current, before afterSave may re-read the list.
    const qint64 id = m_bills->FieldByName(QStringLiteral("id")).AsLargeInt();
    setEditMode(false);
    hideUsageEdits();
    afterSave(id);
}

// The monthly window keeps the list as it is after a save, while the combined window re-reads it
// here.
void TfrmOperation::afterSave(qint64) { }

void TfrmOperation::gridClicked()
{
    // The charts need an open list with a current row.
    if (!m_bills->Active() || m_bills->Row() < 0)
        return;
    // The first four characters of thismonth are taken as the year, and the charts cover this
    // tenant's bills only.
    const QString month = m_bills->FieldByName(QStringLiteral("thismonth")).AsString();
    showCharts(month.left(4), m_bills->FieldByName(QStringLiteral("fw_code")).AsString(),
        m_bills->FieldByName(QStringLiteral("lxr")).AsString(), false);
}

void TfrmOperation::showCharts(const QString &year, const QString &room, const QString &tenant, bool allBills)
{
    // lsyl holds cold-water usage and ydl holds electricity usage, which match the captions of the
    // two charts.
    m_coldChart->setMonths(MonthlyUsage(QStringLiteral("lsyl"), year, room, tenant, allBills));
    m_powerChart->setMonths(MonthlyUsage(QStringLiteral("ydl"), year, room, tenant, allBills));
}
