/*
 * Paints each column's footer text under that column, lined up with the table's header sections.
 * Nothing is cached: every change to section sizes, section order, header geometry, horizontal
 * scrolling, the summaries or a model reset just schedules a repaint, and paintEvent reads
 * positions and texts afresh.
 */
#include "platform/grid/GridFooter.h"

#include "platform/grid/GridModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QTableView>

namespace platform {

GridFooter::GridFooter(QTableView *view, GridModel *model, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_model(model)
{
    // The height is fixed at sizeHint's; only the width follows the layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto refresh = [this] { update(); };
    QHeaderView *header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, refresh);
    connect(header, &QHeaderView::sectionMoved, this, refresh);
    connect(header, &QHeaderView::geometriesChanged, this, refresh);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    connect(model, &GridModel::summariesChanged, this, refresh);
    connect(model, &QAbstractItemModel::modelReset, this, refresh);
}

QSize GridFooter::sizeHint() const
{
    // One text line plus 8 pixels, matching the table's row height.
    return QSize(100, fontMetrics().height() + 8);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().topLeft(), rect().topRight());

    const QHeaderView *header = m_view->horizontalHeader();
    const QHeaderView *rowHeader = m_view->verticalHeader();
    // The viewport starts after the frame and, when shown, the row header; cells are placed from
    // there.
    const int left = m_view->frameWidth() + (rowHeader->isVisible() ? rowHeader->width() : 0);
    // Clipped to the viewport so scrolled-off columns do not draw over the frame or past its edge.
    painter.setClipRect(QRect(left, 0, m_view->viewport()->width(), height()));
    painter.setPen(palette().color(QPalette::ButtonText));

    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const QString text = m_model->footerText(column);
        if (text.isEmpty())
            continue;
        // sectionViewportPosition already counts horizontal scrolling and takes the logical
        // column, so moved or scrolled sections are drawn where the header shows them.
        const QRect cell(left + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        const QRect inner = cell.adjusted(4, 1, -4, 0);
        const GridColumn::Kind kind = m_model->shownColumns().at(column).kind;
        // Number and money summaries are right-aligned under their cells; other kinds left, elided
        // to the cell's width.
        const bool number = kind == GridColumn::Kind::Number || kind == GridColumn::Kind::Money;
        const Qt::Alignment alignment = Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft);
        painter.drawText(inner, int(alignment), fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    }
}

} // namespace platform
