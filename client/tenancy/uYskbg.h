#pragma once

#include <QDialog>
#include <QList>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace platform {
class BoundDateEdit;
class BoundNumberEdit;
class DataGrid;
class Dataset;
} // namespace platform

// The forced change of a room's reference rent, balance, rent-paid-until date and last check-out date, the values
// check-in, payments and check-out normally keep. It works on the data module's room query cdsFw.
class TfrmYskbg : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmYskbg(QWidget *parent = nullptr);
    ~TfrmYskbg() override;

    platform::Dataset *query() const;
    platform::DataGrid *grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnRefreshClick();
    void BitBtn22Click();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    // Browsing: "编辑", the list and the filter; editing: "保存", "取消" and the edit box.
    void setEditing(bool on);
    bool editing() const;

    platform::DataGrid *m_grid;
    QGroupBox *m_filter;
    QGroupBox *m_box;
    QLineEdit *m_edit1;
    QLineEdit *m_edit2;
    QPushButton *m_btnEdit;
    QPushButton *m_btnSave;
    QPushButton *m_btnCancel;
    QList<platform::BoundNumberEdit *> m_numbers;
    QList<platform::BoundDateEdit *> m_dates;
    bool m_shown = false;
};
