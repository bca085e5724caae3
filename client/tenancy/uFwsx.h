#pragma once

#include <QDialog>

namespace platform {
class DataGrid;
class Dataset;
} // namespace platform

// The display order of the rooms: the order number bm_id by which the room lists are sorted, edited in the list.
// It works on the data module's room query cdsFw.
class TfrmFwsx : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmFwsx(QWidget *parent = nullptr);
    ~TfrmFwsx() override;

    platform::Dataset *query() const;
    platform::DataGrid *grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnSaveClick();
    void BitBtn3Click();

    platform::DataGrid *m_grid;
    bool m_shown = false;
};
