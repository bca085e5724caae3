/*
 * Shows a prepared report one page at a time and prints it. ReportPreview is a scroll area holding
 * a PageWidget. It sizes that widget from the current page's millimetre size times a scale chosen
 * by the zoom mode, and PageWidget paints the page at that scale. TFrmPreView puts the control in
 * a maximised dialog with zoom, paging, print and close buttons, keeps its page label current
 * through pageChanged, and passes keys to the control. The first dialog constructed is what
 * FrmPreView returns until that dialog is destroyed.
 */
#include "client/core/uPreView.h"

#include "lib/FormBase.h"
#include "platform/base/Error.h"
#include "platform/messages/Messages.h"
#include "platform/report/Render.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace {

// Grey space around the page, in pixels.
constexpr int pageMargin = 12;
// The smallest scale a fitted page is drawn at (pixels per millimetre).
constexpr double minimumScale = 0.3;

// Set only by the first TFrmPreView constructed and cleared by that one's destructor; later
// instances never replace it.
TFrmPreView *s_instance = nullptr;

} // namespace

// ReportPreview

class ReportPreview::PageWidget : public QWidget
{
public:
    explicit PageWidget(ReportPreview *preview)
        : QWidget(preview)
        , m_preview(preview)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const int index = m_preview->CurrentPage();
        // CurrentPage is -1 when the report has no pages, so only the grey background is drawn.
        if (index < 0)
            return;
        const platform::report::PreparedPage &page = m_preview->Report().pages.at(index);
        const double scale = m_preview->Scale();
        // With a 96 dpi screen at actual size (about 3.78 px/mm), a 210 mm wide page gives a paper
        // rectangle about 794 px wide, starting 12 px in from the widget's corner.
        const QRectF paper(pageMargin, pageMargin, page.size.width() * scale, page.size.height() * scale);
        // The shadow is offset 3 px; the extra 4 px that updateScale adds to the widget size
        // leaves room for it.
        painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 70));
        painter.fillRect(paper, Qt::white);
        // Moving the origin to the paper's corner lets render draw in page-local coordinates.
        painter.translate(paper.topLeft());
        platform::report::render(page, painter, scale);
    }

private:
    ReportPreview *m_preview;
};

ReportPreview::ReportPreview(QWidget *parent)
    : QScrollArea(parent)
    , m_pageWidget(new PageWidget(this))
{
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setWidget(m_pageWidget);
    // Pixels per millimetre at actual size, e.g. 96 / 25.4 ≈ 3.78.
    m_scale = logicalDpiX() / 25.4;
    updateScale();
}

void ReportPreview::SetReport(const platform::report::PreparedReport &report)
{
    m_report = report;
    // Without this reset, ShowPage(0) would return early when the previous report was also on page
    // 0, leaving the view and page label stale.
    m_page = -1;
    ShowPage(0);
    // ShowPage returns at once for an empty report, so the widget is shrunk and listeners are told
    // there are no pages here.
    if (m_report.pages.isEmpty()) {
        updateScale();
        Q_EMIT pageChanged(-1, 0);
    }
}

void ReportPreview::ShowPage(int index)
{
    if (m_report.pages.isEmpty())
        return;
    // Out-of-range requests land on the nearest page, so Next on the last page matches m_page and
    // changes nothing, with no signal.
    index = std::clamp(index, 0, PageCount() - 1);
    if (index == m_page)
        return;
    m_page = index;
    updateScale();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    m_pageWidget->update();
    Q_EMIT pageChanged(m_page, PageCount());
}

void ReportPreview::SetZoom(Zoom zoom)
{
    m_zoom = zoom;
    updateScale();
}

void ReportPreview::updateScale()
{
    const double actual = logicalDpiX() / 25.4;
    if (m_page < 0) {
        m_scale = actual;
        m_pageWidget->resize(0, 0);
        return;
    }
    const QSizeF mm = m_report.pages.at(m_page).size;
    // The space a page can fill is the viewport less the margin on both sides and the 4 px shadow
    // allowance.
    const QSize room = maximumViewportSize() - QSize(2 * pageMargin + 4, 2 * pageMargin + 4);
    switch (m_zoom) {
    case Zoom::ActualSize:
        m_scale = actual;
        break;
    case Zoom::FitWindow:
        // Example: 800×600 px of room and a 210×297 mm page give min(3.81, 2.02), so the height
        // decides and the scale is about 2.02.
        m_scale = std::min(room.width() / mm.width(), room.height() / mm.height());
        break;
    case Zoom::FitWidth: {
        m_scale = room.width() / mm.width();
        // If the width-fitted page is taller than the room, a vertical scroll bar will appear and
        // narrow the viewport, so its width is taken off first.
        if (mm.height() * m_scale > room.height()) // the vertical scroll bar takes its share
            m_scale = (room.width() - verticalScrollBar()->sizeHint().width()) / mm.width();
        break;
    }
    }
    // The floor also keeps a very small window from producing a zero or negative scale.
    m_scale = std::max(m_scale, minimumScale);
    // The widget includes the margins and shadow so the scroll range covers the whole sheet.
    m_pageWidget->resize(
        qCeil(mm.width() * m_scale) + 2 * pageMargin + 4, qCeil(mm.height() * m_scale) + 2 * pageMargin + 4);
    m_pageWidget->update();
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Actual size does not depend on the viewport, so only the fitted modes are recomputed.
    if (m_zoom != Zoom::ActualSize)
        updateScale();
}

bool ReportPreview::HandleKey(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageDown:
        // Page Down first scrolls within the page and turns to the next page only at the bottom.
        // It reports the key as handled even when nothing moves, so the key never reaches the base
        // class.
        if (bar->value() < bar->maximum()) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        } else if (m_page + 1 < PageCount()) {
            Next();
        }
        return true;
    case Qt::Key_PageUp:
        if (bar->value() > bar->minimum()) {
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        } else if (m_page > 0) {
            Prior();
            bar->setValue(bar->maximum());
        }
        return true;
    case Qt::Key_Home:
        First();
        // First resets the scroll position only when the page changes; this also scrolls to the
        // top when already on the first page.
        bar->setValue(0);
        return true;
    case Qt::Key_End:
        Last();
        return true;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    default:
        return false;
    }
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    if (!HandleKey(event))
        QScrollArea::keyPressEvent(event);
}

// TFrmPreView

TFrmPreView::TFrmPreView(QWidget *parent)
    : QDialog(parent)
    , m_panel1(new QFrame(this))
    , m_panel2(new QFrame(this))
    , m_preview(new ReportPreview(this))
    , m_zoomGroup(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("FrmPreView"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // the size it restores to; a resize after the state would drop the maximised state
    resize(1000, 720);
    setWindowState(Qt::WindowMaximized);

    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFrameShape(QFrame::StyledPanel);
    auto *buttons = new QHBoxLayout(m_panel1);
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->setSpacing(2);

    QToolButton *fitWindow = addButton("frSpeedButton1", QStringLiteral("适合窗口"));
    QToolButton *actualSize = addButton("frSpeedButton2", QStringLiteral("实际大小"));
    QToolButton *fitWidth = addButton("frSpeedButton3", QStringLiteral("适合宽度"));
    // Together with the exclusive group, exactly one zoom button is checked at a time.
    for (QToolButton *button : {fitWindow, actualSize, fitWidth})
        button->setCheckable(true);
    m_zoomGroup->setExclusive(true);
    m_zoomGroup->addButton(fitWindow, int(ReportPreview::Zoom::FitWindow));
    m_zoomGroup->addButton(actualSize, int(ReportPreview::Zoom::ActualSize));
    m_zoomGroup->addButton(fitWidth, int(ReportPreview::Zoom::FitWidth));
    actualSize->setChecked(true);
    // Hidden, but still in the group, so SetZoom with FitWidth works from code.
    fitWidth->setVisible(false);
    connect(
        m_zoomGroup, &QButtonGroup::idClicked, this, [this](int id) { m_preview->SetZoom(ReportPreview::Zoom(id)); });
    buttons->addSpacing(12);

    const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    QToolButton *first = addButton("frSpeedButton4", QStringLiteral("第一页"));
    first->setIcon(icon(QStyle::SP_MediaSkipBackward));
    connect(first, &QToolButton::clicked, m_preview, &ReportPreview::First);
    QToolButton *prior = addButton("frSpeedButton5", QStringLiteral("上一页"));
    prior->setIcon(icon(QStyle::SP_MediaSeekBackward));
    connect(prior, &QToolButton::clicked, m_preview, &ReportPreview::Prior);
    QToolButton *next = addButton("frSpeedButton6", QStringLiteral("下一页"));
    next->setIcon(icon(QStyle::SP_MediaSeekForward));
    connect(next, &QToolButton::clicked, m_preview, &ReportPreview::Next);
    QToolButton *last = addButton("frSpeedButton7", QStringLiteral("最后一页"));
    last->setIcon(icon(QStyle::SP_MediaSkipForward));
    connect(last, &QToolButton::clicked, m_preview, &ReportPreview::Last);

    m_pageLabel = new QLabel(m_panel1);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_pageLabel->setMinimumWidth(120);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    buttons->addWidget(m_pageLabel);
    buttons->addSpacing(12);

    QToolButton *print = addButton("frSpeedButton10", QStringLiteral("打印"));
    connect(print, &QToolButton::clicked, this, &TFrmPreView::Print);
    QToolButton *close = addButton("frSpeedButton11", QStringLiteral("关闭"));
    close->setIcon(icon(QStyle::SP_DialogCloseButton));
    // 1 is the modal result ShowReport returns after the close button.
    connect(close, &QToolButton::clicked, this, [this] { done(1); });
    buttons->addStretch(1);

    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setFixedHeight(3);

    m_preview->setObjectName(QStringLiteral("frPreview1"));
    connect(m_preview, &ReportPreview::pageChanged, this, &TFrmPreView::updatePageLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_panel1);
    layout->addWidget(m_panel2);
    layout->addWidget(m_preview, 1);

    // The label stays blank until a report with pages is set.
    updatePageLabel(-1, 0);
    if (!s_instance)
        s_instance = this;
}

TFrmPreView::~TFrmPreView()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QToolButton *TFrmPreView::addButton(const char *name, const QString &hint)
{
    auto *button = new QToolButton(m_panel1);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(hint);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // the keys stay with the preview control
    button->setFocusPolicy(Qt::NoFocus);
    // This relies on the QHBoxLayout already installed on m_panel1, so buttons can only be added
    // after that layout is created.
    m_panel1->layout()->addWidget(button);
    return button;
}

int TFrmPreView::ShowReport(const platform::report::PreparedReport &report)
{
    m_preview->SetReport(report);
    // A window that is already visible gets no new showEvent, so the zoom is reset here. open()
    // returns at once, hence the 0.
    if (!ShowFormBlocking()) {
        if (isVisible())
            ResetZoom();
        open();
        return 0;
    }
    // exec shows the window, and showEvent resets the zoom to actual size.
    return exec();
}

void TFrmPreView::ResetZoom()
{
    if (QAbstractButton *actual = m_zoomGroup->button(int(ReportPreview::Zoom::ActualSize)))
        actual->click();
}

void TFrmPreView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Clicking the button emits idClicked, which routes the change through SetZoom.
    ResetZoom();
    m_preview->setFocus();
}

void TFrmPreView::keyPressEvent(QKeyEvent *event)
{
    if (!m_preview->HandleKey(event))
        QDialog::keyPressEvent(event);
}

void TFrmPreView::updatePageLabel(int page, int count)
{
    // Pages are zero-based, so page 0 of 3 reads "第 1 页 / 共 3 页"; with no pages the label is
    // empty.
    m_pageLabel->setText(count > 0 ? QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(count) : QString());
}

void TFrmPreView::Print()
{
    const platform::report::PreparedReport &report = m_preview->Report();
    const int count = int(report.pages.size());
    if (count == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The printer's page layout comes from the first page's size only.
    printer.setPageLayout(platform::report::pageLayout(report.pages.first().size));
    printer.setDocName(report.title);
    // A false result (the dialog was cancelled) prints nothing.
    if (!platform::messages().choosePrinter(printer, count))
        return;
    try {
        platform::report::printTo(report, printer);
    } catch (const platform::AppError &e) {
        platform::messages().messageBox(e.message());
    }
}

TFrmPreView *FrmPreView()
{
    return s_instance;
}
