#pragma once

#include <QDialog>

namespace platform {
class DataGrid;
class Dataset;
} // namespace platform

// "批量选择要打印通知单": the unpaid bills of current tenancies, ticked one by one or all at once, and the ticked
// read bills printed in one run of the bill template with their grand total.
class TfrmPl_dysfd : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPl_dysfd(QWidget *parent = nullptr);
    ~TfrmPl_dysfd() override;

    platform::Dataset *cdsBill() const { return m_cdsBill; }
    platform::Dataset *cdsTzd() const { return m_cdsTzd; }
    platform::DataGrid *grid() const { return m_grid; }

    void FormShow();
    void BitBtn1Click(); // "选择全部"
    void BitBtn3Click(); // "选择取消"
    void BitBtn2Click(); // "确定打印"

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    // Sets every tick; a failure is reported (false).
    bool setAllTicks(bool ticked);
    void reopen();

    platform::Dataset *m_cdsBill;
    platform::Dataset *m_cdsTzd;
    platform::DataGrid *m_grid;
    bool m_shown = false;
};
