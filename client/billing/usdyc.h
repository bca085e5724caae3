#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QSpinBox;
class UsageChart;

namespace platform {
class DataGrid;
class Dataset;
} // namespace platform

// "水电异常分析": bills of a month whose usage rose over the previous month's by more than a set amount.
class Tfrmsdyc : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrmsdyc(QWidget *parent = nullptr);
    ~Tfrmsdyc() override;

    void btnQueryClick();
    // The charts of the current row.
    void showChartsOfRow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    platform::Dataset *cdsBill;
    platform::DataGrid *m_grid;
    QSpinBox *m_year;
    QSpinBox *m_month;
    std::array<QLabel *, 4> m_thresholdLabels {};
    std::array<UsageChart *, 4> m_charts {};
};
