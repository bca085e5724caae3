#include "platform/messages/Messages.h"

#include "platform/messages/WidgetMessages.h"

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

Messages &messages()
{
    return *current();
}

void setMessages(std::shared_ptr<Messages> service)
{
    current() = service ? std::move(service) : std::make_shared<WidgetMessages>();
}

} // namespace platform
