#pragma once

#include "client/billing/BillLookups.h"
#include "client/billing/ReadingStore.h"
#include "client/billing/ctr_CB.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class UsageChart;

namespace platform {
class BoundCheckBox;
class BoundNumberEdit;
class DataGrid;
class Dataset;
} // namespace platform

// "每月抄表": readings of a rented room's four meters, month by month, each turned into that month's bill.
class TfrmOperation : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmOperation(QWidget *parent = nullptr);
    ~TfrmOperation() override;

    // The room picker's choice taken into the row being edited (what "选" does after the picker closed).
    void ApplyChosenRoom();
    EditKind editKind() const { return m_editKind; }

protected:
    // The combined window builds on this one with its own function number and completion.
    TfrmOperation(int functionNo, ReadingWindow window, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    virtual void afterSave(qint64 id);
    int functionNo() const { return m_functionNo; }
    platform::Dataset &bills() const { return *m_bills; }
    platform::DataGrid *grid() const { return m_grid; }
    QPushButton *addButton(const char *objectName, const QString &text);
    void setEditMode(bool editing);
    void hideUsageEdits();
    // The usage edits of the meters whose box "换表" is ticked shown, the others hidden.
    void showTickedUsageEdits();
    // The layout row under the grid that a window adds its own group to.
    QWidget *belowGrid() const { return m_belowGrid; }

    void btnAllClick();
    void btnQueryClick();
    void btnSaveClick();
    // The list read again as it was last searched, with the bill `keepId` in it when not 0.
    void rereadList(qint64 keepId = 0);

private:
    void build();
    void FormShow();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnCancelClick();
    void btnSelClick();
    void btnExportClick();
    void monthChanged();
    void syncFromRow();
    void gridClicked();
    void showCharts(const QString &year, const QString &room, const QString &tenant, bool allBills);

    int m_functionNo;
    ReadingWindow m_window;
    EditKind m_editKind = EditKind::New;
    DbBillLookups m_lookups;
    Tclass_ctr_CB m_engine;
    platform::Dataset *m_bills;
    platform::DataGrid *m_grid = nullptr;
    QWidget *m_belowGrid = nullptr;
    QWidget *m_buttonBar = nullptr;
    QGroupBox *m_input = nullptr;
    QSpinBox *m_year = nullptr;
    QSpinBox *m_month = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QLineEdit *m_edit2 = nullptr;
    std::array<platform::BoundNumberEdit *, 4> m_current {};
    std::array<platform::BoundNumberEdit *, 4> m_previous {};
    std::array<platform::BoundCheckBox *, 4> m_changed {};
    std::array<platform::BoundNumberEdit *, 4> m_usage {};
    std::array<QLabel *, 4> m_usageLabels {};
    std::array<QLabel *, 4> m_currentLabels {};
    UsageChart *m_coldChart = nullptr;
    UsageChart *m_powerChart = nullptr;
    bool m_syncing = false;
    // the last search: "查询显示" with its texts, or "全部数据"
    bool m_matching = false;
    QString m_roomText;
    QString m_internalText;
};
