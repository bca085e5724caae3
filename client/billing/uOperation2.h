#pragma once

#include <QDialog>

#include <QList>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace platform {
class DataGrid;
class Dataset;
} // namespace platform

// "批量抄表处理": the rooms due this month out to a workbook, their readings back in, and a bill for each.
class TfrmOperation2 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmOperation2(QWidget *parent = nullptr);
    ~TfrmOperation2() override;

    // The steps, as the buttons run them. Import takes the chosen file (empty: the file dialog).
    void QueryStep();
    void ExportStep();
    void ImportStep(const QString &path = QString());
    void ReviewStep();
    void DeleteStagedRow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void showStaged();
    void runStep(void (TfrmOperation2::*step)());
    void setBusy(bool busy);
    void progress(int done, int total);

    platform::Dataset *cdsStat;
    platform::DataGrid *m_grid;
    QProgressBar *m_progress;
    QPlainTextEdit *m_memo;
    QList<QPushButton *> m_buttons;
    qint64 m_shownAfter = 0; // the staged rows shown lie above this rowid
    bool m_listOpen = false;
};
