#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QBarCategoryAxis;
class QChart;
class QChartView;
class QValueAxis;

// A bar chart of monthly usage: one red bar per month, its value written on it.
class UsageChart : public QWidget
{
    Q_OBJECT

public:
    explicit UsageChart(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setMonths(const QList<QPair<QString, double>> &months);
    // What the chart shows now (tests).
    QList<QPair<QString, double>> months() const { return m_months; }

private:
    // The value axis from 0 past the tallest bar, with as many round ticks as fit the plot's height.
    void fitValueAxis();
    static double roundStep(double atLeast);

    QChartView *m_view;
    QBarCategoryAxis *m_x = nullptr;
    QValueAxis *m_y = nullptr;
    QList<QPair<QString, double>> m_months;
    double m_top = 0; // the tallest bar
};
