/*
 * Lets plain buttons stand in for main-window QActions. MainWindowAction finds an action through
 * the data module's main window. BindButtonToAction keeps a button's enabled state in step with
 * its action and forwards clicks to it. TfrmActionLauncher builds a column of large buttons from
 * LauncherButton entries, one per entry.
 */
#include "client/core/ActionBinding.h"

#include "client/core/DataModule.h"
#include "client/core/uMain.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QAction *MainWindowAction(const QString &name)
{
    // Without a data module there is no main window, so every lookup gives nullptr and the
    // launcher's buttons come up disabled.
    if (!HasDM())
        return nullptr;
    auto *main = qobject_cast<TfrmMain *>(DM().MainWindow());
    return main ? main->FindAction(name) : nullptr;
}

void BindButtonToAction(QPushButton *button, QAction *action)
{
    if (!button || !action)
        return;
    // If the action is destroyed first, the QPointer goes null and both lambdas do nothing. Both
    // connections use the button as context, so they end with it.
    QPointer<QAction> guard(action);
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, button, [button, guard] {
        if (guard)
            button->setEnabled(guard->isEnabled());
    });
    QObject::connect(button, &QPushButton::clicked, button, [guard] {
        if (guard)
            guard->trigger();
    });
}

TfrmActionLauncher::TfrmActionLauncher(const QString &objectName, const QString &caption,
    const QList<LauncherButton> &entries, ActionFinder findAction, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // An empty finder falls back to the main window's actions.
    if (!findAction)
        findAction = MainWindowAction;
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(24, 24, 24, 24);
    for (const LauncherButton &entry : entries) {
        QAction *action = findAction(QString::fromLatin1(entry.Action));
        // The caption comes from the entry's own Caption first, then the action's text, and is
        // empty when there is neither.
        const QString text = entry.Caption ? QString::fromUtf8(entry.Caption) : action ? action->text() : QString();
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(entry.Button));
        button->setMinimumHeight(64);
        QFont font = button->font();
        font.setPointSizeF(font.pointSizeF() * 1.4);
        button->setFont(font);
        if (action)
            BindButtonToAction(button, action);
        else
            button->setEnabled(false);
        layout->addWidget(button);
    }
}
