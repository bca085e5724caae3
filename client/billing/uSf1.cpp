/*
 * Builds the window for correcting or deleting paid bills: a filter row, a grid over the data
 * module's bill query, a box of bound edits for the current bill, and a read-only grid and form
 * over that bill's instalments. Editing uses the bill query's own Edit state, which editing()
 * reads, while setEditing only switches the grid, box and buttons. Each change or reset of the
 * current bill calls loadInstalments, which reopens the instalment query unless the same bill is
 * already shown. Save and delete go through stale::ReloadWhenChanged with reloadList as the second
 * callback, which cancels any edit, requeries and reshows the instalments.
 */
#include "client/billing/uSf1.h"
#include "client/billing/StaleBills.h"
#include "client/core/Buttons.h"
#include "client/core/HomePage.h"

#include "client/billing/uSf2Data.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/PaymentType.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/Form.h"
#include "platform/base/Clock.h"
#include "platform/bound/BoundComboBox.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using platform::GridColumn;
using Kind = platform::GridColumn::Kind;
using State = platform::Dataset::State;

// Every edit built here takes the BoundInput::WhileEditing mode, so the call sites only give the
// widget name, the query and the field.
template <class Edit>
Edit *bound(const QString &objectName, platform::Dataset *query, const QString &field, QWidget *parent)
{
    return platform::MakeBound<Edit>(objectName, query, field, platform::BoundInput::WhileEditing, parent);
}

// A read-only bound edit for values that are shown but not corrected; its object name is "lbl"
// followed by the field, so "lxr" gives "lbllxr".
platform::BoundLineEdit *shown(const char *field, platform::Dataset *query, QWidget *parent)
{
    auto *e = bound<platform::BoundLineEdit>(
        QStringLiteral("lbl") + QString::fromLatin1(field), query, QString::fromLatin1(field), parent);
    e->setReadOnly(true);
    return e;
}

} // namespace

TfrmSf1::TfrmSf1(QWidget *parent)
    : QDialog(parent)
    , m_billGrid(new platform::DataGrid(this))
    , m_rowGrid(new platform::DataGrid(this))
    , m_box(new QGroupBox(QStringLiteral("收费信息框"), this))
    , m_filter(new QGroupBox(QStringLiteral("快速定位"), this))
    , m_edit1(new QLineEdit(m_filter))
    , m_edit2(new QLineEdit(m_filter))
    , m_year(new QSpinBox(m_filter))
    , m_month(new QSpinBox(m_filter))
    , m_btnEdit(NamedButton("btnEdit", QStringLiteral("编辑"), this))
    , m_btnSave(NamedButton("btnSave", QStringLiteral("保存"), this))
    , m_btnDelete(NamedButton("btnDelete", QStringLiteral("删除"), this))
    , m_btnCancel(NamedButton("btnCancel", QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("frmSf1"));
    setWindowTitle(QStringLiteral("收费数据纠正"));
    resize(1200, 760);
    platform::Dataset *bill = bills();
    platform::Dataset *rows = instalments();

    // the paid bills
    m_billGrid->setObjectName(QStringLiteral("cxGrid3"));
    m_billGrid->view()->setObjectName(QStringLiteral("cxGridDBTableView3"));
    // The month column carries the row-count footer, filled into "记录数：%1"; the two money columns
    // below carry sums.
    GridColumn month = GridColumn::of(QStringLiteral("thismonth"), QStringLiteral("抄表月份"));
    month.summary = GridColumn::Summary::RowCount;
    month.summaryText = QStringLiteral("记录数：%1");
    GridColumn room = GridColumn::of(QStringLiteral("fw_code"), QStringLiteral("房号"));
    GridColumn outstanding = GridColumn::of(QStringLiteral("yskye"), QStringLiteral("欠费余额"), Kind::Money);
    outstanding.summary = GridColumn::Summary::Sum;
    GridColumn received = GridColumn::of(QStringLiteral("ssje"), QStringLiteral("财务实收金额"), Kind::Money);
    received.summary = GridColumn::Summary::Sum;
    m_billGrid->setColumns({month, room, GridColumn::of(QStringLiteral("fwcode"), QStringLiteral("内部编码")),
        GridColumn::of(QStringLiteral("lxr"), QStringLiteral("联系人")),
        GridColumn::of(QStringLiteral("ysje"), QStringLiteral("应收金额"), Kind::Money), outstanding, received,
        GridColumn::of(QStringLiteral("cldate"), QStringLiteral("财务收费日期"), Kind::Date),
        GridColumn::of(QStringLiteral("zjyxq"), QStringLiteral("租金有效期"), Kind::Date),
        GridColumn::of(QStringLiteral("upthismonth"), QStringLiteral("上次抄表月份")),
        GridColumn::of(QStringLiteral("fwzj"), QStringLiteral("房租"), Kind::Money),
        GridColumn::of(QStringLiteral("jzlx"), QStringLiteral("收费类型")),
        GridColumn::of(QStringLiteral("jfdate1"), QStringLiteral("结算时间")),
        GridColumn::of(QStringLiteral("lxdh"), QStringLiteral("联系电话")),
        GridColumn::of(QStringLiteral("istrue"), QStringLiteral("有效记录"), Kind::Check)});
    m_billGrid->setDataset(bill);
    // Rows whose istrue is false take the style at index 1 of the data module's row styles; if the
    // query has no istrue column, FieldIndex returns a negative value and no row is styled.
    const RowStyle &ended = DM().RowStyles[1];
    m_billGrid->addRowStyle(
        [](platform::Dataset &d, int row) {
            const int column = d.FieldIndex(QStringLiteral("istrue"));
            return column >= 0 && !d.Value(row, column).toBool();
        },
        {ended.Background, ended.Text});
    // Edit and delete appear in the menu but are enabled only while browsing, and each runs inside
    // platform::guarded, as the buttons do through OnClickGuarded.
    m_billGrid->setContextMenuHook([this](QMenu &menu, int) {
        const bool browsing = !editing();
        menu.addAction(QStringLiteral("编辑"), this, [this] { platform::guarded([this] { btnEditClick(); }); })
            ->setEnabled(browsing);
        menu.addAction(QStringLiteral("删除"), this, [this] { platform::guarded([this] { btnDeleteClick(); }); })
            ->setEnabled(browsing);
    });

    // the bill being corrected
    m_box->setObjectName(QStringLiteral("GroupBox1"));
    auto *boxLayout = new QGridLayout(m_box);
    int line = 0;
    // Puts the caption in grid column column*2 and the widget in column*2+1 of the current line,
    // so pairs 0 to 2 fill columns 0 to 5. labelOut hands back the caption so showEvent can set
    // its text later.
    auto addPair = [&](int column, const QString &caption, QWidget *w, QLabel **labelOut = nullptr) {
        auto *label = new QLabel(caption, m_box);
        boxLayout->addWidget(label, line, column * 2);
        boxLayout->addWidget(w, line, column * 2 + 1);
        if (labelOut)
            *labelOut = label;
    };
    // Each numeric edit is collected in m_numbers and named "edt" plus its field.
    auto numberEdit = [&](const char *field) {
        auto *e = bound<platform::BoundNumberEdit>(
            QStringLiteral("edt") + QString::fromLatin1(field), bill, QString::fromLatin1(field), m_box);
        m_numbers << e;
        return e;
    };
    addPair(0, QStringLiteral("房号："), shown("fw_code", bill, m_box));
    addPair(1, QStringLiteral("客户名称："), shown("lxr", bill, m_box));
    addPair(2, QStringLiteral("联系电话："), shown("lxdh", bill, m_box));
    ++line;
    addPair(0, QStringLiteral("结算时间："), shown("jfdate1", bill, m_box));
    addPair(1, QStringLiteral("抄表月份："), shown("thismonth", bill, m_box));
    auto *jzlx = bound<platform::BoundComboBox>(QStringLiteral("edtjzlx"), bill, QStringLiteral("jzlx"), m_box);
    QStringList paymentTypes;
    // The combo's items are the payment types in this fixed order, each turned into text by
    // PaymentTypeText.
    for (PaymentType type : {PaymentType::Monthly, PaymentType::TwoMonthly, PaymentType::Quarterly,
             PaymentType::HalfYearly, PaymentType::Yearly, PaymentType::Daily})
        paymentTypes << PaymentTypeText(type);
    jzlx->setItems(paymentTypes);
    addPair(2, QStringLiteral("收费类型："), jzlx);
    ++line;
    // Four meters, one line each: the usage is shown at pair 0 and the fee can be edited at pair
    // 1. Their captions start empty and are filled in showEvent from MeterNames, so both label
    // lists must keep the meter order used here.
    const char *const usage[] = {"rsyl", "lsyl", "ydl", "mqyl"};
    const char *const meterFees[] = {"rsfy", "lsfy", "ydfy", "mqfy"};
    for (int m = 0; m < 4; ++m) {
        QLabel *usageLabel = nullptr;
        QLabel *feeLabel = nullptr;
        addPair(0, QString(), shown(usage[m], bill, m_box), &usageLabel);
        addPair(1, QString(), numberEdit(meterFees[m]), &feeLabel);
        m_usageLabels << usageLabel;
        m_meterFeeLabels << feeLabel;
        ++line;
    }
    // Eight fees laid out three per line, with line advancing only after f=2 and f=5. So fees 0–2
    // take one line, 3–5 the next, and 6 and 7 take pairs 0 and 1 of a third line whose pair 2
    // holds the rent. m_feeLabels keeps this order for FeeCaptions.
    const char *const fees[] = {"dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};
    for (int f = 0; f < 8; ++f) {
        QLabel *label = nullptr;
        addPair(f % 3, QString(), numberEdit(fees[f]), &label);
        m_feeLabels << label;
        if (f % 3 == 2)
            ++line;
    }
    addPair(2, QStringLiteral("房屋租金："), numberEdit("fwzj"));
    ++line;
    addPair(0, QStringLiteral("应收金额："), numberEdit("ysje"));
    addPair(1, QStringLiteral("财务实收金额："), numberEdit("ssje"));
    addPair(2, QStringLiteral("欠费余额："), numberEdit("yskye"));
    ++line;
    addPair(0, QStringLiteral("财务收费日期："),
        bound<platform::BoundDateEdit>(QStringLiteral("edtcldate"), bill, QStringLiteral("cldate"), m_box));
    addPair(1, QStringLiteral("租金有效期："),
        bound<platform::BoundDateEdit>(QStringLiteral("edtzjyxq"), bill, QStringLiteral("zjyxq"), m_box));
    // The late fee gets its own group in columns 4–5 of the date line. The edit is moved into that
    // group, but it stays in m_numbers, so the save check still covers it.
    auto *lateFee = new QGroupBox(QStringLiteral("滞纳金"), m_box);
    auto *lateFeeRow = new QHBoxLayout(lateFee);
    lateFeeRow->addWidget(new QLabel(QStringLiteral("滞纳金："), lateFee));
    auto *znj = numberEdit("znj");
    znj->setParent(lateFee);
    lateFeeRow->addWidget(znj);
    boxLayout->addWidget(lateFee, line, 4, 1, 2);

    // the filter
    m_filter->setObjectName(QStringLiteral("GroupBox2"));
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    m_year->setObjectName(QStringLiteral("SpinEdit1"));
    // The year and month are read as year*100+month in btnFilterClick, so year Y with month 3
    // gives Y*100+3.
    m_year->setRange(2000, 2050);
    m_month->setObjectName(QStringLiteral("SpinEdit2"));
    m_month->setRange(1, 12);
    auto *btnFilter = NamedButton("BitBtn22", QStringLiteral("查询显示"), m_filter);
    auto *btnAll = NamedButton("btnRefresh", QStringLiteral("全部数据"), m_filter);
    auto *filterRow = new QHBoxLayout(m_filter);
    filterRow->addWidget(new QLabel(QStringLiteral("房号："), m_filter));
    filterRow->addWidget(m_edit1);
    filterRow->addWidget(new QLabel(QStringLiteral("内部编码："), m_filter));
    filterRow->addWidget(m_edit2);
    filterRow->addWidget(new QLabel(QStringLiteral("结束月份："), m_filter));
    filterRow->addWidget(m_year);
    filterRow->addWidget(new QLabel(QStringLiteral("年"), m_filter));
    filterRow->addWidget(m_month);
    filterRow->addWidget(new QLabel(QStringLiteral("月"), m_filter));
    filterRow->addWidget(btnFilter);
    filterRow->addWidget(btnAll);
    filterRow->addStretch();

    // the instalments of the chosen bill, shown only
    m_rowGrid->setObjectName(QStringLiteral("cxGrid5"));
    // The instalments are only displayed: their grid has no edit path and rowBox is disabled
    // below.
    GridColumn collected = GridColumn::of(QStringLiteral("expand12"), QStringLiteral("收取金额"), Kind::Money);
    collected.summary = GridColumn::Summary::Sum;
    m_rowGrid->setColumns({GridColumn::of(QStringLiteral("name"), QStringLiteral("收费项目")), collected,
        GridColumn::of(QStringLiteral("expand13"), QStringLiteral("欠费余额"), Kind::Money),
        GridColumn::of(QStringLiteral("expand9"), QStringLiteral("收费日期"), Kind::Date)});
    m_rowGrid->setDataset(rows);
    auto *rowBox = new QGroupBox(QStringLiteral("入住补费用输入框"), this);
    rowBox->setObjectName(QStringLiteral("GroupBox3"));
    auto *rowForm = new QFormLayout(rowBox);
    for (const auto &[field, caption] :
        {std::pair {"name", "收费项目："}, std::pair {"expand20", "详细说明："}, std::pair {"expand12", "收取金额："},
            std::pair {"expand9", "收费日期："}, std::pair {"expand13", "欠费余额："}})
        rowForm->addRow(QString::fromUtf8(caption), shown(field, rows, rowBox));
    rowBox->setEnabled(false);

    auto *btnExport = NamedButton("btnExport", QStringLiteral("导出"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_btnEdit, m_btnSave, m_btnDelete, m_btnCancel, btnExport})
        buttons->addWidget(b);

    auto *rowSide = new QVBoxLayout;
    rowSide->addWidget(m_rowGrid, 1);
    rowSide->addWidget(rowBox);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_box, 3);
    middle->addLayout(rowSide, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_billGrid, 3);
    layout->addLayout(middle, 2);
    layout->addLayout(buttons);
    platform::OnClickGuarded(btnFilter, this, &TfrmSf1::btnFilterClick);
    platform::OnClickGuarded(btnAll, this, &TfrmSf1::btnAllClick);
    platform::OnClickGuarded(m_btnEdit, this, &TfrmSf1::btnEditClick);
    platform::OnClickGuarded(m_btnSave, this, &TfrmSf1::btnSaveClick);
    platform::OnClickGuarded(m_btnCancel, this, &TfrmSf1::btnCancelClick);
    platform::OnClickGuarded(m_btnDelete, this, &TfrmSf1::btnDeleteClick);
    platform::OnClickGuarded(btnExport, this, &TfrmSf1::btnExportClick);
    // the instalments follow the current bill, however it was reached
    connect(
        bill, &platform::Dataset::currentChanged, this, [this] { platform::guarded([this] { loadInstalments(); }); });
    connect(bill, &platform::Dataset::reset, this, [this] { platform::guarded([this] { loadInstalments(); }); });
    // The window starts out browsing: the grid is usable and the box and save/cancel are disabled.
    setEditing(false);
    // Whether save is enabled serves as the in-edit test, and setEditing(false) is the way out.
    LeaveEditModeWhenRowEnds(
        this, bills(), [this] { return m_btnSave->isEnabled(); }, [this] { setEditing(false); });
    platform::EnterMovesFocus::install(this);
}

TfrmSf1::~TfrmSf1()
{
    // a correction left unsaved when the window closes is dropped
    if (HasDM() && editing())
        platform::guarded([this] { bills()->Cancel(); });
    RefreshHomeCountersIfShown(); // rooms, tenancies or bills may have changed
}

platform::Dataset *TfrmSf1::bills() const
{
    return DM().cdsCb;
}

platform::Dataset *TfrmSf1::instalments() const
{
    return DM().cdsSzysk;
}

// Reads the query's state, not the buttons, so a query posted or cancelled elsewhere counts as not
// editing even before setEditing(false) is called.
bool TfrmSf1::editing() const
{
    return bills()->state() == State::Edit;
}

// The setup runs once, on the first show that the application triggers itself; a spontaneous show
// comes from the window system.
void TfrmSf1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    const AppState &state = appState();
    // FeeCaptions index i names m_feeLabels[i], and MeterNames index m names both meter labels of
    // line m.
    for (int i = 0; i < m_feeLabels.size(); ++i)
        m_feeLabels[i]->setText(state.FeeCaptions[std::size_t(i)] + QStringLiteral("："));
    for (int m = 0; m < 4; ++m) {
        m_usageLabels[m]->setText(state.MeterNames[std::size_t(m)] + QStringLiteral("用量："));
        m_meterFeeLabels[m]->setText(state.MeterNames[std::size_t(m)] + QStringLiteral("费用："));
    }
    // Closing the instalments and setting m_shownBillId to -1 stops loadInstalments from skipping
    // its first real load. The filter then starts at the clock's current year and month.
    platform::guarded([this] {
        instalments()->Close();
        m_shownBillId = -1;
        const QDate today = platform::clock().today();
        m_year->setValue(today.year());
        m_month->setValue(today.month());
        btnFilterClick();
    });
}

void TfrmSf1::btnFilterClick()
{
    // The room and internal-code texts become contains patterns, so an empty text matches every
    // row, while the month must match exactly. The call to loadInstalments after it covers the
    // case where no signal is fired.
    rooms::OpenStatement(*bills(),
        corrections::PaidBillsSql(m_edit1->text(), m_edit2->text(), m_year->value() * 100 + m_month->value()));
    loadInstalments();
}

void TfrmSf1::btnAllClick()
{
    rooms::OpenStatement(*bills(), corrections::AllPaidBillsSql());
    loadInstalments();
}

// With no active query or no current row, billId is -1 and the instalments close. The early return
// needs the same id and an instalment query whose open state matches hasBill: if bill 7 is shown
// but its instalments were closed, they are reopened.
void TfrmSf1::loadInstalments()
{
    platform::Dataset &bill = *bills();
    const bool hasBill = bill.Active() && bill.Row() >= 0;
    const qint64 billId = hasBill ? bill.FieldByName(QStringLiteral("id")).AsLargeInt() : -1;
    if (billId == m_shownBillId && instalments()->Active() == hasBill)
        return;
    m_shownBillId = billId;
    if (!hasBill) {
        instalments()->Close();
        return;
    }
    rooms::OpenStatement(*instalments(), arrears::InstalmentsSql(billId, true));
}

// Refuses when the query is inactive, empty or has no current row. Edit comes before Remember so
// the payment type and rent validity are captured from the row in edit; SaveCorrection compares
// against them to decide whether the tenancy and room need updating.
void TfrmSf1::btnEditClick()
{
    platform::Dataset &bill = *bills();
    if (!bill.Active() || bill.IsEmpty() || bill.Row() < 0) {
        platform::messages().messageBox(QStringLiteral("没有可编辑的数据!"));
        return;
    }
    bill.Edit();
    m_before = corrections::Remember(bill);
    setEditing(true);
}

// A failed number check returns while still editing, so the user can correct the value.
// setEditing(false) is reached only when ReloadWhenChanged returns normally.
void TfrmSf1::btnSaveClick()
{
    if (!editing())
        return;
    if (!platform::CheckNumberEdits(this))
        return;
    stale::ReloadWhenChanged([this] { corrections::SaveCorrection(*bills(), m_before); }, [this] { reloadList(); });
    setEditing(false);
}

// Cancels only when the query is in Edit, but always resets the buttons, which also repairs them
// after the query left Edit some other way.
void TfrmSf1::btnCancelClick()
{
    if (editing())
        bills()->Cancel();
    setEditing(false);
}

void TfrmSf1::btnDeleteClick()
{
    platform::Dataset &bill = *bills();
    if (!bill.Active() || bill.IsEmpty() || bill.Row() < 0) {
        platform::messages().messageBox(QStringLiteral("没有可删除的数据!"));
        return;
    }
    // Nothing is deleted without a yes to the question.
    if (!platform::messages().ask(QStringLiteral("是否要删除该收费信息")))
        return;
    stale::ReloadWhenChanged([&bill] { corrections::DeletePaidBill(bill); }, [this] { reloadList(); });
    // After the delete the current row is another bill or none, and loadInstalments follows it.
    loadInstalments();
}

// The pending edit is cancelled before Requery, and m_shownBillId is cleared so the instalments
// reload even if the same bill stays current.
void TfrmSf1::reloadList()
{
    if (editing())
        bills()->Cancel();
    setEditing(false);
    bills()->Requery();
    m_shownBillId = -1;
    loadInstalments();
}

void TfrmSf1::btnExportClick()
{
    GetAllClass().Form().ExportGridToExcel(*m_billGrid);
}

// The bill grid is disabled while editing so the current row cannot move during a correction; edit
// and delete mirror it, and the box, save and cancel take the opposite state.
void TfrmSf1::setEditing(bool on)
{
    m_billGrid->setEnabled(!on);
    m_btnEdit->setEnabled(!on);
    m_btnDelete->setEnabled(!on);
    m_box->setEnabled(on);
    m_btnSave->setEnabled(on);
    m_btnCancel->setEnabled(on);
}
