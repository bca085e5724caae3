#include "lib/FileBase.h"

#include "platform/messages/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Index of the last '/', '\' or ':' of the path; -1 when there is none.
qsizetype lastSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar ch = path.at(i);
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':'))
            return i;
    }
    return -1;
}

// "name (n).ext" in the same folder: the name a copy gets when the first choice is taken.
QString numberedName(const QString &folder, const QString &fileName, int n)
{
    TclassFileBase_File names;
    QString ext = names.FileExtOf(fileName);
    if (ext.size() == fileName.size()) // ".profile": the whole name is the stem
        ext.clear();
    const QString stem = fileName.left(fileName.size() - ext.size());
    return QDir(folder).filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext));
}

} // namespace

bool TclassFileBase_File::FileRename(const QString &oldPath, const QString &newPath)
{
    const bool ok = QFileInfo::exists(oldPath) && !QFileInfo::exists(newPath) && QFile::rename(oldPath, newPath);
    if (!ok)
        platform::messages().showMessage(QStringLiteral("文件改名失败！") + oldPath + QStringLiteral(" To ") + newPath);
    return ok;
}

QString TclassFileBase_File::FileNameOf(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString TclassFileBase_File::FileExtOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < lastSeparator(path))
        return {};
    return path.mid(dot);
}

bool TclassFileBase_Copy::FileCopy(const QString &source, const QString &destination, QWidget *owner)
{
    Q_UNUSED(owner);
    const QString failed = QStringLiteral("文件复制失败！");

    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) {
        platform::messages().showMessage(failed + QStringLiteral("找不到源文件：") + source);
        return false;
    }

    // A folder as destination receives the file under its own name.
    QString target = destination;
    if (QFileInfo(destination).isDir())
        target = QDir(destination).filePath(sourceInfo.fileName());
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        platform::messages().showMessage(failed + QStringLiteral("目标文件夹不存在：") + folder);
        return false;
    }

    // QFile::copy never overwrites, so a name taken meanwhile only moves the copy on to the next number.
    const QString fileName = targetInfo.fileName();
    QString candidate = target;
    for (int n = 2; n <= 10000; ++n) {
        if (!QFileInfo::exists(candidate)) {
            if (QFile::copy(source, candidate))
                return true;
            if (!QFileInfo::exists(candidate)) {
                platform::messages().showMessage(failed + QStringLiteral("无法写入：") + candidate);
                return false;
            }
        }
        candidate = numberedName(folder, fileName, n);
    }
    platform::messages().showMessage(failed + QStringLiteral("没有可用的文件名：") + target);
    return false;
}
