#pragma once

#include "client/reports/AnalysisQueries.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>

class AnalysisChart;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;

// "盈利分析图解": eleven tabs of analysis, each a chart and/or a list over a period. Every switch of tab recomputes
// that tab with its defaults.
class Tfrm_ylfx : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_ylfx(QWidget *parent = nullptr);
    ~Tfrm_ylfx() override;

    // Selects the profit tab, January to the current month of this year, and runs it.
    void FormShow();
    // Runs the tab just entered with its defaults.
    void RzPageControl1Change(int index);
    void btn_ylClick(); // profit
    void btn_xzClick(); // vacancy

    QTabWidget *pages() const { return RzPageControl1; }
    // The chart of a tab (nullptr for the tabs without one).
    AnalysisChart *chart(int tab) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A tab of a chart over a date range and the rows behind it.
    struct DateTab
    {
        QDateEdit *start = nullptr;
        QDateEdit *end = nullptr;
        AnalysisChart *chart = nullptr;
        platform::DataGrid *grid = nullptr;
        platform::Dataset *chartRows = nullptr;
        platform::Dataset *rows = nullptr;
        std::function<void(platform::Dataset &, platform::Dataset &, const QDate &, const QDate &)> open;
        std::function<void()> setCaptions;
        QString labelField = QStringLiteral("rq");
    };

    QWidget *profitTab();
    QWidget *vacancyTab();
    QWidget *rentInTransitTab();
    QWidget *depositTab();
    QWidget *tenantTab();
    QWidget *dateTab(int index, const QString &suffix, const QString &startLabel, const QString &endLabel,
        AnalysisChart *chart, const char *gridName, const char *exportName, const QString &note);

    platform::DataGrid *addGrid(const char *name, const QList<platform::GridColumn> &columns, QWidget *parent);
    QPushButton *exportButton(const char *name, const QString &caption, platform::DataGrid *grid, QWidget *parent);
    void runDateTab(int index);
    void showTenants(reports::TenantSelection selection);
    void runRentInTransit();
    void runDeposits();

    QTabWidget *RzPageControl1;
    QProgressBar *ProgressBar1;
    QSpinBox *RzSpinEdit1;
    QSpinBox *RzSpinEdit2;
    QSpinBox *RzSpinEdit3;
    QSpinBox *RzSpinEdit4;
    QSpinBox *RzSpinEdit5;
    QSpinBox *RzSpinEdit6;
    QLineEdit *Edit1;
    QPushButton *btn_yl;
    QPushButton *btn_xz;
    AnalysisChart *DBChart8 = nullptr;
    AnalysisChart *m_tenantChart = nullptr;
    platform::Dataset *cdsStat1;
    platform::Dataset *cdsStat2;
    platform::Dataset *cdsStat21;
    platform::Dataset *cdsStat22;
    platform::Dataset *cdsStat23;
    platform::Dataset *cdsStat24;
    platform::Dataset *m_vacancy;
    platform::Dataset *m_transit;
    platform::Dataset *m_deposits;
    platform::Dataset *cdsStat3;
    platform::Dataset *m_tenants;
    platform::Dataset *m_rooms;
    QHash<int, DateTab> m_dateTabs; // by tab index
};
