#include "client/core/uSmallForm.h"

#include "client/core/AppState.h"
#include "client/core/Backup.h"
#include "client/core/DataModule.h"
#include "client/core/EditMode.h"
#include "client/core/FunctionWindows.h"
#include "client/core/Load.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

enum Page { PasswordPage = 0, BackupPage = 1, RestorePage = 2 };

const QString kBackupFilter = QStringLiteral("数据备份 (*.jbk)");

std::function<void()> &restoreEndHandler()
{
    static std::function<void()> handler;
    return handler;
}

void endApplication()
{
    if (const std::function<void()> &handler = restoreEndHandler())
        handler();
    else
        // stops every event loop; unlike quit() it does not close the windows, so no backup page follows
        QCoreApplication::exit(0);
}

int pageOf(int functionNo)
{
    switch (functionNo) {
    case 42:
        return BackupPage;
    case 43:
        return RestorePage;
    default:
        return PasswordPage;
    }
}

QLineEdit *passwordEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The data module's connection is closed so the file can be replaced.
void closeDataModuleConnection()
{
    for (platform::Dataset *ds : DM().Queries())
        ds->Close();
    platform::data::closeDatabase();
}

} // namespace

TfrmSmallForm::TfrmSmallForm(QWidget *parent)
    : QDialog(parent)
    , m_functionNo(appState().FunctionNo)
{
    setObjectName(QStringLiteral("frmSmallForm"));
    SetWindowFunctionNo(this, m_functionNo);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    buildPages();
    showPageOfFunction();
    setFixedSize(sizeHint().expandedTo(QSize(380, 220)));
}

void TfrmSmallForm::buildPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setDocumentMode(true);

    auto *password = new QWidget(m_pages);
    m_opr = new QComboBox(password);
    m_opr->setObjectName(QStringLiteral("opr"));
    m_opr->setEditable(false);
    m_oldPwd = passwordEdit("oldPwd", password);
    m_pwd = passwordEdit("pwd", password);
    m_pwd1 = passwordEdit("pwd1", password);
    auto *passwordGrid = new QGridLayout(password);
    const std::pair<const char *, QWidget *> rows[]
        = {{"操作员：", m_opr}, {"旧密码：", m_oldPwd}, {"新密码：", m_pwd}, {"确认密码：", m_pwd1}};
    int row = 0;
    for (const auto &[label, edit] : rows) {
        passwordGrid->addWidget(new QLabel(QString::fromUtf8(label), password), row, 0);
        passwordGrid->addWidget(edit, row++, 1);
    }
    m_pages->addTab(password, QStringLiteral("更改密码"));

    auto *backup = new QWidget(m_pages);
    m_edtbackopr = new QLineEdit(backup);
    m_edtbackopr->setObjectName(QStringLiteral("edtbackopr"));
    m_edtbackopr->setReadOnly(true);
    m_edtbackdate = new QLineEdit(backup);
    m_edtbackdate->setObjectName(QStringLiteral("edtbackdate"));
    m_edtbackdate->setReadOnly(true);
    auto *backupGrid = new QGridLayout(backup);
    backupGrid->addWidget(new QLabel(QStringLiteral("备份人："), backup), 0, 0);
    backupGrid->addWidget(m_edtbackopr, 0, 1);
    backupGrid->addWidget(new QLabel(QStringLiteral("备份时间："), backup), 1, 0);
    backupGrid->addWidget(m_edtbackdate, 1, 1);
    backupGrid->setRowStretch(2, 1);
    m_pages->addTab(backup, QStringLiteral("本期数据备份"));

    auto *restore = new QWidget(m_pages);
    auto *restoreLayout = new QVBoxLayout(restore);
    restoreLayout->addWidget(new QLabel(QStringLiteral("        请确定是否要恢复数据！"), restore));
    restoreLayout->addStretch();
    m_pages->addTab(restore, QStringLiteral("本期数据恢复"));

    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("退出"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    platform::OnClickGuarded(m_btnOk, this, &TfrmSmallForm::okClicked);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSmallForm::showPageOfFunction()
{
    const int page = pageOf(m_functionNo);
    // only the page of this dialog's function can be shown: OK always does what the page says
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabEnabled(i, i == page);
    m_pages->setCurrentIndex(page);
    setWindowTitle(m_pages->tabText(page));
    switch (page) {
    case PasswordPage:
        fillOperators();
        m_oldPwd->setFocus();
        break;
    case BackupPage:
        m_edtbackopr->setText(appState().OperatorName);
        m_edtbackdate->setText(platform::clock().today().toString(QStringLiteral("yyyy-MM-dd")));
        m_btnOk->setFocus();
        break;
    default:
        m_btnOk->setFocus();
        break;
    }
}

void TfrmSmallForm::fillOperators()
{
    m_opr->clear();
    if (!HasDM())
        return;
    platform::Dataset &operators = *DM().cdsOpr;
    try {
        if (operators.Active())
            operators.Requery();
        else
            operators.Open();
    } catch (const platform::AppError &e) {
        qWarning().noquote() << "operators not read:" << e.message();
        return;
    }
    const int code = operators.FieldIndex(QStringLiteral("code"));
    for (int row = 0; row < operators.RecordCount(); ++row)
        m_opr->addItem(operators.Value(row, code).toString());
}

void TfrmSmallForm::keyPressEvent(QKeyEvent *event)
{
    // Enter (also the keypad's) moves on to the next control; on a button it presses the button. In the last
    // password field it submits the change, as the login submits; earlier fields only move on, so that a half-filled
    // page is never submitted.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && focusWidget() == m_pwd1) {
        m_btnOk->click();
        event->accept();
        return;
    }
    if (enter && modifiers == Qt::NoModifier && !qobject_cast<QPushButton *>(focusWidget())) {
        focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSmallForm::okClicked()
{
    switch (pageOf(m_functionNo)) {
    case PasswordPage:
        changePassword();
        break;
    case BackupPage:
        backup();
        break;
    case RestorePage:
        restore();
        break;
    }
}

void TfrmSmallForm::changePassword()
{
    platform::Messages &msg = platform::messages();
    const QString newPassword = m_pwd->text().trimmed();
    if (newPassword != m_pwd1->text().trimmed()) {
        msg.messageBox(QStringLiteral("新密码和确认密码不一致!"));
        return;
    }
    // a failed update raises: shown as an error, the fields stay as typed
    const QString code = m_opr->currentText().trimmed();
    switch (ChangePassword(code, newPassword, m_oldPwd->text().trimmed())) {
    case OperatorCheck::Accepted:
        break;
    case OperatorCheck::Refused:
        msg.messageBox(QStringLiteral("密码错误!"));
        return;
    case OperatorCheck::SharedCode:
        msg.messageBox(SharedOperatorCodeMessage(code));
        return;
    }
    msg.messageBox(QStringLiteral("密码修改成功!"));
    m_oldPwd->clear();
    m_pwd->clear();
    m_pwd1->clear();
}

void TfrmSmallForm::backup()
{
    platform::Messages &msg = platform::messages();
    const QString chosen = msg.chooseSaveFile(
        QStringLiteral("数据备份"), QString(), kBackupFilter, platform::Messages::Existing::CallerDecides);
    if (chosen.isEmpty()) {
        reject();
        return;
    }
    const QString target = core::BackupFileName(chosen);
    // the extension may have made it a link to the database, or it names a pipe or a device: nothing opens those;
    // nor is the seal beside it written through a link
    if (!msg.mayWrite(target) || !msg.mayWrite(core::BackupSealFileName(target))) {
        reject();
        return;
    }
    bool replace = false;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        // only an earlier backup may be replaced, and only when the user says so
        if (!core::CheckSystemDatabase(target).isEmpty()) {
            msg.warningBox(QStringLiteral("该文件已经存在,请手工删除该文件,再进行备份?"));
            reject();
            return;
        }
        if (!msg.ask(QStringLiteral("该文件已经存在,是否用本次备份替换它?"))) {
            reject();
            return;
        }
        replace = true;
    }

    const DatabaseChoice &database = appState().Database;
    // a server's backup is the same file as the workstation's, read in one snapshot of the server
    const std::unique_ptr<WaitPas> worker = database.server
        ? std::make_unique<WaitPas>(WaitPas::Backup, database.settings, TDM::DatabasePath(), target, replace)
        : std::make_unique<WaitPas>(WaitPas::Backup, TDM::DatabasePath(), target, replace);
    waitFor(*worker);
    if (worker->Result()) {
        msg.messageBox(QStringLiteral("数据备份成功!"));
    } else {
        qWarning().noquote() << "backup failed:" << worker->ErrorText();
        // a server that went away is named, as after a restore; any other reason is in the log
        const QString lost = platform::data::connectionLostMessage();
        msg.messageBox(
            QStringLiteral("备份数据失败!") + (worker->ErrorText() == lost ? QLatin1Char('\n') + lost : QString()));
    }
    accept();
}

void TfrmSmallForm::restore()
{
    platform::Messages &msg = platform::messages();
    const QString file = msg.chooseOpenFile(QStringLiteral("数据恢复"), QString(), kBackupFilter);
    if (file.isEmpty() || !msg.confirm(QStringLiteral("确定要恢复吗?"))) {
        reject();
        return;
    }

    const QString database = TDM::DatabasePath();
    WaitPas worker(WaitPas::Restore, database, file);
    waitFor(worker);
    if (!worker.Result()) {
        refuseRestore(worker.ErrorText());
        return;
    }
    if (!sealAccepted(worker.Seal(), file)) {
        core::DiscardStagedRestore(worker.StagedFile());
        reject();
        return;
    }

    QString kept;
    const DatabaseChoice &choice = appState().Database;
    if (choice.server) {
        // the server's contents are kept beside the data folder's database and replaced in one transaction
        WaitPas load(WaitPas::ServerLoad, choice.settings, database, worker.StagedFile());
        waitFor(load);
        if (!load.Result()) {
            refuseRestore(load.ErrorText());
            return;
        }
        kept = load.KeptFile();
        closeDataModuleConnection();
        restored(kept);
        return;
    }

    closeDataModuleConnection();
    try {
        kept = core::SwapInRestore(worker.StagedFile(), database, platform::clock().now());
    } catch (const platform::AppError &e) {
        const bool reconnected = DM().ConnectDatabase(appState().ServerAddress);
        if (!reconnected)
            qWarning().noquote() << "database not reopened after a refused restore";
        refuseRestore(e.message());
        return;
    }
    restored(kept);
}

void TfrmSmallForm::restored(const QString &kept)
{
    // where the replaced data are, so a wrong restore can be undone by hand
    platform::messages().messageBox(kept.isEmpty() ? QStringLiteral("数据恢复完毕!")
                                                   : QStringLiteral("数据恢复完毕!\n原来的数据库已保存为: ") + kept);
    accept();
    // the restored data are used from the next start on
    endApplication();
}

bool TfrmSmallForm::sealAccepted(core::SealState seal, const QString &file)
{
    // the integrity check cannot see a changed value; the seal written with the backup can
    const QString sealName = QFileInfo(core::BackupSealFileName(file)).fileName();
    switch (seal) {
    case core::SealState::Matches:
        return true;
    case core::SealState::Missing:
        return platform::messages().ask(
            QStringLiteral("该备份文件旁没有校验文件 %1,无法确认它在备份后没有被改动。\n仍要恢复吗?").arg(sealName));
    case core::SealState::Wrong:
        break;
    }
    return platform::messages().ask(
        QStringLiteral("该备份文件与校验文件 %1 不符,备份后可能被改动或已损坏。\n仍要恢复吗?").arg(sealName));
}

void TfrmSmallForm::refuseRestore(const QString &reason)
{
    platform::messages().messageBox(
        QStringLiteral("数据恢复失败!\n") + reason + QStringLiteral("\n当前数据没有改动。"));
    reject();
}

void TfrmSmallForm::waitFor(WaitPas &worker)
{
    QEventLoop loop;
    connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    if (!worker.isFinished()) {
        QProgressDialog progress(this);
        progress.setObjectName(QStringLiteral("Animate1"));
        progress.setWindowTitle(windowTitle());
        switch (worker.operation()) {
        case WaitPas::Backup:
            progress.setLabelText(QStringLiteral("正在备份数据,请稍候..."));
            break;
        case WaitPas::Restore:
            progress.setLabelText(QStringLiteral("正在检查备份文件,请稍候..."));
            break;
        case WaitPas::ServerLoad:
            progress.setLabelText(QStringLiteral("正在恢复数据,请稍候..."));
            break;
        }
        progress.setCancelButton(nullptr);
        progress.setRange(0, 0);
        progress.setMinimumDuration(0);
        progress.setWindowModality(Qt::WindowModal);
        progress.show();
        if (!worker.isFinished())
            loop.exec();
    }
    worker.wait();
    // the worker's own connection went with the server: the main one has most likely gone too, and is then opened
    // again (by the one reconnect step) at the next action instead of failing it
    if (!worker.Result() && worker.ErrorText() == platform::data::connectionLostMessage())
        platform::data::checkLost(platform::data::connection());
}

void RegisterAdminWindows()
{
    for (int functionNo : {40, 42, 43})
        RegisterFunctionWindow(functionNo, [] { return static_cast<QWidget *>(new TfrmSmallForm); });
}

void SetRestoreEndHandler(std::function<void()> end)
{
    restoreEndHandler() = std::move(end);
}
