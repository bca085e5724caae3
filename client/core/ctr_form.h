#pragma once

#include <QString>

class QAction;
class TfrmMain;

// The dispatcher of the main window's actions: turns an action into its function number, keeps the number for
// the windows that serve several functions, shows the function in the status bar and opens its window.
class Tclass_ctr_form
{
public:
    // Binds every action of the main window to ActionExecute.
    void BindActions(TfrmMain &form);
    // The one handler of every action, whether run by the toolbar, a shortcut or a button of another window.
    // Errors are shown here and do not leave the handler.
    void ActionExecute(QAction *sender);

    // Whether the function can run now: its window is registered, or it needs none.
    static bool FunctionAvailable(int functionNo);

private:
    void execute(const QString &name, TfrmMain *main);
};

Tclass_ctr_form &GetCtrForm();
