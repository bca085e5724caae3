/*
 * Builds one modal window that holds a page for every page descriptor of the given editor, and
 * works only the page whose function number matches the one in force when the window is made. That
 * page's descriptor, query, grid, input controls and password editor are kept in m_page and m_ui,
 * and every handler reads them. Each handler runs through run(), which does nothing when no page
 * matched, runs the work under platform::guarded and then sets the popup menu's items to match the
 * Add button. The window is in edit mode exactly while Save is enabled, which the EnterEditMode
 * and LeaveEditMode helpers switch. Depending on the descriptor's flags, adding, editing and
 * saving go either through the GetCtrBaseinfo() controller or straight to the dataset.
 */
#include "client/tenancy/RecordEditor.h"
#include "client/core/Buttons.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/PrintReport.h"
#include "client/core/RecordHelpers.h"
#include "client/core/StaleRows.h"
#include "client/tenancy/BaseinfoRules.h"
#include "client/tenancy/ctr_baseinfo.h"
#include "client/tenancy/uSel_fw.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/bound/BoundCheckBox.h"
#include "platform/bound/BoundComboBox.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundLookupComboBox.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using baseinfo::FieldKind;
using baseinfo::PageDescriptor;
using baseinfo::PageField;
using State = platform::Dataset::State;

namespace {

// Name of the dynamic property that carries a function number on the common buttons, on each grid
// and on each switched input box.
const char *const kTag = "Tag";

// A Money column is the only kind that gets a display format here; every other kind keeps the
// format GridColumn::of gives it.
platform::GridColumn gridColumn(const baseinfo::ListColumn &c)
{
    platform::GridColumn g = platform::GridColumn::of(c.field, c.caption, c.kind);
    if (c.kind == platform::GridColumn::Kind::Money)
        g.format = QStringLiteral("¥#,##0.00"); // currency
    return g;
}

// A bound input control for a field.
QWidget *makeControl(const PageField &f, bool readOnly)
{
    QWidget *w = nullptr;
    platform::BoundControl *bound = nullptr;
    // Every case except Password sets w and bound to the same new object, so the read-only step
    // and the naming after the switch can use either pointer. The password editor returns early,
    // so it is never bound, never made read-only and never named after its column.
    switch (f.kind) {
    case FieldKind::Line: {
        auto *c = new platform::BoundLineEdit;
        w = c;
        bound = c;
        break;
    }
    case FieldKind::Number: {
        auto *c = new platform::BoundNumberEdit;
        w = c;
        bound = c;
        break;
    }
    case FieldKind::Memo: {
        auto *c = new platform::BoundTextEdit;
        c->setMinimumHeight(60);
        w = c;
        bound = c;
        break;
    }
    case FieldKind::Date: {
        auto *c = new platform::BoundDateEdit;
        c->setCalendarPopup(true);
        w = c;
        bound = c;
        break;
    }
    case FieldKind::Check: {
        auto *c = new platform::BoundCheckBox(f.label);
        w = c;
        bound = c;
        break;
    }
    case FieldKind::List:
    case FieldKind::FreeList: {
        auto *c = new platform::BoundComboBox;
        c->setItems(f.items);
        c->setFreeText(f.kind == FieldKind::FreeList);
        w = c;
        bound = c;
        break;
    }
    case FieldKind::Lookup: {
        auto *c = new platform::BoundLookupComboBox;
        // The lookup uses the DataModule query whose object name equals f.lookupQuery, keyed by
        // "id" and showing "code". If no query has that name, no lookup is set. If several do, the
        // last one found is set last.
        for (platform::Dataset *ds : DM().Queries())
            if (ds->objectName() == f.lookupQuery)
                c->setLookup(ds, QStringLiteral("id"), QStringLiteral("code"));
        w = c;
        bound = c;
        break;
    }
    // Room columns are filled by the room picker and Display columns are only shown, so the user
    // cannot type into either.
    case FieldKind::Room:
    case FieldKind::Display: {
        auto *c = new platform::BoundLineEdit;
        c->setReadOnly(true);
        w = c;
        bound = c;
        break;
    }
    case FieldKind::Password: {
        auto *c = new QLineEdit;
        c->setEchoMode(QLineEdit::Password);
        c->setObjectName(QStringLiteral("edtPassword"));
        return c;
    }
    }
    // readOnly comes from buildBox as the negation of boxSwitched. Boxes that are never switched
    // therefore only display values, while controls in a switched box stay editable and depend on
    // the box's own enabled state.
    if (readOnly)
        bound->setReadOnly(true);
    w->setObjectName(f.column);
    return w;
}

} // namespace

// m_functionNo is read from appState once, here. A later change to the application's function
// number does not move this window to another page.
TfrmRecordEditor::TfrmRecordEditor(baseinfo::Editor editor, const QString &objectName, QWidget *parent)
    : QDialog(parent)
    , m_functionNo(appState().FunctionNo)
{
    setObjectName(objectName);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint);
    // An empty dataset with no SQL; PrintButtonClick hands it to the print job as the place to
    // load the printed row.
    m_cdsTzd = new platform::Dataset(QStringLiteral("cdsTzd"), QString(), 0, this);
    SetWindowFunctionNo(this, m_functionNo);
    buildUi(editor);
    // The hook is installed only when a page matched. When the query's pending row ends, it
    // switches the buttons out of edit mode and resyncs the popup items, as run() would after a
    // handler.
    if (m_page)
        LeaveEditModeWhenRowEnds(this, m_ui.query, {}, [this] {
            LeaveEditMode(this, true);
            followButtons();
        });
    platform::EnterMovesFocus::install(this);
    resize(960, 600);
}

TfrmRecordEditor::~TfrmRecordEditor()
{
    // a row left pending in a shared query is dropped with the window
    if (pending())
        platform::guarded([this] { m_ui.query->Cancel(); });
}

platform::Dataset *TfrmRecordEditor::query() const
{
    return m_ui.query;
}

QWidget *TfrmRecordEditor::control(const QString &column) const
{
    return m_ui.controls.value(column);
}

// A DataModule-owned kind reuses the DataModule query with the same name. Otherwise, or when no
// such query exists, one query per name is made and cached, so pages that name the same query
// share it. Example: with flag 4 and orderBy "code", the SQL is "select * from <table> where flag
// = 4 order by code". The window is the new dataset's parent.
platform::Dataset *TfrmRecordEditor::queryNamed(const QString &name, const core::EntityKind &kind)
{
    if (kind.queryOwner == core::QueryOwner::DataModule) {
        for (platform::Dataset *ds : DM().Queries())
            if (ds->objectName() == name)
                return ds;
    }
    if (platform::Dataset *own = m_ownQueries.value(name))
        return own;
    QString sql = QStringLiteral("select * from %1 where flag = %2").arg(core::TableName(kind.table)).arg(kind.flag);
    if (!kind.orderBy.isEmpty())
        sql += QStringLiteral(" order by ") + kind.orderBy;
    auto *own = new platform::Dataset(name, sql, 0, this);
    m_ownQueries.insert(name, own);
    return own;
}

void TfrmRecordEditor::buildUi(baseinfo::Editor editor)
{
    auto *layout = new QVBoxLayout(this);
    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("PageControl1"));
    // The tab bar is hidden, so the page changes only through setCurrentIndex at the end of
    // buildUi.
    m_pageControl->tabBar()->hide();
    layout->addWidget(m_pageControl, 1);

    m_pmenu = new QMenu(this);
    m_pmenu->setObjectName(QStringLiteral("pmenu"));
    auto addItem
        = [this](const char *name, const QString &text, const QKeySequence &key, void (TfrmRecordEditor::*fn)()) {
              QAction *a = m_pmenu->addAction(text);
              a->setObjectName(QString::fromLatin1(name));
              a->setShortcut(key);
              // WindowShortcut lets the keys work anywhere in this window, but not in other
              // windows.
              a->setShortcutContext(Qt::WindowShortcut);
              addAction(a); // the shortcut works with the menu closed
              connect(a, &QAction::triggered, this, fn);
              return a;
          };
    addItem("menuAdd", QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), &TfrmRecordEditor::menuAddClick);
    addItem("menuEdit", QStringLiteral("编辑"), QKeySequence(Qt::CTRL | Qt::Key_E), &TfrmRecordEditor::menuEditClick);
    addItem("menuDel", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D), &TfrmRecordEditor::menuDelClick);
    m_pmenu->addSeparator();
    addItem("Excel1", QStringLiteral("用Excel导出数据"), QKeySequence(), &TfrmRecordEditor::Excel1Click);

    // Each page must sit at the tab index equal to its page number. Example: with descriptors for
    // pages 0 and 2, three tabs are added and index 1 gets an empty placeholder, so
    // setCurrentIndex(2) reaches the right tab. With no descriptors, last stays -1 and no tab is
    // added.
    int last = -1;
    for (const PageDescriptor &d : baseinfo::Pages(editor))
        last = std::max(last, d.page);
    for (int i = 0; i <= last; ++i) {
        const PageDescriptor *d = nullptr;
        // When two descriptors share a page number, the later one is used.
        for (const PageDescriptor &p : baseinfo::Pages(editor))
            if (p.page == i)
                d = &p;
        if (!d) {
            // pages of kinds no function opens here
            m_pageControl->addTab(new QWidget, QString());
            continue;
        }
        PageUi ui = buildPage(*d);
        m_pageControl->addTab(ui.tab, d->boxTitle);
        m_pages.insert(d->page, ui);
        // Only the descriptor whose function number matches becomes the working page; the other
        // pages are built but never acted on.
        if (d->functionNo == m_functionNo) {
            m_page = d;
            m_ui = ui;
        }
    }

    auto *buttons = new QHBoxLayout;
    m_btnAdd = NamedButton(QStringLiteral("btnAdd"), QStringLiteral("新增"), this);
    m_btnEdit = NamedButton(QStringLiteral("btnEdit"), QStringLiteral("编辑"), this);
    m_btnDel = NamedButton(QStringLiteral("btnDel"), QStringLiteral("删除"), this);
    m_btnExcel = NamedButton(QStringLiteral("btnExcel"), QStringLiteral("导出"), this);
    m_btnSave = NamedButton(QStringLiteral("btnSave"), QStringLiteral("保存"), this);
    m_btnCancel = NamedButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), this);
    m_btnRefresh = NamedButton(QStringLiteral("btnRefresh"), QStringLiteral("刷新"), this);
    // The Refresh button is hidden, but it is still connected. The first show calls its handler
    // through FormShow.
    m_btnRefresh->hide();
    connect(m_btnAdd, &QPushButton::clicked, this, &TfrmRecordEditor::menuAddClick);
    connect(m_btnEdit, &QPushButton::clicked, this, &TfrmRecordEditor::menuEditClick);
    connect(m_btnDel, &QPushButton::clicked, this, &TfrmRecordEditor::menuDelClick);
    connect(m_btnExcel, &QPushButton::clicked, this, &TfrmRecordEditor::Excel1Click);
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmRecordEditor::btnSaveClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmRecordEditor::btnCancelClick);
    connect(m_btnRefresh, &QPushButton::clicked, this, &TfrmRecordEditor::btnRefreshClick);
    for (QPushButton *b : {m_btnAdd, m_btnEdit, m_btnDel, m_btnExcel, m_btnSave, m_btnCancel, m_btnRefresh}) {
        b->setProperty(kTag, m_functionNo);
        buttons->addWidget(b);
    }
    // the print buttons; only the page's own is shown
    for (const PageDescriptor &d : baseinfo::Pages(editor)) {
        // A print button is made for every page that has one. Only the working page's button is
        // visible, matched by descriptor address.
        if (!d.hasPrint())
            continue;
        QPushButton *b = NamedButton(d.print.name, d.print.caption, this);
        b->setVisible(&d == m_page);
        connect(b, &QPushButton::clicked, this, &TfrmRecordEditor::PrintButtonClick);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    // isEditing() reads Save's enabled state, so disabling Save and Cancel here makes the window
    // start outside edit mode.
    m_btnSave->setEnabled(false);
    m_btnCancel->setEnabled(false);
    if (m_page)
        m_pageControl->setCurrentIndex(m_page->page);
    else
        for (QPushButton *b : {m_btnAdd, m_btnEdit, m_btnDel, m_btnExcel})
            b->setEnabled(false);
}

TfrmRecordEditor::PageUi TfrmRecordEditor::buildPage(const PageDescriptor &d)
{
    PageUi ui;
    ui.descriptor = &d;
    // queryNamed may return a query that another page or window also uses; the grid and the bound
    // controls both work on that same dataset.
    ui.query = queryNamed(d.kind->query, *d.kind);
    ui.tab = new QWidget;
    ui.tab->setObjectName(QStringLiteral("TabSheet%1").arg(d.page));
    auto *row = new QHBoxLayout(ui.tab);

    auto *left = new QVBoxLayout;
    ui.grid = new platform::DataGrid(ui.tab);
    ui.grid->setObjectName(QStringLiteral("cxGrid%1").arg(d.page));
    QList<platform::GridColumn> columns;
    for (const baseinfo::ListColumn &c : d.list)
        columns << gridColumn(c);
    ui.grid->setColumns(columns);
    ui.grid->setDataset(ui.query);
    ui.grid->setProperty(kTag, d.functionNo);
    // The grid's context menu shows the same actions as m_pmenu, so it has the same items,
    // shortcuts and enabled states.
    ui.grid->setContextMenuHook([this](QMenu &menu, int) { menu.addActions(m_pmenu->actions()); });
    left->addWidget(ui.grid, 1);
    if (!d.listNote.isEmpty()) {
        auto *note = new QLabel(d.listNote, ui.tab);
        note->setWordWrap(true);
        left->addWidget(note);
    }
    // The list and the input side share the row width in a 3 to 2 ratio.
    row->addLayout(left, 3);

    auto *right = new QVBoxLayout;
    ui.box = new QGroupBox(d.boxTitle, ui.tab);
    ui.box->setObjectName(QStringLiteral("GroupBox%1").arg(d.page));
    buildBox(ui, ui.box, d);
    // A switched box carries the page's function number in its Tag property and starts disabled.
    if (d.boxSwitched) {
        ui.box->setProperty(kTag, d.functionNo);
        ui.box->setEnabled(false);
    }
    right->addWidget(ui.box, 1);
    if (d.comment != baseinfo::CommentBox::None) {
        // the leader's comment, never switched with the input box
        auto *box = new QGroupBox(QStringLiteral("领导审批"), ui.tab);
        box->setObjectName(QStringLiteral("GroupBoxComment%1").arg(d.page));
        auto *l = new QVBoxLayout(box);
        auto *comment = new platform::BoundTextEdit(box);
        comment->setObjectName(QStringLiteral("memo5"));
        comment->bind(ui.query, QStringLiteral("memo5"));
        comment->setReadOnly(d.comment == baseinfo::CommentBox::ReadOnly);
        l->addWidget(comment);
        // The comment editor is registered under "memo5", so control("memo5") and the
        // required-field checks can find it like any other column.
        ui.controls.insert(QStringLiteral("memo5"), comment);
        right->addWidget(box);
    }
    row->addLayout(right, 2);
    return ui;
}

QWidget *TfrmRecordEditor::buildBox(PageUi &ui, QGroupBox *box, const PageDescriptor &d)
{
    // The box's grid uses six columns. A field's label goes at column 0, its control at 1 and its
    // suffix at 2. A field marked besidePrevious stays on the same row and uses columns 3, 4 and
    // 5. A memo spans to column 5: 5 columns from position 0, or 2 columns from position 3.
    auto *grid = new QGridLayout(box);
    int row = -1;
    QGridLayout *checks = nullptr;
    int checkCount = 0;
    for (const PageField &f : d.fields) {
        QWidget *c = makeControl(f, !d.boxSwitched);
        if (auto *bound = dynamic_cast<platform::BoundControl *>(c))
            bound->bind(ui.query, f.column);
        if (f.kind == FieldKind::Password)
            ui.password = static_cast<QLineEdit *>(c);
        else
            ui.controls.insert(f.column, c);

        // Consecutive check fields share a nested grid, four to a row. Example: the sixth check in
        // a run lands at row 1, column 1. Any other field ends the run, and the next check starts
        // a new nested grid on a new row.
        if (f.kind == FieldKind::Check) {
            if (!checks) {
                checks = new QGridLayout;
                checkCount = 0;
                grid->addLayout(checks, ++row, 0, 1, 6);
            }
            checks->addWidget(c, checkCount / 4, checkCount % 4);
            ++checkCount;
            continue;
        }
        checks = nullptr;
        const int at = f.besidePrevious ? 3 : 0;
        if (!f.besidePrevious)
            ++row;
        grid->addWidget(new QLabel(f.label, box), row, at);
        if (f.kind == FieldKind::Memo) {
            grid->addWidget(c, row, at + 1, 1, 5 - at);
            continue;
        }
        if (f.kind == FieldKind::Room) {
            auto *line = new QHBoxLayout;
            line->addWidget(c, 1);
            auto *choose = new QToolButton(box);
            choose->setObjectName(f.button);
            choose->setText(QStringLiteral("选"));
            connect(choose, &QToolButton::clicked, this, &TfrmRecordEditor::RoomButtonClick);
            line->addWidget(choose);
            grid->addLayout(line, row, at + 1);
        } else {
            grid->addWidget(c, row, at + 1);
        }
        if (!f.suffix.isEmpty())
            grid->addWidget(new QLabel(f.suffix, box), row, at + 2);
    }
    // The empty row after the last field takes the spare height, so the fields stay at the top.
    // With no fields, row 0 gets the stretch.
    grid->setRowStretch(row + 1, 1);
    return box;
}

void TfrmRecordEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show, so hiding and showing the window again does not reload
    // its data.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmRecordEditor::run(const std::function<void()> &handler)
{
    if (!m_page)
        return;
    platform::guarded(handler);
    followButtons();
}

void TfrmRecordEditor::followButtons()
{
    // The popup items are enabled exactly when the Add button is. The Add button is what the
    // edit-mode helpers switch.
    SetPopupItemsEnabled(m_pmenu, m_btnAdd->isEnabled());
}

bool TfrmRecordEditor::pending() const
{
    // Returns false when the page has no query. Otherwise it is true only while the query holds a
    // row being inserted or edited.
    return m_ui.query && (m_ui.query->state() == State::Insert || m_ui.query->state() == State::Edit);
}

bool TfrmRecordEditor::isEditing() const
{
    return m_btnSave->isEnabled();
}

void TfrmRecordEditor::FormShow()
{
    btnRefreshClick();
}

void TfrmRecordEditor::btnRefreshClick()
{
    // Each lookup field's list is reopened before the page's own rows, so the lists are current
    // when the rows that refer to them are shown.
    run([this] {
        for (const PageField &f : m_page->fields)
            if (f.kind == FieldKind::Lookup)
                if (auto *lookup = qobject_cast<platform::BoundLookupComboBox *>(m_ui.controls.value(f.column)))
                    ReopenQuery(*lookup->lookupDataset());
        ReopenQuery(*m_ui.query);
    });
}

void TfrmRecordEditor::focusFirst() const
{
    // When the page's focus column has no control, focus stays where it was.
    if (QWidget *w = m_ui.controls.value(m_page->focusColumn))
        w->setFocus();
}

void TfrmRecordEditor::enterEditMode()
{
    EnterEditMode(this, true);
    focusFirst();
}

// Called after the new row exists, on both add paths, so these defaults overwrite whatever the
// controller or the plain append put in. Zero and Off both store 0, and every Today default in one
// pass gets the same date.
void TfrmRecordEditor::applyDefaults()
{
    platform::Dataset &q = *m_ui.query;
    const QDate today = platform::clock().today();
    for (const baseinfo::PageDefault &d : m_page->defaults) {
        QVariant value;
        switch (d.kind) {
        case baseinfo::DefaultKind::Today:
            value = today;
            break;
        case baseinfo::DefaultKind::Text:
            value = d.text;
            break;
        case baseinfo::DefaultKind::Zero:
        case baseinfo::DefaultKind::Off:
            value = 0;
            break;
        case baseinfo::DefaultKind::OperatorName:
            value = appState().OperatorName;
            break;
        case baseinfo::DefaultKind::WeeklyReportTemplate:
            value = baseinfo::WeeklyReportTemplate();
            break;
        }
        q.FieldByName(d.column).SetValue(value);
    }
}

void TfrmRecordEditor::menuAddClick()
{
    run([this] {
        // Add is ignored while editing, so a pending row is never replaced. A closed query is
        // opened first, so the new row has somewhere to go.
        if (isEditing())
            return;
        platform::Dataset &q = *m_ui.query;
        if (!q.Active())
            q.Open();
        QWidget *focus = m_ui.controls.value(m_page->focusColumn);
        if (m_page->addThroughController) {
            GetCtrBaseinfo().AddRow(q, focus, m_page->kind->flag, this, true);
        } else {
            // On the plain path, the id is taken before Append, then written together with the
            // kind's flag, and edit mode starts with focus on the first control.
            const qint64 id = NextId(core::TableName(m_page->kind->table));
            q.Append();
            q.FieldByName(QStringLiteral("id")).SetValue(id);
            q.FieldByName(QStringLiteral("flag")).SetValue(m_page->kind->flag);
            enterEditMode();
        }
        applyDefaults();
        // The password editor is unbound, so it is cleared by hand; otherwise text typed for one
        // row would be saved with the next.
        if (m_ui.password)
            m_ui.password->clear();
    });
}

bool TfrmRecordEditor::refusedByApproval()
{
    // Only pages with approvalLock are checked, and only against expand11 of the current row. A
    // true result means the message was shown and the caller must stop.
    if (!m_page->approvalLock || !m_ui.query->FieldByName(QStringLiteral("expand11")).AsBoolean())
        return false;
    platform::messages().messageBox(QStringLiteral("该工作已经审批,不能进行修改!"));
    return true;
}

void TfrmRecordEditor::menuEditClick()
{
    run([this] {
        platform::Dataset &q = *m_ui.query;
        // Edit needs an open query with rows and is ignored while already editing.
        if (isEditing() || !q.Active() || q.IsEmpty())
            return;
        if (refusedByApproval())
            return;
        if (m_page->saveThroughController) {
            // On the controller path, a failed EditRow stops the handler before OldCode is
            // changed.
            if (!GetCtrBaseinfo().EditRow(q, m_ui.controls.value(m_page->focusColumn), this, true))
                return;
            // the key the uniqueness check excludes (buildings: the building number)
            appState().OldCode = q.FieldByName(m_page->kind->keyColumn).AsString();
        } else {
            q.Edit();
            enterEditMode();
        }
        if (m_ui.password)
            m_ui.password->clear();
    });
}

bool TfrmRecordEditor::checkBeforeSave()
{
    platform::Dataset &q = *m_ui.query;
    QStringList values;
    QStringList labels;
    for (const baseinfo::RequiredField &r : m_page->required) {
        // a lookup counts by the text it shows: a key no row has is no choice
        if (auto *lookup = qobject_cast<platform::BoundLookupComboBox *>(m_ui.controls.value(r.column)))
            values << lookup->displayText();
        else
            values << q.FieldByName(r.column).AsString();
        labels << r.label;
    }
    if (!CheckAllNotEmpty(values, labels))
        return false;
    QList<QLineEdit *> numbers;
    // Every number editor on the page is checked, not only the required ones. The checks run in
    // order — required fields, then numbers, then the room — and stop at the first failure.
    for (QWidget *w : std::as_const(m_ui.controls))
        if (auto *number = qobject_cast<platform::BoundNumberEdit *>(w))
            numbers << number;
    if (!platform::CheckNumberTexts(numbers))
        return false;
    // On pages that need it, bm_id must name an existing room, or the save is refused with a
    // message.
    if (m_page->roomMustExist && !baseinfo::RoomExists(q.FieldByName(QStringLiteral("bm_id")).Value())) {
        platform::messages().messageBox(QStringLiteral("该房号还没出租，空房不可以退押金？"));
        return false;
    }
    return true;
}

void TfrmRecordEditor::computeColumns()
{
    platform::Dataset &q = *m_ui.query;
    // dxze receives the amount column's value in words, so the stored text always matches the
    // stored amount.
    if (!m_page->amountColumn.isEmpty())
        q.FieldByName(QStringLiteral("dxze"))
            .SetValue(baseinfo::AmountInWords(q.FieldByName(m_page->amountColumn).AsFloat()));
    // expand2 receives the text the main_tree lookup shows, not its key.
    if (m_page->lookupTextToExpand2)
        if (auto *lookup
            = qobject_cast<platform::BoundLookupComboBox *>(m_ui.controls.value(QStringLiteral("main_tree"))))
            q.FieldByName(QStringLiteral("expand2")).SetValue(lookup->displayText());
    if (m_page->operatorPage) {
        // only a hash is stored; an edit without a new password keeps the old one
        const QString typed = m_ui.password ? m_ui.password->text() : QString();
        if (!typed.isEmpty())
            q.FieldByName(QStringLiteral("expand1")).SetValue(platform::crypto::hashPassword(typed));
        else if (q.state() == State::Insert)
            q.FieldByName(QStringLiteral("expand1")).SetValue(QString());
    }
}

void TfrmRecordEditor::btnSaveClick()
{
    run([this] {
        if (!isEditing())
            return;
        platform::Dataset &q = *m_ui.query;
        // Being in edit mode with no pending row means nothing is left to write, so the window
        // just leaves edit mode.
        if (!pending()) {
            // nothing typed on a page whose row never went into edit
            LeaveEditMode(this, true);
            return;
        }
        if (!checkBeforeSave())
            return;
        computeColumns();
        // The controller path passes the trimmed key and appState().OldCode, which menuEditClick
        // set from the row's key column.
        if (m_page->saveThroughController) {
            const QString key = q.FieldByName(m_page->kind->keyColumn).AsString().trimmed();
            if (!GetCtrBaseinfo().SaveRow(
                    m_page->kind->flag, q, key, appState().OldCode, m_page->saveLabel, this, true))
                return;
        } else {
            try {
                // a money row (an income, an expense) another desk corrected or deleted since the list read it is not
                // written over: its amount in words would no longer be its amount
                if (!m_page->amountColumn.isEmpty())
                    stale::PostAsRead(q, stale::kRecordChangedText);
                else
                    PostRecord(q);
            } catch (const stale::Changed &changed) {
                // The local changes are cancelled before the list is reopened, so the reopen does
                // not meet a pending row. The message is shown after the list shows the other
                // desk's data.
                q.Cancel();
                LeaveEditMode(this, true);
                ReopenQuery(q);
                platform::messages().messageBox(changed.message());
                return;
            }
            // The list is reopened after a save, so the grid shows the row as the database stored
            // it.
            LeaveEditMode(this, true);
            ReopenQuery(q);
        }
        if (m_ui.password)
            m_ui.password->clear();
    });
}

void TfrmRecordEditor::btnCancelClick()
{
    run([this] {
        if (!isEditing())
            return;
        // Cancel goes through the controller on every page, whichever path added or edited the
        // row.
        GetCtrBaseinfo().CancelRow(*m_ui.query, this, true);
        if (m_ui.password)
            m_ui.password->clear();
    });
}

void TfrmRecordEditor::menuDelClick()
{
    run([this] {
        platform::Dataset &q = *m_ui.query;
        if (isEditing() || !q.Active() || q.IsEmpty())
            return;
        if (refusedByApproval())
            return;
        // On the operator page, OperatorDeleteRefusal decides from the row's code and id. A
        // non-empty answer is shown and the row is kept.
        if (m_page->operatorPage) {
            const QString refusal = baseinfo::OperatorDeleteRefusal(
                q.FieldByName(QStringLiteral("code")).AsString(), q.FieldByName(QStringLiteral("id")).Value());
            if (!refusal.isEmpty()) {
                platform::messages().messageBox(refusal);
                return;
            }
        }
        // Deletion always goes through the controller, with the kind's flag and the page's delete
        // label.
        GetCtrBaseinfo().DeleteRow(m_page->kind->flag, q, m_page->deleteLabel, true);
    });
}

void TfrmRecordEditor::Excel1Click()
{
    run([this] { GetAllClass().Form().ExportGridToExcel(*m_ui.grid); });
}

void TfrmRecordEditor::RoomButtonClick()
{
    // The picker's callback is ApplyChosenRoom, which reads the choice the picker left in
    // appState.
    run([this] { OpenPicker(new TfrmSel_fw, this, [this] { ApplyChosenRoom(); }); });
}

void TfrmRecordEditor::ApplyChosenRoom()
{
    run([this] {
        const AppState &app = appState();
        // Nothing is written when no room was chosen, when no row is pending, or when the page has
        // no room column.
        if (app.SelectedRoomId.isEmpty() || !pending() || m_page->roomIdColumn.isEmpty())
            return;
        platform::Dataset &q = *m_ui.query;
        q.FieldByName(m_page->roomIdColumn).SetValue(app.SelectedRoomId);
        q.FieldByName(QStringLiteral("code")).SetValue(app.SelectedRoomCode);
        if (m_page->roomOffice)
            q.FieldByName(QStringLiteral("expand30")).SetValue(app.SelectedRoomOffice);
        // For deposit pages, expand1 to expand4 receive the room's four current deposits and
        // expand5 its tenant, all looked up by the chosen room code.
        if (m_page->tenancyDeposits) {
            const baseinfo::TenancyDeposits d = baseinfo::CurrentTenancyDeposits(app.SelectedRoomCode);
            q.FieldByName(QStringLiteral("expand1")).SetValue(d.yj1);
            q.FieldByName(QStringLiteral("expand2")).SetValue(d.yj2);
            q.FieldByName(QStringLiteral("expand3")).SetValue(d.yj3);
            q.FieldByName(QStringLiteral("expand4")).SetValue(d.yj4);
            q.FieldByName(QStringLiteral("expand5")).SetValue(d.tenant);
        }
    });
}

void TfrmRecordEditor::PrintButtonClick()
{
    run([this] {
        if (!m_page->hasPrint())
            return;
        platform::Dataset &q = *m_ui.query;
        // Printing needs an open query on a real row with a non-empty id. The printed data is read
        // again by flag and id into m_cdsTzd, and memo_kdr receives the operator's name.
        if (!q.Active() || q.Row() < 0)
            return;
        const QString id = q.FieldByName(QStringLiteral("id")).AsString();
        if (id.isEmpty())
            return;
        PrintJob job;
        job.TemplateFile = m_page->print.templateFile;
        job.Data = m_cdsTzd;
        job.Sql = QStringLiteral("select * from baseinfo where flag = ? and id = ?");
        job.Params = {m_page->kind->flag, id};
        job.Memos = {{QStringLiteral("memo_kdr"), appState().OperatorName}};
        PrintTemplate(job);
    });
}
