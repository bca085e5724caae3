#pragma once

#include "client/reports/uBaseQry.h"

class QProgressBar;
class QPushButton;
class QSpinBox;

// "收费统计表": per room the bill of one month, the month's check-in and check-out.
class TfrmQry_sd1 : public TfrmBase_Qry
{
    Q_OBJECT

public:
    explicit TfrmQry_sd1(QWidget *parent = nullptr);

    // Year and month to the current month, the captions from the settings; the grid stays empty.
    void FormShow() override;
    void btnRefreshClick() override;

private:
    QSpinBox *m_year;
    QSpinBox *m_month;
    QPushButton *BitBtn22;
    QProgressBar *ProgressBar1;
};
