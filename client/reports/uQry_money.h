#pragma once

#include "client/reports/uBaseQry.h"

class QLineEdit;
class QPushButton;
class QToolButton;

// "房屋收费浏览": the paid bills of a month range, and the reprint of a bill ("补收费单").
class TfrmQry_money : public TfrmBase_Qry
{
    Q_OBJECT

public:
    explicit TfrmQry_money(QWidget *parent = nullptr);

    void FormShow() override;
    void btnRefreshClick() override;
    // Prints the current row's bill again (bill.frf with the notice).
    void ToolButton6Click();

    platform::Dataset *cdsTzd() const { return m_print; }

private:
    QLineEdit *edtCheck;
    QLineEdit *Edit1;
    QPushButton *BitBtn22;
    QToolButton *ToolButton6;
    platform::Dataset *m_print;
};
