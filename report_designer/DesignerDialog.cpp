/*
 * The designer window: a toolbar, the page view and the property panel, all working on one
 * DesignDocument. Toolbar actions call the document's editing functions through guarded, so an
 * AppError becomes a message box and is not propagated. Placing an object takes two steps: an
 * insert action arms the page view, and the view's placeRequested signal comes back to
 * placeObject, which builds the object and adds it. The title and the Delete action follow the
 * document's signals. Closing goes through confirmClose, which offers to save unsaved changes, and
 * Escape is swallowed.
 */
#include "report_designer/DesignerDialog.h"

#include "platform/base/Error.h"
#include "platform/messages/Messages.h"
#include "platform/report/RegularFile.h"
#include "report_designer/PageView.h"
#include "report_designer/PreviewDialog.h"
#include "report_designer/PropertyPanel.h"
#include "report_designer/SampleData.h"

#include <QActionGroup>
#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qorvith {

using namespace platform::report;

namespace {

const QString templateFilter = QStringLiteral("FastReport报表文件(*.frf)");

// The band menu's actions are created from this array in order, and aboutToShow enables them by
// the same index, so both must stay in step.
const BandType bandKinds[] = {BandType::ReportTitle, BandType::PageHeader, BandType::GroupHeader, BandType::MasterData,
    BandType::GroupFooter, BandType::Summary, BandType::PageFooter};

} // namespace

DesignerDialog::DesignerDialog(DesignDocument &document, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , m_document(document)
{
    setObjectName(QStringLiteral("designerDialog"));
    // The view and panel are created without a parent. The scroll areas that receive them through
    // setWidget take ownership.
    m_view = new PageView(m_document);
    m_panel = new PropertyPanel(m_document);

    auto *toolbar = new QToolBar;
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *save = toolbar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("保存"));
    save->setObjectName(QStringLiteral("actionSave"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { this->save(); });
    QAction *saveAs = toolbar->addAction(QStringLiteral("另存为..."));
    saveAs->setObjectName(QStringLiteral("actionSaveAs"));
    connect(saveAs, &QAction::triggered, this, [this] { this->saveAs(); });
    toolbar->addSeparator();

    // The undo stack's own actions enable and disable themselves as the stack changes, so no extra
    // updating is needed.
    QAction *undo = m_document.undoStack().createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    QAction *redo = m_document.undoStack().createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcut(QKeySequence::Redo);
    redo->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    toolbar->addAction(undo);
    toolbar->addAction(redo);
    toolbar->addSeparator();

    m_insertGroup = new QActionGroup(this);
    // At most one insert tool is checked. Clicking the checked one unchecks it, leaving none
    // armed.
    m_insertGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const QPair<ObjectType, QString> kinds[]
        = {{ObjectType::Memo, QStringLiteral("文本")}, {ObjectType::Line, QStringLiteral("线条")},
            {ObjectType::Rectangle, QStringLiteral("矩形")}, {ObjectType::Picture, QStringLiteral("图片")}};
    for (const auto &[type, title] : kinds) {
        QAction *action = toolbar->addAction(title);
        action->setObjectName(QStringLiteral("actionInsert") + objectPrefix(type));
        action->setCheckable(true);
        action->setToolTip(QStringLiteral("点击栏中的位置放置%1").arg(title));
        m_insertGroup->addAction(action);
        // toggled fires both for the action turned on and for the one the group turns off, in
        // either order. The off case clears the view only while it is still armed with this kind,
        // so switching tools never clears the new one.
        connect(action, &QAction::toggled, this, [this, action, type = type, title = title](bool on) {
            if (on && m_document.report().bands.isEmpty()) {
                // objects live in bands
                action->setChecked(false);
                platform::messages().messageBox(
                    QStringLiteral("报表中还没有栏，请先用“添加栏”添加一个栏，再放置%1。").arg(title));
                return;
            }
            if (on)
                m_view->setPendingInsert(type);
            else if (m_view->pendingInsert() == type)
                m_view->setPendingInsert(std::nullopt);
        });
    }
    // The view disarms itself, for example after placing an object, and the toolbar is brought
    // back in line by unchecking its tool.
    connect(m_view, &PageView::pendingInsertCleared, this, [this] {
        if (QAction *checked = m_insertGroup->checkedAction())
            checked->setChecked(false);
    });
    connect(m_view, &PageView::placeRequested, this, &DesignerDialog::placeObject);

    m_bandMenu = new QMenu(this);
    for (BandType type : bandKinds) {
        QAction *action = m_bandMenu->addAction(bandTitle(type));
        connect(action, &QAction::triggered, this, [this, type] { addBand(type); });
    }
    // Recomputed each time the menu opens, because canAddBand depends on the bands present now.
    connect(m_bandMenu, &QMenu::aboutToShow, this, [this] {
        const QList<QAction *> actions = m_bandMenu->actions();
        for (int i = 0; i < actions.size(); ++i)
            actions.at(i)->setEnabled(m_document.canAddBand(bandKinds[i]));
    });
    auto *bandButton = new QToolButton;
    bandButton->setText(QStringLiteral("添加栏"));
    bandButton->setMenu(m_bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(bandButton);

    m_delete = new QAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("删除"), this);
    m_delete->setObjectName(QStringLiteral("actionDelete"));
    m_delete->setShortcut(QKeySequence::Delete);
    m_delete->setShortcutContext(Qt::WidgetShortcut); // Delete in a text box edits the text
    // Adding the action to the view ties the WidgetShortcut to it: Delete fires only while the
    // view has focus.
    m_view->addAction(m_delete);
    toolbar->addAction(m_delete);
    connect(m_delete, &QAction::triggered, this, &DesignerDialog::deleteSelection);
    toolbar->addSeparator();

    QAction *previewAction = toolbar->addAction(QStringLiteral("预览"));
    previewAction->setObjectName(QStringLiteral("actionPreview"));
    connect(previewAction, &QAction::triggered, this, &DesignerDialog::preview);
    toolbar->addSeparator();
    toolbar->addWidget(new QLabel(QStringLiteral("缩放 ")));
    m_zoom = new QComboBox;
    // Each item's data holds the factor (0.5 to 2.0). Index 2 is 100%.
    for (int percent : {50, 75, 100, 125, 150, 200})
        m_zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    m_zoom->setCurrentIndex(2);
    toolbar->addWidget(m_zoom);
    // activated fires only on the user's choice, not on setCurrentIndex.
    connect(m_zoom, &QComboBox::activated, this,
        [this](int index) { m_view->setZoom(m_zoom->itemData(index).toDouble()); });

    auto *sheet = new QScrollArea;
    sheet->setWidget(m_view);
    // The view is not made resizable, so it keeps the sheet's own size and scrolls. The panel
    // below is stretched to the area's width.
    sheet->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    sheet->setBackgroundRole(QPalette::Dark);
    auto *panel = new QScrollArea;
    panel->setWidget(m_panel);
    panel->setWidgetResizable(true);
    panel->setMinimumWidth(300);
    auto *splitter = new QSplitter;
    splitter->addWidget(sheet);
    splitter->addWidget(panel);
    splitter->setStretchFactor(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter);

    connect(&m_document, &DesignDocument::changed, this, &DesignerDialog::updateTitle);
    connect(&m_document, &DesignDocument::fileNameChanged, this, &DesignerDialog::updateTitle);
    connect(&m_document, &DesignDocument::selectionChanged, this, &DesignerDialog::updateActions);
    updateTitle();
    updateActions();
    resize(1200, 800);
    m_view->setFocus();
}

QString DesignerDialog::titleFor(const DesignDocument &document)
{
    return QStringLiteral("报表设计 - %1")
        .arg(document.fileName().isEmpty() ? QStringLiteral("未命名") : document.fileName());
}

void DesignerDialog::updateTitle()
{
    // Qt shows the "[*]" placeholder only while windowModified is true.
    setWindowTitle(titleFor(m_document) + QStringLiteral("[*]"));
    setWindowModified(m_document.isModified());
}

void DesignerDialog::updateActions()
{
    const Selection &s = m_document.selection();
    m_delete->setEnabled(!s.object.isEmpty() || s.band >= 0);
}

// Only platform::AppError is caught; any other exception passes to the caller.
void DesignerDialog::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const platform::AppError &e) {
        platform::messages().messageBox(e.message());
    }
}

bool DesignerDialog::save()
{
    // A template with no file yet saves through the Save As path.
    if (m_document.fileName().isEmpty())
        return saveAs();
    bool saved = false;
    // saved stays false when save throws, so confirmClose keeps the window open.
    guarded([&] {
        m_document.save(m_document.fileName());
        saved = true;
    });
    return saved;
}

bool DesignerDialog::saveAs()
{
    // The dialog opens in the current file's folder, or in the default folder when there is none.
    const QString folder
        = m_document.fileName().isEmpty() ? QString() : QFileInfo(m_document.fileName()).absolutePath();
    QString path = platform::messages().chooseSaveFile(QStringLiteral("另存为"), folder, templateFilter);
    if (path.isEmpty())
        return false;
    // A suffix is added only when there is none: "report" becomes "report.frf", while "report.txt"
    // stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".frf");
    bool saved = false;
    guarded([&] {
        m_document.save(path);
        saved = true;
    });
    return saved;
}

void DesignerDialog::deleteSelection()
{
    const Selection s = m_document.selection();
    // An object selection takes precedence over its band, so Delete removes only the object.
    if (!s.object.isEmpty()) {
        m_document.removeObject(s.object);
        return;
    }
    if (s.band < 0)
        return;
    // An empty band goes without asking. A band holding objects asks first, naming how many will
    // go with it.
    const Band &band = m_document.report().bands.at(s.band);
    if (!band.objects.isEmpty()
        && !platform::messages().ask(
            QStringLiteral("删除%1栏及其中的 %2 个对象？").arg(bandTitle(band.type)).arg(band.objects.size())))
        return;
    m_document.removeBand(s.band);
}

void DesignerDialog::addBand(BandType type)
{
    Band band;
    band.type = type;
    // New bands start at 20 mm for the title and summary, 8 mm otherwise.
    band.height = type == BandType::ReportTitle || type == BandType::Summary ? 20 : 8;
    if (type == BandType::MasterData) {
        const std::optional<QString> dataset = platform::messages().inputText(
            QStringLiteral("添加主数据栏"), QStringLiteral("数据集名称："), QStringLiteral("frDBDataSet1"));
        // Cancelling or entering only spaces adds nothing. The trimmed text is stored.
        if (!dataset || dataset->trimmed().isEmpty())
            return;
        band.dataset = dataset->trimmed();
    } else if (type == BandType::GroupHeader) {
        const std::optional<QString> condition = platform::messages().inputText(
            QStringLiteral("添加分组头"), QStringLiteral("分组条件 (如 [glc])："), QString());
        if (!condition || condition->trimmed().isEmpty())
            return;
        band.condition = condition->trimmed();
    }
    // The menu disables kinds the document refuses, but addBand may still raise AppError, which
    // guarded shows as a message.
    guarded([&] { m_document.addBand(band); });
}

void DesignerDialog::placeObject(int band, ObjectType type, const QPointF &position)
{
    ReportObject object;
    object.type = type;
    // Default sizes in millimetres start at the clicked point. A line has zero height.
    switch (type) {
    case ObjectType::Memo:
        object.rect = QRectF(position, QSizeF(40, 6));
        break;
    case ObjectType::Line:
        object.rect = QRectF(position, QSizeF(40, 0));
        break;
    case ObjectType::Rectangle:
        object.rect = QRectF(position, QSizeF(40, 15));
        break;
    case ObjectType::Picture: {
        const QString path = platform::messages().chooseOpenFile(
            QStringLiteral("选择图片"), QString(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (path.isEmpty())
            return;
        QString reason;
        const QImage image = platform::report::readImageFile(path, reason);
        if (image.isNull()) {
            platform::messages().messageBox(QStringLiteral("图片文件无法读取: %1 (%2)").arg(path, reason));
            return;
        }
        // The image is re-encoded as PNG into imageData, whatever format the file had.
        QBuffer buffer(&object.imageData);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const double width = 30;
        // Width is fixed at 30 mm and the height keeps the aspect ratio: a 200×100 image gives 15
        // mm. The max guards against a zero width.
        object.rect = QRectF(position, QSizeF(width, roundMm(width * image.height() / std::max(image.width(), 1))));
        break;
    }
    }
    guarded([&] { m_document.addObject(band, object); });
    // Focus returns to the view so Delete and the keyboard nudges act on the new object.
    m_view->setFocus();
}

void DesignerDialog::preview()
{
    guarded([&] {
        // An AppError while preparing the sample pages shows a message and opens no preview.
        const PreparedReport pages = prepareSample(m_document.report());
        auto *dialog = new PreviewDialog(pages, this);
        // open() returns at once, so the dialog deletes itself when closed instead of being owned
        // by a local.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
}

bool DesignerDialog::confirmClose()
{
    if (!m_document.isModified())
        return true;
    // Yes closes only if the save succeeds; cancelling the Save As dialog returns false and keeps
    // the window open.
    switch (platform::messages().askYesNoCancel(QStringLiteral("报表模板已修改，是否保存？"))) {
    case platform::Messages::Answer::Yes:
        return save();
    case platform::Messages::Answer::No:
        return true;
    case platform::Messages::Answer::Cancel:
        break;
    }
    return false;
}

void DesignerDialog::reject()
{
    // QDialog routes the window's close button through reject, so this check also covers that
    // path.
    if (confirmClose())
        QDialog::reject();
}

void DesignerDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the designer
    if (event->key() == Qt::Key_Escape) {
        // Accepting and returning before QDialog::keyPressEvent stops its default handling, which
        // would call reject.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace qorvith
