/*
 * A dialog for collecting a paid bill's arrears in instalments. The upper grid lists the bills
 * that still owe (m_cdsStat1). Each change of its current row or reopen of the list reloads the
 * lower grid with that bill's instalments, held in the data module's shared cdsSzysk. "新增" appends
 * a prefilled instalment, switches to edit mode and enables the bound form. "保存" hands the row and
 * the bill as read to arrears::SaveInstalment, then prints that instalment's receipt and reads the
 * list again. m_shownBillId caches which bill's instalments are open, so a repeated change signal
 * does not reopen them or drop a pending row.
 */
#include "client/billing/uSf2.h"
#include "client/core/Buttons.h"
#include "client/core/HomePage.h"

#include "client/billing/uSf2Data.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/EditMode.h"
#include "client/core/PrintReport.h"
#include "client/tenancy/RoomRecords.h"
#include "platform/base/Clock.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

using platform::GridColumn;
using Kind = platform::GridColumn::Kind;
using State = platform::Dataset::State;

// Creates an edit of the given bound type as a child of parent, names it, and binds it to the
// field of query, so typing writes into that dataset's current row.
template <class Edit> Edit *bound(const char *objectName, platform::Dataset *query, const char *field, QWidget *parent)
{
    auto *e = new Edit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    e->bind(query, QString::fromLatin1(field));
    return e;
}

// Puts the edit and a yuan unit label in one margin-less row, so the form row keeps them together.
QWidget *withUnit(QWidget *edit, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(new QLabel(QStringLiteral("（元）"), row));
    return row;
}

} // namespace

TfrmSf2::TfrmSf2(QWidget *parent)
    : QDialog(parent)
    , m_cdsStat1(new platform::Dataset(this))
    , m_cdsTzd(new platform::Dataset(this))
    , m_billGrid(new platform::DataGrid(this))
    , m_rowGrid(new platform::DataGrid(this))
    , m_box(new QGroupBox(QStringLiteral("收租补费用输入框"), this))
    , m_edit1(new QLineEdit(this))
    , m_edit2(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmSf2"));
    setWindowTitle(QStringLiteral("补收租费用"));
    resize(1100, 720);
    m_cdsStat1->setObjectName(QStringLiteral("cdsStat1"));
    m_cdsStat1->SetTableName(QStringLiteral("cb"));
    m_cdsTzd->setObjectName(QStringLiteral("cdsTzd"));
    // The instalment grid and every edit of the form are bound to the data module's dataset, not
    // to one owned by the dialog.
    platform::Dataset *rows = instalments();

    m_billGrid->setObjectName(QStringLiteral("cxGrid3"));
    GridColumn month = GridColumn::of(QStringLiteral("thismonth"), QStringLiteral("抄表月份"));
    // The month column's footer counts the listed bills as "记录数：N"; the outstanding column's
    // footer sums them.
    month.summary = GridColumn::Summary::RowCount;
    month.summaryText = QStringLiteral("记录数：%1");
    GridColumn room = GridColumn::of(QStringLiteral("fw_code"), QStringLiteral("房号"));
    GridColumn outstanding = GridColumn::of(QStringLiteral("yskye"), QStringLiteral("欠费余额"), Kind::Money);
    outstanding.summary = GridColumn::Summary::Sum;
    m_billGrid->setColumns({month, room, GridColumn::of(QStringLiteral("fwcode"), QStringLiteral("内部编码")),
        GridColumn::of(QStringLiteral("lxr"), QStringLiteral("联系人")),
        GridColumn::of(QStringLiteral("lxdh"), QStringLiteral("联系电话")),
        GridColumn::of(QStringLiteral("ysje"), QStringLiteral("应收金额"), Kind::Money),
        GridColumn::of(QStringLiteral("ssje"), QStringLiteral("财务实收金额"), Kind::Money), outstanding,
        GridColumn::of(QStringLiteral("znj"), QStringLiteral("滞纳金"), Kind::Money),
        GridColumn::of(QStringLiteral("cldate"), QStringLiteral("财务收费日期"), Kind::Date),
        GridColumn::of(QStringLiteral("zjyxq"), QStringLiteral("租金有效期"), Kind::Date),
        GridColumn::of(QStringLiteral("upthismonth"), QStringLiteral("上次抄表月份")),
        GridColumn::of(QStringLiteral("fwzj"), QStringLiteral("房租"), Kind::Money),
        GridColumn::of(QStringLiteral("jzlx"), QStringLiteral("收费类型")),
        GridColumn::of(QStringLiteral("jfdate1"), QStringLiteral("结算时间"))});
    m_billGrid->setDataset(m_cdsStat1);

    auto *filter = new QGroupBox(QStringLiteral("快速定位"), this);
    m_edit1->setParent(filter);
    m_edit2->setParent(filter);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    auto *btnFilter = NamedButton("BitBtn22", QStringLiteral("查询显示"), filter);
    auto *btnAll = NamedButton("btnRefresh", QStringLiteral("全部数据"), filter);
    auto *filterRow = new QHBoxLayout(filter);
    filterRow->addWidget(new QLabel(QStringLiteral("房号："), filter));
    filterRow->addWidget(m_edit1);
    filterRow->addWidget(new QLabel(QStringLiteral("内部编码："), filter));
    filterRow->addWidget(m_edit2);
    filterRow->addWidget(btnFilter);
    filterRow->addWidget(btnAll);
    filterRow->addStretch();

    m_rowGrid->setObjectName(QStringLiteral("cxGrid5"));
    GridColumn collected = GridColumn::of(QStringLiteral("expand12"), QStringLiteral("收取金额"), Kind::Money);
    collected.summary = GridColumn::Summary::Sum;
    m_rowGrid->setColumns({GridColumn::of(QStringLiteral("name"), QStringLiteral("收费项目")), collected,
        GridColumn::of(QStringLiteral("expand13"), QStringLiteral("欠费余额"), Kind::Money),
        GridColumn::of(QStringLiteral("expand9"), QStringLiteral("收费日期"), Kind::Date),
        GridColumn::of(QStringLiteral("expand20"), QStringLiteral("详细说明"))});
    m_rowGrid->setDataset(rows);

    m_box->setObjectName(QStringLiteral("GroupBox3"));
    auto *form = new QFormLayout(m_box);
    m_itemEdit = bound<platform::BoundLineEdit>("edtname", rows, "name", m_box);
    form->addRow(QStringLiteral("收费项目："), m_itemEdit);
    form->addRow(QStringLiteral("详细说明："), bound<platform::BoundTextEdit>("edtexpand20", rows, "expand20", m_box));
    m_collected = bound<platform::BoundNumberEdit>("edtexpand12", rows, "expand12", m_box);
    form->addRow(QStringLiteral("收取金额："), withUnit(m_collected, m_box));
    form->addRow(QStringLiteral("收费日期："), bound<platform::BoundDateEdit>("edtexpand9", rows, "expand9", m_box));
    m_remaining = bound<platform::BoundNumberEdit>("edtexpand13", rows, "expand13", m_box);
    form->addRow(QStringLiteral("欠费余额："), withUnit(m_remaining, m_box));

    auto *btnLateFee = NamedButton("btnZnj", QStringLiteral("算滞纳金"), this);
    m_btnPrint = NamedButton("btnPrint", QStringLiteral("打印收费单"), this);
    m_btnAdd = NamedButton("btnAdd", QStringLiteral("新增"), this);
    m_btnSave = NamedButton("btnSave", QStringLiteral("保存"), this);
    m_btnCancel = NamedButton("btnCancel", QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnLateFee, m_btnPrint, m_btnAdd, m_btnSave, m_btnCancel})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *lower = new QHBoxLayout;
    lower->addWidget(m_rowGrid, 3);
    lower->addWidget(m_box, 2);
    auto *note
        = new QLabel(QStringLiteral("此为分多次缴纳收租金额的处理功能，当【欠费余额】为0时，就为已经交完费用了(结算错误"
                                    "就到收费纠正功能里修改)。"),
            this);
    note->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(m_billGrid, 3);
    layout->addLayout(lower, 2);
    layout->addLayout(buttons);
    layout->addWidget(note);
    platform::OnClickGuarded(btnFilter, this, &TfrmSf2::btnFilterClick);
    platform::OnClickGuarded(btnAll, this, &TfrmSf2::btnAllClick);
    platform::OnClickGuarded(btnLateFee, this, &TfrmSf2::btnLateFeeClick);
    platform::OnClickGuarded(m_btnAdd, this, &TfrmSf2::btnAddClick);
    platform::OnClickGuarded(m_btnSave, this, &TfrmSf2::btnSaveClick);
    platform::OnClickGuarded(m_btnCancel, this, &TfrmSf2::btnCancelClick);
    platform::OnClickGuarded(m_btnPrint, this, &TfrmSf2::btnPrintClick);
    // Leaving the amount edit recomputes the remainder.
    connect(m_collected, &QLineEdit::editingFinished, this, [this] { platform::guarded([this] { collectedLeft(); }); });
    // the instalments follow the chosen bill
    connect(m_cdsStat1, &platform::Dataset::currentChanged, this,
        [this] { platform::guarded([this] { loadInstalments(); }); });
    // A reopened bill list emits reset rather than a row change, so both signals reload the
    // instalments.
    connect(m_cdsStat1, &platform::Dataset::reset, this, [this] { platform::guarded([this] { loadInstalments(); }); });
    // The dialog starts out of edit mode; LeaveEditModeWhenRowEnds treats an enabled save button
    // as the sign of editing.
    setEditing(false);
    LeaveEditModeWhenRowEnds(
        this, instalments(), [this] { return m_btnSave->isEnabled(); }, [this] { setEditing(false); });
    platform::EnterMovesFocus::install(this);
}

TfrmSf2::~TfrmSf2()
{
    // A half-filled instalment is cancelled so it does not stay pending in the shared dataset
    // after the dialog is gone; the HasDM check keeps this from touching a data module that no
    // longer exists.
    if (HasDM() && adding())
        platform::guarded([this] { instalments()->Cancel(); });
    RefreshHomeCountersIfShown(); // rooms, tenancies or bills may have changed
}

platform::Dataset *TfrmSf2::instalments() const
{
    return DM().cdsSzysk;
}

bool TfrmSf2::adding() const
{
    return instalments()->state() == State::Insert;
}

void TfrmSf2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first non-spontaneous show loads data; later shows, such as a restore from
    // minimised, keep the lists as they are.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    platform::guarded([this] {
        // Closing first matters: with an empty bill list loadInstalments compares -1 with -1 and
        // would return early, leaving rows another window had opened in the shared dataset.
        instalments()->Close();
        btnFilterClick();
    });
}

void TfrmSf2::btnFilterClick()
{
    // Forgetting the shown bill forces loadInstalments to reopen the instalments even when the
    // same bill stays current.
    m_shownBillId = -1;
    rooms::OpenStatement(*m_cdsStat1, arrears::BillsSql(m_edit1->text(), m_edit2->text()));
    loadInstalments();
}

void TfrmSf2::btnAllClick()
{
    m_shownBillId = -1;
    rooms::OpenStatement(*m_cdsStat1, arrears::AllBillsSql());
    loadInstalments();
}

void TfrmSf2::loadInstalments()
{
    const bool hasBill = m_cdsStat1->Active() && m_cdsStat1->Row() >= 0;
    const qint64 billId = hasBill ? m_cdsStat1->FieldByName(QStringLiteral("id")).AsLargeInt() : -1;
    // The same bill with its instalments still open: nothing to reload, and a pending new row is
    // kept.
    if (billId == m_shownBillId && instalments()->Active())
        return;
    // a new instalment not yet saved belongs to the bill it was begun on
    if (adding()) {
        // Switching bills drops the unsaved instalment, since its bm_id and room came from the
        // previous bill.
        instalments()->Cancel();
        setEditing(false);
    }
    m_shownBillId = billId;
    if (!hasBill) {
        instalments()->Close();
        return;
    }
    // Unordered: InstalmentsSql is called without byDate.
    rooms::OpenStatement(*instalments(), arrears::InstalmentsSql(billId));
}

void TfrmSf2::btnLateFeeClick()
{
    // With no current bill there is nothing to charge, so the click does nothing and shows no
    // message.
    if (!m_cdsStat1->Active() || m_cdsStat1->IsEmpty())
        return;
    // When the bill changed since it was listed, the list is read again through the filter.
    stale::ReloadWhenChanged(
        [this] { arrears::AddLateFee(*m_cdsStat1, platform::clock().today()); }, [this] { btnFilterClick(); });
    platform::messages().messageBox(QStringLiteral("计算滞纳金处理完毕！"));
}

void TfrmSf2::btnAddClick()
{
    if (!m_cdsStat1->Active() || m_cdsStat1->IsEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有要补收租的收费信息！"));
        return;
    }
    // Makes sure the instalments open are those of the current bill before appending to them.
    loadInstalments();
    platform::Dataset &rows = *instalments();
    rows.Append();
    // The new row proposes the whole outstanding amount collected today with a remainder of 0.
    arrears::FillNewInstalment(rows, *m_cdsStat1, platform::clock().today());
    setEditing(true);
    m_itemEdit->setFocus();
}

void TfrmSf2::collectedLeft()
{
    // Only while a row is being added, the typed text is a number and a bill is current. Example:
    // outstanding 300.00 and collected 120.50 give 179.50, subtracted in cents by RemainingAfter.
    if (!adding() || !m_collected->isValidNumber() || !m_cdsStat1->Active() || m_cdsStat1->Row() < 0)
        return;
    const double outstanding = m_cdsStat1->FieldByName(QStringLiteral("yskye")).AsFloat();
    const double collected = instalments()->FieldByName(QStringLiteral("expand12")).AsFloat();
    m_remaining->setFieldValue(arrears::RemainingAfter(outstanding, collected));
}

void TfrmSf2::btnSaveClick()
{
    if (!adding())
        return;
    // Every number edit of the dialog must hold a valid number before anything else is checked.
    if (!platform::CheckNumberEdits(this))
        return;
    // An empty amount is caught here with its own message and focus, before the confirmation
    // question.
    if (m_collected->text().trimmed().isEmpty()) {
        platform::messages().messageBox(QStringLiteral("收取金额不能为空!"));
        m_collected->setFocus();
        return;
    }
    // Declining the question leaves the row pending and the dialog still in edit mode.
    if (!platform::messages().ask(QStringLiteral("此功能将关联很多数据的变化，是否确认输入正确？")))
        return;
    // a failure raises here: nothing is written and nothing printed, the row stays to be corrected; refused when
    // the bill changed meanwhile, the new row is dropped and the list read again
    stale::ReloadWhenChanged(
        [this] { m_lastSavedId = arrears::SaveInstalment(*instalments(), stale::ReadBill(*m_cdsStat1)); },
        [this] {
            // The refused row is cancelled first, so reading the list again does not stop at a
            // pending insert.
            btnCancelClick();
            btnFilterClick();
        });
    // The list read below then reopens the instalments, now including the saved row.
    m_shownBillId = -1;
    setEditing(false);
    // Prints the receipt of m_lastSavedId, which the save has just set to the new row's id.
    btnPrintClick();
    // Reading the list again shows the bill's new outstanding amount; a bill whose yskye reached 0
    // leaves the list, since the bill query asks for yskye<>0.
    btnFilterClick();
}

void TfrmSf2::btnCancelClick()
{
    if (adding())
        instalments()->Cancel();
    setEditing(false);
}

void TfrmSf2::btnPrintClick()
{
    // Nothing has been saved since the dialog opened, so there is no receipt to print.
    if (m_lastSavedId == 0)
        return;
    PrintJob job;
    job.TemplateFile = QStringLiteral("Other.frf");
    // m_cdsTzd receives the single instalment row that ReceiptSql selects, and the template prints
    // from it.
    job.Data = m_cdsTzd;
    const SqlStatement receipt = arrears::ReceiptSql(m_lastSavedId);
    job.Sql = receipt.Sql;
    job.Params = receipt.Params;
    // The receipt names the operator signed in now in memo_kdr.
    job.Memos = {{QStringLiteral("memo_kdr"), appState().OperatorName}};
    PrintTemplate(job);
}

void TfrmSf2::setEditing(bool on)
{
    // While editing, the instalment grid is locked so the row being filled stays current, and
    // print and add are off; the form, save and cancel work only while editing.
    m_rowGrid->setEnabled(!on);
    m_btnPrint->setEnabled(!on);
    m_btnAdd->setEnabled(!on);
    m_box->setEnabled(on);
    m_btnSave->setEnabled(on);
    m_btnCancel->setEnabled(on);
}
