/*
 * Dispatches the main window's actions. BindActions connects each direct child action once, and
 * every trigger goes through ActionExecute, which runs execute under the error guard. execute
 * records the function number in the application state and shows its caption in the status bar. It
 * then acts on the entry's kind, opening a window only after a factory is found and the right
 * check passes. The earlier status text is put back when that window closes.
 */
#include "client/core/ctr_form.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/Rights.h"
#include "client/core/cs_Namechange.h"
#include "client/core/uMain.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QDebug>
#include <QPointer>
#include <QVariant>

namespace {

const char *const kBoundProperty = "kelvoraDispatcherBound";

// Uses the action's own parent when that is the main window, otherwise the data module's main
// window, else null; each later step copes with null.
TfrmMain *mainWindowOf(QAction *action)
{
    if (action)
        if (auto *main = qobject_cast<TfrmMain *>(action->parent()))
            return main;
    if (HasDM())
        return qobject_cast<TfrmMain *>(DM().MainWindow());
    return nullptr;
}

} // namespace

Tclass_ctr_form &GetCtrForm()
{
    static Tclass_ctr_form *instance = new Tclass_ctr_form;
    return *instance;
}

bool Tclass_ctr_form::FunctionAvailable(int functionNo)
{
    const FunctionEntry *entry = GetNameChange().FindNumber(functionNo);
    if (!entry)
        return false;
    // An entry that opens no window counts as available: 23 (Nothing) is true, while a Window
    // entry needs a registered factory.
    return !entry->NeedsWindow() || HasFunctionWindow(functionNo);
}

void Tclass_ctr_form::BindActions(TfrmMain &form)
{
    // only the window's own actions: the toolbars' and sub-windows' internal actions are not functions
    const QList<QAction *> actions = form.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    for (QAction *action : actions) {
        // The property marks an action that is already connected, so binding twice adds no second
        // handler. Using the action as context drops the connection when the action is destroyed.
        if (action->property(kBoundProperty).toBool())
            continue;
        action->setProperty(kBoundProperty, true);
        QObject::connect(action, &QAction::triggered, action, [action] { GetCtrForm().ActionExecute(action); });
    }
}

void Tclass_ctr_form::ActionExecute(QAction *sender)
{
    platform::guarded([&] { execute(sender ? sender->objectName() : QString(), mainWindowOf(sender)); });
}

void Tclass_ctr_form::execute(const QString &name, TfrmMain *main)
{
    AppState &app = appState();
    const TclassNameChange &names = GetNameChange();

    const int foundFunctionNo = app.FunctionNo;
    const int foundLastFunctionNo = app.LastFunctionNo;
    // The current number becomes the last one before the new one is looked up. The earlier pair is
    // kept so it can be handed to the window.
    app.LastFunctionNo = app.FunctionNo;
    app.FunctionNo = names.ActionNumber(name);
    if (app.FunctionNo == 0) {
        platform::messages().messageBox(QStringLiteral("没有该功能,请于供应商联系!"));
        return;
    }
    app.FunctionCaption = names.ActionCaption(name);
    const QString foundPanel = main ? main->statusPanel(0) : QString();
    if (main)
        main->setStatusPanel(0, QStringLiteral("当前窗体：") + app.FunctionCaption);

    const FunctionEntry *entry = names.Find(name);
    // entry is non-null here, because ActionNumber returns non-zero only when Find found the name.
    switch (entry->Opens) {
    case FunctionOpens::Nothing:
        return;
    case FunctionOpens::CloseAll:
        DM().CloseAll();
        return;
    case FunctionOpens::HomePage:
        if (main)
            main->showHomePage();
        return;
    case FunctionOpens::Window:
    case FunctionOpens::WindowOwnCaption:
        break;
    }

    const FunctionWindowCreate create = FunctionWindowFactory(entry->Number);
    if (!create) {
        // its action stays disabled until the window is registered
        qWarning().noquote() << "no window registered for function" << entry->Number << name;
        return;
    }
    if (!CheckRight(entry->Number))
        return;
    const QString caption = entry->Opens == FunctionOpens::Window ? app.FunctionCaption : QString();
    // once the window has closed, the status bar names again the window that was current before it
    const QPointer<TfrmMain> mainWindow(main);
    ShowFunctionWindow(entry->Number, create, caption, foundFunctionNo, foundLastFunctionNo, [mainWindow, foundPanel] {
        if (mainWindow)
            mainWindow->setStatusPanel(0, foundPanel);
    });
}
