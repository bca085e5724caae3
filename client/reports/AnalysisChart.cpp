/*
 * Draws a list of label and value pairs as a red line or a pie inside a QChartView. show() reads
 * the pairs from a dataset and clear() empties them; both end in draw(), which removes every
 * series and builds a fresh one from m_points, and the constructor calls draw() too so an empty
 * chart shows at once. Line charts keep the one category axis and one value axis made in the
 * constructor, which draw() refills and reattaches; pie charts have no axes.
 */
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
    // The view takes ownership of the chart given to setChart.
    auto *chart = new QChart;
    chart->setTitle(title);
    if (kind == Kind::Line) {
        chart->legend()->hide();
        // one pair of axes for the chart's life: axes replaced while shown leave their old labels drawn
        m_x = new QBarCategoryAxis;
        m_x->setTitleText(m_bottomAxis);
        chart->addAxis(m_x, Qt::AlignBottom);
        m_y = new QValueAxis;
        m_y->setLabelFormat(QStringLiteral("%g"));
        m_y->setTitleText(m_leftAxis);
        chart->addAxis(m_y, Qt::AlignLeft);
    } else {
        chart->legend()->setAlignment(Qt::AlignRight);
    }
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
    // An inactive dataset leaves m_points empty, which clears the chart. A missing hj field gives
    // 0 for every value, and a missing label field gives empty labels.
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
    // Both bounds start at 0, so the value axis always includes zero.
    double low = 0;
    double high = 0;
    for (int i = 0; i < m_points.size(); ++i) {
        series->append(i, m_points[i].second);
        labels << m_points[i].first;
        low = std::min(low, m_points[i].second);
        high = std::max(high, m_points[i].second);
    }
    chart->addSeries(series);
    // Point i sits at x = i, which the category axis shows as the i-th label.
    m_x->clear();
    m_x->append(labels);
    series->attachAxis(m_x);
    // headroom for the value written above the highest point, then ticks at round values
    const double margin = high > low ? (high - low) * 0.15 : 1;
    m_y->setRange(low < 0 ? low - margin : 0, high + margin);
    m_y->applyNiceNumbers();
    series->attachAxis(m_y);
}
