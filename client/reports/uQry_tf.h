#pragma once

#include "client/reports/uBaseQry.h"

class QPushButton;

// "退房浏览": the check-outs of a date range.
class TfrmQry_tf : public TfrmBase_Qry
{
    Q_OBJECT

public:
    explicit TfrmQry_tf(QWidget *parent = nullptr);

    void FormShow() override;
    void btnRefreshClick() override;

private:
    QPushButton *BitBtn22;
};
