#include "client/reports/AnalysisChart.h"

#include "platform/base/Values.h"
#include "platform/data/Dataset.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

AnalysisChart::AnalysisChart(
    Kind kind, const QString &title, const QString &leftAxis, const QString &bottomAxis, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_leftAxis(leftAxis)
    , m_bottomAxis(bottomAxis)
    , m_view(new QChartView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(200);
    auto *chart = new QChart;
    chart->setTitle(title);
    if (kind == Kind::Line)
        chart->legend()->hide();
    else
        chart->legend()->setAlignment(Qt::AlignRight);
    m_view->setChart(chart);
    draw();
}

QString AnalysisChart::title() const
{
    return m_view->chart()->title();
}

void AnalysisChart::show(platform::Dataset &rows, const QString &labelField)
{
    m_points.clear();
    if (rows.Active()) {
        const int value = rows.FieldIndex(QStringLiteral("hj"));
        const int label = rows.FieldIndex(labelField);
        for (int r = 0; r < rows.RecordCount(); ++r)
            m_points.append({label >= 0 ? platform::plainText(rows.Value(r, label)) : QString(),
                value >= 0 ? rows.Value(r, value).toDouble() : 0.0});
    }
    draw();
}

void AnalysisChart::clear()
{
    m_points.clear();
    draw();
}

void AnalysisChart::draw()
{
    QChart *chart = m_view->chart();
    chart->removeAllSeries();
    const QList<QAbstractAxis *> axes = chart->axes();
    for (QAbstractAxis *axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }
    if (m_kind == Kind::Pie) {
        auto *series = new QPieSeries;
        for (const auto &[label, value] : std::as_const(m_points)) {
            QPieSlice *slice
                = series->append(QStringLiteral("%1 %2").arg(label, platform::plainText(value)).trimmed(), value);
            slice->setLabelVisible(true);
        }
        chart->addSeries(series);
        return;
    }

    auto *series = new QLineSeries;
    series->setPen(QPen(Qt::red, 2));
    series->setPointsVisible(true);
    series->setPointLabelsVisible(true);
    series->setPointLabelsFormat(QStringLiteral("@yPoint"));
    QStringList labels;
    double low = 0;
    double high = 0;
    for (int i = 0; i < m_points.size(); ++i) {
        series->append(i, m_points[i].second);
        labels << m_points[i].first;
        low = std::min(low, m_points[i].second);
        high = std::max(high, m_points[i].second);
    }
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    x->setTitleText(m_bottomAxis);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    const double margin = (high - low) * 0.1;
    y->setRange(low - margin, high > low ? high + margin : low + 1);
    y->setLabelFormat(QStringLiteral("%g"));
    y->setTitleText(m_leftAxis);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}
