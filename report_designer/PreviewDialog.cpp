/*
 * Shows a prepared report read-only: PagesWidget stacks its pages top to bottom with gaps and
 * draws each through the shared render call at a zoom. The dialog puts that widget in a scroll
 * area under a bar holding the page count and a zoom box. PagesWidget refers to the dialog's own
 * m_report, and that widget lives inside the dialog.
 */
#include "report_designer/PreviewDialog.h"

#include "platform/report/Render.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace qorvith {

using namespace platform::report;

namespace {

// Pixels above, between and below the pages, and on each side of them.
constexpr int pageGap = 12;

class PagesWidget : public QWidget
{
public:
    explicit PagesWidget(const PreparedReport &report)
        : m_report(report)
    {
        setZoom(1.0);
    }

    // Fixes the widget's size to fit every page. For two A4 pages (210×297 mm) at 96 DPI and zoom
    // 1, the height is 12 + 2 × (1122.5 + 12) = 2281 px and the width is 794 + 24 = 818 px.
    void setZoom(double zoom)
    {
        m_zoom = zoom;
        double height = pageGap;
        double width = 0;
        for (const PreparedPage &page : m_report.pages) {
            height += page.size.height() * pixelsPerMm() + pageGap;
            width = std::max(width, page.size.width() * pixelsPerMm());
        }
        setFixedSize(int(std::ceil(width)) + 2 * pageGap, int(std::ceil(height)));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const double ppm = pixelsPerMm();
        double y = pageGap;
        for (const PreparedPage &page : m_report.pages) {
            const QRectF sheet(pageGap, y, page.size.width() * ppm, page.size.height() * ppm);
            painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 60));
            painter.fillRect(sheet, Qt::white);
            painter.save();
            // Translated so the renderer draws in page-local millimetres times ppm, as it does on
            // the design sheet.
            painter.translate(sheet.topLeft());
            platform::report::render(page, painter, ppm);
            painter.restore();
            y += sheet.height() + pageGap;
        }
    }

private:
    double pixelsPerMm() const { return m_zoom * logicalDpiX() / 25.4; }

    const PreparedReport &m_report;
    double m_zoom = 1.0;
};

} // namespace

PreviewDialog::PreviewDialog(const PreparedReport &report, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("previewDialog"));
    setWindowTitle(QStringLiteral("预览 (示例数据)"));
    auto *pages = new PagesWidget(m_report);
    auto *scroll = new QScrollArea;
    scroll->setWidget(pages);
    scroll->setAlignment(Qt::AlignHCenter);

    auto *zoom = new QComboBox;
    for (int percent : {50, 75, 100, 125, 150, 200})
        zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Index 2 holds 100%, which matches the zoom of 1.0 the widget starts with.
    zoom->setCurrentIndex(2);
    // activated fires only on a user's choice. The item data carries the factor, such as 1.25 for
    // 125%.
    connect(zoom, &QComboBox::activated, this,
        [pages, zoom](int index) { pages->setZoom(zoom->itemData(index).toDouble()); });

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("共 %1 页").arg(m_report.pages.size())));
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("缩放")));
    bar->addWidget(zoom);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll);
    resize(900, 700);
}

} // namespace qorvith
