/*
 * Keeps one static AppState that every caller shares through appState(); resetAppState replaces it
 * whole with defaults. MeterCaption and FeeCaption fall back to built-in texts when the configured
 * name is empty.
 */
#include "client/core/AppState.h"

namespace {
AppState g_state;
}

AppState &appState()
{
    return g_state;
}

void resetAppState()
{
    g_state = AppState();
}

QString MeterCaption(std::size_t meter)
{
    static const char *const defaults[] = {"热水", "冷水", "电表", "煤气"};
    // An index past the array gives an empty string instead of reading out of range.
    if (meter >= 4)
        return {};
    const QString name = appState().MeterNames[meter];
    return name.isEmpty() ? QString::fromUtf8(defaults[meter]) : name;
}

QString FeeCaption(std::size_t fee)
{
    static const char *const defaults[]
        = {"管理费", "其它费", "自定义费", "自定义费", "自定义费", "自定义费", "自定义费", "自定义费"};
    if (fee >= 8)
        return {};
    const QString caption = appState().FeeCaptions[fee];
    return caption.isEmpty() ? QString::fromUtf8(defaults[fee]) : caption;
}
