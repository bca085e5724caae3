/*
 * Holds the process-wide message service and application title, plus the save-file rules common to
 * every implementation. chooseSaveFile loops over the implementation's pickSaveFile until the
 * operator cancels or picks an acceptable name. On each pass it refuses folders through
 * namesAFile, adds the filter's single extension, then applies mayReplace, which runs mayWrite's
 * refusal check before the replace question. setMessages lets a test swap in its own service.
 */
#include "platform/messages/Messages.h"

#include "platform/messages/WidgetMessages.h"

#include "platform/base/ChosenFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {
std::shared_ptr<Messages> &current()
{
    // Created on first use; a test's setMessages replaces the pointer behind this reference, so
    // messages() always returns the current service.
    static std::shared_ptr<Messages> instance = std::make_shared<WidgetMessages>();
    return instance;
}
} // namespace

namespace {
QString &title()
{
    static QString instance;
    return instance;
}
} // namespace

QString applicationTitle()
{
    return title();
}

void setApplicationTitle(const QString &text)
{
    title() = text;
}

QString databaseFileRefusal(const QString &path)
{
    return paths::databaseFileRefusal(path);
}

QString nonRegularFileRefusal(const QString &path)
{
    return paths::nonRegularFileRefusal(path);
}

namespace {

// The one extension a filter names ("PDF (*.pdf)" gives "pdf"); empty when it names none or several.
QString onlySuffix(const QString &filter)
{
    // A filter with several patterns, such as "Excel (*.xlsx *.xls)", has more than one star and
    // gets no extension.
    if (filter.count(QLatin1Char('*')) != 1)
        return {};
    // "All (*)" has one star but no "*.ext", so the match fails and captured(1) is empty.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)(?=[\\s;)]|$)"));
    return pattern.match(filter).captured(1);
}

} // namespace

QString Messages::chooseSaveFile(
    const QString &caption, const QString &folder, const QString &filter, Existing existing)
{
    QString start = folder;
    // Each refusal reopens the chooser in the folder of the name just given, so the operator does
    // not have to navigate back.
    for (;;) {
        QString path = pickSaveFile(caption, start, filter);
        // Cancel returns the empty text; CallerDecides skips the folder, extension and replace
        // checks entirely.
        if (path.isEmpty() || existing == Existing::CallerDecides)
            return path;
        if (!namesAFile(path)) {
            start = QFileInfo(path).absolutePath();
            continue;
        }
        const QString suffix = onlySuffix(filter);
        // With filter "PDF (*.pdf)", "/home/u/report" becomes "/home/u/report.pdf". "report." is
        // left as typed, and so is "a.txt", which already has a suffix.
        if (!suffix.isEmpty() && QFileInfo(path).suffix().isEmpty() && !path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.') + suffix;
        start = QFileInfo(path).absolutePath();
        // the extension may have made it one of SQLite's files, or another thing that is there
        if (mayReplace(path))
            return path;
    }
}

bool Messages::namesAFile(const QString &path)
{
    if (!path.endsWith(QLatin1Char('/')) && !QFileInfo(path).isDir())
        return true;
    messageBox(QStringLiteral("%1 是文件夹，请输入文件名。").arg(QDir::toNativeSeparators(QDir::cleanPath(path))));
    return false;
}

bool Messages::mayWrite(const QString &path)
{
    const QString refusal = paths::writeRefusal(path);
    if (refusal.isEmpty())
        return true;
    messageBox(refusal);
    return false;
}

bool Messages::mayReplace(const QString &path)
{
    if (!mayWrite(path))
        return false;
    const QFileInfo info(path);
    // A dangling link does not exist by QFileInfo's test but is still a link, so it counts as
    // something already there.
    if (!info.exists() && !info.isSymLink())
        return true;
    return ask(QStringLiteral("文件 %1 已经存在，要替换它吗？\n替换后原文件的内容将丢失。")
                   .arg(QDir::toNativeSeparators(path)));
}

void Messages::openFolder(const QString &folder)
{
    if (openUrl(QUrl::fromLocalFile(folder)))
        return;
    messageBox(QStringLiteral("没有能打开文件夹的程序，请在文件管理器中打开：\n%1")
                   .arg(QDir::toNativeSeparators(QDir::cleanPath(folder))));
}

Messages &messages()
{
    return *current();
}

void setMessages(std::shared_ptr<Messages> service)
{
    // A null service restores a fresh widget implementation, so messages() never dereferences
    // null.
    current() = service ? std::move(service) : std::make_shared<WidgetMessages>();
}

} // namespace platform
