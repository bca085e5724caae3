#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace platform {
class DataGrid;
class Dataset;
} // namespace platform

namespace sms {
class Gateway;
}

namespace notices {
class NoticeRun;
}

// "短信群发收费通知": payment notices by SMS to the tenants of the ticked unpaid bills, through the provider's gateway
// (address in Pradel_mf_dx.ini, key GatewayAddress). The password is typed for each run and never stored.
class TfrmDx : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDx(QWidget *parent = nullptr);
    ~TfrmDx() override;

    platform::Dataset *bills() const { return m_cdsBill; }
    platform::Dataset *history() const { return m_cdsStat; }
    // Milliseconds a notice may take at the gateway before it counts as not accepted.
    void setRequestTimeout(int milliseconds);
    bool sending() const;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void btnAllClick(); // "全部数据"
    void tick(bool on);
    void btnClearClick();
    void btnSendClick();
    void btnStopClick();
    void runFinished(bool cancelled);
    void openBills();
    void setSending(bool on);
    // Stops a run without its closing messages.
    void dropRun();

    platform::Dataset *m_cdsBill;
    platform::Dataset *m_cdsStat;
    platform::DataGrid *m_billGrid;
    platform::DataGrid *m_historyGrid;
    QLineEdit *m_corpId;
    QLineEdit *m_account;
    QLineEdit *m_password;
    QPlainTextEdit *m_memo;
    QProgressBar *m_progress;
    QPushButton *m_btnSend;
    QPushButton *m_btnStop;
    QList<QPushButton *> m_idleButtons;
    sms::Gateway *m_gateway;
    notices::NoticeRun *m_run = nullptr;
    bool m_shown = false;
};
