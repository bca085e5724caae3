/*
 * Builds the approval dialog that the office-record kinds share; every caption, button text and
 * query name comes from the ApprovalKind passed in. The dialog keeps that ApprovalKind by
 * reference, so it must outlive the window. One Dataset feeds both the grid and the bound editors,
 * so moving the grid's row changes what the two boxes show. The list is read when the program
 * shows the window, and the save, undo and export buttons each run their work inside
 * platform::guarded.
 */
#include "client/tenancy/TsclWindow.h"
#include "client/core/Buttons.h"

#include "lib/AllClass.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

using platform::BoundInput;
using platform::MakeBound;

namespace {

using platform::GridColumn;

// A form-row caption: the caption followed by a full-width colon, matching the fixed captions in
// the other rows.
QString label(const QString &caption)
{
    return caption + QStringLiteral("：");
}

} // namespace

TfrmTsclBase::TfrmTsclBase(const ApprovalKind &kind, const QString &objectName, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_query(new platform::Dataset(this))
    , m_grid(new platform::DataGrid(this))
    , m_btnSave(NamedButton("btnSave", kind.doButton, this))
    , m_bitBtn1(NamedButton("BitBtn1", kind.undoButton, this))
    , m_btnRefresh(NamedButton("btnRefresh", QStringLiteral("导出"), this))
{
    setObjectName(objectName);
    setWindowTitle(kind.title);
    resize(860, 600);
    // The dataset takes its object name from the kind, so each kind's query carries its own name.
    m_query->setObjectName(kind.queryName);

    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // The columns bind to m_query's fields by name: expand9 is shown as a date and expand11 as a
    // check box, and the code, name, expand2 and done captions come from the kind.
    m_grid->setColumns({
        GridColumn::of("code", kind.codeCaption),
        GridColumn::of("name", kind.nameCaption),
        GridColumn::of("expand9", QStringLiteral("登记日期"), GridColumn::Kind::Date),
        GridColumn::of("expand2", kind.expand2Caption),
        GridColumn::of("expand11", kind.doneCaption, GridColumn::Kind::Check),
    });
    m_grid->setDataset(m_query);

    auto *info = new QGroupBox(kind.infoBox, this);
    info->setObjectName(QStringLiteral("GroupBox1"));
    auto *infoLayout = new QFormLayout(info);
    // The record's own fields are bound read-only, so nothing in this box can put the row into
    // edit state.
    infoLayout->addRow(label(kind.codeCaption),
        MakeBound<platform::BoundLineEdit>("DBEditCode", m_query, "code", BoundInput::ReadOnly, info));
    infoLayout->addRow(label(kind.nameCaption),
        MakeBound<platform::BoundLineEdit>("DBEditName", m_query, "name", BoundInput::ReadOnly, info));
    infoLayout->addRow(label(QStringLiteral("登记日期")),
        MakeBound<platform::BoundDateEdit>("DBDateEdit1", m_query, "expand9", BoundInput::ReadOnly, info));
    infoLayout->addRow(label(kind.contentCaption),
        MakeBound<platform::BoundTextEdit>("DBMemo1", m_query, "memo1", BoundInput::ReadOnly, info));

    auto *work = new QGroupBox(kind.workBox, this);
    work->setObjectName(QStringLiteral("GroupBox2"));
    auto *workLayout = new QFormLayout(work);
    // AutoEdit fields: the first keystroke in any of these three puts the current record into edit
    // state.
    workLayout->addRow(label(kind.resultCaption),
        MakeBound<platform::BoundTextEdit>("DBMemo2", m_query, "memo2", BoundInput::AutoEdit, work));
    workLayout->addRow(label(kind.byCaption),
        MakeBound<platform::BoundLineEdit>("DBEditBy", m_query, "expand1", BoundInput::AutoEdit, work));
    workLayout->addRow(label(kind.dateCaption),
        MakeBound<platform::BoundDateEdit>("DBDateEdit2", m_query, "expand10", BoundInput::AutoEdit, work));

    auto *boxes = new QHBoxLayout;
    // Equal stretch factors give the two boxes half the width each.
    boxes->addWidget(info, 1);
    boxes->addWidget(work, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_bitBtn1);
    buttons->addWidget(m_btnRefresh);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(boxes);
    layout->addLayout(buttons);

    connect(m_btnSave, &QPushButton::clicked, this, &TfrmTsclBase::btnSaveClick);
    connect(m_bitBtn1, &QPushButton::clicked, this, &TfrmTsclBase::BitBtn1Click);
    connect(m_btnRefresh, &QPushButton::clicked, this, &TfrmTsclBase::btnRefreshClick);
}

TfrmTsclBase::~TfrmTsclBase() = default;

void TfrmTsclBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show sent by the program loads the list; a spontaneous show from the window system,
    // such as restoring a minimised window, keeps the rows and any typed result.
    if (!event->spontaneous())
        FormShow();
}

void TfrmTsclBase::FormShow()
{
    platform::guarded([this] { OpenApprovalList(*m_query, m_kind); });
}

void TfrmTsclBase::btnSaveClick()
{
    // Passes true to SetRecordDone for the current record of m_query.
    platform::guarded([this] { SetRecordDone(*m_query, m_kind, true); });
}

void TfrmTsclBase::BitBtn1Click()
{
    // Passes false to SetRecordDone for the current record of m_query.
    platform::guarded([this] { SetRecordDone(*m_query, m_kind, false); });
}

void TfrmTsclBase::btnRefreshClick()
{
    // Exports the rows the grid shows, through the shared form helper.
    platform::guarded([this] { GetAllClass().Form().ExportGridToExcel(*m_grid); });
}
