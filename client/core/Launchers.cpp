/*
 * Keeps one static table of three launcher windows (functions 109, 110 and 111) and their buttons,
 * and answers two look-ups over it: the buttons of a launcher, and the launcher behind a function
 * number. The reverse look-up is built once, on first call, by turning each button's action name
 * into a function number through GetNameChange().
 */
#include "client/core/Launchers.h"

#include "client/core/cs_Namechange.h"

#include <QHash>

namespace {

struct Launcher
{
    int FunctionNo;
    QList<LauncherButton> Buttons;
};

// A function-local static, so the table is built on first use and lives for the rest of the run.
const QList<Launcher> &launchers()
{
    static const QList<Launcher> table = {
        {109,
            {
                {"BitBtn6", "房屋类型", "act_base_hx"},
                {"BitBtn7", "支出类型", "act_other_whtype"},
                {"BitBtn3", "收入类型", "act_qtsr_type"},
                {"BitBtn9", "数据备份", "act_databack"},
                {"BitBtn10", "数据恢复", "act_datarestore"},
            }},
        {110,
            {
                {"BitBtn4", nullptr, "act_qry_rz"},
                {"BitBtn1", nullptr, "act_qry_money"},
                {"BitBtn2", nullptr, "act_qry_cb"},
                {"BitBtn3", nullptr, "act_qry_tf"},
            }},
        {111,
            {
                {"BitBtn1", nullptr, "act_client_into"},
                {"BitBtn2", nullptr, "act_sftf"},
                {"BitBtn3", nullptr, "act_sf1"},
            }},
    };
    return table;
}

} // namespace

const QList<LauncherButton> &LauncherButtons(int launcherFunctionNo)
{
    // Returned by reference, so a static empty list keeps the reference valid for a number that is
    // no launcher.
    static const QList<LauncherButton> none;
    for (const Launcher &launcher : launchers())
        if (launcher.FunctionNo == launcherFunctionNo)
            return launcher.Buttons;
    return none;
}

int LauncherOf(int functionNo)
{
    // Filled on the first call only; a later button whose action gives the same number replaces
    // the earlier entry.
    static const QHash<int, int> behind = [] {
        QHash<int, int> map;
        const TclassNameChange &names = GetNameChange();
        for (const Launcher &launcher : launchers())
            for (const LauncherButton &button : launcher.Buttons)
                map.insert(names.ActionNumber(QString::fromLatin1(button.Action)), launcher.FunctionNo);
        return map;
    }();
    // Function 0 always answers 0, and any number not in the map also gives 0 through value().
    return functionNo == 0 ? 0 : behind.value(functionNo);
}
