#pragma once

#include "client/tenancy/Approvals.h"

#include <QDialog>

class QPushButton;

namespace platform {
class Dataset;
class DataGrid;
class BoundDateEdit;
class BoundLineEdit;
class BoundTextEdit;
} // namespace platform

// The approval window of one kind of office record: the list, the record's own texts read-only, and the box where
// the result, the person and the date are typed into the current record (the record goes into edit at the first
// keystroke; moving to another row posts it). "审批"/"确定" marks the record done and posts it, the cancel button
// takes the mark back keeping the texts, "导出" exports the list.
class TfrmTsclBase : public QDialog
{
    Q_OBJECT

public:
    ~TfrmTsclBase() override;

    const ApprovalKind &kind() const { return m_kind; }
    platform::Dataset *query() const { return m_query; }
    platform::DataGrid *grid() const { return m_grid; }

    // The handlers of the window's controls.
    void FormShow();
    void btnSaveClick();
    void BitBtn1Click();
    void btnRefreshClick();

protected:
    TfrmTsclBase(const ApprovalKind &kind, const QString &objectName, QWidget *parent);

    void showEvent(QShowEvent *event) override;

private:
    const ApprovalKind &m_kind;
    platform::Dataset *m_query;
    platform::DataGrid *m_grid;
    QPushButton *m_btnSave;
    QPushButton *m_bitBtn1;
    QPushButton *m_btnRefresh;
};
