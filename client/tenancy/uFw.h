#pragma once

#include "client/core/ActionBinding.h"
#include "client/core/SqlCatalogue.h"

#include <QDialog>
#include <QList>

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace platform {
class BoundLineEdit;
class BoundLookupComboBox;
class BoundNumberEdit;
class DataGrid;
class Dataset;
} // namespace platform

// The room window (function 14): lists the rooms, edits a room's master data and starts check-in, check-out,
// batch creation and the contract print. It works on the data module's room query cdsFw.
class TfrmFw : public QDialog
{
    Q_OBJECT

public:
    // findAction finds the main window's actions run by "基本设置" and "房屋楼栋"; the main window's by default.
    explicit TfrmFw(ActionFinder findAction = {}, QWidget *parent = nullptr);
    ~TfrmFw() override;

    platform::Dataset *query() const;
    platform::DataGrid *grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFilterBox();
    QWidget *buildCommandButtons(const ActionFinder &findAction);
    QGroupBox *buildInputBox();
    void buildGridColumns();
    void buildPopupMenu();
    void applyCaptions();

    void FormShow();
    void btnRefreshClick();
    void BitBtn22Click();
    void BitBtn1Click();
    void menuAddClick();
    void menuEditClick();
    void menuDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void BitBtn3Click();
    void BitBtn6Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void Excel1Click();

    // Leaving a field.
    void RzDBEdit12Exit();
    void code4Exit();
    void RzDBEdit8Exit(platform::BoundNumberEdit *left);
    void RzDBEdit24Exit(platform::BoundNumberEdit *left);

    // Opens the room list and, with it, the tenancies its tenant columns show.
    void loadRooms(const SqlStatement &statement);
    bool editing() const;
    void followAddButton();
    platform::BoundNumberEdit *numberEdit(const char *field, QWidget *parent);

    platform::Dataset *m_cdsStat1;
    platform::Dataset *m_cdsPrint;
    platform::DataGrid *m_grid;
    QMenu *m_popup = nullptr;

    QLineEdit *m_edit1 = nullptr;
    QLineEdit *m_edit2 = nullptr;
    QPushButton *m_btnAdd = nullptr;

    platform::BoundLookupComboBox *m_building = nullptr;
    platform::BoundLookupComboBox *m_address = nullptr;
    platform::BoundLookupComboBox *m_roomType = nullptr;
    platform::BoundLineEdit *m_code = nullptr;
    platform::BoundLineEdit *m_internalCode = nullptr;
    platform::BoundNumberEdit *m_area = nullptr;
    platform::BoundNumberEdit *m_unitPrice = nullptr;
    platform::BoundNumberEdit *m_feeUnitPrice = nullptr;
    platform::BoundNumberEdit *m_rent = nullptr;
    platform::BoundNumberEdit *m_fee0 = nullptr;
    std::array<platform::BoundNumberEdit *, 4> m_deposits {};
    std::array<QLabel *, 8> m_feeLabels {};
    std::array<QLabel *, 4> m_meterLabels {};
    bool m_shown = false;
};

// The check-in and check-out windows, set by the areas that build them: each call opens a fresh window modally
// for the room whose values were just set. Unset: the buttons report that the function is not available.
void SetCheckInOpener(std::function<void()> open);
void SetCheckOutOpener(std::function<void()> open);
