/*
 * Operator rights: a fixed table ties each yes/no column of the operator row to a button and the
 * function number it governs. LoadRights copies those columns from the operator row into the
 * application state. HasRight and HasRightColumn read them back and allow everything while no
 * rights are loaded or after ClearRights. CheckRight and CheckRightColumn add the refusal message
 * on top.
 */
#include "client/core/Rights.h"

#include "client/core/AppState.h"
#include "client/core/Launchers.h"
#include "platform/messages/Messages.h"

const QList<RightRule> &RightsTable()
{
    // The table is built once, on the first call, and its order is the order in which rights are
    // applied. Function number 0 marks a window the home page opens directly, which HasRight never
    // refuses.
    static const QList<RightRule> table = {
        {QStringLiteral("expand10"), QStringLiteral("ToolButton6"), false, 109},
        {QStringLiteral("expand11"), QStringLiteral("ToolButton1"), false, 110},
        {QStringLiteral("expand17"), QStringLiteral("ToolButton2"), false, 2},
        {QStringLiteral("expand22"), QStringLiteral("ToolButton8"), false, 111},
        {QStringLiteral("expand25"), QStringLiteral("RzBitBtn8"), true, 14},
        {QStringLiteral("is_field1"), QStringLiteral("RzBitBtn1"), true, 27},
        {QStringLiteral("is_field2"), QStringLiteral("RzBitBtn3"), true, 28},
        {QStringLiteral("is_field3"), QStringLiteral("ToolButton17"), false, 35},
        {QStringLiteral("is_field4"), QStringLiteral("ToolButton4"), false, 115},
        {QStringLiteral("expand21"), QStringLiteral("RzBitBtn17"), true, 13},
        {QStringLiteral("isby1"), QStringLiteral("RzBitBtn9"), true, 10},
        {QStringLiteral("isby2"), QStringLiteral("RzBitBtn7"), true, 17},
        {QStringLiteral("isby3"), QStringLiteral("RzBitBtn15"), true, 205},
        {QStringLiteral("isby4"), QStringLiteral("RzBitBtn10"), true, 84},
        {QStringLiteral("isby5"), QStringLiteral("RzBitBtn11"), true, 18},
        {QStringLiteral("isby6"), QStringLiteral("RzBitBtn16"), true, 206},
        {QStringLiteral("isby7"), QStringLiteral("RzBitBtn2"), true, 4},
        {QStringLiteral("isby8"), QStringLiteral("RzBitBtn5"), true, 1},
        {QStringLiteral("isby9"), QStringLiteral("ToolButton5"), false, 119},
        {QStringLiteral("isby21"), QStringLiteral("RzBitBtn22"), true, 160},
        {QStringLiteral("isby22"), QStringLiteral("RzBitBtn26"), true, 196},
        {QStringLiteral("isby23"), QStringLiteral("RzBitBtn30"), true, 177},
        {QStringLiteral("isby24"), QStringLiteral("RzBitBtn25"), true, 193},
        {QStringLiteral("isby25"), QStringLiteral("RzBitBtn31"), true, 0},
        {QStringLiteral("isby26"), QStringLiteral("RzBitBtn13"), true, 300},
    };
    return table;
}

void LoadRights(platform::Dataset &operatorRow)
{
    AppState &app = appState();
    app.OperatorRights.clear();
    // Every column in the table is read, so the operator row must carry them all. The map is
    // cleared first, so no earlier operator's rights remain.
    for (const RightRule &rule : RightsTable())
        app.OperatorRights.insert(rule.Column, operatorRow.FieldByName(rule.Column).AsBoolean());
    app.RightsLoaded = true;
}

void ClearRights()
{
    appState().OperatorRights.clear();
    appState().RightsLoaded = false;
}

bool HasRightColumn(const QString &column)
{
    const AppState &app = appState();
    // A column missing from the map, such as one that no rule names, counts as allowed.
    return !app.RightsLoaded || app.OperatorRights.value(column, true);
}

bool HasRight(int functionNo)
{
    if (functionNo == 0)
        return true;
    // Several rules may name the same function; if any one of them is refused, the function is
    // refused.
    for (const RightRule &rule : RightsTable())
        if (rule.FunctionNo == functionNo && !HasRightColumn(rule.Column))
            return false;
    // a function behind a launcher needs the launcher's right too
    const int launcher = LauncherOf(functionNo);
    // Recurses up the launcher chain until LauncherOf gives 0, so every launcher on the way must
    // be allowed too.
    return launcher == 0 || HasRight(launcher);
}

namespace {
bool refuse()
{
    platform::messages().messageBox(QStringLiteral("您没有使用该功能的权限!"));
    return false;
}
} // namespace

bool CheckRight(int functionNo)
{
    // refuse() runs only when HasRight is false; it shows the message and returns false.
    return HasRight(functionNo) || refuse();
}

bool CheckRightColumn(const QString &column)
{
    return HasRightColumn(column) || refuse();
}
