#pragma once

#include "updater/Downloader.h"
#include "updater/UpdateManifest.h"
#include "updater/UpdateSettings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace skelvan {

// One program that the update replaces.
struct UpdateTarget
{
    QString executableName; // in the installation folder; also its name in manifests and in versions.ini
    QString serverPath; // on the download server, beside its manifest (ManifestName) and the manifest's signature
    QString temporaryName; // the download's file in the update's private temporary folder
    QString startLine; // the memo lines before and after
    QString successLine;
};

// The client, then Nuvreth.
QList<UpdateTarget> DefaultTargets();

// Where the new executable of that SHA-256 is downloaded: a hidden file beside the programs, kept when the download
// stops short so that the next update continues it.
QString PartialDownloadName(const QString &installationFolder, const QString &executableName, const QByteArray &sha256);

// The update: for each target, fetch the manifest of the new executable and its signature into a private
// temporary folder; go on only when the signature verifies with the public key of the settings, the manifest names
// this target and a version newer than the installed one (versions.ini). Then end the target's processes that run
// from the installation folder, download the executable, and install it only when its size and SHA-256 are the
// manifest's. A download that stops short is kept and continued by the next update. Each step is reported as a memo
// line; a target that fails keeps its old executable and the update goes on with the next. Runs on the calling thread
// and processes its events while downloading.
class Updater : public QObject
{
    Q_OBJECT

public:
    Updater(
        QString installationFolder, UpdateSettings settings, QList<UpdateTarget> targets, QObject *parent = nullptr);

    // True when every target was replaced or already up to date.
    bool Run();
    // Stops a running update after its current step; the target being downloaded keeps its old executable.
    void Cancel();
    bool IsRunning() const { return m_running; }
    Downloader &Download() { return m_downloader; }

    static QString ManifestName(const QString &name) { return name + QStringLiteral(".manifest"); }
    static QString SignatureName(const QString &name) { return name + QStringLiteral(".sig"); }

Q_SIGNALS:
    void memoLine(const QString &line);
    void progress(int percent);
    // The target of that index is done, replaced or not.
    void targetFinished(int index);

private:
    bool updateTarget(const UpdateTarget &target, const QString &temporaryFolder);
    // The download's content, read only when complete and no larger than maxSize.
    bool fetch(const QString &url, const QString &file, qint64 maxSize, QByteArray *content, QString *reason);
    // The target's manifest when it is signed, names the target and a newer version; otherwise the reason is in
    // the memo, and *upToDate tells whether the installed version is the published one.
    std::optional<UpdateManifest> signedManifest(
        const UpdateTarget &target, const QString &url, const QString &temporaryFolder, bool *upToDate);
    void endProcesses(const UpdateTarget &target);
    // Incomplete downloads of the target's other versions.
    void removeOtherPartialDownloads(const UpdateTarget &target, const QString &keep);
    void say(const QString &line) { Q_EMIT memoLine(line); }

    QString m_installationFolder;
    UpdateSettings m_settings;
    QList<UpdateTarget> m_targets;
    Downloader m_downloader;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace skelvan
