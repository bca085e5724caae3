/*
 * Paints prepared pages on any QPainter and sends them to a printer or a PDF file. render converts
 * each draw operation's millimetre geometry into the device's logical dots, and restores the
 * painter afterwards. printTo and exportPdf take their paper from pageLayout of the first page and
 * call render once per page, with newPage between pages. They commit the file written beside the
 * chosen path only after the painter has ended.
 */
#include "platform/report/Render.h"

#include "platform/base/ChosenFile.h"
#include "platform/base/Error.h"
#include "platform/report/Fonts.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScopeGuard>

#include <optional>

namespace platform::report {

namespace {

Qt::PenStyle penStyle(LineStyle style)
{
    switch (style) {
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::Solid:
        break;
    }
    return Qt::SolidLine;
}

// TextDontClip is added because render clips each text to its own box, intersected with any clip
// the caller set.
int textFlags(const DrawOp &op)
{
    int flags = 0;
    switch (op.align) {
    case HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case HAlign::Justify:
        flags |= Qt::AlignJustify;
        break;
    }
    switch (op.valign) {
    case VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case VAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (op.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags | Qt::TextDontClip;
}

} // namespace

void render(const PreparedPage &page, QPainter &painter, double scale)
{
    painter.save();
    // Work in units of the device's logical dots so point-sized fonts come out at their true size.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // Logical dots per millimetre: with the painter scaled by scale / u, a length of x mm drawn as
    // x * u lands at x * scale device pixels. At 96 dpi u is about 3.78, and with scale 4 a 10 mm
    // box spans 37.8 units, which is 40 pixels.
    const double u = dpi / 25.4;
    painter.scale(scale / u, scale / u);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    auto box = [u](const QRectF &r) { return QRectF(r.x() * u, r.y() * u, r.width() * u, r.height() * u); };
    auto pen = [u](const QColor &color, double widthMm, LineStyle style) {
        // Flat caps end each stroke at its endpoints, so frame sides do not overshoot the box by
        // half the pen width.
        QPen p(color, widthMm * u, penStyle(style));
        p.setCapStyle(Qt::FlatCap);
        return p;
    };

    for (const DrawOp &op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Text: {
            const QRectF r = box(op.rect);
            // Fill, then text, then frame, so the frame is never painted over.
            if (op.fill.isValid())
                painter.fillRect(r, op.fill);
            if (!op.text.isEmpty()) {
                painter.save();
                painter.setClipRect(r, Qt::IntersectClip);
                painter.setFont(makeFont(op.font));
                painter.setPen(op.font.color);
                // The insets are millimetres like the box, so they are scaled by u before
                // shrinking it.
                painter.drawText(r.adjusted(textInsetX * u, textInsetY * u, -textInsetX * u, -textInsetY * u),
                    textFlags(op), op.text);
                painter.restore();
            }
            if (op.frame.any()) {
                painter.setPen(pen(op.frame.color, op.frame.width, LineStyle::Solid));
                if (op.frame.left)
                    painter.drawLine(r.topLeft(), r.bottomLeft());
                if (op.frame.top)
                    painter.drawLine(r.topLeft(), r.topRight());
                if (op.frame.right)
                    painter.drawLine(r.topRight(), r.bottomRight());
                if (op.frame.bottom)
                    painter.drawLine(r.bottomLeft(), r.bottomRight());
            }
            break;
        }
        case DrawOp::Kind::Line:
            painter.setPen(pen(op.color, op.lineWidth, op.lineStyle));
            painter.drawLine(QLineF(op.line.p1() * u, op.line.p2() * u));
            break;
        case DrawOp::Kind::Rect:
            // A width of zero or less means no outline and an invalid fill means no interior, so
            // either may be drawn alone.
            painter.setPen(op.lineWidth > 0 ? pen(op.color, op.lineWidth, op.lineStyle) : QPen(Qt::NoPen));
            painter.setBrush(op.fill.isValid() ? QBrush(op.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(box(op.rect));
            painter.setBrush(Qt::NoBrush);
            break;
        case DrawOp::Kind::Image: {
            if (op.image.isNull())
                break;
            QRectF target = box(op.rect);
            // Fits and centres the image: a 400 x 200 image in a 100 x 100 box becomes 100 x 50,
            // placed 25 units below the box top.
            if (op.keepAspect) {
                const QSizeF fitted = QSizeF(op.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
                target = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            }
            painter.drawImage(target, op.image);
            break;
        }
        }
    }
    painter.restore();
}

QPageLayout pageLayout(const QSizeF &sizeMm)
{
    // QPageSize takes portrait dimensions, so the orientation follows the shape: 297 x 210 becomes
    // 210 x 297 in landscape, and a square page is portrait.
    const bool landscape = sizeMm.width() > sizeMm.height();
    const QSizeF portrait = landscape ? sizeMm.transposed() : sizeMm;
    QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

void printTo(const PreparedReport &report, QPrinter &printer)
{
    if (report.pages.isEmpty())
        return;
    printer.setFullPage(true);
    // Paper comes from the first page only, and every page prints on it.
    printer.setPageLayout(pageLayout(report.pages.first().size));
    int from = 1;
    int to = int(report.pages.size());
    // Page numbers are 1-based and a toPage of 0 means the end; the end is clamped to the report,
    // so a range of 2 to 9 on a five-page report prints pages 2 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = qMin(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    // printed to a file: the printer opens it by name, so it writes in a folder of ours beside the file chosen
    const QString target = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    std::optional<paths::WrittenBeside> beside;
    if (!target.isEmpty()) {
        beside.emplace(target);
        printer.setOutputFileName(beside->path());
    }
    // Puts the chosen name back on every exit, including the throws below, so the caller's printer
    // keeps the name it was given rather than the side path.
    const auto restoreName = qScopeGuard([&] {
        if (beside)
            printer.setOutputFileName(target);
    });
    QPainter painter;
    if (!painter.begin(&printer))
        throw AppError(QStringLiteral("无法开始打印: %1")
                           .arg(!target.isEmpty()                    ? target
                                   : printer.printerName().isEmpty() ? printer.outputFileName()
                                                                     : printer.printerName()));
    const double scale = printer.resolution() / 25.4;
    for (int page = from; page <= to; ++page) {
        if (page > from)
            printer.newPage();
        render(report.pages.at(page - 1), painter, scale);
    }
    if (!painter.end() && beside)
        throw FileError(QStringLiteral("PDF 文件无法写入: %1").arg(target));
    if (beside)
        beside->commit();
}

void exportPdf(const PreparedReport &report, const QString &path)
{
    // the PDF writer opens its file by name: it writes in a folder of ours beside the file chosen
    paths::WrittenBeside beside(path);
    {
        // The writer lives in this block so it is destroyed, closing its file, before the file is
        // committed.
        QPdfWriter writer(beside.path());
        writer.setCreator(QStringLiteral("Kelvora"));
        writer.setResolution(600);
        // An empty report still gets a page layout, portrait 210 x 297 mm.
        writer.setPageLayout(pageLayout(report.pages.isEmpty() ? QSizeF(210, 297) : report.pages.first().size));
        QPainter painter;
        if (!painter.begin(&writer))
            throw FileError(QStringLiteral("PDF 文件无法写入: %1").arg(path));
        const double scale = writer.resolution() / 25.4;
        for (int i = 0; i < report.pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            render(report.pages.at(i), painter, scale);
        }
        if (!painter.end())
            throw FileError(QStringLiteral("PDF 文件无法写入: %1").arg(path));
    }
    beside.commit();
}

} // namespace platform::report
