/*
 * Lists check-out settlement rows of table tf, newest tfdate first, in a grid over cdsTf. A
 * room-number filter narrows the list, and an edit panel is bound to the current row. Edit puts
 * the row into Edit mode; Save hands it to checkout::SaveCorrection and Delete to
 * checkout::DeleteSettlementRow. Loading the list, whether all rows or the filtered ones, first
 * cancels an unsaved correction. When a save or delete raises stale::Changed, the list is reloaded
 * the same way and the exception's message is shown. The check-out slip can be printed again for
 * the current row through cdsTzd.
 */
#include "client/billing/uSfTf1.h"
#include "client/core/Buttons.h"
#include "client/core/HomePage.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/LikePattern.h"

#include "client/billing/Checkout.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/PrintReport.h"
#include "client/core/RecordHelpers.h"
#include "client/core/SqlCatalogue.h"
#include "client/core/StaleRows.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/Form.h"
#include "platform/base/Error.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/EnterMovesFocus.h"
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
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

using platform::GridColumn;
using State = platform::Dataset::State;

// Set as the window's function number and as the Tag of the grid and the row box. The edit, save,
// cancel, delete and export buttons receive it; the print button is created without it.
constexpr int kFunctionNo = 87;

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

TfrmSfTf1::TfrmSfTf1(QWidget *parent)
    : QDialog(parent)
    , m_cdsTzd(new platform::Dataset(QStringLiteral("cdsTzd"), QString(), 0, this))
    , m_grid(new platform::DataGrid(this))
    , m_box(new QGroupBox(QStringLiteral("退房信息框"), this))
    , m_edit1(new QLineEdit(this))
    , m_popup(new QMenu(this))
{
    SetWindowFunctionNo(this, kFunctionNo);
    LeaveEditModeWhenRowEnds(this, query());
    setObjectName(QStringLiteral("frmSfTf1"));
    setWindowTitle(QStringLiteral("退房信息纠正"));
    resize(1100, 720);
    platform::Dataset *tf = query();
    using Kind = GridColumn::Kind;

    m_grid->setObjectName(QStringLiteral("cxGrid3"));
    m_grid->setProperty("Tag", kFunctionNo);
    // The office column carries the grid's row-count footer, worded through summaryText with its
    // %1 placeholder.
    GridColumn office = GridColumn::of(QStringLiteral("glc"), QStringLiteral("管理处"));
    office.summary = GridColumn::Summary::RowCount;
    office.summaryText = QStringLiteral("退房数：%1");
    GridColumn room = GridColumn::of(QStringLiteral("fw_code"), QStringLiteral("房号"));
    QList<GridColumn> columns {office, room, GridColumn::of(QStringLiteral("lxr"), QStringLiteral("联系人")),
        GridColumn::of(QStringLiteral("jzlx"), QStringLiteral("收费类型")),
        GridColumn::of(QStringLiteral("fwzj"), QStringLiteral("每月租金"), Kind::Money),
        GridColumn::of(QStringLiteral("tfje"), QStringLiteral("退还金额"), Kind::Money),
        GridColumn::of(QStringLiteral("yskye"), QStringLiteral("欠费余额"), Kind::Money),
        GridColumn::of(QStringLiteral("tfdate"), QStringLiteral("退房日期"), Kind::Date),
        GridColumn::of(QStringLiteral("yj"), QStringLiteral("应退押金"), Kind::Money),
        GridColumn::of(QStringLiteral("wyj"), QStringLiteral("违约金"), Kind::Money),
        GridColumn::of(QStringLiteral("thfz"), QStringLiteral("应收租金"), Kind::Money)};
    // Meter and other fee columns start out captioned with their raw field names. FormShow
    // replaces those captions with the MeterCaption and FeeCaption text.
    for (const char *fee : checkout::kMeterFeeColumns)
        columns << GridColumn::of(latin(fee), latin(fee), Kind::Money);
    for (const char *fee : checkout::kFeeColumns)
        columns << GridColumn::of(latin(fee), latin(fee), Kind::Money);
    columns << GridColumn::of(QStringLiteral("cldate"), QStringLiteral("收费日期"), Kind::Date);
    m_grid->setColumns(columns);
    m_grid->setDataset(tf);

    // the filter
    auto *filter = new QGroupBox(QStringLiteral("快速定位"), this);
    filter->setObjectName(QStringLiteral("GroupBox3"));
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    // Edit1 is created with the dialog as parent and moved into the filter box here, before the
    // filter row's layout takes it.
    m_edit1->setParent(filter);
    auto *btnFilter = NamedButton("BitBtn22", QStringLiteral("查询显示"), filter);
    auto *btnAll = NamedButton("btnRefresh", QStringLiteral("全部数据"), filter);
    auto *filterRow = new QHBoxLayout(filter);
    filterRow->addWidget(new QLabel(QStringLiteral("房号："), filter));
    filterRow->addWidget(m_edit1);
    filterRow->addWidget(btnFilter);
    filterRow->addWidget(btnAll);
    filterRow->addStretch();

    // the row being corrected
    m_box->setObjectName(QStringLiteral("GroupBox1"));
    m_box->setProperty("Tag", kFunctionNo);
    const QString yuan = QStringLiteral("（元）");
    auto *head = new QGridLayout;
    int col = 0;
    // The header row alternates a caption and a read-only edit, so col advances by two per field.
    // The four pairs fill columns 0–7, and the unit label lands in column 8, after the rent.
    for (const auto &[field, label] : {std::pair {"fw_code", "房号："}, std::pair {"lxr", "联系人："},
             std::pair {"jzlx", "收费类型："}, std::pair {"fwzj", "每月房租："}}) {
        auto *e = new platform::BoundLineEdit(m_box);
        e->setObjectName(QStringLiteral("lbl") + latin(field));
        e->bind(tf, latin(field));
        e->setReadOnly(true);
        head->addWidget(new QLabel(QString::fromUtf8(label), m_box), 0, col++);
        head->addWidget(e, 0, col++);
    }
    head->addWidget(new QLabel(yuan, m_box), 0, col);

    auto *info = new QGroupBox(QStringLiteral("退房信息"), m_box);
    info->setObjectName(QStringLiteral("GroupBox4"));
    auto *infoGrid = new QGridLayout(info);
    auto dateEdit = [&](const char *field) {
        auto *e = new platform::BoundDateEdit(info);
        e->setObjectName(QStringLiteral("edt") + latin(field));
        e->bind(tf, latin(field));
        return e;
    };
    infoGrid->addWidget(new QLabel(QStringLiteral("财务退房日期："), info), 0, 0);
    infoGrid->addWidget(dateEdit("tfdate"), 0, 1);
    infoGrid->addWidget(new QLabel(QStringLiteral("财务退还金额："), info), 1, 0);
    // The refund total is typed directly here; nothing in this window recomputes it from the other
    // amounts. Because it is the first numberEdit call, it is also m_numbers.first().
    infoGrid->addWidget(numberEdit("tfje", info), 1, 1);
    infoGrid->addWidget(new QLabel(QStringLiteral("收费日期："), info), 2, 0);
    infoGrid->addWidget(dateEdit("cldate"), 2, 1);
    // the debt the check-out took from the deposit: its bills and tenancy were settled by it, so it stays as it was
    auto *debt = numberEdit("yskye", info);
    debt->setReadOnly(true);
    infoGrid->addWidget(new QLabel(QStringLiteral("欠费余额："), info), 3, 0);
    infoGrid->addWidget(debt, 3, 1);

    auto *fees = new QGroupBox(QStringLiteral("费用框"), m_box);
    fees->setObjectName(QStringLiteral("GroupBox5"));
    auto *feeGrid = new QGridLayout(fees);
    int r = 0;
    // Deposit, rent owed and penalty take rows 0–2, each with its unit label in column 2.
    for (const auto &[field, label] :
        {std::pair {"yj", "应退押金："}, std::pair {"thfz", "应收房租："}, std::pair {"wyj", "违约金："}}) {
        feeGrid->addWidget(new QLabel(QString::fromUtf8(label), fees), r, 0);
        feeGrid->addWidget(numberEdit(field, fees), r, 1);
        feeGrid->addWidget(new QLabel(yuan, fees), r, 2);
        ++r;
    }
    // Meter fees share rows 0–3 with the rows above, in columns 3–4. This window has no usage
    // edits.
    for (std::size_t i = 0; i < 4; ++i) {
        m_meterFeeLabels[i] = new QLabel(fees);
        feeGrid->addWidget(m_meterFeeLabels[i], int(i), 3);
        feeGrid->addWidget(numberEdit(checkout::kMeterFeeColumns[i], fees), int(i), 4);
    }
    // Other fees go two per row from row 4, in columns 0–1 or 3–4. For example, i = 3 goes to row
    // 4 + 3/2 = 5 and column (3 % 2) * 3 = 3, with its edit in column 4.
    for (std::size_t i = 0; i < 8; ++i) {
        const int row = 4 + int(i / 2);
        const int c = int(i % 2) * 3;
        m_feeLabels[i] = new QLabel(fees);
        feeGrid->addWidget(m_feeLabels[i], row, c);
        feeGrid->addWidget(numberEdit(checkout::kFeeColumns[i], fees), row, c + 1);
    }

    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->addLayout(head);
    auto *groups = new QHBoxLayout;
    groups->addWidget(info);
    groups->addWidget(fees, 1);
    boxLayout->addLayout(groups);

    auto *btnEdit = NamedButton("btnEdit", QStringLiteral("编辑"), this, kFunctionNo);
    auto *btnSave = NamedButton("btnSave", QStringLiteral("保存"), this, kFunctionNo);
    auto *btnCancel = NamedButton("btnCancel", QStringLiteral("取消"), this, kFunctionNo);
    auto *btnDelete = NamedButton("btnDel", QStringLiteral("删除"), this, kFunctionNo);
    auto *btnExport = NamedButton("btnExport", QStringLiteral("导出"), this, kFunctionNo);
    auto *btnPrint = NamedButton("btnPrint", QStringLiteral("补打退房单"), this);
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    m_box->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnEdit, btnSave, btnCancel, btnDelete, btnExport, btnPrint})
        buttons->addWidget(b);

    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *popupEdit = m_popup->addAction(QStringLiteral("退房编辑"));
    QAction *popupExport = m_popup->addAction(QStringLiteral("数据导出"));
    // Each context menu the grid opens receives the popup's two actions. These run the same
    // handlers as the Edit and Export buttons, each under guarded.
    m_grid->setContextMenuHook([this](QMenu &menu, int) { menu.addActions(m_popup->actions()); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_box);
    layout->addLayout(buttons);
    platform::OnClickGuarded(btnAll, this, &TfrmSfTf1::btnAllClick);
    platform::OnClickGuarded(btnFilter, this, &TfrmSfTf1::btnFilterClick);
    platform::OnClickGuarded(btnEdit, this, &TfrmSfTf1::btnEditClick);
    platform::OnClickGuarded(btnSave, this, &TfrmSfTf1::btnSaveClick);
    platform::OnClickGuarded(btnCancel, this, &TfrmSfTf1::btnCancelClick);
    platform::OnClickGuarded(btnDelete, this, &TfrmSfTf1::btnDeleteClick);
    platform::OnClickGuarded(btnExport, this, &TfrmSfTf1::btnExportClick);
    platform::OnClickGuarded(btnPrint, this, &TfrmSfTf1::btnPrintClick);
    connect(popupEdit, &QAction::triggered, this, [this] { platform::guarded([this] { btnEditClick(); }); });
    connect(popupExport, &QAction::triggered, this, [this] { platform::guarded([this] { btnExportClick(); }); });
    platform::EnterMovesFocus::install(this);
}

TfrmSfTf1::~TfrmSfTf1()
{
    // Only a correction still in Edit or Insert is cancelled, and only while the data module
    // exists.
    if (HasDM() && editing())
        platform::guarded([this] { query()->Cancel(); });
    RefreshHomeCountersIfShown(); // rooms, tenancies or bills may have changed
}

platform::Dataset *TfrmSfTf1::query() const
{
    return DM().cdsTf;
}

bool TfrmSfTf1::editing() const
{
    const State s = query()->state();
    return s == State::Edit || s == State::Insert;
}

platform::BoundNumberEdit *TfrmSfTf1::numberEdit(const char *field, QWidget *parent)
{
    auto *e = new platform::BoundNumberEdit(parent);
    e->setObjectName(QStringLiteral("edt") + latin(field));
    e->bind(query(), latin(field));
    m_numbers << e;
    return e;
}

void TfrmSfTf1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows and every show after the first are ignored, so the captions are set and
    // the list is loaded once.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    platform::guarded([this] { FormShow(); });
}

void TfrmSfTf1::FormShow()
{
    // Each fee field gets the same caption on its panel label and on its grid column.
    for (std::size_t i = 0; i < 4; ++i) {
        const QString name = MeterCaption(i);
        m_meterFeeLabels[i]->setText(name + QStringLiteral("费用："));
        m_grid->setCaption(latin(checkout::kMeterFeeColumns[i]), name + QStringLiteral("费用"));
    }
    for (std::size_t i = 0; i < 8; ++i) {
        const QString caption = FeeCaption(i);
        m_feeLabels[i]->setText(caption + QStringLiteral("："));
        m_grid->setCaption(latin(checkout::kFeeColumns[i]), caption);
    }
    btnAllClick();
}

void TfrmSfTf1::leaveEditing()
{
    // Does nothing outside Edit or Insert. Otherwise it cancels the row's changes and leaves edit
    // mode before the list is replaced.
    if (!editing())
        return;
    query()->Cancel();
    LeaveEditMode(this, true);
}

void TfrmSfTf1::rowChanged(const QString &sentence)
{
    leaveEditing();
    // The list is reloaded the way it was last loaded, keeping the room filter if one was applied,
    // and only then is the sentence shown.
    if (m_filtered)
        btnFilterClick();
    else
        btnAllClick();
    platform::messages().messageBox(sentence);
}

void TfrmSfTf1::btnAllClick()
{
    // m_filtered is set before the load, so a later rowChanged repeats this same query.
    m_filtered = false;
    leaveEditing();
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from tf order by tfdate desc"), *query());
}

void TfrmSfTf1::btnFilterClick()
{
    m_filtered = true;
    leaveEditing();
    // The typed room text is passed as a bound parameter to a contains-style LIKE condition on
    // fw_code, not spliced into the SQL text.
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from tf where ")
            + platform::LikeContainsSql(QStringLiteral("fw_code")) + QStringLiteral(" order by tfdate desc"),
        *query(), {platform::LikeContains(m_edit1->text())});
}

void TfrmSfTf1::btnEditClick()
{
    platform::Dataset &tf = *query();
    if (editing())
        return;
    // Needs an open, non-empty list with a current row; otherwise the message is shown and nothing
    // changes.
    if (!tf.Active() || tf.IsEmpty() || tf.Row() < 0) {
        platform::messages().messageBox(QStringLiteral("没有可编辑的数据!"));
        return;
    }
    tf.Edit();
    EnterEditMode(this, true);
    // The first number edit created is tfje, so editing starts on the refund amount.
    m_numbers.first()->setFocus();
}

void TfrmSfTf1::btnSaveClick()
{
    if (!editing())
        return;
    if (!platform::CheckNumberEdits(this))
        return;
    // A stale row cancels the edit, reloads the list and shows the message. Any other exception is
    // rethrown. Before that, edit mode is left if SaveCorrection already ended the edit; otherwise
    // the panel stays in edit mode for another try.
    try {
        checkout::SaveCorrection(*query());
    } catch (const stale::Changed &changed) {
        rowChanged(changed.message());
        return;
    } catch (...) {
        if (!editing())
            LeaveEditMode(this, true);
        throw;
    }
    // Reached only when SaveCorrection returned normally.
    LeaveEditMode(this, true);
}

void TfrmSfTf1::btnCancelClick()
{
    if (!editing())
        return;
    query()->Cancel();
    LeaveEditMode(this, true);
}

void TfrmSfTf1::btnDeleteClick()
{
    platform::Dataset &tf = *query();
    // The same open, non-empty, current-row test as Edit, with its own message. Delete then asks
    // for confirmation before anything is removed.
    if (!tf.Active() || tf.IsEmpty() || tf.Row() < 0) {
        platform::messages().messageBox(QStringLiteral("没有可删除的数据!"));
        return;
    }
    if (!platform::messages().ask(QStringLiteral("是否要删除该") + QStringLiteral("退房信息")))
        return;
    // Only stale::Changed is handled here; any other exception leaves the handler.
    try {
        checkout::DeleteSettlementRow(tf);
    } catch (const stale::Changed &changed) {
        rowChanged(changed.message());
    }
}

void TfrmSfTf1::btnExportClick()
{
    GetAllClass().Form().ExportGridToExcel(*m_grid);
}

void TfrmSfTf1::btnPrintClick()
{
    platform::Dataset &tf = *query();
    // With no current row, or a row whose fw_id is null, the id stays empty and the "nothing to
    // print" message is shown instead.
    const QString id = tf.Active() && tf.Row() >= 0 && !tf.FieldByName(QStringLiteral("fw_id")).IsNull()
        ? tf.FieldByName(QStringLiteral("id")).AsString()
        : QString();
    if (id.isEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有数据打印"));
        return;
    }
    // Built the same way as the slip printed at check-out: GetSql for the row's id, the
    // Check-out.frf template, filled through cdsTzd.
    const SqlStatement statement = GetSql(4, id);
    PrintJob job;
    job.TemplateFile = QStringLiteral("Check-out.frf");
    job.Data = m_cdsTzd;
    job.Sql = statement.Sql;
    job.Params = statement.Params;
    PrintTemplate(job);
}
