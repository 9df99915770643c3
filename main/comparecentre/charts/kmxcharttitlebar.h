#pragma once
// The centred title and unit above a chart.
#include <QLabel>
#include <QPointer>
#include <QString>

class QWidget;

class KMXChartTitleBar {
public:
    KMXChartTitleBar(QWidget *parent, int height);
    ~KMXChartTitleBar();
    KMXChartTitleBar(const KMXChartTitleBar &) = delete;
    KMXChartTitleBar &operator=(const KMXChartTitleBar &) = delete;

    void setTitle(const QString &text);
    void setUnit(const QString &text);
    void layout(int width);

    QLabel *titleLabel() const { return m_title; }
    QLabel *unitLabel() const { return m_unit; }
    int height() const { return m_height; }

private:
    // The labels are children of the chart widget, which may go first.
    QPointer<QLabel> m_title;
    QPointer<QLabel> m_unit;
    int m_height;
    // The width of the last layout; -1 before the first.
    int m_width = -1;
};
