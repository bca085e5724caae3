#pragma once

#include <QDialog>
#include <QList>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace platform {
class BoundNumberEdit;
class DataGrid;
class Dataset;
} // namespace platform

// Check-out corrections (function 87, "退房信息纠正"): the settlement rows of tf, newest check-out first; a row's
// amounts and dates corrected, the row deleted, its check-out slip printed again. Only the tf row changes.
class TfrmSfTf1 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSfTf1(QWidget *parent = nullptr);
    ~TfrmSfTf1() override;

    platform::Dataset *query() const;
    platform::DataGrid *grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnAllClick();
    void btnFilterClick();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnExportClick();
    void btnPrintClick();
    bool editing() const;
    // A new list drops a correction left unsaved.
    void leaveEditing();
    // Another desk changed the row meanwhile: what was typed is dropped, the list read again, the sentence said.
    void rowChanged(const QString &sentence);
    platform::BoundNumberEdit *numberEdit(const char *field, QWidget *parent);

    platform::Dataset *m_cdsTzd;
    platform::DataGrid *m_grid;
    QGroupBox *m_box;
    QLineEdit *m_edit1;
    QMenu *m_popup;
    QList<platform::BoundNumberEdit *> m_numbers;
    std::array<QLabel *, 4> m_meterFeeLabels {};
    std::array<QLabel *, 8> m_feeLabels {};
    bool m_shown = false;
    bool m_filtered = false; // the list is the room filter's, not all rows
};
