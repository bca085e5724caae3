#pragma once

#include <QDialog>
#include <QImage>
#include <QVideoFrame>

class QCamera;
class QLabel;
class QMediaCaptureSession;
class QPushButton;
class QVideoWidget;
class PhotoGuideBox;

// The photo window: the first camera's live picture, a grab with a guide frame for a one-inch portrait, and the
// grabbed picture saved as a JPEG under image/. The saved file's path is handed back in
// appState().CapturedPhotoPath, which stays empty until a photo was written.
class TfrmPz : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPz(QWidget *parent = nullptr);
    ~TfrmPz() override;

    bool HasCamera() const { return m_camera != nullptr; }
    // "拍照": the current frame of the live picture.
    void Grab();
    // Shows a grabbed picture; the one a save writes.
    void ShowGrabbedPicture(const QImage &picture);
    // "确认保存": writes the grabbed picture and closes; stays open when there is none or writing fails.
    void Save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseVideoFormat();

    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QVideoWidget *m_preview = nullptr;
    QLabel *m_noCamera = nullptr;
    PhotoGuideBox *m_grabbedBox;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;
    QVideoFrame m_lastFrame;
    QImage m_grabbed;
};

// Shows the photo window modally through ShowForm; the saved photo's path, empty when none was saved (and at once
// when ShowForm is non-blocking).
QString TakeTenantPhoto();
