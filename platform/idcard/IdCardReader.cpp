/*
 * Keeps the photo folder given at construction and derives from it the photo.bmp path that readers
 * clear before a read and fill during it.
 */
#include "platform/idcard/IdCardReader.h"

#include <QDir>
#include <QFile>

namespace platform::idcard {

IdCardReader::IdCardReader(const QString &photoFolder)
    : m_photoFolder(photoFolder)
{ }

IdCardReader::~IdCardReader() = default;

QString IdCardReader::photoPath() const
{
    return QDir(m_photoFolder).filePath(QStringLiteral("photo.bmp"));
}

void IdCardReader::removeOldPhoto() const
{
    QFile::remove(photoPath());
}

} // namespace platform::idcard
