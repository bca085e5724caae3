/*
 * Drives the "补入住费用" window, which takes payments of a check-in amount in instalments. The upper
 * grid lists owing tenancies in the window's own m_cdsStat1. The lower grid shows the chosen
 * tenancy's supplementary rows in the data module's shared cdsRzysk, beside an input group bound
 * to those rows. Each reload of the list is followed by loading the rows of the current tenancy.
 * "新增" appends an instalment with payments::AppendInstalment. "保存" writes it with
 * payments::SaveInstalment, prints its charge sheet through m_cdsTzd and reloads the list.
 * m_lastSavedId holds the id of the last instalment saved here, and it is the only one "打印收费单"
 * prints.
 */
#include "client/tenancy/uRz2.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/PrintReport.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/CheckInCorrection.h"
#include "client/tenancy/CheckInPayments.h"
#include "client/tenancy/TenancyControls.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

using namespace tenancyui;
using platform::GridColumn;
using State = platform::Dataset::State;

namespace {

// The rows grid, the input group and its buttons are tagged with this number.
constexpr int kFunctionNo = 205;

} // namespace

TfrmRz2::TfrmRz2(QWidget *parent)
    : QDialog(parent)
    , m_cdsStat1(new platform::Dataset(QStringLiteral("cdsStat1"), QString(), 0, this))
    , m_cdsTzd(new platform::Dataset(QStringLiteral("cdsTzd"), QString(), 0, this))
    , m_grid(new platform::DataGrid(this))
{
    setObjectName(QStringLiteral("frmRz2"));
    SetWindowFunctionNo(this, kFunctionNo);
    // Edit mode is tied to the instalment rows, because the tenancy list is never edited here.
    LeaveEditModeWhenRowEnds(this, DM().cdsRzysk);
    setWindowTitle(QStringLiteral("补入住费用"));
    resize(1100, 760);

    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setDataset(m_cdsStat1);
    connect(m_grid->view(), &QTableView::clicked, this, [this] { platform::guarded([this] { gridCellClick(); }); });

    auto *noteLabel = new QLabel(
        QStringLiteral("此为分多次缴纳入住金额的处理功能，当【欠费余额】为0时，就为已经交完费用了(结算错误就"
                       "到入住纠正功能里修改)。"),
        this);
    noteLabel->setWordWrap(true);
    noteLabel->setStyleSheet(QStringLiteral("color: #800000"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildSearch());
    layout->addWidget(m_grid, 3);
    layout->addWidget(noteLabel);
    layout->addWidget(buildLower(), 2);

    platform::EnterMovesFocus::install(this);
}

TfrmRz2::~TfrmRz2()
{
    // HasDM is checked before DM() is used. A pending instalment is cancelled, so the shared
    // cdsRzysk is not left in Edit or Insert.
    if (HasDM() && editing())
        platform::guarded([] { DM().cdsRzysk->Cancel(); });
}

bool TfrmRz2::editing() const
{
    const State s = DM().cdsRzysk->state();
    return s == State::Edit || s == State::Insert;
}

QGroupBox *TfrmRz2::buildSearch()
{
    auto *box = new QGroupBox(QStringLiteral("快速定位"), this);
    box->setObjectName(QStringLiteral("GroupBox3"));
    m_edtCheck = new QLineEdit(box);
    m_edtCheck->setObjectName(QStringLiteral("edtCheck"));
    m_edit1 = new QLineEdit(box);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2 = new QLineEdit(box);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    auto *find = button("BitBtn22", QStringLiteral("查询显示"), box);
    auto *all = button("btnRefresh", QStringLiteral("全部数据"), box);
    platform::OnClickGuarded(find, this, &TfrmRz2::BitBtn22Click);
    platform::OnClickGuarded(all, this, &TfrmRz2::btnRefreshClick);

    auto *row = new QHBoxLayout(box);
    row->addWidget(new QLabel(QStringLiteral("房号："), box));
    row->addWidget(m_edtCheck);
    row->addWidget(new QLabel(QStringLiteral("内部编码："), box));
    row->addWidget(m_edit1);
    row->addWidget(new QLabel(QStringLiteral("主要客户："), box));
    row->addWidget(m_edit2);
    row->addWidget(find);
    row->addWidget(all);
    return box;
}

QWidget *TfrmRz2::buildLower()
{
    auto *area = new QWidget(this);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    platform::Dataset *rows = DM().cdsRzysk;

    m_rowsGrid = new platform::DataGrid(area);
    m_rowsGrid->setObjectName(QStringLiteral("cxGrid2"));
    m_rowsGrid->setProperty("Tag", kFunctionNo);
    m_rowsGrid->setColumns({textColumn("name", "收费项目"), moneyColumn("expand12", "金额"),
        dateColumn("expand9", "收费日期"), textColumn("expand20", "详细说明")});
    m_rowsGrid->setDataset(rows);
    row->addWidget(m_rowsGrid, 1);

    auto *right = new QVBoxLayout;
    auto *box = new QGroupBox(QStringLiteral("入住补费用输入框"), area);
    box->setObjectName(QStringLiteral("GroupBox1"));
    box->setProperty("Tag", kFunctionNo);
    // The input group and the save and cancel buttons start disabled until an instalment is begun.
    box->setEnabled(false);
    LabelGrid grid(box, 1);
    m_name = bound<platform::BoundLineEdit>(rows, "name", box);
    grid.add(QStringLiteral("收费项目："), m_name);
    m_amount = bound<platform::BoundNumberEdit>(rows, "expand12", box);
    grid.add(QStringLiteral("金额："), m_amount, new QLabel(QStringLiteral("（元）"), box));
    grid.add(QStringLiteral("收费日期："), bound<platform::BoundDateEdit>(rows, "expand9", box));
    grid.add(QStringLiteral("详细说明："), bound<platform::BoundTextEdit>(rows, "expand20", box));
    right->addWidget(box);

    auto *print = button("BitBtn1", QStringLiteral("打印收费单"), area, kFunctionNo);
    auto *add = button("btnAdd", QStringLiteral("新增"), area, kFunctionNo);
    auto *save = button("btnSave", QStringLiteral("保存"), area, kFunctionNo);
    auto *cancel = button("btnCancel", QStringLiteral("取消"), area, kFunctionNo);
    save->setEnabled(false);
    cancel->setEnabled(false);
    platform::OnClickGuarded(print, this, &TfrmRz2::btnPrintClick);
    platform::OnClickGuarded(add, this, &TfrmRz2::btnAddClick);
    platform::OnClickGuarded(save, this, &TfrmRz2::btnSaveClick);
    platform::OnClickGuarded(cancel, this, &TfrmRz2::btnCancelClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {print, add, save, cancel})
        buttons->addWidget(b);
    right->addLayout(buttons);
    row->addLayout(right, 1);
    return area;
}

void TfrmRz2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmRz2::FormShow()
{
    const AppState &app = appState();
    QList<GridColumn> columns {textColumn("glc", "管理处"), textColumn("fw_code", "房号"),
        textColumn("fwcode", "内部编码"), textColumn("zkhname", "主要客户"), moneyColumn("ysje", "应收金额"),
        moneyColumn("hj", "财务实收金额"), moneyColumn("yskye", "欠费余额"), textColumn("jzlx", "收费类型"),
        moneyColumn("fwzj", "每月租金"), dateColumn("startdate", "合同开始日期"), dateColumn("kdrq", "财务收费日期"),
        moneyColumn("sbyj", "入住押金"), dateColumn("zjyxq_zx", "租金有效期"), dateColumn("enddate", "合同结束日期"),
        moneyColumn("yjfy", "入住租金")};
    for (std::size_t i = 0; i < kFeeFields.size(); ++i)
        columns << GridColumn::of(latin(kFeeFields[i]), app.FeeCaptions.at(i), GridColumn::Kind::Money);
    columns << textColumn("memo", "详细说明");
    m_grid->setColumns(columns);

    // Cleared on show, so printing does nothing until an instalment is saved in this window.
    m_lastSavedId.clear();
    platform::guarded([this] {
        // The old rows are closed, and the refresh then loads those of the first listed tenancy.
        DM().cdsRzysk->Close();
        btnRefreshClick();
    });
}

void TfrmRz2::loadSupplementaryRows()
{
    correction::LoadSupplementaryRows(*m_cdsStat1, *DM().cdsRzysk);
}

void TfrmRz2::btnRefreshClick()
{
    // Without search texts, every owing tenancy is listed, followed by the rows of the current
    // one.
    payments::OpenOwingTenancies(*m_cdsStat1);
    loadSupplementaryRows();
}

void TfrmRz2::BitBtn22Click()
{
    payments::OpenOwingTenancies(*m_cdsStat1, m_edtCheck->text(), m_edit1->text(), m_edit2->text());
    loadSupplementaryRows();
}

void TfrmRz2::gridCellClick()
{
    // the instalment being entered keeps the tenancy it was begun for
    if (!editing())
        loadSupplementaryRows();
}

void TfrmRz2::btnAddClick()
{
    // When AppendInstalment returns false, the window stays out of edit mode.
    if (!payments::AppendInstalment(*m_cdsStat1, *DM().cdsRzysk))
        return;
    EnterEditMode(this, true);
    m_name->setFocus();
}

void TfrmRz2::btnSaveClick()
{
    if (!editing() || !platform::CheckNumberEdits(this))
        return;
    bool tenancyChanged = false;
    // SaveInstalment returns the new row's id and reports through tenancyChanged whether the
    // tenancy moved. An empty id with no change means nothing was saved, so edit mode stays on for
    // a correction.
    const QString id = payments::SaveInstalment(*DM().cdsRzysk, &tenancyChanged);
    if (tenancyChanged) {
        // the instalment was begun on a tenancy that is no longer listed as it was: drop it, show the list as it is
        DM().cdsRzysk->Cancel();
        LeaveEditMode(this, true);
        BitBtn22Click();
        return;
    }
    if (id.isEmpty())
        return;
    // The order is: record the id, print its charge sheet, reload with the current search texts so
    // the owing balances are updated, then leave edit mode.
    m_lastSavedId = id;
    btnPrintClick();
    BitBtn22Click();
    LeaveEditMode(this, true);
}

void TfrmRz2::btnCancelClick()
{
    DM().cdsRzysk->Cancel();
    LeaveEditMode(this, true);
}

void TfrmRz2::btnPrintClick()
{
    if (m_lastSavedId.isEmpty())
        return;
    // Prints the charge sheet of the last saved instalment, not of the row selected in the grid.
    PrintTemplate(payments::ChargeSheetJob(*m_cdsTzd, m_lastSavedId));
}
