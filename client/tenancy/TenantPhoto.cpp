#include "client/tenancy/TenantPhoto.h"

#include "platform/base/Error.h"

#include <QDir>
#include <QSaveFile>

namespace {

constexpr int kJpegQuality = 75;

} // namespace

QString TenantPhotoFileName(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyyMMddhhssmm")) + QStringLiteral(".jpg");
}

QString SaveTenantPhoto(const QImage &photo, const QString &appPath, const QDateTime &now)
{
    if (photo.isNull())
        throw platform::AppError(QStringLiteral("还没有拍照，请先拍照！"));
    const QDir data(appPath);
    if (!data.mkpath(QStringLiteral("image")))
        throw platform::AppError(QStringLiteral("无法创建照片文件夹：%1")
                                     .arg(QDir::toNativeSeparators(data.filePath(QStringLiteral("image")))));
    const QString path = data.filePath(QStringLiteral("image/") + TenantPhotoFileName(now));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !photo.save(&file, "JPG", kJpegQuality) || !file.commit())
        throw platform::AppError(
            QStringLiteral("照片保存失败：%1（%2）").arg(QDir::toNativeSeparators(path), file.errorString()));
    return path;
}
