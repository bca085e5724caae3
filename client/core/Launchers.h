#pragma once

#include <QList>

// A button of a launcher window that runs a main-window action.
struct LauncherButton
{
    const char *Button; // objectName
    const char *Caption; // the button's own text; nullptr: the action's caption
    const char *Action; // main-window action
};

// The buttons of the launcher window of a function (109 console, 110 data browsers, 111 corrections); empty for a
// function that is no launcher. The windows build their buttons from these tables.
const QList<LauncherButton> &LauncherButtons(int launcherFunctionNo);

// The launcher whose button runs the function; 0 when no launcher has it. Such a function needs the launcher's
// right as well, however it is reached (a shortcut, another window), so it cannot go around the launcher's right.
int LauncherOf(int functionNo);
