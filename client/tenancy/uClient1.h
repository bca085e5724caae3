#pragma once

#include <QDialog>
#include <QList>

#include <array>

class QLabel;
class QLineEdit;

namespace platform {
class Dataset;
class DataGrid;
} // namespace platform

// The tenancy overview (function 1), read-only: the current tenancies and, for the one clicked, its room, its
// tenant, its check-in figures and the bills of that room and tenant.
class TfrmClient1 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmClient1(QWidget *parent = nullptr);

    platform::Dataset *cdsBill; // the tenancies
    platform::Dataset *ADOQuery1; // the room
    platform::Dataset *ADOQuery2; // the tenant
    platform::Dataset *ADOQuery3; // the bills

    platform::DataGrid *tenancyGrid() const { return m_tenancyGrid; }
    platform::DataGrid *billGrid() const { return m_billGrid; }

    // The handlers of the window's controls.
    void FormShow();
    void BitBtn2Click(); // all tenancies
    void BitBtn22Click(); // filtered by room number and tenant name
    void btnExcelClick();
    void TenancyCellClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setCaptions();
    void loadDetails();

    platform::Dataset *m_rooms; // the rooms' balances for the list
    platform::DataGrid *m_tenancyGrid;
    platform::DataGrid *m_billGrid;
    QLineEdit *m_nameFilter;
    QLineEdit *m_roomFilter;
    // fee labels (fee 0, fee 01, custom fees 1 to 6) of the room and tenancy boxes; meter labels
    std::array<QLabel *, 8> m_roomFeeLabels {};
    std::array<QLabel *, 8> m_tenancyFeeLabels {};
    std::array<QLabel *, 4> m_unitPriceLabels {};
    std::array<QLabel *, 4> m_readingLabels {};
};
