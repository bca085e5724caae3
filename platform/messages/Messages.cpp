#include "platform/messages/Messages.h"

#include "platform/messages/WidgetMessages.h"

#include "platform/base/DatabaseFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {
std::shared_ptr<Messages> &current()
{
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
    return QStringLiteral("%1 是本程序的数据库文件，不能在这里打开或写入，请选择别的文件。")
        .arg(QDir::toNativeSeparators(path));
}

namespace {

// The one extension a filter names ("PDF (*.pdf)" gives "pdf"); empty when it names none or several.
QString onlySuffix(const QString &filter)
{
    if (filter.count(QLatin1Char('*')) != 1)
        return {};
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)(?=[\\s;)]|$)"));
    return pattern.match(filter).captured(1);
}

} // namespace

QString Messages::chooseSaveFile(
    const QString &caption, const QString &folder, const QString &filter, Existing existing)
{
    QString start = folder;
    for (;;) {
        QString path = pickSaveFile(caption, start, filter);
        if (path.isEmpty() || existing == Existing::CallerDecides)
            return path;
        const QString suffix = onlySuffix(filter);
        if (!suffix.isEmpty() && QFileInfo(path).suffix().isEmpty() && !path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.') + suffix;
        start = QFileInfo(path).absolutePath();
        // the extension may have made it one of SQLite's files
        if (paths::isDatabaseFile(path)) {
            messageBox(databaseFileRefusal(path));
            continue;
        }
        if (mayReplace(path))
            return path;
    }
}

bool Messages::mayReplace(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return ask(QStringLiteral("文件 %1 已经存在，要替换它吗？\n替换后原文件的内容将丢失。")
                   .arg(QDir::toNativeSeparators(path)));
}

Messages &messages()
{
    return *current();
}

void setMessages(std::shared_ptr<Messages> service)
{
    current() = service ? std::move(service) : std::make_shared<WidgetMessages>();
}

} // namespace platform
