#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QBarCategoryAxis;
class QChartView;
class QValueAxis;

namespace platform {
class Dataset;
}

// A chart of the analysis window over rows with a value and a label: a red line with its values marked, or a pie.
class AnalysisChart : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Line, Pie };

    AnalysisChart(Kind kind, const QString &title, const QString &leftAxis = {}, const QString &bottomAxis = {},
        QWidget *parent = nullptr);

    // Shows the rows' values (field hj) under their labels (labelField); an empty dataset clears the chart.
    void show(platform::Dataset &rows, const QString &labelField = QStringLiteral("rq"));
    void clear();

    QString title() const;
    QString leftAxisTitle() const { return m_leftAxis; }
    QString bottomAxisTitle() const { return m_bottomAxis; }
    // What the chart shows now (tests).
    QList<QPair<QString, double>> points() const { return m_points; }

private:
    void draw();

    Kind m_kind;
    QString m_leftAxis;
    QString m_bottomAxis;
    QChartView *m_view;
    QBarCategoryAxis *m_x = nullptr; // line charts only
    QValueAxis *m_y = nullptr;
    QList<QPair<QString, double>> m_points;
};
