/*
 * Lays the template out on a millimetre sheet for the designer and answers hit tests against that
 * layout. The constructor sorts the band indices into print order and stacks a caption strip and
 * the band's area for each one, growing the sheet when they overflow the page. The member queries
 * then search the slots it built. The free functions serve the selected object's grips: gripAt
 * finds the grip under a point, dragged applies a drag to the rectangle, and snapped rounds to a
 * grid. The layout keeps a reference to the template, not a copy, so it must not outlive it, and
 * its slots describe the bands as they were at construction.
 */
#include "report_designer/DesignLayout.h"

#include <algorithm>
#include <cmath>

namespace qorvith {

using platform::report::BandType;
using platform::report::ReportObject;
using platform::report::Template;

namespace {

// Rank of each band kind in print order. Only the ranks' relative order matters to the sort.
int printOrder(BandType type)
{
    switch (type) {
    case BandType::ReportTitle:
        return 0;
    case BandType::PageHeader:
        return 1;
    case BandType::GroupHeader:
        return 2;
    case BandType::MasterData:
        return 3;
    case BandType::GroupFooter:
        return 4;
    case BandType::Summary:
        return 5;
    case BandType::PageFooter:
        return 6;
    }
    // A value outside the listed kinds sorts after all of them.
    return 7;
}

} // namespace

DesignLayout::DesignLayout(const Template &report)
    : m_report(report)
{
    const QSizeF page = report.page.sizeMm();
    const QMarginsF &margins = report.page.margins;
    // Width between the side margins, at least 1 mm, so a page narrower than its margins still
    // gets non-empty rectangles.
    const double width = std::max(page.width() - margins.left() - margins.right(), 1.0);

    QList<int> order;
    for (int i = 0; i < report.bands.size(); ++i)
        order.append(i);
    // Sorting indices rather than bands keeps each slot's band equal to the template's own index.
    // The stable sort keeps bands of one kind in list order: bands [MasterData, PageHeader,
    // MasterData] give order [1, 0, 2].
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return printOrder(report.bands.at(a).type) < printOrder(report.bands.at(b).type); });

    // Each band takes a caption then its area. With top margin 10 and a 20 mm band, the caption
    // spans 10 to 15, the area 15 to 35, and the next caption starts at 35.
    double y = margins.top();
    for (int index : order) {
        BandSlot slot;
        slot.band = index;
        slot.caption = QRectF(margins.left(), y, width, captionHeight);
        y += captionHeight;
        // A negative height counts as zero, so y never moves back and slots never overlap.
        slot.area = QRectF(margins.left(), y, width, std::max(report.bands.at(index).height, 0.0));
        y += slot.area.height();
        m_slots.append(slot);
    }
    // The sheet keeps the page width but grows downward. With page height 297, last band bottom
    // 320 and bottom margin 10, the height becomes 330.
    m_sheet = QSizeF(page.width(), std::max(page.height(), y + margins.bottom()));
    // Taken from the possibly grown sheet, so the printable area covers every band.
    m_printable = QRectF(margins.left(), margins.top(), width, m_sheet.height() - margins.top() - margins.bottom());
}

// Linear search; nullptr for an index with no slot, such as one out of range.
const DesignLayout::BandSlot *DesignLayout::slot(int band) const
{
    for (const BandSlot &s : m_slots) {
        if (s.band == band)
            return &s;
    }
    return nullptr;
}

QRectF DesignLayout::objectRect(int band, const ReportObject &object) const
{
    const BandSlot *s = slot(band);
    if (!s)
        return QRectF();
    // Normalising gives a line drawn right-to-left or bottom-up a positive box. The band-relative
    // rectangle is then shifted by the area's top-left.
    return object.rect.normalized().translated(s->area.topLeft());
}

int DesignLayout::bandAt(const QPointF &point) const
{
    for (const BandSlot &s : m_slots) {
        // The caption sits directly above the area, so caption top to area bottom spans both. The
        // x test uses the caption's edges, which equal the area's.
        if (point.y() >= s.caption.top() && point.y() < s.area.bottom() && point.x() >= s.caption.left()
            && point.x() <= s.caption.right())
            return s.band;
    }
    return -1;
}

int DesignLayout::bandAtHeight(double y) const
{
    for (const BandSlot &s : m_slots) {
        // Half-open, so a y on the boundary belongs to the lower band.
        if (y >= s.area.top() && y < s.area.bottom())
            return s.band;
    }
    return -1;
}

QPair<int, int> DesignLayout::objectAt(const QPointF &point, double tolerance) const
{
    // the last drawn is on top
    for (auto s = m_slots.crbegin(); s != m_slots.crend(); ++s) {
        const QList<ReportObject> &objects = m_report.bands.at(s->band).objects;
        // Within a band, later objects are drawn over earlier ones, so the search runs from the
        // end.
        for (int i = int(objects.size()) - 1; i >= 0; --i) {
            // Widening by the tolerance lets a line of zero height still be hit.
            const QRectF r = objectRect(s->band, objects.at(i)).adjusted(-tolerance, -tolerance, tolerance, tolerance);
            if (r.contains(point))
                return {s->band, i};
        }
    }
    return {-1, -1};
}

int DesignLayout::bandEdgeAt(const QPointF &point, double tolerance) const
{
    for (const BandSlot &s : m_slots) {
        // When two edges are both within the tolerance, the first slot in print order wins.
        if (std::abs(point.y() - s.area.bottom()) <= tolerance && point.x() >= s.area.left()
            && point.x() <= s.area.right())
            return s.band;
    }
    return -1;
}

QList<QPointF> gripPoints(const QRectF &r)
{
    const QPointF c = r.center();
    // The order must match the Grip enum from TopLeft: clockwise round the rectangle, starting at
    // the top-left corner.
    return {r.topLeft(), QPointF(c.x(), r.top()), r.topRight(), QPointF(r.right(), c.y()), r.bottomRight(),
        QPointF(c.x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), c.y())};
}

Grip gripAt(const QRectF &rect, const QPointF &point, double tolerance)
{
    const QList<QPointF> points = gripPoints(rect);
    // Each grip is a square 2 × tolerance wide. Grips are tested before Move, so a point near a
    // handle resizes rather than moves.
    for (int i = 0; i < points.size(); ++i) {
        const QPointF d = point - points.at(i);
        if (std::abs(d.x()) <= tolerance && std::abs(d.y()) <= tolerance)
            return static_cast<Grip>(int(Grip::TopLeft) + i);
    }
    if (rect.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(point))
        return Grip::Move;
    return Grip::None;
}

QRectF dragged(const QRectF &rect, Grip grip, const QPointF &delta, double minimum)
{
    // A move keeps the size, so minimum does not apply.
    if (grip == Grip::Move)
        return rect.translated(delta);
    double left = rect.left();
    double top = rect.top();
    double right = rect.right();
    double bottom = rect.bottom();
    const bool moveLeft = grip == Grip::TopLeft || grip == Grip::Left || grip == Grip::BottomLeft;
    const bool moveRight = grip == Grip::TopRight || grip == Grip::Right || grip == Grip::BottomRight;
    const bool moveTop = grip == Grip::TopLeft || grip == Grip::Top || grip == Grip::TopRight;
    const bool moveBottom = grip == Grip::BottomLeft || grip == Grip::Bottom || grip == Grip::BottomRight;
    // Each moving edge stops short of the opposite one. With left 10, right 30 and minimum 2,
    // dragging the left edge by +25 gives min(35, 28) = 28.
    if (moveLeft)
        left = std::min(left + delta.x(), right - minimum);
    if (moveRight)
        right = std::max(right + delta.x(), left + minimum);
    if (moveTop)
        top = std::min(top + delta.y(), bottom - minimum);
    if (moveBottom)
        bottom = std::max(bottom + delta.y(), top + minimum);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

double snapped(double value, double step)
{
    // A step of zero or less leaves the value as it is. With step 5, 12.3 gives round(2.46) × 5 =
    // 10.
    return step > 0 ? std::round(value / step) * step : value;
}

} // namespace qorvith
