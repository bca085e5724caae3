#include "client/core/FunctionWindows.h"

#include <QHash>

namespace {
QHash<int, FunctionWindowCreate> &registry()
{
    static QHash<int, FunctionWindowCreate> windows;
    return windows;
}
} // namespace

void RegisterFunctionWindow(int functionNo, FunctionWindowCreate create)
{
    if (create)
        registry().insert(functionNo, std::move(create));
    else
        registry().remove(functionNo);
}

FunctionWindowCreate FunctionWindowFactory(int functionNo)
{
    return registry().value(functionNo);
}

bool HasFunctionWindow(int functionNo)
{
    return registry().contains(functionNo);
}

void ClearFunctionWindows()
{
    registry().clear();
}
