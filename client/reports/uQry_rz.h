#pragma once

#include "client/reports/uBaseQry.h"

class QLineEdit;
class QPushButton;

// "客户入住浏览": the check-ins charged in a date range, newest first.
class TfrmQry_rz : public TfrmBase_Qry
{
    Q_OBJECT

public:
    explicit TfrmQry_rz(QWidget *parent = nullptr);

    void FormShow() override;
    void btnRefreshClick() override;

private:
    QLineEdit *edtCheck;
    QLineEdit *Edit1;
    QPushButton *BitBtn22;
};
