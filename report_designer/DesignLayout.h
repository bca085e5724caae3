#pragma once

#include "platform/report/Template.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace qorvith {

// Where the designer shows the template's bands and objects, in millimetres from the sheet's top-left corner.
// The bands are stacked in the order they print (title, page header, group headers, master data, group footers,
// summary, page footer), each below a caption strip; the sheet grows when they do not fit on it.
class DesignLayout
{
public:
    static constexpr double captionHeight = 5;

    struct BandSlot
    {
        int band = -1; // index in the template's band list
        QRectF caption;
        QRectF area; // the band itself: its objects' origin is area.topLeft()
    };

    explicit DesignLayout(const platform::report::Template &report);

    QSizeF sheetSize() const { return m_sheet; }
    // The printable part of the sheet (inside the margins).
    QRectF printable() const { return m_printable; }
    const QList<BandSlot> &bandSlots() const { return m_slots; }
    const BandSlot *slot(int band) const;

    // An object's rectangle on the sheet (lines normalised to their bounding box).
    QRectF objectRect(int band, const platform::report::ReportObject &object) const;
    // The band whose caption or area holds the point; -1 for none.
    int bandAt(const QPointF &point) const;
    // The band whose area holds the height; -1 for none.
    int bandAtHeight(double y) const;
    // The topmost object under the point (tolerance in mm around thin lines): its band and index, or -1.
    QPair<int, int> objectAt(const QPointF &point, double tolerance) const;
    // The band whose bottom edge is within the tolerance of the point (to change its height); -1 for none.
    int bandEdgeAt(const QPointF &point, double tolerance) const;

private:
    const platform::report::Template &m_report;
    QSizeF m_sheet;
    QRectF m_printable;
    QList<BandSlot> m_slots;
};

// The grips around a selected object.
enum class Grip { None, Move, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// The grip at the point for an object with the rectangle (tolerance in mm); Move inside it, None outside.
Grip gripAt(const QRectF &rect, const QPointF &point, double tolerance);
// The grips' centres, in the order of the enum from TopLeft.
QList<QPointF> gripPoints(const QRectF &rect);
// The rectangle after dragging the grip by delta; widths and heights stay at least minimum.
QRectF dragged(const QRectF &rect, Grip grip, const QPointF &delta, double minimum);
// The value on a grid of the step.
double snapped(double value, double step);

} // namespace qorvith
