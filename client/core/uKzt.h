#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "client/core/ActionBinding.h"

#include <functional>

class QAction;
class QProgressBar;
class QPushButton;

// The console: two repairs and buttons that run main-window actions (type lists, backup, restore).
class TfrmKzt : public QDialog
{
    Q_OBJECT

public:
    // findAction gives the main window's action by name; unset, the main window of the data module is asked.
    explicit TfrmKzt(ActionFinder findAction = {}, QWidget *parent = nullptr);
    ~TfrmKzt() override;

    // The buttons bound to main-window actions, with the action's objectName.
    using ActionButton = LauncherButton;
    static const QList<ActionButton> &ActionButtons();

private:
    void repair();
    void updateReferenceRent();

    QProgressBar *m_progress1;
    QProgressBar *m_progress2;
};

// Puts the rooms' occupancy and the tenant names and phones on current tenancies and unpaid bills back in line
// with the tenancy and tenant rows, in one transaction. progress(step, rows) follows each of the three steps
// with the rows it changed. Raises SqlError (nothing changed) when a statement fails.
void RepairData(const std::function<void(int step, int rows)> &progress = {});

// Every room's reference rent becomes its monthly rent; a room whose rent is not a number keeps its reference
// rent, an empty rent empties it. One transaction; raises SqlError when a statement fails.
void UpdateReferenceRent();
