#pragma once

#include "client/core/ActionBinding.h"
#include "client/tenancy/CheckIn.h"

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace platform {
class Dataset;
class BoundNumberEdit;
class BoundDateEdit;
class BoundComboBox;
} // namespace platform

// "客户入住登记": registers a new tenancy of the room the rooms window chose (SelectedRoomId and its values). The
// window edits one new row of the tenancy query; "确定" lets the room in one transaction and closes the window,
// closing without it writes nothing.
class TfrmRz : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRz(ActionFinder findAction = {}, QWidget *parent = nullptr);
    ~TfrmRz() override;

    platform::Dataset *query() const;

    // The handlers.
    void FormShow();
    void BitBtn1Click(); // "选": the tenant picker
    void BitBtn2Click(); // "读身份证扫描卡"
    void jzlxOldExit(); // leaving the payment type at check-in
    void chargeDatesExit(); // leaving the start date, the end date or the settlement day
    void amountExit(); // leaving the rent of the first period, the deposit total or a fee
    void depositExit(); // leaving a deposit
    void hjExit(); // leaving the amount received
    void btnOkClick(); // "确定"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTop();
    QWidget *buildCharges();
    QWidget *buildReadings();
    void setDailyPayer(bool daily);
    void takeChosenClient();
    // Once the operator has typed the amount received, recomputed charges keep it.
    checkin::Received received() const;

    bool m_shown = false;
    bool m_receivedTyped = false;
    QStringList m_typedFees; // fee fields the operator typed (rzds, rzqt, field1 .. field6)
    platform::BoundComboBox *m_jzlxOld = nullptr;
    platform::BoundNumberEdit *m_jfdate = nullptr;
    platform::BoundNumberEdit *m_rzfzts = nullptr;
    QLabel *m_rentLabel = nullptr;
    std::array<QLabel *, 8> m_feeLabels {};
    std::array<QLabel *, 4> m_meterLabels {};
};

// Opens the check-in window modally for the room whose values the rooms window has just set.
void OpenCheckIn();

// The identity-card dialog "读身份证扫描卡" shows (modally; it hands a saved tenant over through SelectedClientId).
// Unset: the button says the function is not available.
void SetCheckInCardDialog(std::function<void()> dialog);
