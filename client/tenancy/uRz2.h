#pragma once

#include <QDialog>

#include <array>

class QGroupBox;
class QLineEdit;

namespace platform {
class Dataset;
class DataGrid;
class BoundLineEdit;
class BoundNumberEdit;
} // namespace platform

// "补入住费用" (function 205): instalments against the balance a tenancy was left with at check-in. Each saved
// instalment lowers the room's and the tenancy's balance, raises the amount received, and prints a charge sheet.
class TfrmRz2 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRz2(QWidget *parent = nullptr);
    ~TfrmRz2() override;

    platform::Dataset *cdsStat1() const { return m_cdsStat1; }
    // The instalment saved last while the window is shown; empty when none.
    QString lastSavedId() const { return m_lastSavedId; }

    // The handlers.
    void FormShow();
    void btnRefreshClick(); // "全部数据"
    void BitBtn22Click(); // "查询显示"
    void gridCellClick(); // a cell of the upper grid
    void btnAddClick(); // "新增"
    void btnSaveClick(); // "保存"
    void btnCancelClick(); // "取消"
    void btnPrintClick(); // "打印收费单"

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *buildSearch();
    QWidget *buildLower();
    void loadSupplementaryRows();
    bool editing() const;

    platform::Dataset *m_cdsStat1;
    platform::Dataset *m_cdsTzd;
    platform::DataGrid *m_grid;
    platform::DataGrid *m_rowsGrid = nullptr;
    QLineEdit *m_edtCheck = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QLineEdit *m_edit2 = nullptr;
    platform::BoundLineEdit *m_name = nullptr;
    platform::BoundNumberEdit *m_amount = nullptr;
    QString m_lastSavedId;
    bool m_shown = false;
};
