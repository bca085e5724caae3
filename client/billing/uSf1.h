#pragma once

#include "client/billing/uSf1Data.h"

#include <QDialog>
#include <QList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace platform {
class BoundNumberEdit;
class DataGrid;
class Dataset;
} // namespace platform

// "收费数据纠正": paid bills by reading month and room, corrected by hand or deleted, with the arrears
// instalments recorded against the chosen bill. Works on the data module's cdsCb and cdsSzysk.
class TfrmSf1 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSf1(QWidget *parent = nullptr);
    ~TfrmSf1() override;

    platform::Dataset *bills() const;
    platform::Dataset *instalments() const;
    platform::DataGrid *grid() const { return m_billGrid; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnFilterClick(); // "查询显示"
    void btnAllClick(); // "全部数据"
    void loadInstalments();
    // after a refusal: the list as the database now holds it, out of editing
    void reloadList();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnExportClick();
    void setEditing(bool on);
    bool editing() const;

    platform::DataGrid *m_billGrid;
    platform::DataGrid *m_rowGrid;
    QGroupBox *m_box;
    QGroupBox *m_filter;
    QLineEdit *m_edit1;
    QLineEdit *m_edit2;
    QSpinBox *m_year;
    QSpinBox *m_month;
    QPushButton *m_btnEdit;
    QPushButton *m_btnSave;
    QPushButton *m_btnDelete;
    QPushButton *m_btnCancel;
    QList<platform::BoundNumberEdit *> m_numbers;
    QList<QLabel *> m_feeLabels; // field0, field01, field1 .. field6
    QList<QLabel *> m_usageLabels; // per meter
    QList<QLabel *> m_meterFeeLabels; // per meter
    corrections::BeforeEdit m_before;
    qint64 m_shownBillId = -1;
    bool m_shown = false;
};
