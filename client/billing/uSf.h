#pragma once

#include "client/billing/LateFee.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class BoundNumberEdit;
class DataGrid;
class Dataset;
} // namespace platform

// "租户交钱": the unpaid bills of current tenancies, their late fees, corrections, printing, and the payment through
// the payment dialog. It works on the data module's bill query cdsCb.
class TfrmSf : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSf(QWidget *parent = nullptr);
    ~TfrmSf() override;

    platform::Dataset *bills() const;
    platform::DataGrid *grid() const { return m_grid; }
    platform::Dataset *printQuery() const { return m_cdsTzd; }

    void btnAllClick(); // "全部数据"
    void btnQueryClick(); // "查询显示"
    void btnBankClick(); // "银行租户"
    void btnNoBankClick(); // "非银行租户"
    void CalcLateFee(); // "单个计算滞纳金"
    void CalcLateFeesAll(); // "批量计算滞纳金"
    void btnEditClick(); // "编辑"
    void btnSaveClick(); // "保存"
    void btnPayClick(); // "收费"
    void btnPrintOneClick(); // "单个通知单"
    void btnPrintManyClick(); // "多单合打"
    void btnExportClick(); // "导出"
    // Leaving the late-fee edit: the amounts due and received follow the change of the late fee.
    void edtZnjExit();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openList(int bankFilter);
    // Steps 1 to 8 of the late fee on the current bill, then its post. False (with a message) when the bill has no
    // reading date.
    bool applyLateFee(const latefee::LateFeeSettings &settings, const QDate &today);
    void setEditButtons(bool editing);
    void takePreviousLateFee();

    platform::DataGrid *m_grid;
    platform::Dataset *m_cdsTzd;
    QLineEdit *m_edit1;
    QLineEdit *m_edit2;
    QPushButton *m_btnEdit;
    QPushButton *m_btnSave;
    platform::BoundNumberEdit *m_znj;
    QList<QLabel *> m_feeLabels; // field0, field01, field1 .. field6
    QList<QLabel *> m_usageLabels; // per meter
    QList<QLabel *> m_meterFeeLabels; // per meter
    double m_previousLateFee = 0;
    qint64 m_editedBillId = 0; // the bill "编辑" put into edit
    bool m_shown = false;
};
