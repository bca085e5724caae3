#pragma once

#include "client/tenancy/ClientImport.h"

#include <QDialog>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace platform {
class Dataset;
class DataGrid;
} // namespace platform

// The tenant import: "导入客户资料" stages the rows of a chosen workbook and lists them; "审核并保存" saves a tenant
// for every staged row with a name and a phone and lists the others. Each window saves its staged rows once.
class TfrmClient_dr : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmClient_dr(QWidget *parent = nullptr);
    ~TfrmClient_dr() override;

    // "导入客户资料".
    void Import();
    // "审核并保存".
    void CheckAndSave();

    const QList<StagedTenant> &StagedRows() const { return m_staged; }

private:
    void clearStaged();
    void showStagedRows();
    ImportProgress progressTo(int maximum);

    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QProgressBar *ProgressBar1;
    QPlainTextEdit *Memo1;
    platform::DataGrid *cxGrid;
    platform::Dataset *cdsStat;
    QList<StagedTenant> m_staged;
    bool m_imported = false;
    bool m_saved = false;
};

// Opens a new import window modally through ShowForm.
void OpenClientImport();
