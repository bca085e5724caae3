#pragma once

#include "platform/data/Dataset.h"

#include <QList>
#include <QString>

// An operator right: a yes/no column of the operator row that governs one button and its function.
struct RightRule
{
    QString Column; // column of the operator row
    QString Control; // objectName of the button
    bool OnHomePage; // the button is on the home page (else on the main window's toolbar)
    int FunctionNo; // the function it governs; 0 for a window the home page opens directly
};

// The rights in the order they are applied.
const QList<RightRule> &RightsTable();

// Takes the operator row's rights (current row of the query) for the rest of the run.
void LoadRights(platform::Dataset &operatorRow);
// No rights are checked (a database without operators).
void ClearRights();

// The logged-in operator may use the function: its own right, and for a function behind a launcher window the
// launcher's right as well; functions no right governs are always allowed.
bool HasRight(int functionNo);
// The same for a right column (for windows the home page opens directly).
bool HasRightColumn(const QString &column);
// HasRight, and when refused the message "您没有使用该功能的权限!"; for every place that opens a function.
bool CheckRight(int functionNo);
bool CheckRightColumn(const QString &column);
