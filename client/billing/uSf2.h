#pragma once

#include <QDialog>
#include <QList>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace platform {
class BoundNumberEdit;
class DataGrid;
class Dataset;
} // namespace platform

// "补收租费用": the bills paid in part, their late fee on the outstanding amount, and each later instalment with its
// receipt. The instalments are edited through the data module's cdsSzysk.
class TfrmSf2 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSf2(QWidget *parent = nullptr);
    ~TfrmSf2() override;

    platform::Dataset *bills() const { return m_cdsStat1; }
    platform::Dataset *instalments() const;
    platform::BoundNumberEdit *collectedEdit() const { return m_collected; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnFilterClick(); // "查询显示"
    void btnAllClick(); // "全部数据"
    void loadInstalments();
    void btnLateFeeClick();
    void btnAddClick();
    void collectedLeft();
    void btnSaveClick();
    void btnCancelClick();
    void btnPrintClick();
    void setEditing(bool on);
    bool adding() const;

    platform::Dataset *m_cdsStat1;
    platform::Dataset *m_cdsTzd;
    platform::DataGrid *m_billGrid;
    platform::DataGrid *m_rowGrid;
    QGroupBox *m_box;
    QLineEdit *m_edit1;
    QLineEdit *m_edit2;
    platform::BoundNumberEdit *m_collected;
    platform::BoundNumberEdit *m_remaining;
    QWidget *m_itemEdit;
    QPushButton *m_btnPrint;
    QPushButton *m_btnAdd;
    QPushButton *m_btnSave;
    QPushButton *m_btnCancel;
    qint64 m_lastSavedId = 0; // the receipt "打印收费单" prints; 0 until a save
    qint64 m_shownBillId = -1; // the bill whose instalments are listed
    bool m_shown = false;
};
