/*
 * Shows the first camera's live picture, grabs the frame last delivered to the preview, draws it
 * under a red portrait guide frame and saves it through SaveTenantPhoto. The saved path goes back
 * through appState().CapturedPhotoPath. The constructor and every non-spontaneous show clear that
 * path first, so a path from an earlier visit does not remain. Without a camera a black label
 * replaces the preview, grabbing reports a failed photo, and the format choice reports the missing
 * camera. TakeTenantPhoto shows the window through ShowForm and returns that path.
 */
#include "client/tenancy/uPz.h"

#include "client/core/AppState.h"
#include "client/tenancy/TenantPhoto.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QCamera>
#include <QCameraDevice>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>

namespace {

constexpr QSize kPictureSize(320, 240);
// The one-inch portrait guide over the grabbed picture.
const QRect kGuideFrame(102, 24, 110, 155);

const QString kNoCamera = QStringLiteral("没有找到摄像头。");

QString formatText(const QCameraFormat &format)
{
    return QStringLiteral("%1 × %2，%3 帧/秒")
        .arg(format.resolution().width())
        .arg(format.resolution().height())
        .arg(format.maxFrameRate(), 0, 'f', 0);
}

} // namespace

// The grabbed picture stretched over 320 × 240, centred, with the red guide frame on top.
class PhotoGuideBox : public QWidget
{
public:
    explicit PhotoGuideBox(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("Image1"));
        setMinimumSize(kPictureSize);
    }

    void setPicture(const QImage &picture)
    {
        m_picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The picture area keeps its fixed size and is centred in the widget: a widget of 400 ×
        // 300 puts it at (40, 30) and the guide frame at (142, 54).
        const QRect area(
            QPoint((width() - kPictureSize.width()) / 2, (height() - kPictureSize.height()) / 2), kPictureSize);
        painter.fillRect(area, Qt::black);
        if (!m_picture.isNull())
            painter.drawImage(area, m_picture);
        painter.setPen(QPen(Qt::red, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(kGuideFrame.translated(area.topLeft()));
    }

private:
    QImage m_picture;
};

TfrmPz::TfrmPz(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPz"));
    setWindowTitle(QStringLiteral("拍照"));
    appState().CapturedPhotoPath.clear();

    auto *live = new QGroupBox(this);
    auto *liveLayout = new QVBoxLayout(live);
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        m_noCamera = new QLabel(kNoCamera, live);
        m_noCamera->setObjectName(QStringLiteral("NoCamera"));
        m_noCamera->setAlignment(Qt::AlignCenter);
        m_noCamera->setMinimumSize(kPictureSize);
        m_noCamera->setStyleSheet(QStringLiteral("background: black; color: white"));
        liveLayout->addWidget(m_noCamera);
    } else {
        m_preview = new QVideoWidget(live);
        m_preview->setMinimumSize(kPictureSize);
        m_preview->setAspectRatioMode(Qt::KeepAspectRatio);
        liveLayout->addWidget(m_preview);
        m_camera = new QCamera(cameras.first(), this);
        m_session = new QMediaCaptureSession(this);
        m_session->setCamera(m_camera);
        m_session->setVideoOutput(m_preview);
        // Each frame the preview receives replaces the previous one; Grab uses whichever frame
        // came last.
        connect(m_preview->videoSink(), &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame &frame) { m_lastFrame = frame; });
    }

    auto *grabbed = new QGroupBox(this);
    auto *grabbedLayout = new QVBoxLayout(grabbed);
    m_grabbedBox = new PhotoGuideBox(grabbed);
    grabbedLayout->addWidget(m_grabbedBox);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("拍照"));
    BitBtn2 = button("BitBtn2", QStringLiteral("视频格式设置"));
    BitBtn3 = button("BitBtn3", QStringLiteral("确认保存"));
    BitBtn4 = button("BitBtn4", QStringLiteral("退出"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *pictures = new QVBoxLayout;
    pictures->addWidget(live, 1);
    pictures->addWidget(grabbed, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(pictures, 1);
    layout->addLayout(buttons);

    platform::OnClickGuarded(BitBtn1, this, &TfrmPz::Grab);
    platform::OnClickGuarded(BitBtn2, this, &TfrmPz::chooseVideoFormat);
    platform::OnClickGuarded(BitBtn3, this, &TfrmPz::Save);
    // Exit closes with no guard and does not touch CapturedPhotoPath, which stays as the show left
    // it.
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmPz::~TfrmPz()
{
    // Stops capturing; the camera and the session are children of the dialog and are destroyed
    // with it.
    if (m_camera)
        m_camera->stop();
}

void TfrmPz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    appState().CapturedPhotoPath.clear();
    if (m_camera)
        m_camera->start();
}

void TfrmPz::Grab()
{
    // Without a camera, or before the first frame arrives, m_lastFrame is invalid and the grab
    // fails with a message.
    const QImage frame = m_lastFrame.isValid() ? m_lastFrame.toImage() : QImage();
    if (frame.isNull()) {
        platform::messages().messageBox(QStringLiteral("拍摄照片失败"));
        return;
    }
    ShowGrabbedPicture(frame);
}

void TfrmPz::ShowGrabbedPicture(const QImage &picture)
{
    m_grabbed = picture;
    m_grabbedBox->setPicture(picture);
}

void TfrmPz::Save()
{
    if (m_grabbed.isNull()) {
        platform::messages().messageBox(QStringLiteral("还没有拍照，请先拍照！"));
        return;
    }
    QString path;
    try {
        // The clock's current time goes to SaveTenantPhoto with the application path. An AppError
        // from writing is shown, and the window stays open with the grab kept.
        path = SaveTenantPhoto(m_grabbed, appState().AppPath, platform::clock().now());
    } catch (const platform::AppError &e) {
        platform::messages().messageBox(e.message());
        return;
    }
    appState().CapturedPhotoPath = path;
    accept();
}

void TfrmPz::chooseVideoFormat()
{
    if (!m_camera) {
        platform::messages().messageBox(kNoCamera);
        return;
    }
    const QList<QCameraFormat> formats = m_camera->cameraDevice().videoFormats();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("视频格式设置"));
    auto *choice = new QComboBox(&dialog);
    for (const QCameraFormat &format : formats)
        choice->addItem(formatText(format));
    // indexOf gives -1 when the camera's current format is not among the device's listed formats;
    // the list then has no entry chosen, and OK changes nothing.
    const int current = int(formats.indexOf(m_camera->cameraFormat()));
    choice->setCurrentIndex(current);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(choice);
    layout->addWidget(box);
    if (dialog.exec() != QDialog::Accepted || choice->currentIndex() < 0)
        return;
    m_camera->setCameraFormat(formats.at(choice->currentIndex()));
}

QString TakeTenantPhoto()
{
    GetAllClass().FormBase().ShowForm<TfrmPz>();
    // With a blocking ShowForm this is the path stored by Save, or empty when the window was left
    // without saving.
    return appState().CapturedPhotoPath;
}
