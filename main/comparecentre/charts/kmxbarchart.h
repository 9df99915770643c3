#pragma once
// The grid of horizontal bars: one row per project with its name on the left, one column per
// series, each series scaled against its own largest value.
#include <QColor>
#include <QHash>
#include <QList>
#include <QLabel>
#include <QPointer>
#include <QVector>
#include <QWidget>

class KMXBarChartDataSource;
class KMXBarChartItem;
class ProjectNameItem;

class KMXBarChart : public QWidget {
    Q_OBJECT
public:
    KMXBarChart(QWidget *parent, bool clickable);
    ~KMXBarChart() override;

    // An owned source goes with the chart or when another one replaces it. A null source
    // changes nothing.
    void setDataSource(KMXBarChartDataSource *source, bool owns);
    KMXBarChartDataSource *dataSource() const { return m_source; }
    void rebuild();
    void layoutItems();
    void clear();

    bool isClickable() const { return m_clickable; }
    // What the last rebuild made: row r's item for series s is at r × series + s.
    int builtRows() const { return m_rowNames.size(); }
    int builtSeries() const { return m_builtSeries; }
    KMXBarChartItem *bar(int row, int series) const;
    ProjectNameItem *rowName(int row) const { return m_rowNames.value(row); }
    QLabel *rowLine(int row) const { return m_rowLines.value(row); }
    QLabel *topLine() const { return m_topLine; }
    QLabel *columnLine() const { return m_columnLine; }

Q_SIGNALS:
    void itemClicked(const QString &name);

public Q_SLOTS:
    void onClicked(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_ownsSource = true;
    bool m_clickable;
    QHash<int, double> m_smallest;
    QHash<int, double> m_largest;
    QList<QPointer<QLabel>> m_rowLines;
    QList<KMXBarChartItem *> m_bars;
    QList<ProjectNameItem *> m_rowNames;
    QPointer<QLabel> m_topLine;
    QPointer<QLabel> m_columnLine;
    KMXBarChartDataSource *m_source = nullptr;
    // The series count and colours the items were built with.
    int m_builtSeries = 0;
    QVector<QColor> m_seriesColours;
};
