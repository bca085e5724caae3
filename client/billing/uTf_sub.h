#pragma once

#include "client/billing/Checkout.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

// The reading dialog of a check-out ("退房水电刻度录入"): the previous and final readings of the room's four meters.
// "确定" works out the usages and meter fees and hands them, with the readings, to the settlement window through
// checkout::handover(). One instance lives for the whole run and is filled afresh on every use.
class TfrmTf_sub : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTf_sub(QWidget *parent = nullptr);
    ~TfrmTf_sub() override;

    // Fills the dialog for the room of SelectedRoomId and shows it modally (or open, when ShowForm is non-blocking).
    void Execute();

    // The dialog has no way out but "确定".
    void reject() override { }

private:
    void FormShow();
    void BitBtn1Click();

    checkout::Tenancy m_tenancy;
    QLabel *m_date;
    QLabel *m_room;
    std::array<QLabel *, 4> m_finalLabels {};
    std::array<QLineEdit *, 4> m_previous {};
    std::array<QLineEdit *, 4> m_final {};
};

// The dialog of the run (created by the main block); nullptr when there is none.
TfrmTf_sub *frmTf_sub();
