#pragma once

#include "client/reports/uBaseQry.h"

class QLineEdit;
class QPushButton;

// "抄表数据浏览": the meter readings and bills of a month range.
class TfrmQry_cb : public TfrmBase_Qry
{
    Q_OBJECT

public:
    explicit TfrmQry_cb(QWidget *parent = nullptr);

    void FormShow() override;
    void btnRefreshClick() override;

private:
    QLineEdit *edtCheck;
    QLineEdit *Edit1;
    QPushButton *BitBtn22;
};
