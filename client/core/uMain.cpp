/*
 * Builds the client's MDI main window and drives startup and shutdown. The constructor turns each
 * function entry that has an action into a QAction with a drawn icon. The fixed toolbar table is
 * then resolved against those actions by name, and four status labels are created for panel text.
 * After the window first appears, a queued FirstShow shows the login form and then AfterLogin,
 * which runs the registered steps and clicks the hidden btnStart to trigger the home-page action.
 * Closing the window offers function 42 through ShowFunctionWindow unless appState says to skip
 * it, while m_closing refuses closes that arrive during that offer.
 */
#include "client/core/uMain.h"

#include "client/core/AppState.h"
#include "client/core/FunctionWindows.h"
#include "client/core/Load.h"
#include "client/core/cs_Namechange.h"
#include "client/core/ctr_form.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// 0x00FFF0F0 of the original's BGR colours
const char *const kPaleBlue = "rgb(240, 240, 255)";

// The toolbar from left to right; an empty name is a separator.
struct ToolButtonSpec
{
    // Object name given to the tool button; nullptr marks the entry as a separator.
    const char *Name;
    // objectName of the action the button takes as its default action, resolved through
    // FindAction.
    const char *Action;
};
// Toolbar order is this array's order. A name with no matching action still produces a button,
// passed whatever FindAction returns for it (nullptr).
const ToolButtonSpec kToolButtons[] = {
    {"ToolButton17", "act_opr_edit"},
    {"ToolButton16", "act_change_pwd"},
    {nullptr, nullptr},
    {"ToolButton6", "act_kzt"},
    {nullptr, nullptr},
    {"ToolButton4", "act_yb"},
    {"ToolButton5", "act_qry_day"},
    {"ToolButton3", "act_sd"},
    // the reports that have no other way in
    {"ToolButton18", "act_qtfy"},
    {"ToolButton19", "act_sfykbb"},
    {"ToolButton20", "act_zdb"},
    {"ToolButton2", "act_stat_mx"},
    {nullptr, nullptr},
    // the functions that have no other way in
    {"ToolButton21", "act_cbsf"},
    {"ToolButton22", "act_sdyc"},
    {"ToolButton23", "act_tyj"},
    {"ToolButton24", "act_other_wx"},
    {"ToolButton25", "act_zc"},
    {"ToolButton26", "act_sbxx"},
    {nullptr, nullptr},
    {"ToolButton1", "act_qry1"},
    {nullptr, nullptr},
    {"ToolButton8", "act_cwjz"},
    {nullptr, nullptr},
    {"ToolButton14", "act_close"},
};

// Initial caption and fixed pixel width of one status-bar label.
struct PanelSpec
{
    const char *Text;
    int Width;
};
// The order here is the panel index used by setStatusPanel and statusPanel: 0 current window, 1
// operator, 2 login time, 3 server.
const PanelSpec kPanels[4] = {{"当前窗体：", 300}, {"操作员：", 150}, {"登录时间：", 250}, {"服务器：", 150}};

// A 32 x 32 picture: the caption's first character on a colour of its own.
QIcon functionIcon(const FunctionEntry &entry)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The hue comes from the function number times 47, wrapped at 360. For example, Number 5 gives
    // hue 235 and Number 8 gives 376 mod 360 = 16, so neighbouring functions get clearly different
    // colours.
    painter.setBrush(QColor::fromHsv((entry.Number * 47) % 360, 140, 200));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    QFont font;
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Only the first character is drawn; an empty caption leaves just the coloured square.
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, entry.ActionText.left(1));
    return QIcon(pixmap);
}

using platform::guarded;

} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Kelvora(Dunmere)"));
    resize(966, 585);
    setWindowState(windowState() | Qt::WindowMaximized);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdiArea);

    // Actions must exist before the toolbar, because createToolBar resolves each button's action
    // through FindAction over m_actions.
    createActions();
    createToolBar();
    createStatusBar();

    // The button is never shown; AfterLogin clicks it so the home page opens through the same
    // action the user would trigger.
    m_btnStart = new QPushButton(QStringLiteral("主页"), this);
    m_btnStart->setObjectName(QStringLiteral("btnStart"));
    m_btnStart->hide();
    connect(m_btnStart, &QPushButton::clicked, this, [this] {
        // The action is looked up at click time, so if no act_base_maintp action exists, the click
        // does nothing.
        if (QAction *action = FindAction(QStringLiteral("act_base_maintp")))
            action->trigger();
    });

    // Bound after every action is created, then RefreshActionStates sets each action's enabled
    // state.
    GetCtrForm().BindActions(*this);
    RefreshActionStates();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::createActions()
{
    for (const FunctionEntry &entry : GetNameChange().Entries()) {
        // Entries without an action get no QAction, so FindAction returns nullptr for their names.
        if (!entry.HasAction())
            continue;
        auto *action = new QAction(functionIcon(entry), entry.ActionText, this);
        action->setObjectName(entry.Action);
        if (!entry.Shortcut.isEmpty())
            action->setShortcut(QKeySequence(entry.Shortcut, QKeySequence::PortableText));
        // Registering the action on the window is what makes its shortcut active even when the
        // action is not in any menu or toolbar.
        addAction(action); // the shortcuts work wherever the window has the focus
        m_actions.append(action);
    }
}

void TfrmMain::createToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("ToolBar1"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setMinimumHeight(55);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar#ToolBar1 { background: %1; border: none; }").arg(kPaleBlue));
    for (const ToolButtonSpec &entry : kToolButtons) {
        if (!entry.Name) {
            m_toolBar->addSeparator();
            continue;
        }
        auto *button = new QToolButton(m_toolBar);
        button->setObjectName(QString::fromLatin1(entry.Name));
        button->setDefaultAction(FindAction(QString::fromLatin1(entry.Action)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        button->setMinimumSize(67, 51);
        m_toolBar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void TfrmMain::createStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setFixedHeight(28);
    m_statusBar->setStyleSheet(QStringLiteral("QStatusBar#StatusBar1 { background: %1; }").arg(kPaleBlue));
    // Four iterations, matching both kPanels and m_panels.
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(QString::fromUtf8(kPanels[i].Text), m_statusBar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFixedWidth(kPanels[i].Width);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_statusBar->addWidget(panel);
        m_panels[size_t(i)] = panel;
    }
    setStatusBar(m_statusBar);
}

QAction *TfrmMain::FindAction(const QString &name) const
{
    // Linear search by objectName; if two actions shared a name, the first one created would be
    // returned.
    for (QAction *action : m_actions)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void TfrmMain::RefreshActionStates()
{
    const TclassNameChange &names = GetNameChange();
    // Each action is enabled according to FunctionAvailable for the number that the name table
    // gives its objectName.
    for (QAction *action : m_actions)
        action->setEnabled(Tclass_ctr_form::FunctionAvailable(names.ActionNumber(action->objectName())));
}

void TfrmMain::setStatusPanel(int index, const QString &text)
{
    // Indexes outside 0 to 3 are ignored here; statusPanel returns an empty string for them.
    if (index >= 0 && index < int(m_panels.size()))
        m_panels[size_t(index)]->setText(text);
}

QString TfrmMain::statusPanel(int index) const
{
    if (index >= 0 && index < int(m_panels.size()))
        return m_panels[size_t(index)]->text();
    return {};
}

void TfrmMain::setHomePage(QWidget *page)
{
    // A previous home page window is removed and deleted later, and the QPointer clears itself
    // when that happens. Passing nullptr therefore just removes the current page.
    if (m_homeWindow) {
        m_mdiArea->removeSubWindow(m_homeWindow);
        m_homeWindow->deleteLater();
    }
    if (!page)
        return;
    // closing it (CloseAll) only hides it; it lives as long as the main window
    auto *window = new QMdiSubWindow;
    window->setObjectName(QStringLiteral("HomePageWindow"));
    window->setWidget(page);
    window->setWindowTitle(page->windowTitle());
    m_mdiArea->addSubWindow(window);
    // The flags list title and min/max buttons but no close-button hint, so the subwindow has no
    // close button.
    window->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    window->showMaximized();
    m_homeWindow = window;
}

QWidget *TfrmMain::homePage() const
{
    // After the subwindow is deleted, the QPointer is null and this returns nullptr.
    return m_homeWindow ? m_homeWindow->widget() : nullptr;
}

void TfrmMain::showHomePage()
{
    if (!m_homeWindow)
        return;
    m_homeWindow->showMaximized();
    m_mdiArea->setActiveSubWindow(m_homeWindow);
    m_homeWindow->raise();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show goes on; later shows, for example after a restore from minimised, return
    // here.
    if (!m_firstShowPending)
        return;
    // The flag is cleared before queuing, so a second show before the timer fires cannot queue
    // another login.
    m_firstShowPending = false;
    // the login opens once the window is on screen
    QTimer::singleShot(0, this, [this] { guarded([this] { FirstShow(); }); });
}

void TfrmMain::FirstShow()
{
    GetAllClass().FormBase().ShowForm<TLoadForm>();
    // The flag is read after ShowForm returns, so it reflects how the login form ended.
    if (appState().LoginCancelled) {
        // the program ends without the home page and without the backup question
        // exit, not quit: quit would close the main window and offer the backup page
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return;
    }
    // AfterLogin runs only when the login was not cancelled.
    AfterLogin();
}

void TfrmMain::addAfterLoginStep(std::function<void()> step)
{
    m_afterLoginSteps.append(std::move(step));
}

void TfrmMain::AfterLogin()
{
    // Steps run in registration order. If a step throws, the later steps and the home-page click
    // are skipped.
    for (const std::function<void()> &step : m_afterLoginSteps)
        step();
    // The click emits clicked, whose handler triggers act_base_maintp.
    m_btnStart->click();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        // the backup page of this close is still open
        event->ignore();
        return;
    }
    if (appState().SkipCloseBackup) {
        // the program ends on purpose (e.g. after the settings were saved)
        event->accept();
        return;
    }
    // The flag stays set while the backup window is open, and because guarded catches any failure
    // it is always cleared. The close is then accepted even if offerBackup failed.
    m_closing = true;
    guarded([this] { offerBackup(); });
    m_closing = false;
    event->accept();
}

void TfrmMain::offerBackup()
{
    AppState &app = appState();
    // The current and last function numbers are saved before FunctionNo is overwritten with 42,
    // and they are passed on to ShowFunctionWindow.
    const int found = app.FunctionNo;
    const int foundLast = app.LastFunctionNo;
    app.FunctionNo = 42;
    app.FunctionCaption = QStringLiteral("数据备份");
    // If the factory gives no creator for 42, nothing is shown and the close still proceeds.
    if (const FunctionWindowCreate create = FunctionWindowFactory(42))
        ShowFunctionWindow(42, create, app.FunctionCaption, found, foundLast);
}
