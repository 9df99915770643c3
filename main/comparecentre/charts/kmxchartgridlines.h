/*
 * Makes a fixed number of lines at construction; layout() has to be called again whenever the
 * host's width changes.
 */
#pragma once
// The horizontal grid lines behind a chart's bars.
#include <QLabel>
#include <QPointer>
#include <QVector>

class QWidget;

class KMXChartGridLines {
public:
    KMXChartGridLines(QWidget *parent, int count, int top, int spacing);
    ~KMXChartGridLines();
    KMXChartGridLines(const KMXChartGridLines &) = delete;
    KMXChartGridLines &operator=(const KMXChartGridLines &) = delete;

    void layout();
    const QVector<QPointer<QLabel>> &lines() const { return m_lines; }

private:
    int m_count;
    int m_top;
    int m_spacing;
    int m_leftMargin = 20;
    int m_rightMargin = 20;
    // Guarded because the parent widget may delete its labels before this object does.
    QVector<QPointer<QLabel>> m_lines;
    QPointer<QWidget> m_parent;
};
