#pragma once

#include "updater/Downloader.h"
#include "updater/UpdateSettings.h"

#include <QList>
#include <QObject>
#include <QString>

namespace skelvan {

// One program that the update replaces.
struct UpdateTarget
{
    QString executableName; // in the installation folder; also the name its processes run under
    QString serverPath; // on the download server; its signature is serverPath + ".sig"
    QString temporaryName; // the download's file in the update's private temporary folder
    QString startLine; // the memo lines before and after
    QString successLine;
};

// The client, then Nuvreth.
QList<UpdateTarget> DefaultTargets();

// The update: for each target, end its running processes, download the new executable and its signature into a
// private temporary folder, and install it only when it is complete and its signature verifies with the public key
// of the settings. Each step is reported as a memo line; a target that fails keeps its old executable and the
// update goes on with the next. Runs on the calling thread and processes its events while downloading.
class Updater : public QObject
{
    Q_OBJECT

public:
    Updater(
        QString installationFolder, UpdateSettings settings, QList<UpdateTarget> targets, QObject *parent = nullptr);

    // True when every target was replaced.
    bool Run();
    // Stops a running update after its current step; the target being downloaded keeps its old executable.
    void Cancel();
    bool IsRunning() const { return m_running; }
    Downloader &Download() { return m_downloader; }

    static QString SignatureName(const QString &name) { return name + QStringLiteral(".sig"); }

Q_SIGNALS:
    void memoLine(const QString &line);
    void progress(int percent);
    // The target of that index is done, replaced or not.
    void targetFinished(int index);

private:
    bool updateTarget(const UpdateTarget &target, const QString &temporaryFolder);
    bool fetch(const QString &url, const QString &file, QString *reason);
    void endProcesses(const UpdateTarget &target);
    void say(const QString &line) { Q_EMIT memoLine(line); }

    QString m_installationFolder;
    UpdateSettings m_settings;
    QList<UpdateTarget> m_targets;
    Downloader m_downloader;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace skelvan
