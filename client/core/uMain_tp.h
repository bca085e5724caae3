#pragma once

#include "client/core/HomePage.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace platform {
class Dataset;
class DataGrid;
} // namespace platform

// The home page: the business flow with its counters, clock and calendar, the office buttons and the day's
// reminder lists. The main window keeps it as its MDI child for the whole run.
class TfrmMain_tp : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmMain_tp(QWidget *parent = nullptr);
    ~TfrmMain_tp() override;

    // Tab indexes of RzPageControl1.
    enum Page {
        FlowPage,
        OfficePage,
        VacantPage,
        AlarmPage,
        CheckInPage,
        ReadingPage,
        RentChangePage,
        RentIncreasePage
    };

    // The buttons that run a main-window action, with the action's objectName.
    struct ActionButton
    {
        const char *Button;
        const char *Action;
    };
    static const QList<ActionButton> &ActionButtons();

    // Binds each action button to its action: a click triggers it and the button takes the action's text.
    // Buttons whose action is not found keep their own caption and do nothing.
    void BindToActions(const std::function<QAction *(const QString &name)> &findAction);

    // Enables each rights-governed button by the logged-in operator's rights.
    void ApplyRights();

    // The opener of a window the home page shows itself: "TfrmSjql" (data reset), "TfrmYskbg" (forced change of
    // room fields), "TfrmFwsx" (room display order). A button whose window has no opener yet stays disabled.
    void SetDirectWindow(const QString &windowClass, std::function<void()> open);
    // Exports a grid's rows to a workbook and opens it. Unset: the export menu items do nothing.
    std::function<void(platform::DataGrid &grid)> ExportGrid;

    // Writes the counters into Label9, Label10, Label1, Label12 and Label4.
    void ShowCounters(const HomeCounters &counters);
    // Loads the list (or the counters) of a tab, as when the tab becomes the active page. Raises SqlError when a
    // statement fails; a tab change shows that error instead.
    void LoadPage(int index);

    QTabWidget *pageControl() const { return m_pages; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFlowPage();
    QWidget *buildOfficePage();
    QWidget *buildVacantPage();
    QWidget *buildAlarmPage();
    QWidget *buildCheckInPage();
    QWidget *buildReadingPage();
    QWidget *buildRentChangePage();
    QWidget *buildRentIncreasePage();

    QPushButton *button(const char *name, const QString &caption, QWidget *parent);
    QLabel *counterLabel(const char *name, const QString &caption, int page, QWidget *parent);
    platform::Dataset *query(const char *name);
    platform::DataGrid *grid(const char *name, platform::Dataset *dataset, QWidget *parent);
    void applyCaptions();
    void applyKeyColumnStyles();
    void updateClock();
    void updateCalendar();
    void loadLookups();
    void loadReadingReminder();
    void openDirect(const QString &windowClass);
    void exportGrid(platform::DataGrid &grid);

    QTabWidget *m_pages = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_calendar = nullptr;
    QProgressBar *m_busy = nullptr;
    QTimer *m_clockTimer = nullptr;
    QDate m_calendarDate;
    bool m_shown = false;

    QHash<QObject *, int> m_labelPages; // counter label -> tab it selects
    QHash<QPushButton *, QPointer<QAction>> m_buttonActions;
    QHash<QPushButton *, QString> m_directButtons; // button -> window class it opens
    QHash<QString, std::function<void()>> m_directWindows; // window class -> opener
    QHash<QPushButton *, QMetaObject::Connection> m_actionLinks;

    platform::Dataset *m_kf = nullptr;
    platform::Dataset *m_qzbj = nullptr;
    platform::Dataset *m_dq = nullptr;
    platform::Dataset *m_dyRz = nullptr;
    platform::Dataset *m_wcb = nullptr;
    platform::Dataset *m_wcb1 = nullptr;
    platform::Dataset *m_ycb = nullptr;
    platform::Dataset *m_zjdz = nullptr;
    platform::Dataset *m_zjbj = nullptr;
    // look-up rows of the grids: tenants, rooms, buildings, room types
    platform::Dataset *m_tenants = nullptr;
    platform::Dataset *m_rooms = nullptr;
    platform::Dataset *m_buildings = nullptr;
    platform::Dataset *m_roomTypes = nullptr;

    platform::DataGrid *m_kfGrid = nullptr;
    platform::DataGrid *m_qzbjGrid = nullptr;
    platform::DataGrid *m_dqGrid = nullptr;
    platform::DataGrid *m_wcbGrid = nullptr;
    platform::DataGrid *m_zjdzGrid = nullptr;
};

// The home page of the run (created by the main block); nullptr when there is none.
TfrmMain_tp *frmMain_tp();
