#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTableView;
class QTabWidget;
class QTimer;
class QPushButton;

namespace nuvreth {

class Tdm;
class TableModel;
class TfrmWt;
class TfrmWt1;

// Nuvreth's main window "Quenbrick": the questions with their answers under a news banner, the system
// announcements, and a check for news every 100 seconds.
class TfrmMain : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmMain(Tdm &dm, QWidget *parent = nullptr);

    TfrmWt *frmWt() const { return m_frmWt; }
    TfrmWt1 *frmWt1() const { return m_frmWt1; }

    void PageControl1Change(int index);
    void cxGridDBTableView3DblClick();
    void btnOkClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showQuestions();
    void showAnnouncements();
    void showNews();
    void showBusy(bool busy);

    Tdm &m_dm;
    QTabWidget *m_pages;
    QLabel *m_banner;
    QTableView *m_grid;
    TableModel *m_model;
    QLabel *m_footer;
    QPushButton *m_ask;
    QPlainTextEdit *m_memo;
    QLabel *m_status;
    QTimer *m_timer;
    TfrmWt *m_frmWt;
    TfrmWt1 *m_frmWt1;
};

} // namespace nuvreth
