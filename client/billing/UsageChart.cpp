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
    const QList<QAbstractAxis *> axes = chart->axes();
    for (QAbstractAxis *axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }
    auto *set = new QBarSet(QString());
    set->setColor(Qt::red);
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
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    y->setRange(0, top > 0 ? top * 1.15 : 1);
    y->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}
