#pragma once

#include "client/reports/MonthlyFeeQueries.h"
#include "client/reports/uBase_Stat.h"

class QPushButton;
class QToolButton;

// "月收费报表" (also "经营月报表"): per month, room and tenant what was due, received and owed, in three views,
// and the printed statement.
class TfrmStat_yb : public TfrmBase_Stat
{
    Q_OBJECT

public:
    explicit TfrmStat_yb(QWidget *parent = nullptr);

    void FormShow() override;
    void btnRefreshClick() override { ShowView(reports::MonthlyView::All); }
    void BitBtn2Click() { ShowView(reports::MonthlyView::Paid); }
    void BitBtn1Click() { ShowView(reports::MonthlyView::Arrears); }
    // Prints the groups the last view left ("Monthly-fee-statements.frf"); nothing when the grid is empty.
    void ToolButton4Click();

    platform::Dataset *cdsTzd() const { return m_print; }

private:
    void ShowView(reports::MonthlyView view);

    QPushButton *BitBtn22;
    QPushButton *BitBtn2;
    QPushButton *BitBtn1;
    QToolButton *ToolButton4;
    platform::Dataset *m_print;
};
