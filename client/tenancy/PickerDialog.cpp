/*
 * Holds the frame shared by the pickers: a filter group whose edits subclasses add, a data grid,
 * and choose and cancel buttons. Subclasses supply four hooks for clearing the result, loading,
 * searching and handing over the current row. A program-driven show clears the result and loads
 * every row. Choosing runs the hand-over and then accepts the dialog. OpenPicker wires a
 * completion callback to the dialog's finished signal before showing it.
 */
#include "client/tenancy/PickerDialog.h"
#include "client/core/Buttons.h"

#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace { } // namespace

TfrmSelBase::TfrmSelBase(const QString &objectName, const QString &caption, const QString &gridName,
    const QString &viewName, QWidget *parent)
    : QDialog(parent)
    , m_filterGroup(new QGroupBox(QStringLiteral("快速定位"), this))
    , m_filterLayout(new QGridLayout(m_filterGroup))
    , m_btnSearch(NamedButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"), m_filterGroup))
    , m_btnRefresh(NamedButton(QStringLiteral("btnRefresh"), QStringLiteral("全部数据"), m_filterGroup))
    , m_grid(new platform::DataGrid(this))
    , m_btnOk(NamedButton(QStringLiteral("btnOk"), QStringLiteral("选择"), this))
    , m_btnCancel(NamedButton(QStringLiteral("btnCancel"), QStringLiteral("返回"), this))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(760, 480);

    m_grid->setObjectName(gridName);
    m_grid->view()->setObjectName(viewName);
    // The filter sits on the viewport, which receives the mouse events for the empty area below
    // the last row.
    m_grid->view()->viewport()->installEventFilter(this);

    platform::OnClickGuarded(m_btnSearch, this, &TfrmSelBase::search);
    platform::OnClickGuarded(m_btnRefresh, this, &TfrmSelBase::loadAll);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmSelBase::chooseAndClose);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *filterButtons = new QHBoxLayout;
    filterButtons->addWidget(m_btnSearch);
    filterButtons->addWidget(m_btnRefresh);
    // The two search buttons span the first two filter rows in column 2. Column 1 stretches, so
    // the edits take the spare width.
    m_filterLayout->addLayout(filterButtons, 0, 2, 2, 1);
    m_filterLayout->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_filterGroup);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

TfrmSelBase::~TfrmSelBase() = default;

QLineEdit *TfrmSelBase::addFilterEdit(const QString &objectName, const QString &label)
{
    auto *edit = new QLineEdit(m_filterGroup);
    edit->setObjectName(objectName);
    // Each new edit goes on the next free grid row, beside its label.
    m_filterLayout->addWidget(new QLabel(label, m_filterGroup), m_filterRows, 0);
    m_filterLayout->addWidget(edit, m_filterRows, 1);
    ++m_filterRows;
    return edit;
}

void TfrmSelBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows caused by the window system, such as restoring a minimised window, skip the reset, so
    // the operator's filter results survive them.
    if (event->spontaneous())
        return;
    // nothing is chosen until the operator chooses, even if the list cannot be read
    clearChoice();
    platform::guarded([this] { loadAll(); });
}

bool TfrmSelBase::eventFilter(QObject *watched, QEvent *event)
{
    // a double click anywhere in the list, also below its last row, chooses the current row
    if (watched == m_grid->view()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        chooseAndClose();
        // The double click is consumed, so the view does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSelBase::chooseAndClose()
{
    platform::guarded([this] { choose(); });
    // The dialog is accepted after the hand-over is attempted, whatever it did.
    accept();
}

void OpenPicker(TfrmSelBase *picker, QObject *receiver, std::function<void()> whenClosed)
{
    // The connection is made before the picker is shown, so a modal picker that closes inside
    // ShowForm still triggers whenClosed. Because the receiver is the context object, the callback
    // is dropped if the receiver is destroyed first.
    QObject::connect(picker, &QDialog::finished, receiver,
        [whenClosed = std::move(whenClosed)] { platform::guarded([&whenClosed] { whenClosed(); }); });
    GetAllClass().FormBase().ShowForm([picker] { return static_cast<QWidget *>(picker); });
}
