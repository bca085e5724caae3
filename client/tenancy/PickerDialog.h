#pragma once

#include <QDialog>

#include <functional>

class QGroupBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace platform {
class Dataset;
class DataGrid;
} // namespace platform

// What the room and tenant pickers share: the "快速定位" group with its search buttons, the list, "选择" and "返回".
// Shown, the picker clears its own result id and lists every row; "选择" or a double click in the list hands the
// current row over and closes; "返回" closes without touching anything.
class TfrmSelBase : public QDialog
{
    Q_OBJECT

public:
    ~TfrmSelBase() override;

protected:
    TfrmSelBase(const QString &objectName, const QString &caption, const QString &gridName, const QString &viewName,
        QWidget *parent);

    // A labelled edit in the "快速定位" group, in order.
    QLineEdit *addFilterEdit(const QString &objectName, const QString &label);
    platform::DataGrid *grid() const { return m_grid; }

    // The picker's own result id is cleared.
    virtual void clearChoice() = 0;
    // "全部数据" and "查询显示".
    virtual void loadAll() = 0;
    virtual void search() = 0;
    // Hands the current row over (nothing when there is none).
    virtual void choose() = 0;

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseAndClose();

    QGroupBox *m_filterGroup;
    QGridLayout *m_filterLayout;
    int m_filterRows = 0;
    QPushButton *m_btnSearch;
    QPushButton *m_btnRefresh;
    platform::DataGrid *m_grid;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
};

// Shows a picker through ShowForm and runs whenClosed in the receiver's context once the picker has closed, however it
// closed: at once when windows are modal, later when the picker is driven without a modal loop.
void OpenPicker(TfrmSelBase *picker, QObject *receiver, std::function<void()> whenClosed);
