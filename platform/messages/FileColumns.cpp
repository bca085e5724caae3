/*
 * Replaces only the display text of the size and date columns, formatting with programLocale the
 * size and modification time that the file model already holds for each entry.
 */
#include "platform/messages/FileColumns.h"

#include "platform/base/Translations.h"

#include <QFileSystemModel>
#include <QLocale>

namespace platform {

namespace {

// The columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

} // namespace

QVariant FileColumns::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    // Other roles and columns, and any source that is not a QFileSystemModel, pass through
    // unchanged.
    if (!files || role != Qt::DisplayRole || (index.column() != kSizeColumn && index.column() != kDateColumn))
        return QIdentityProxyModel::data(index, role);
    // The source index is needed because lastModified, isDir and size are asked of the file model,
    // not of the proxy.
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDateColumn)
        return programLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    // folders show no size
    if (files->isDir(source))
        return QIdentityProxyModel::data(index, role);
    return programLocale().formattedDataSize(files->size(source));
}

} // namespace platform
