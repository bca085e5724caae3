#include "platform/messages/FileIcons.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeType>

namespace platform {

QIcon FileIcons::icon(IconType type) const
{
    return m_standard.icon(type);
}

QIcon FileIcons::icon(const QFileInfo &info) const
{
    if (info.isRoot())
        return m_standard.icon(Drive);
    if (info.isDir())
        return m_standard.icon(Folder);
    const QMimeType mime = m_mime.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    for (const QString &name : {mime.iconName(), mime.genericIconName()}) {
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull())
            return themed;
    }
    return m_standard.icon(File);
}

QString FileIcons::type(const QFileInfo &info) const
{
    // folders, drives and links are told apart by the file system's own data; only files were typed by content.
    // Named here, not by Qt, whose names stay English under a locale it has no texts for.
    if (info.isRoot())
        return QStringLiteral("驱动器");
    if (info.isDir())
        return QStringLiteral("文件夹");
    if (!info.isFile())
        return info.isSymLink() ? QStringLiteral("快捷方式") : QStringLiteral("文件");
    const QMimeType mime = m_mime.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

} // namespace platform
