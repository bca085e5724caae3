#pragma once

#include <QDialog>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace platform {
class Dataset;
class DataGrid;
} // namespace platform

// "客户入住纠正" (function 26): lists the current or the ended tenancies, edits a registered check-in directly
// (nothing is recomputed) or deletes a wrong one; shows the supplementary payments of the chosen tenancy.
class TfrmRz1 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRz1(QWidget *parent = nullptr);
    ~TfrmRz1() override;

    platform::Dataset *query() const;
    platform::DataGrid *grid() const { return m_grid; }

    // The handlers.
    void FormShow();
    void btnRefreshClick(); // "全部数据"
    void BitBtn22Click(); // "查询显示"
    void btnHistoryClick(); // "查询历史"
    void gridCellClick(); // a cell of the upper grid: the tenancy's supplementary payments
    void btnEditClick(); // "编辑", "入住编辑"
    void btnSaveClick(); // "保存"
    void btnCancelClick(); // "取消"
    void btnDelClick(); // "删除", "删除入住"
    void btnExportClick(); // "导出", "入住数据导出"
    void BitBtn1Click(); // "选": the tenant picker
    void depositExit(); // leaving a deposit

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *buildSearch();
    QGroupBox *buildInput();
    QWidget *buildCommands();
    QWidget *buildSupplementary();
    void search(bool history);
    // The list as the operator last asked for it, read again.
    void reloadList();
    bool editing() const;

    platform::DataGrid *m_grid;
    platform::DataGrid *m_rowsGrid = nullptr;
    QLineEdit *m_edtCheck = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QLineEdit *m_edit2 = nullptr;
    std::array<QLabel *, 8> m_feeLabels {};
    std::array<QLabel *, 4> m_meterLabels {};
    bool m_shown = false;
    enum class Listing { All, Search, History } m_listing = Listing::All;
};
