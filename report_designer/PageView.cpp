/*
 * Draws the template's sheet at the current zoom, with band slots, objects and the selection
 * frame, and turns mouse and key input into edits of the DesignDocument. Positions are kept in
 * sheet millimetres as laid out by DesignLayout. They become widget pixels through pixelsPerMm
 * plus a fixed offset. A press picks the kind of drag: an object moved or resized by a grip, a
 * band's height, or a pending placement. Moves change only m_dragRect or m_dragHeight for
 * painting, and the release commits once through finishDrag. A document change drops stale cached
 * pictures and refits the widget's size, while a selection change only repaints.
 */
#include "report_designer/PageView.h"

#include "platform/base/Error.h"
#include "platform/messages/Messages.h"
#include "platform/report/Fonts.h"
#include "platform/report/Prepared.h"
#include "platform/report/RegularFile.h"
#include "platform/report/Render.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qorvith {

using namespace platform::report;

namespace {

// Added on every side: toMm and toPixel shift by it, and sizeHint counts it twice in each
// direction.
constexpr int sheetOffset = 16; // pixels around the sheet
// Mouse deltas and placement positions pass through snapped with this step before they reach the
// document.
constexpr double gridStep = 0.5; // mm, for the mouse
constexpr double keyStep = 0.5; // mm
constexpr double fineKeyStep = 0.1; // mm
// mouseMoveEvent uses 0 instead for lines, so a line can be dragged flat to a purely horizontal or
// vertical stroke.
constexpr double minimumObjectSize = 1; // mm, memos, rectangles and pictures

// Kinds that belong together share a colour: title and summary, page header and footer, group
// header and footer.
QColor bandColor(BandType type)
{
    switch (type) {
    case BandType::ReportTitle:
    case BandType::Summary:
        return QColor(0xd8, 0xe8, 0xd0);
    case BandType::PageHeader:
    case BandType::PageFooter:
        return QColor(0xd6, 0xe2, 0xf0);
    case BandType::GroupHeader:
    case BandType::GroupFooter:
        return QColor(0xf0, 0xe6, 0xcc);
    case BandType::MasterData:
        return QColor(0xf0, 0xd8, 0xd8);
    }
    // Reached only for a BandType value outside the listed enumerators.
    return Qt::lightGray;
}

// For example, a master band named m1 over dataset d reads as its title, then " m1", then the
// dataset label followed by d.
QString captionText(const Band &band)
{
    QString text = bandTitle(band.type);
    if (!band.name.isEmpty())
        text += QStringLiteral(" ") + band.name;
    if (band.type == BandType::MasterData)
        text += QStringLiteral("  数据集: ") + band.dataset;
    if (band.type == BandType::GroupHeader)
        text += QStringLiteral("  条件: ") + band.condition;
    return text;
}

// Corner grips get diagonal cursors along their own diagonal, edge grips get vertical or
// horizontal ones, and Move gets the four-way cursor.
Qt::CursorShape cursorFor(Grip grip)
{
    switch (grip) {
    case Grip::TopLeft:
    case Grip::BottomRight:
        return Qt::SizeFDiagCursor;
    case Grip::TopRight:
    case Grip::BottomLeft:
        return Qt::SizeBDiagCursor;
    case Grip::Top:
    case Grip::Bottom:
        return Qt::SizeVerCursor;
    case Grip::Left:
    case Grip::Right:
        return Qt::SizeHorCursor;
    case Grip::Move:
        return Qt::SizeAllCursor;
    case Grip::None:
        break;
    }
    return Qt::ArrowCursor;
}

// A line drawn from its first corner keeps its direction: only a plain (non-negative) one gets grips.
bool resizable(const ReportObject &object)
{
    // Every other kind always counts as resizable. A line stored as (20, 5, -10, 0) fails the
    // test, so presses and hovers on any of its grips are turned into Move.
    return object.type != ObjectType::Line || (object.rect.width() >= 0 && object.rect.height() >= 0);
}

} // namespace

// Strong focus lets the arrow keys reach keyPressEvent after a click. Mouse tracking makes
// mouseMoveEvent run with no button held, so hover cursors can be set. The closing documentChanged
// call sizes the widget to the template.
PageView::PageView(DesignDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("pageView"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    connect(&m_document, &DesignDocument::changed, this, &PageView::documentChanged);
    // A selection change alters neither the size nor the pictures, so a repaint is enough.
    connect(&m_document, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    documentChanged();
}

void PageView::setZoom(double zoom)
{
    // For example, 5 becomes 4. A value that is unchanged after clamping returns without a signal,
    // so a zoomChanged handler that calls back here does not loop.
    zoom = std::clamp(zoom, 0.25, 4.0);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    // Refits the fixed size to the new scale and repaints.
    documentChanged();
    Q_EMIT zoomChanged(zoom);
}

void PageView::setPendingInsert(std::optional<ObjectType> type)
{
    m_pending = type;
    // Clearing emits pendingInsertCleared even when nothing was pending.
    setCursor(type ? Qt::CrossCursor : Qt::ArrowCursor);
    if (!type)
        Q_EMIT pendingInsertCleared();
}

double PageView::pixelsPerMm() const
{
    // Logical DPI divided by 25.4 mm per inch. At 96 DPI and zoom 1 this is about 3.78 pixels per
    // millimetre.
    return m_zoom * logicalDpiX() / 25.4;
}

QPointF PageView::toMm(const QPointF &pixel) const
{
    // The inverse of toPixel: removes the offset first, then divides by the scale.
    return (pixel - QPointF(sheetOffset, sheetOffset)) / pixelsPerMm();
}

QPointF PageView::toPixel(const QPointF &mm) const
{
    return mm * pixelsPerMm() + QPointF(sheetOffset, sheetOffset);
}

double PageView::tolerance() const
{
    // Four pixels expressed in millimetres, so hit areas stay 4 px wide at any zoom. At 3.78 px/mm
    // that is about 1.06 mm.
    return 4 / pixelsPerMm();
}

QSize PageView::sizeHint() const
{
    // Uses the layout's sheet size, which can be taller than the paper, rounded up, plus the
    // offset on both sides.
    const QSizeF sheet = DesignLayout(m_document.report()).sheetSize() * pixelsPerMm();
    return QSize(int(std::ceil(sheet.width())) + 2 * sheetOffset, int(std::ceil(sheet.height())) + 2 * sheetOffset);
}

// The cache is keyed by object name. An entry is dropped when no object answers to it any more, or
// when the object's file or embedded data differ from what was decoded, so pictureOf reads it
// again.
void PageView::documentChanged()
{
    // pictures of objects that are gone or changed are decoded again when next drawn
    for (auto it = m_images.begin(); it != m_images.end();) {
        const ReportObject *object = m_document.object(it.key());
        if (!object || object->file != it->file || object->imageData != it->data)
            it = m_images.erase(it);
        else
            ++it;
    }
    // The widget keeps a fixed size, so an enclosing scroll area follows the layout's growth or
    // shrinkage.
    setFixedSize(sizeHint());
    update();
}

QImage PageView::pictureOf(const ReportObject &object)
{
    // The lowercased name is the same key documentChanged later passes to m_document.object.
    const QString key = object.name.toLower();
    auto it = m_images.constFind(key);
    if (it != m_images.cend())
        return it->image;
    // Embedded data is used before the file. A null result is cached too, so a file that fails is
    // not read again on every paint until the object's file or data change.
    QImage image;
    if (!object.imageData.isEmpty()) {
        image = QImage::fromData(object.imageData);
    } else if (!object.file.isEmpty()) {
        // one that cannot be read shows as an empty frame
        QString reason;
        image = platform::report::readImageFile(m_document.report().picturePath(object), reason);
    }
    m_images.insert(key, {object.file, object.imageData, image});
    return image;
}

void PageView::paintEvent(QPaintEvent *)
{
    // The painter is translated by the offset, so everything below draws sheet millimetres times
    // ppm. The order puts the background, shadow, sheet, paper end and printable frame first, then
    // bands, then objects, then the selection frame on top.
    const Template &report = m_document.report();
    const DesignLayout layout(report);
    const double ppm = pixelsPerMm();
    const Selection &selection = m_document.selection();

    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    painter.translate(sheetOffset, sheetOffset);
    auto px
        = [ppm](const QRectF &mm) { return QRectF(mm.x() * ppm, mm.y() * ppm, mm.width() * ppm, mm.height() * ppm); };

    const QRectF sheet = px(QRectF(QPointF(0, 0), layout.sheetSize()));
    // A translucent shadow 3 px down and right of the sheet.
    painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 60));
    painter.fillRect(sheet, Qt::white);
    const QSizeF paper = report.page.sizeMm();
    // The sheet grows past the paper when the bands need more height than the paper has.
    if (layout.sheetSize().height() > paper.height()) {
        // where the paper ends when the bands do not fit on it
        painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
        painter.drawLine(QPointF(0, paper.height() * ppm), QPointF(sheet.width(), paper.height() * ppm));
    }
    painter.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1, Qt::DotLine));
    painter.drawRect(px(layout.printable()));

    QFont captionFont = font();
    // The caption font is 60% of the caption band's pixel height, never below 9 px.
    captionFont.setPixelSize(std::max(9, int(DesignLayout::captionHeight * ppm * 0.6)));
    painter.setFont(captionFont);
    for (const DesignLayout::BandSlot &slot : layout.bandSlots()) {
        const Band &band = report.bands.at(slot.band);
        // A band is shown as selected only while no object is selected.
        const bool selected = selection.band == slot.band && selection.object.isEmpty();
        const QColor color = bandColor(band.type);
        painter.fillRect(px(slot.caption), selected ? color.darker(125) : color);
        QColor areaColor = color;
        areaColor.setAlpha(70);
        painter.fillRect(px(slot.area), areaColor);
        painter.setPen(QPen(selected ? QColor(0x20, 0x50, 0xc0) : QColor(0x90, 0x90, 0x90), 1));
        painter.drawLine(px(slot.area).bottomLeft(), px(slot.area).bottomRight());
        painter.setPen(Qt::black);
        painter.drawText(px(slot.caption).adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, captionText(band));
        // While a band's height is dragged, the proposed bottom is drawn as a dashed line. The
        // document itself changes only on release.
        if (m_drag == Drag::BandHeight && m_dragBand == slot.band) {
            painter.setPen(QPen(QColor(0x20, 0x50, 0xc0), 1, Qt::DashLine));
            const double y = (slot.area.top() + m_dragHeight) * ppm;
            painter.drawLine(QPointF(slot.area.left() * ppm, y), QPointF(slot.area.right() * ppm, y));
        }
    }

    paintObjects(painter, layout);

    if (!selection.object.isEmpty()) {
        const DesignDocument::Position at = m_document.find(selection.object);
        if (at.valid()) {
            const ReportObject &object = report.bands.at(at.band).objects.at(at.index);
            // During an object drag the frame and grips follow m_dragRect, while the object's
            // content stays where the document has it.
            const QRectF r = m_drag == Drag::Object ? m_dragRect : layout.objectRect(at.band, object);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QPen(QColor(0x20, 0x50, 0xc0), 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(px(r));
            // Lines with a negative width or height get only the dashed frame, because resizable
            // refuses them grips.
            if (resizable(object)) {
                painter.setPen(QColor(0x20, 0x50, 0xc0));
                painter.setBrush(Qt::white);
                for (const QPointF &p : gripPoints(r))
                    painter.drawRect(QRectF(p * ppm - QPointF(3, 3), QSizeF(6, 6)));
            }
        }
    }
}

// Builds one PreparedPage of draw operations, one per object, placed at its band's origin and
// carrying the object's own text. It then draws them with the same render call the preview uses.
void PageView::paintObjects(QPainter &painter, const DesignLayout &layout)
{
    const Template &report = m_document.report();
    const double ppm = pixelsPerMm();
    PreparedPage page;
    QList<QRectF> outlines; // memos without a frame get a faint one so they can be found
    for (const DesignLayout::BandSlot &slot : layout.bandSlots()) {
        for (const ReportObject &o : report.bands.at(slot.band).objects) {
            const QImage image = o.type == ObjectType::Picture ? pictureOf(o) : QImage();
            DrawOp op = ObjectDrawOp(report, o, slot.area.topLeft(), o.text, image);
            // A text operation with no font family gets the default family, so it never renders
            // with an empty family.
            if (op.kind == DrawOp::Kind::Text && op.font.family.isEmpty())
                op.font.family = defaultFamily();
            // Picked out so they stay visible: a memo with no frame side, a rectangle whose pen
            // width is not positive, and every picture.
            const bool unframed = (o.type == ObjectType::Memo && !o.frame.any())
                || (o.type == ObjectType::Rectangle && o.lineWidth <= 0) || o.type == ObjectType::Picture;
            if (unframed)
                outlines.append(op.rect);
            page.ops.append(op);
        }
    }
    // The outlines are drawn before render, so object content paints over them.
    painter.save();
    painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    for (const QRectF &r : std::as_const(outlines))
        painter.drawRect(QRectF(r.x() * ppm, r.y() * ppm, r.width() * ppm, r.height() * ppm));
    painter.restore();
    platform::report::render(page, painter, ppm);
}

void PageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    const DesignLayout layout(m_document.report());
    const QPointF p = toMm(event->position());
    m_pressMm = p;
    m_moved = false;

    // The pending kind is cleared before the signal, so a handler already sees none pending. A
    // click outside every band drops the kind with no request. The position is measured from the
    // band's top-left, clamped at 0 and snapped.
    if (m_pending) {
        const int band = layout.bandAt(p);
        const ObjectType type = *m_pending;
        setPendingInsert(std::nullopt);
        if (band >= 0) {
            const QPointF origin = layout.slot(band)->area.topLeft();
            const QPointF at(snapped(std::max(p.x() - origin.x(), 0.0), gridStep),
                snapped(std::max(p.y() - origin.y(), 0.0), gridStep));
            Q_EMIT placeRequested(band, type, at);
        }
        return;
    }

    // the selected object's grips come first, then band edges, then whatever lies under the mouse
    const Selection &selection = m_document.selection();
    if (const ReportObject *object = m_document.object(selection.object)) {
        const QRectF r = layout.objectRect(selection.band, *object);
        Grip grip = gripAt(r, p, tolerance());
        // On a line that refuses grips, any grip hit becomes a plain move.
        if (grip != Grip::None && grip != Grip::Move && !resizable(*object))
            grip = Grip::Move;
        if (grip != Grip::None) {
            m_drag = Drag::Object;
            m_grip = grip;
            // Both rectangles start equal, and m_moved stays false, so a release with no movement
            // commits nothing.
            m_startRect = m_dragRect = r;
            return;
        }
    }
    const int edge = layout.bandEdgeAt(p, tolerance());
    const auto [band, index] = layout.objectAt(p, tolerance());
    // An object within tolerance takes precedence over a band edge beneath it.
    if (edge >= 0 && band < 0) {
        m_document.selectBand(edge);
        m_drag = Drag::BandHeight;
        m_dragBand = edge;
        // The height drag starts from the stored height, and mouse deltas are added to it.
        m_startHeight = m_dragHeight = m_document.report().bands.at(edge).height;
        return;
    }
    if (band >= 0) {
        const ReportObject &object = m_document.report().bands.at(band).objects.at(index);
        m_document.selectObject(object.name);
        m_drag = Drag::Object;
        m_grip = Grip::Move;
        m_startRect = m_dragRect = layout.objectRect(band, object);
        return;
    }
    // A click on an empty part of a band selects that band. A click outside every band clears the
    // selection.
    const int clicked = layout.bandAt(p);
    if (clicked >= 0)
        m_document.selectBand(clicked);
    else
        m_document.clearSelection();
}

void PageView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = toMm(event->position());
    if (m_drag == Drag::None) {
        // While a kind is pending, the cross cursor set by setPendingInsert stays.
        if (m_pending)
            return;
        const DesignLayout layout(m_document.report());
        Grip grip = Grip::None;
        if (const ReportObject *object = m_document.object(m_document.selection().object)) {
            grip = gripAt(layout.objectRect(m_document.selection().band, *object), p, tolerance());
            if (!resizable(*object) && grip != Grip::None)
                grip = Grip::Move;
        }
        // Uses the same precedence as the press: the selection's grips first, then a band edge
        // only where no object is.
        if (grip == Grip::None && layout.bandEdgeAt(p, tolerance()) >= 0 && layout.objectAt(p, tolerance()).first < 0)
            setCursor(Qt::SizeVerCursor);
        else
            setCursor(cursorFor(grip));
        return;
    }
    // The delta is taken from the press point and snapped, so objects move in grid steps relative
    // to where they started, not onto absolute grid lines.
    const QPointF delta(snapped(p.x() - m_pressMm.x(), gridStep), snapped(p.y() - m_pressMm.y(), gridStep));
    // Sticky: once the mouse has moved, dragging back to the start still commits on release.
    m_moved = m_moved || !delta.isNull();
    if (m_drag == Drag::Object) {
        const ReportObject *object = m_document.object(m_document.selection().object);
        const double minimum = object && object->type == ObjectType::Line ? 0 : minimumObjectSize;
        m_dragRect = dragged(m_startRect, m_grip, delta, minimum);
    } else {
        // A band cannot be dragged below zero height.
        m_dragHeight = std::max(m_startHeight + delta.y(), 0.0);
    }
    update();
}

// Errors thrown while committing are shown in a message box. The view then repaints from the
// unchanged document.
void PageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None)
        return;
    try {
        finishDrag();
    } catch (const platform::AppError &e) {
        m_drag = Drag::None;
        platform::messages().messageBox(e.message());
    }
    update();
}

// The drag state is cleared before anything is committed, so a throwing document call leaves no
// drag active. A press without movement stops here.
void PageView::finishDrag()
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (!m_moved)
        return;
    if (drag == Drag::BandHeight) {
        // Copies the band, changes only its height, and writes the whole band back.
        Band band = m_document.report().bands.at(m_dragBand);
        band.height = m_dragHeight;
        m_document.setBand(m_dragBand, band);
        return;
    }
    const Selection selection = m_document.selection();
    const ReportObject *object = m_document.object(selection.object);
    if (!object)
        return;
    const DesignLayout layout(m_document.report());
    int band = selection.band;
    // Only moves can change the band, judged by the dragged top edge. Resizes stay in the
    // selection's band.
    if (m_grip == Grip::Move) {
        // dropped with its top in another band: it moves there
        const int target = layout.bandAtHeight(m_dragRect.top());
        if (target >= 0)
            band = target;
    }
    const QPointF origin = layout.slot(band)->area.topLeft();
    // Converts the sheet rectangle into the target band's coordinates.
    QRectF rect = m_dragRect.translated(-origin);
    // For example, a stored rect (20, 5, -10, 0) moved within its band by (2, 1) becomes (22, 6,
    // -10, 0): its negative width and the direction survive.
    if (object->type == ObjectType::Line && m_grip == Grip::Move) {
        // keep the line's direction
        const QPointF shift = m_dragRect.topLeft() - m_startRect.topLeft();
        const QPointF from = layout.slot(selection.band)->area.topLeft();
        rect = object->rect.translated(from + shift - origin);
    }
    // Passes -1 when the band is unchanged, and the target band's index otherwise.
    m_document.setObjectRect(object->name, rect, band == selection.band ? -1 : band);
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    const ReportObject *object = m_document.object(m_document.selection().object);
    const int key = event->key();
    if (key == Qt::Key_Escape && m_pending) {
        setPendingInsert(std::nullopt);
        return;
    }
    // Keys other than arrows, or arrows with no object selected, go to QWidget's default handling.
    if (!object || (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Ctrl selects 0.1 mm steps, otherwise 0.5 mm. Shift resizes instead of moving, so
    // Ctrl+Shift+Right grows the width by 0.1 mm.
    const double step = event->modifiers().testFlag(Qt::ControlModifier) ? fineKeyStep : keyStep;
    const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
    const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
    if (event->modifiers().testFlag(Qt::ShiftModifier))
        m_document.resizeObject(object->name, QSizeF(dx, dy));
    else
        m_document.moveObject(object->name, QPointF(dx, dy));
    event->accept();
}

} // namespace qorvith
