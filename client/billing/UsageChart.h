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
    QChartView *m_view;
    QBarCategoryAxis *m_x = nullptr;
    QValueAxis *m_y = nullptr;
    QList<QPair<QString, double>> m_months;
};
