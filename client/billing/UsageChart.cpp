#include "client/billing/UsageChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QVBoxLayout>
#include <QValueAxis>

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
    // headroom for the value above the tallest bar, then ticks at round values
    m_y->setRange(0, top > 0 ? top * 1.15 : 1);
    m_y->applyNiceNumbers();
    series->attachAxis(m_y);
}
