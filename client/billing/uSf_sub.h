#pragma once

#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <functional>

class QPushButton;

namespace platform {
class BoundDateEdit;
class BoundNumberEdit;
class Dataset;
} // namespace platform

// "财务收费": records the payment of one bill. Created once by the main block and handed its bill on every use.
class TfrmSf_sub : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSf_sub(QWidget *parent = nullptr);
    ~TfrmSf_sub() override;

    // Shows the dialog for the current row of `bill`: puts it into edit state, dates the payment today when it has
    // no date, and takes its amount received as the amount to collect. `afterPayment` runs once the payment is
    // recorded (the list has then been read again).
    void Execute(platform::Dataset &bill, std::function<void()> afterPayment = {});
    double AmountToCollect() const { return m_amountToCollect; }

    // Leaving "财务实收金额": the balance becomes the amount to collect less the amount received.
    void edtSsjeExit();
    // "确定": the payment, then the dialog closes; on a refused value or a failure it stays open.
    void btnOkClick();

    // "返回", Esc and the title bar: nothing is recorded, and the bill gets back what the dialog changed.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool editing() const;

    QPointer<platform::Dataset> m_bill;
    platform::BoundNumberEdit *m_ssje;
    platform::BoundDateEdit *m_cldate;
    platform::BoundNumberEdit *m_yskye;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
    double m_amountToCollect = 0;
    std::function<void()> m_afterPayment;
    // the bill as it was before the dialog
    bool m_startedEdit = false;
    QVariant m_oldSsje;
    QVariant m_oldYskye;
    QVariant m_oldCldate;
};

// The one payment dialog of the run (null before the main block made it).
TfrmSf_sub *FrmSf_sub();
// It, made now and kept for the run when the main block has not made one.
TfrmSf_sub &PaymentDialog();
