#pragma once

#include <QAbstractFileIconProvider>
#include <QFileIconProvider>
#include <QMimeDatabase>

namespace platform {

// Icons and type names of files from their names alone. A file's content is never read: opening and closing a
// database file would drop every lock this process holds on it (POSIX locks belong to the process and go with
// the first close), and SQLite's safety between processes rests on those locks. Every file listing of ours
// (file dialogs, icon views) uses this provider, never Qt's, which asks the MIME database to read the content.
class FileIcons : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

private:
    QFileIconProvider m_standard; // the style's stock icons; asked only by kind, never for a file
    QMimeDatabase m_mime;
};

} // namespace platform
