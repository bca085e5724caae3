#include "client/billing/UsageChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

UsageChart::UsageChart(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_view(new QChartView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(140);
    auto *chart = new QChart;
    chart->legend()->hide();
    // one pair of axes for the chart's life: axes replaced while shown leave their old labels drawn
    m_x = new QBarCategoryAxis;
    chart->addAxis(m_x, Qt::AlignBottom);
    m_y = new QValueAxis;
    m_y->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(m_y, Qt::AlignLeft);
    m_view->setChart(chart);
    setTitle(title);
    setMonths({});
    connect(chart, &QChart::plotAreaChanged, this, [this] { fitValueAxis(); });
}

void UsageChart::setTitle(const QString &title)
{
    m_view->chart()->setTitle(title);
}

void UsageChart::setMonths(const QList<QPair<QString, double>> &months)
{
    m_months = months;
    QChart *chart = m_view->chart();
    chart->removeAllSeries();
    auto *set = new QBarSet(QString());
    set->setColor(Qt::red);
    set->setLabelColor(Qt::black); // written above the bar, on the chart's white
    QStringList labels;
    double top = 0;
    for (const auto &[month, value] : months) {
        labels << month;
        *set << value;
        top = std::max(top, value);
    }
    auto *series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    chart->addSeries(series);
    m_x->clear();
    m_x->append(labels);
    series->attachAxis(m_x);
    m_top = top;
    fitValueAxis();
    series->attachAxis(m_y);
}

void UsageChart::fitValueAxis()
{
    // labels closer together than their height are cut to "…": as many as the plot's height has room for
    const double room = m_view->chart()->plotArea().height();
    const double labelHeight = QFontMetricsF(m_y->labelsFont()).height() * 1.5;
    const int most = std::clamp(int(room / labelHeight) + 1, 2, 6);
    // headroom for the value above the tallest bar, then ticks at round values
    const double top = m_top > 0 ? m_top * 1.15 : 1;
    const double step = roundStep(top / (most - 1));
    const double last = std::ceil(top / step) * step;
    const int ticks = int(std::lround(last / step)) + 1;
    if (m_y->max() != last || m_y->min() != 0)
        m_y->setRange(0, last);
    if (m_y->tickCount() != ticks)
        m_y->setTickCount(ticks);
}

double UsageChart::roundStep(double atLeast)
{
    // 1, 2 or 5 times a power of ten
    const double power = std::pow(10.0, std::floor(std::log10(atLeast)));
    const double factor = atLeast / power;
    const double round = factor <= 1 ? 1 : factor <= 2 ? 2 : factor <= 5 ? 5 : 10;
    return round * power;
}
