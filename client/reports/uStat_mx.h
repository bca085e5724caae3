#pragma once

#include "client/reports/ReportWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "收支明细帐": every movement of money in a date range, one line per day and source group, with the arrears of
// all rooms as the window opens.
class TfrmStat_mx : public TfrmReportWindow
{
    Q_OBJECT

public:
    explicit TfrmStat_mx(QWidget *parent = nullptr);

    void FormShow() override;
    void btnRefreshClick() override;

private:
    QLineEdit *edtCheck;
    QPushButton *BitBtn22;
    QLabel *Label4;
};
