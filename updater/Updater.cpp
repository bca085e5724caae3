#include "updater/Updater.h"

#include "platform/base/Paths.h"
#include "platform/crypto/Signature.h"
#include "platform/messages/Messages.h"
#include "platform/process/Process.h"
#include "updater/Install.h"
#include "updater/Url.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace skelvan {

namespace {

const QString unchanged = QStringLiteral("原程序未改动。");

bool readFile(const QString &name, QByteArray *content)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

QList<UpdateTarget> DefaultTargets()
{
    return {
        {QStringLiteral("kelvora"), QStringLiteral("client.rar"), QStringLiteral("tmp_client"),
            QStringLiteral("开始下载租赁软件新版本，请等待！"), QStringLiteral("租赁软件新版本升级成功！")},
        {QStringLiteral("nuvreth"), QStringLiteral("Nuvreth.rar"), QStringLiteral("tmp_client1"),
            QStringLiteral("开始下载Quenbrick新版本，请等待！"),
            QStringLiteral(
                "Quenbrick新版本升级成功，进入后请点【控制台】功能里的【数据整理】功能，进行数据库的升级！")},
    };
}

Updater::Updater(QString installationFolder, UpdateSettings settings, QList<UpdateTarget> targets, QObject *parent)
    : QObject(parent)
    , m_installationFolder(platform::paths::withTrailingSeparator(installationFolder))
    , m_settings(std::move(settings))
    , m_targets(std::move(targets))
{
    connect(&m_downloader, &Downloader::progress, this, &Updater::progress);
}

void Updater::Cancel()
{
    if (!m_running)
        return;
    m_cancelled = true;
    m_downloader.Cancel();
}

bool Updater::Run()
{
    if (m_running)
        return false;
    m_running = true;
    m_cancelled = false;
    const auto done = qScopeGuard([this] { m_running = false; });

    const QString settingsFile = UpdateSettings::FileName(m_installationFolder);
    if (UrlHost(m_settings.server).isEmpty()) {
        say(QStringLiteral("没有设置下载服务器地址，未进行升级！请在 %1 的 [update] 节写入 server=服务器地址。")
                .arg(settingsFile));
        return false;
    }
    if (m_settings.publicKey.isEmpty()) {
        if (m_settings.publicKeyText.isEmpty())
            say(QStringLiteral("没有设置升级签名公钥，为了安全不安装任何新版本！请在 %1 的 [update] 节写入 "
                               "publickey=厂商的公钥。")
                    .arg(settingsFile));
        else
            say(QStringLiteral("升级签名公钥的格式不正确（%1 的 [update] 节 publickey），为了安全不安装任何新版本！")
                    .arg(settingsFile));
        return false;
    }
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/skelvan-XXXXXX"));
    if (!temporary.isValid()) {
        say(QStringLiteral("无法建立临时文件夹：%1，未进行升级！").arg(temporary.errorString()));
        return false;
    }

    bool all = true;
    for (int i = 0; i < m_targets.size(); ++i) {
        if (m_cancelled) {
            say(QStringLiteral("升级已取消！"));
            return false;
        }
        all = updateTarget(m_targets[i], temporary.path()) && all;
        Q_EMIT targetFinished(i);
    }
    return all;
}

void Updater::endProcesses(const UpdateTarget &target)
{
    if (platform::process::KillByName(target.executableName) < 0)
        say(QStringLiteral("无法结束正在运行的 %1！").arg(target.executableName));
}

bool Updater::fetch(const QString &url, const QString &file, QString *reason)
{
    const DownloadResult result = m_downloader.DownloadFile(url, file);
    if (result.complete)
        return true;
    if (result.disconnected)
        platform::messages().showMessage(QStringLiteral("discon..."));
    *reason = result.reason;
    return false;
}

bool Updater::updateTarget(const UpdateTarget &target, const QString &temporaryFolder)
{
    say(target.startLine);
    endProcesses(target);

    const QString file = temporaryFolder + QLatin1Char('/') + target.temporaryName;
    const QString signatureFile = SignatureName(file);
    const auto removeTemporary = [&] {
        QFile::remove(file);
        QFile::remove(signatureFile);
    };
    removeTemporary();
    const auto cleanUp = qScopeGuard(removeTemporary);

    const QString url = QStringLiteral("http://") + UrlHost(m_settings.server) + QLatin1Char('/') + target.serverPath;
    QString reason;
    if (!fetch(url, file, &reason)) {
        say(QStringLiteral("新版本下载失败：%1。").arg(reason) + unchanged);
        return false;
    }
    if (!fetch(SignatureName(url), signatureFile, &reason)) {
        say(QStringLiteral("取不到新版本的签名文件：%1。为了安全不安装未经签名的程序，").arg(reason) + unchanged);
        return false;
    }
    QByteArray content, signature;
    if (!readFile(file, &content) || !readFile(signatureFile, &signature)) {
        say(QStringLiteral("无法读取下载的临时文件，") + unchanged);
        return false;
    }
    if (!platform::crypto::verifyDetachedSignature(content, signature, m_settings.publicKey)) {
        say(QStringLiteral("新版本的签名校验不通过，文件可能已损坏或被篡改，不予安装，") + unchanged);
        return false;
    }

    say(QStringLiteral("新版本正在更新！"));
    endProcesses(target); // started again meanwhile
    QString error;
    if (!InstallExecutable(content, m_installationFolder + target.executableName, &error)) {
        say(QStringLiteral("更新失败：%1。").arg(error) + unchanged);
        return false;
    }
    say(QStringLiteral("删除临时文件！"));
    removeTemporary();
    say(target.successLine);
    return true;
}

} // namespace skelvan
