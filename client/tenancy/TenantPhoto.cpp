/*
 * Saves a tenant's captured image as a JPEG file named from the given time, under the image folder
 * of the application path. The image is first encoded completely into memory, so a failed encoding
 * throws before the target file is touched. Only then is the file's content replaced, and each
 * failure becomes an AppError carrying the native path.
 */
#include "client/tenancy/TenantPhoto.h"

#include "platform/base/ChosenFile.h"
#include "platform/base/Error.h"

#include <QBuffer>
#include <QDir>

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
    // mkpath also succeeds when the folder already exists, so only a real failure to create it
    // throws here.
    if (!data.mkpath(QStringLiteral("image")))
        throw platform::AppError(QStringLiteral("无法创建照片文件夹：%1")
                                     .arg(QDir::toNativeSeparators(data.filePath(QStringLiteral("image")))));
    const QString path = data.filePath(QStringLiteral("image/") + TenantPhotoFileName(now));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The JPEG is built in a memory buffer, so a failing save leaves nothing on disk.
    if (!buffer.open(QIODevice::WriteOnly) || !photo.save(&buffer, "JPG", kJpegQuality))
        throw platform::AppError(QStringLiteral("照片保存失败：%1").arg(QDir::toNativeSeparators(path)));
    // never through a link planted in the photo folder
    try {
        platform::paths::replaceFileContent(path, jpeg);
    } catch (const platform::FileError &e) {
        throw platform::AppError(
            QStringLiteral("照片保存失败：%1（%2）").arg(QDir::toNativeSeparators(path), e.message()));
    }
    return path;
}
