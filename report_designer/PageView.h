#pragma once

#include "report_designer/DesignDocument.h"
#include "report_designer/DesignLayout.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <optional>

namespace qorvith {

// The sheet at scale with its bands and objects. Click selects, dragging moves an object or a grip resizes it,
// dragging a band's lower edge changes its height; the arrow keys move the selected object and Shift+arrows
// resize it (Ctrl for fine steps). With an object kind pending, a click in a band asks for one there.
class PageView : public QWidget
{
    Q_OBJECT

public:
    explicit PageView(DesignDocument &document, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The next click in a band places an object of the kind (placeRequested); nothing cancels.
    void setPendingInsert(std::optional<ObjectType> type);
    std::optional<ObjectType> pendingInsert() const { return m_pending; }

    // Pixels per millimetre at the current zoom, and conversions between widget pixels and sheet millimetres.
    double pixelsPerMm() const;
    QPointF toMm(const QPointF &pixel) const;
    QPointF toPixel(const QPointF &mm) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // In the band's coordinates (mm).
    void placeRequested(int band, ObjectType type, const QPointF &position);
    void zoomChanged(double zoom);
    // The kind waiting for a click was placed or given up.
    void pendingInsertCleared();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Drag { None, Object, BandHeight };

    void documentChanged();
    void paintObjects(QPainter &painter, const DesignLayout &layout);
    QImage pictureOf(const ReportObject &object);
    double tolerance() const;
    void finishDrag();

    DesignDocument &m_document;
    double m_zoom = 1.0;
    std::optional<ObjectType> m_pending;

    Drag m_drag = Drag::None;
    Grip m_grip = Grip::None;
    QPointF m_pressMm;
    QRectF m_startRect; // sheet mm
    QRectF m_dragRect; // sheet mm, while dragging
    int m_dragBand = -1;
    double m_startHeight = 0;
    double m_dragHeight = 0;
    bool m_moved = false;

    struct CachedImage
    {
        QString file;
        QByteArray data;
        QImage image;
    };
    QHash<QString, CachedImage> m_images;
};

} // namespace qorvith
