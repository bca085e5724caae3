#pragma once

#include "updater/Updater.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace skelvan {

// Skelvan's window: the memo of the update's steps, "升级", "退出" and the download gauge.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // installationFolder holds the programs to replace and skelvan.ini.
    explicit TForm1(
        QString installationFolder, QList<UpdateTarget> targets = DefaultTargets(), QWidget *parent = nullptr);

    // "升级": runs the update and returns when it has ended. Nothing while one runs.
    void Update();
    bool IsUpdating() const { return m_updater != nullptr; }
    // The least a download must receive within a window of time (Downloader::SetMinimumSpeed); tests shorten it.
    void SetDownloadMinimumSpeed(qint64 bytes, int windowMs)
    {
        m_minimumBytes = bytes;
        m_speedWindowMs = windowMs;
    }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_installationFolder;
    QList<UpdateTarget> m_targets;
    Updater *m_updater = nullptr;
    bool m_closeRequested = false;
    qint64 m_minimumBytes = Downloader::DefaultMinimumBytes;
    int m_speedWindowMs = Downloader::DefaultSpeedWindowMs;

    QLabel *Image1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QProgressBar *g = nullptr;
};

} // namespace skelvan
