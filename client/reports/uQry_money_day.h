#pragma once

#include "client/reports/uBaseQry.h"

class QPushButton;

// "日收费报表": the paid bills summed per payment day.
class TfrmQry_money_day : public TfrmBase_Qry
{
    Q_OBJECT

public:
    explicit TfrmQry_money_day(QWidget *parent = nullptr);

    void FormShow() override;
    void btnRefreshClick() override;

private:
    QPushButton *BitBtn22;
};
