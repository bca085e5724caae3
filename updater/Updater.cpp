/*
 * Drives the update target by target. Run checks the settings and creates one private temporary
 * folder; updateTarget gets a verified manifest from signedManifest, ends the program's processes,
 * downloads through fetch into a resumable file beside the programs, checks the content against
 * the manifest, installs it and records the version. Every outcome becomes a memo line through
 * say, and the Downloader's progress is passed on. Cancel only sets a flag and stops the current
 * download.
 */
#include "updater/Updater.h"

#include "platform/base/Paths.h"
#include "platform/crypto/Signature.h"
#include "platform/messages/Messages.h"
#include "platform/process/Process.h"
#include "updater/Install.h"
#include "updater/InstalledVersions.h"
#include "updater/Url.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace skelvan {

namespace {

const QString unchanged = QStringLiteral("原程序未改动。");

// The whole file, when it holds no more than maxSize bytes.
bool readFile(const QString &name, qint64 maxSize, QByteArray *content)
{
    // The size on disk is checked against maxSize before readAll, and file.error() catches a read
    // that fails after the open.
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize)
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
    // The guard clears m_running on every return, including the early ones below.
    const auto done = qScopeGuard([this] { m_running = false; });

    const QString settingsFile = UpdateSettings::FileName(m_installationFolder);
    // Nothing is downloaded when UrlHost finds no host in the server setting.
    if (UrlHost(m_settings.server).isEmpty()) {
        say(QStringLiteral("没有设置下载服务器地址，未进行升级！请在 %1 的 [update] 节写入 server=服务器地址。")
                .arg(settingsFile));
        return false;
    }
    // No target is tried without a decoded key, since every manifest must verify against it;
    // publicKeyText separates a missing key from a malformed one.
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
    // One folder serves the whole run for manifests and signatures, and it is removed with its
    // contents when Run returns; the executable is downloaded elsewhere, under
    // PartialDownloadName.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/skelvan-XXXXXX"));
    if (!temporary.isValid()) {
        say(QStringLiteral("无法建立临时文件夹：%1，未进行升级！").arg(temporary.errorString()));
        return false;
    }

    bool all = true;
    for (int i = 0; i < m_targets.size(); ++i) {
        // The flag is checked only between targets; a cancel during a target makes that target's
        // download fail and stops the loop here.
        if (m_cancelled) {
            say(QStringLiteral("升级已取消！"));
            return false;
        }
        // updateTarget is called before the && so an earlier failure does not skip later targets;
        // all ends false if any target fails.
        all = updateTarget(m_targets[i], temporary.path()) && all;
        Q_EMIT targetFinished(i);
    }
    return all;
}

void Updater::endProcesses(const UpdateTarget &target)
{
    if (platform::process::KillByExecutable(m_installationFolder + target.executableName) < 0)
        say(QStringLiteral("无法结束正在运行的 %1！").arg(target.executableName));
}

bool Updater::fetch(const QString &url, const QString &file, qint64 maxSize, QByteArray *content, QString *reason)
{
    // maxSize goes to the Downloader so an announced file larger than allowed is refused before
    // its body is requested.
    const DownloadResult result = m_downloader.DownloadFile(url, file, maxSize);
    if (!result.complete) {
        // A disconnect is also shown as a separate message, besides the reason the caller writes
        // to the memo.
        if (result.disconnected)
            platform::messages().showMessage(QStringLiteral("discon..."));
        *reason = result.reason;
        return false;
    }
    // The file is read back from disk under the same limit, so content is refused when it is
    // larger than the caller allowed.
    if (!readFile(file, maxSize, content)) {
        *reason = QStringLiteral("无法读取下载的临时文件");
        return false;
    }
    return true;
}

std::optional<UpdateManifest> Updater::signedManifest(
    const UpdateTarget &target, const QString &url, const QString &temporaryFolder, bool *upToDate)
{
    // The manifest and its signature go to <temporary>/<temporaryName>.manifest and .manifest.sig,
    // and the guard removes both on every return.
    const QString file = temporaryFolder + QLatin1Char('/') + target.temporaryName + QStringLiteral(".manifest");
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(file);
        QFile::remove(SignatureName(file));
    });
    QString reason;
    QByteArray text, signature;
    if (!fetch(ManifestName(url), file, UpdateManifest::MaxTextSize, &text, &reason)) {
        say(QStringLiteral("取不到新版本的升级说明：%1。").arg(reason) + unchanged);
        return std::nullopt;
    }
    // A signature file shorter than SignatureBytes still downloads as complete and is caught by
    // the size check below.
    if (!fetch(SignatureName(ManifestName(url)), SignatureName(file), platform::crypto::SignatureBytes, &signature,
            &reason)) {
        say(QStringLiteral("取不到新版本的签名文件：%1。为了安全不安装未经签名的程序，").arg(reason) + unchanged);
        return std::nullopt;
    }
    if (signature.size() != platform::crypto::SignatureBytes) {
        say(QStringLiteral("新版本的签名文件大小不对（%1 字节，应为 %2 字节），不予安装，")
                .arg(signature.size())
                .arg(platform::crypto::SignatureBytes)
            + unchanged);
        return std::nullopt;
    }
    // The signature is checked on the raw bytes before parsing, so Parse only sees text that
    // verified.
    if (!platform::crypto::verifyDetachedSignature(text, signature, m_settings.publicKey)) {
        say(QStringLiteral("新版本的签名校验不通过，文件可能已损坏或被篡改，不予安装，") + unchanged);
        return std::nullopt;
    }
    auto manifest = UpdateManifest::Parse(text, &reason);
    if (!manifest) {
        say(QStringLiteral("新版本的升级说明不正确：%1，不予安装，").arg(reason) + unchanged);
        return std::nullopt;
    }
    // This binds the manifest to this target, so a validly signed manifest of another program
    // served at this path is refused.
    if (manifest->target != target.executableName) {
        say(QStringLiteral("服务器上的文件是 %1 的新版本，不是 %2 的，不予安装，")
                .arg(manifest->target, target.executableName)
            + unchanged);
        return std::nullopt;
    }
    // Without a recorded version nothing is installed, since no newer version can be established.
    const auto current = installed::Version(m_installationFolder, target.executableName);
    if (!current) {
        say(QStringLiteral("不知道已安装的 %1 是哪个版本（%2 的 [installed] 节中没有它的版本号），为了安全不安装，")
                .arg(target.executableName, installed::FileName(m_installationFolder))
            + unchanged);
        return std::nullopt;
    }
    // The comparison goes part by part, so 1.10.0 against 1.9.2 gives a positive result and counts
    // as newer.
    const int order = QVersionNumber::compare(manifest->version, *current);
    // An equal version counts as success: upToDate makes updateTarget return true.
    if (order == 0) {
        say(QStringLiteral("%1 已是最新版本（%2），不需要升级。").arg(target.executableName, current->toString()));
        *upToDate = true;
        return std::nullopt;
    }
    // An older published version is refused, so an old signed manifest cannot roll the program
    // back.
    if (order < 0) {
        say(QStringLiteral("服务器上的版本 %1 比已安装的版本 %2 旧，不予安装，")
                .arg(manifest->version.toString(), current->toString())
            + unchanged);
        return std::nullopt;
    }
    return manifest;
}

QString PartialDownloadName(const QString &installationFolder, const QString &executableName, const QByteArray &sha256)
{
    // The name carries the first 16 hex digits of the digest, for example
    // <folder>/.kelvora.download-0123456789abcdef, so a different digest starts a new partial file
    // instead of continuing another.
    return platform::paths::withTrailingSeparator(installationFolder) + QLatin1Char('.') + executableName
        + QStringLiteral(".download-") + QString::fromLatin1(sha256.toHex().left(16));
}

void Updater::removeOtherPartialDownloads(const UpdateTarget &target, const QString &keep)
{
    const QString prefix = QLatin1Char('.') + target.executableName + QStringLiteral(".download-");
    // QDir::Hidden is needed because these names start with a dot.
    const QStringList names
        = QDir(m_installationFolder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Only the current digest's partial file is kept; those of other versions are deleted.
        if (m_installationFolder + name != keep)
            QFile::remove(m_installationFolder + name);
    }
}

bool Updater::updateTarget(const UpdateTarget &target, const QString &temporaryFolder)
{
    say(target.startLine);
    const QString url = QStringLiteral("http://") + UrlHost(m_settings.server) + QLatin1Char('/') + target.serverPath;
    bool upToDate = false;
    const auto manifest = signedManifest(target, url, temporaryFolder, &upToDate);
    // A missing manifest means either the target is up to date (success) or the reason was already
    // reported (failure).
    if (!manifest)
        return upToDate;

    endProcesses(target);
    // an incomplete download of this very file stays beside the programs, and the next update continues it
    const QString file = PartialDownloadName(m_installationFolder, target.executableName, manifest->sha256);
    // Running this before the fetch leaves at most one partial file per target in the folder.
    removeOtherPartialDownloads(target, file);
    QString reason;
    QByteArray content;
    // The limit is the signed size, so a server announcing a larger file is refused before any
    // body is requested.
    if (!fetch(url, file, manifest->size, &content, &reason)) {
        // A non-empty partial file is kept for resuming, and an empty one is deleted.
        if (QFileInfo(file).size() > 0) {
            say(QStringLiteral("新版本下载失败：%1。已收到的部分已保留，再次点击“升级”会从中断处继续下载；").arg(reason)
                + unchanged);
        } else {
            QFile::remove(file);
            say(QStringLiteral("新版本下载失败：%1。").arg(reason) + unchanged);
        }
        return false;
    }
    // From here on, every return deletes the download, since a complete file is either installed
    // or rejected.
    const auto cleanUp = qScopeGuard([&] { QFile::remove(file); });
    // Size and SHA-256 must both match; this check ties the downloaded bytes to the verified
    // signature.
    if (!manifest->Describes(content)) {
        say(QStringLiteral("下载的文件与签名的升级说明不符（大小或 SHA-256 不同），文件可能已损坏或被篡改，不予安装，")
            + unchanged);
        return false;
    }

    say(QStringLiteral("新版本正在更新！"));
    endProcesses(target); // started again meanwhile
    QString error;
    // If this fails, the old executable is left exactly as it was.
    if (!InstallExecutable(content, m_installationFolder + target.executableName, &error)) {
        say(QStringLiteral("更新失败：%1。").arg(error) + unchanged);
        return false;
    }
    // A failed record is only reported: the new executable stays installed, and the next update
    // will read the old version and fetch the file again.
    if (!installed::RecordVersion(m_installationFolder, target.executableName, manifest->version))
        say(QStringLiteral("无法在 %1 中记下新版本号 %2。")
                .arg(installed::FileName(m_installationFolder), manifest->version.toString()));
    say(QStringLiteral("删除临时文件！"));
    QFile::remove(file);
    say(target.successLine);
    return true;
}

} // namespace skelvan
