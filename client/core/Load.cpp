/*
 * Runs the login dialog and the operator checks behind it. findOperator puts the rows of the code
 * into cdsPublic, verifies each stored hash, and leaves the cursor on the matching row. CheckLogin
 * and ChangePassword read that row next, so they must follow it directly. CheckLogin loads the
 * rights and applies them to the main window's tool buttons and home page. ChangePassword stores a
 * new hash through cdsTemp. TLoadForm::done sends an accept through tryLogin. tryLogin connects,
 * refreshes the home counters, restarts nuvreth on the first connection only, checks the login and
 * fills the status bar.
 */
#include "client/core/Load.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/HomePage.h"
#include "client/core/RecordHelpers.h"
#include "client/core/Rights.h"
#include "client/core/SqlCatalogue.h"
#include "client/core/uMain.h"
#include "client/core/uMain_tp.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/ini/IniFile.h"
#include "platform/messages/Messages.h"
#include "platform/process/Process.h"

#include <QDebug>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNuvreth = QStringLiteral("nuvreth");
// Set on the first successful connection, so restartNuvreth runs once per run however many login
// attempts reconnect.
bool g_firstConnectDone = false;

QString machineIni()
{
    return platform::paths::machineFolder() + QStringLiteral("Pradel_mf_.ini");
}

// Null before the data module exists or when its main window is no TfrmMain; callers then skip
// their main-window work.
TfrmMain *mainWindow()
{
    if (!HasDM())
        return nullptr;
    return qobject_cast<TfrmMain *>(DM().MainWindow());
}

// A tool button is enabled only when its action is enabled (or it has none) and the operator has
// the rule's right column; home-page rules are left to the home page.
void applyRightsToButtons()
{
    TfrmMain *main = mainWindow();
    if (!main)
        return;
    for (const RightRule &rule : RightsTable()) {
        if (rule.OnHomePage)
            continue;
        auto *button = main->findChild<QToolButton *>(rule.Control);
        if (!button)
            continue;
        QAction *action = button->defaultAction();
        const QString column = rule.Column;
        // Captures by value, as the lambda is kept by the connection below and outlives this call.
        auto apply = [button, action, column] {
            button->setEnabled((!action || action->isEnabled()) && HasRightColumn(column));
        };
        apply();
        // a tool button copies its action's state whenever the action changes: keep the right in force
        if (action && !button->property("rightsBound").toBool()) {
            button->setProperty("rightsBound", true);
            QObject::connect(action, &QAction::changed, button, apply);
        }
    }
    if (TfrmMain_tp *home = main->findChild<TfrmMain_tp *>())
        home->ApplyRights();
}

// Ends a running Nuvreth and starts it again from the program folder, once per run.
void restartNuvreth()
{
    // Killed by name first, so a copy from an earlier run does not run beside the new one; a
    // failed start is only logged.
    KillProcessByName(kNuvreth);
    const QString program = platform::paths::programFolder() + kNuvreth;
    if (!platform::process::StartDetached(program, {}, platform::paths::programFolder()))
        qWarning().noquote() << "Nuvreth not started:" << program;
}

// Finds the operator rows of the code in cdsPublic and checks the password. When accepted, the current row is the
// operator's. A code without an operator costs the time of a password check all the same.
OperatorCheck findOperator(const QString &code, const QString &password)
{
    const SqlStatement st = GetSql(5, code);
    platform::Dataset &q = *DM().cdsPublic;
    if (!GetAllClass().DataType().HasRows(st.Sql, q, st.Params)) {
        platform::crypto::verifyAgainstDummy(password);
        return OperatorCheck::Refused;
    }
    int matched = -1;
    // Every row is verified, even after a match, so the work done depends on the row count and not
    // on which row matches.
    for (q.First(); !q.Eof(); q.Next()) {
        const bool right
            = platform::crypto::verifyPassword(q.FieldByName(QStringLiteral("expand1")).AsString(), password);
        if (right && matched < 0)
            matched = q.Row();
    }
    if (matched < 0)
        return OperatorCheck::Refused;
    // SharedCode is given only once the password matched a row. Two rows with the password right
    // for the second give SharedCode; a password right for neither gives Refused.
    if (q.RecordCount() > 1)
        return OperatorCheck::SharedCode;
    // The loop left the cursor past the last row; this puts it back on the matched operator, which
    // the callers read next.
    q.SetRow(matched);
    return OperatorCheck::Accepted;
}

} // namespace

QString SharedOperatorCodeMessage(const QString &code)
{
    return QStringLiteral("有多个操作员使用代码“%1”(不区分大小写),请先在操作员管理中更正!").arg(code);
}

OperatorCheck CheckLogin(const QString &code, const QString &password, QString *name)
{
    // Cleared first, so name is empty on every result but Accepted.
    if (name)
        name->clear();
    const OperatorCheck check = findOperator(code, password);
    if (check != OperatorCheck::Accepted)
        return check;
    platform::Dataset &q = *DM().cdsPublic;
    if (name)
        *name = q.FieldByName(QStringLiteral("name")).AsString();
    // LoadRights reads the operator's row that findOperator left current, and the buttons can only
    // be set once the rights are loaded.
    LoadRights(q);
    applyRightsToButtons();
    return check;
}

OperatorCheck ChangePassword(const QString &code, const QString &newPassword, const QString &oldPassword)
{
    const OperatorCheck check = findOperator(code, oldPassword);
    if (check != OperatorCheck::Accepted)
        return check;
    // The id comes from the row findOperator selected, before cdsTemp runs the update.
    const qint64 id = DM().cdsPublic->FieldByName(QStringLiteral("id")).AsLargeInt();
    platform::Dataset &update = *DM().cdsTemp;
    if (!GetAllClass().DataType().ExecSql(QStringLiteral("update baseinfo set expand1 = ? where flag = 9 and id = ?"),
            update, {platform::crypto::hashPassword(newPassword), id}))
        throw platform::SqlError(QStringLiteral("密码修改失败: ") + update.LastError());
    // Zero rows changed means the operator's row went away between the check and the update.
    if (update.RowsAffected() != 1)
        throw platform::SqlError(QStringLiteral("密码修改失败: 操作员记录已不存在"));
    return check;
}

TLoadForm::TLoadForm(QWidget *parent)
    : QDialog(parent)
    , m_code9(new QLineEdit(this))
    , m_name9(new QLineEdit(this))
    , m_btnLogin(new QPushButton(QStringLiteral("确定"), this))
    , m_btnClose(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("LoadForm"));
    setWindowTitle(QStringLiteral("系统登陆"));
    // A custom hint with only the title hint gives a title bar without the system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet(QStringLiteral("TLoadForm { background: white; }"));
    setFixedSize(316, 150);

    auto *image = new QLabel(QStringLiteral("Kelvora(Dunmere)"), this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setAlignment(Qt::AlignCenter);
    image->setStyleSheet(QStringLiteral("font-weight: bold; color: #1a4f8b;"));

    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *label1 = new QLabel(QStringLiteral("操作员："), group);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(QStringLiteral("密码："), group);
    label2->setObjectName(QStringLiteral("Label2"));
    auto *label4 = new QLabel(QStringLiteral("初始密码为空！"), group);
    label4->setObjectName(QStringLiteral("Label4"));
    m_code9->setObjectName(QStringLiteral("code9"));
    m_name9->setObjectName(QStringLiteral("name9"));
    m_name9->setEchoMode(QLineEdit::Password);
    m_btnLogin->setObjectName(QStringLiteral("btnLogin"));
    m_btnLogin->setDefault(true);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *grid = new QGridLayout(group);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_code9, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_name9, 1, 1);
    grid->addWidget(label4, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnLogin);
    buttons->addWidget(m_btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(image);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // the focus opens in the password
    setTabOrder(m_name9, m_code9);
    m_name9->setFocus();

    // The code last left in the field on this machine, or "system" when none is stored.
    const QString remembered
        = platform::ini::readString(machineIni(), QStringLiteral("TLoadForm"), QStringLiteral("code9_Text"));
    m_code9->setText(remembered.isEmpty() ? QStringLiteral("system") : remembered);

    connect(m_btnLogin, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TLoadForm::~TLoadForm()
{
    // Written on every close, a cancel included, so the next dialog opens with the last code
    // typed.
    GetAllClass().FileBase().WriteIniString(
        machineIni(), QStringLiteral("TLoadForm"), QStringLiteral("code9_Text"), m_code9->text());
}

void TLoadForm::showEvent(QShowEvent *event)
{
    // centred on the screen, not on the main window, which is not yet at its maximised size
    const QWidget *main = mainWindow();
    const QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
    // Only for a show the program asks for, not a spontaneous one from the window system.
    if (screen && !event->spontaneous()) {
        QRect frame(QPoint(0, 0), frameGeometry().size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

// A reject marks the login as cancelled and closes. Any other result closes only when tryLogin
// succeeds, so a failed attempt leaves the dialog open for another try.
void TLoadForm::done(int result)
{
    if (result == QDialog::Rejected) {
        appState().LoginCancelled = true;
        QDialog::done(result);
        return;
    }
    if (tryLogin())
        QDialog::done(QDialog::Accepted);
}

bool TLoadForm::tryLogin()
{
    platform::Messages &msg = platform::messages();
    // Checked before connecting, so an empty code costs no connection attempt.
    if (m_code9->text().isEmpty()) {
        msg.messageBox(QStringLiteral("请选择登录用户!"));
        m_code9->setFocus();
        return false;
    }
    AppState &app = appState();
    // A connection is tried on each attempt, to the server address held in appState.
    if (!DM().ConnectDatabase(app.ServerAddress)) {
        msg.messageBox(QStringLiteral("连接不上数据库!"));
        return false;
    }
    // Done right after connecting, before the operator is known, as RefreshHomeCounters needs the
    // connection.
    RefreshHomeCounters();
    if (!g_firstConnectDone) {
        g_firstConnectDone = true;
        restartNuvreth();
    }

    platform::Dataset &q = *DM().cdsPublic;
    // An operator table with no rows gets its own message, instead of every attempt reading as a
    // wrong password.
    if (!GetAllClass().DataType().HasRows(QStringLiteral("select * from baseinfo where flag=9"), q)) {
        msg.messageBox(QStringLiteral("数据库中没有操作员,无法登录!请恢复数据库备份或与供应商联系。"));
        return false;
    }

    QString name;
    const QString code = m_code9->text().trimmed();
    // Both code and password are trimmed, so blanks around the password are not part of it.
    switch (CheckLogin(code, m_name9->text().trimmed(), &name)) {
    case OperatorCheck::Accepted:
        break;
    case OperatorCheck::Refused:
        msg.messageBox(QStringLiteral("密码错误!"));
        return false;
    case OperatorCheck::SharedCode:
        msg.messageBox(SharedOperatorCodeMessage(code));
        return false;
    }
    // Falls back to the code when the operator row has no name.
    app.OperatorName = name.isEmpty() ? code : name;
    if (TfrmMain *main = mainWindow()) {
        main->setStatusPanel(0, QStringLiteral("当前窗体:"));
        main->setStatusPanel(1, QStringLiteral("操作员：") + app.OperatorName);
        main->setStatusPanel(
            2, QStringLiteral("登录日期：") + platform::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        main->setStatusPanel(3, QStringLiteral("服务器：") + app.ServerAddress);
    }
    return true;
}
