/*
 * Waits for one call by running a local event loop until the callback or the client's destruction
 * sets the result; the loop is the callback's context, so the callback cannot run after the wait
 * ends.
 */
#include "CallWithLocalLoop.h"

#include <QEventLoop>

#include <optional>

namespace platform::appserver {

CallResult CallWithLocalLoop(AppServerClient &client, const Call &call)
{
    QEventLoop loop;
    std::optional<CallResult> result;
    QObject::connect(&client, &QObject::destroyed, &loop, [&] {
        if (!result)
            result = CallResult::Failure(CallStatus::Cancelled, QStringLiteral("应用服务器的调用被取消"));
        loop.quit();
    });
    client.start(call, &loop, [&](const CallResult &answer) {
        result = answer;
        loop.quit();
    });
    if (!result)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *result;
}

} // namespace platform::appserver
