#pragma once

#include <QWidget>

class QTableView;

namespace platform {

class GridModel;

// The summary row under a grid's table: each column's footer text drawn under that column, following
// column widths and horizontal scrolling.
class GridFooter : public QWidget
{
    Q_OBJECT

public:
    GridFooter(QTableView *view, GridModel *model, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *m_view;
    GridModel *m_model;
};

} // namespace platform
