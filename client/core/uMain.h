#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QStatusBar;
class QToolBar;

// The client's MDI frame: the toolbar, the status bar, the home page and every function as an action.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    QToolBar *toolBar() const { return m_toolBar; }

    // The action of a function by its name (act_...); nullptr when the window has none.
    QAction *FindAction(const QString &name) const;
    const QList<QAction *> &Actions() const { return m_actions; }
    // Enables the actions whose function can run: a registered window, or none needed.
    void RefreshActionStates();

    // Status bar panels 0 to 3: current function, operator, login time, server.
    void setStatusPanel(int index, const QString &text);
    QString statusPanel(int index) const;

    // The home page, an MDI child shown maximised, without a close button.
    void setHomePage(QWidget *page);
    QWidget *homePage() const;
    // Shows the home page maximised and brings it to the front.
    void showHomePage();

    // The login, then AfterLogin; a cancelled login ends the program. Runs once, on the first show.
    void FirstShow();
    // After a successful login: the registered steps (the region table), then the home page through btnStart.
    void AfterLogin();
    void addAfterLoginStep(std::function<void()> step);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createToolBar();
    void createStatusBar();
    void offerBackup();

    QMdiArea *m_mdiArea;
    QToolBar *m_toolBar = nullptr;
    QStatusBar *m_statusBar = nullptr;
    std::array<QLabel *, 4> m_panels {};
    QPushButton *m_btnStart = nullptr;
    QList<QAction *> m_actions;
    QPointer<QMdiSubWindow> m_homeWindow;
    QList<std::function<void()>> m_afterLoginSteps;
    bool m_firstShowPending = true;
    bool m_closing = false;
};
