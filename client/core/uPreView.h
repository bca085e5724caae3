#pragma once

#include "platform/report/Prepared.h"

#include <QDialog>
#include <QScrollArea>

class QButtonGroup;
class QFrame;
class QLabel;
class QToolButton;

// The preview control: shows one page of a prepared report at a time, drawn at the zoom's scale, with both
// scroll bars. Page Up / Page Down turn the pages, Home / End go to the first / last page, the arrow keys scroll.
class ReportPreview : public QScrollArea
{
    Q_OBJECT

public:
    enum class Zoom { FitWindow, ActualSize, FitWidth };

    explicit ReportPreview(QWidget *parent = nullptr);

    // Shows the first page of the report.
    void SetReport(const platform::report::PreparedReport &report);
    const platform::report::PreparedReport &Report() const { return m_report; }
    int PageCount() const { return int(m_report.pages.size()); }
    // 0 for the first page; -1 without pages.
    int CurrentPage() const { return m_page; }
    void ShowPage(int index);
    void First() { ShowPage(0); }
    void Prior() { ShowPage(m_page - 1); }
    void Next() { ShowPage(m_page + 1); }
    void Last() { ShowPage(PageCount() - 1); }

    void SetZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    // Screen pixels per millimetre the page is drawn at.
    double Scale() const { return m_scale; }

    // The page and scroll keys; false when the key is not one of them.
    bool HandleKey(QKeyEvent *event);

Q_SIGNALS:
    void pageChanged(int page, int count);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class PageWidget;

    void updateScale();

    platform::report::PreparedReport m_report;
    PageWidget *m_pageWidget;
    int m_page = -1;
    Zoom m_zoom = Zoom::ActualSize;
    double m_scale = 1;
};

// The one preview window of the run: a prepared report is shown here modally, printed from here only.
// Each showing starts at actual size.
class TFrmPreView : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPreView(QWidget *parent = nullptr);
    ~TFrmPreView() override;

    // Shows the report from its first page, modally; returns the modal result (1 after "关闭"). With the
    // modal windows switched to non-blocking (SetShowFormBlocking(false)) it opens the window and returns 0.
    int ShowReport(const platform::report::PreparedReport &report);

    ReportPreview *Preview() const { return m_preview; }
    // Presses "实际大小".
    void ResetZoom();
    // "打印": the print dialog of the messages service, then the pages on the chosen printer or file.
    void Print();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QToolButton *addButton(const char *name, const QString &hint);
    void updatePageLabel(int page, int count);

    QFrame *m_panel1;
    QFrame *m_panel2;
    ReportPreview *m_preview;
    QButtonGroup *m_zoomGroup;
    QLabel *m_pageLabel = nullptr;
};

// The preview window of the run (created by the main block); nullptr when there is none.
TFrmPreView *FrmPreView();
