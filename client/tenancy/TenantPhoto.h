#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

// A tenant's webcam photo on disk, without the camera window.

// The photo's file name: the date and time as year, month, day, hour, second, minute (14 digits, the second
// before the minute, as photos have always been named), then ".jpg".
QString TenantPhotoFileName(const QDateTime &now);

// Writes the photo as JPEG of quality 75 to <appPath>image/<TenantPhotoFileName(now)>, creating the folder when it
// is missing and replacing a photo of the same name; the file's full path. Throws AppError when the image is empty
// or the file cannot be written (nothing is left behind then).
QString SaveTenantPhoto(const QImage &photo, const QString &appPath, const QDateTime &now);
