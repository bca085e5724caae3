#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "client/core/Launchers.h"

#include <functional>

class QAction;
class QPushButton;

// Finds a main-window action by its name.
using ActionFinder = std::function<QAction *(const QString &name)>;

// The main window's action of that name; nullptr without a main window or such an action.
QAction *MainWindowAction(const QString &name);

// The button runs the action: it is enabled as the action is, and a click triggers it (through the dispatcher).
// A null action leaves the button as it is, doing nothing.
void BindButtonToAction(QPushButton *button, QAction *action);

// A small window whose buttons run main-window actions, each showing its action's caption.
class TfrmActionLauncher : public QDialog
{
    Q_OBJECT

public:
    // entries: the window's table of LauncherButtons
    TfrmActionLauncher(const QString &objectName, const QString &caption, const QList<LauncherButton> &entries,
        ActionFinder findAction = {}, QWidget *parent = nullptr);
};
