#pragma once

#include "client/reports/ReportQuery.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace platform {
class Dataset;
class DataGrid;
} // namespace platform

// What every report and browser window shares: the toolbar ("导出数据", "本期查询"), the group box "查询条件" with
// the two date pickers, the read-only grid over the result rows cdsBill, and the building blocks of a refresh.
class TfrmReportWindow : public QDialog
{
    Q_OBJECT

public:
    ~TfrmReportWindow() override;

    platform::Dataset *cdsBill() const { return m_rows; }
    platform::DataGrid *grid() const { return m_grid; }

    // Sets both date pickers to today and runs the refresh once.
    virtual void FormShow();
    // The window's own refresh; the base has none.
    virtual void btnRefreshClick() { }
    // Writes the grid to the export workbook and opens it.
    void btnExcelClick();

    // The months of the four spin edits; refused ("开始月份不能大于结束月份!") when the start lies after the end.
    std::optional<reports::MonthRange> ReadMonthRange();
    // The days of the two pickers; refused ("开始日期不能大于结束日期") when the start lies after the end.
    bool ReadDateRange(QDate &first, QDate &last);

protected:
    TfrmReportWindow(const QString &objectName, const QString &gridName, QWidget *parent);

    void showEvent(QShowEvent *event) override;

    // Runs a refresh into new rows and shows them. A failure shows its reason ("提示信息") and the rows shown stay.
    bool ShowRows(const std::function<void(platform::Dataset &rows)> &open);

    // Controls descendants add to the group box "查询条件".
    void AddMonthRange(); // RzSpinEdit1/2 (start year, month), RzSpinEdit4/3 (end); hides the date pickers
    void SetMonthsToCurrent();
    QPushButton *AddQueryButton(const QString &objectName, const QString &caption);
    QLineEdit *AddFilterEdit(const QString &objectName, const QString &label);
    QToolButton *AddToolButton(const QString &objectName, const QString &caption);
    void AddFilterWidget(QWidget *widget);
    void AddBelowGrid(QWidget *widget);
    void SetDateLabels(const QString &start, const QString &end);
    // The first day of the current month to today.
    void SetMonthToDate();

    // Column captions from the settings: the fixed and custom fees (dsf, swf or qtf, field1 to field6) and the
    // meter columns given per meter (hot water, cold water, electricity, gas) followed by the suffix.
    void SetFeeCaptions(const QString &secondFixedFee = QStringLiteral("swf"));
    void SetMeterCaptions(const QStringList &fields, const QString &suffix);
    // Money columns as wide as "9,999,999.99" needs in the grid's font, or their caption when that is wider; call
    // after the captions are set.
    void SizeMoneyColumns();

    QToolButton *btnExcel;
    QToolButton *btnRefresh;
    QGroupBox *GroupBox1;
    QLabel *lblStart;
    QLabel *lblEnd;
    QDateEdit *dtStart;
    QDateEdit *dtEnd;
    QSpinBox *RzSpinEdit1 = nullptr;
    QSpinBox *RzSpinEdit2 = nullptr;
    QSpinBox *RzSpinEdit3 = nullptr;
    QSpinBox *RzSpinEdit4 = nullptr;

private:
    QVBoxLayout *m_layout;
    QHBoxLayout *m_toolbar;
    QHBoxLayout *m_filters;
    platform::DataGrid *m_grid;
    platform::Dataset *m_rows;
};
