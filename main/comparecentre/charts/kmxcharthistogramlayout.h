#pragma once
// Builds and places the bars and names of a histogram on a host widget, from a data source.
#include <QColor>
#include <QPointer>
#include <QVector>

class IKMXHistogramDataSource;
class KMXHistogramItem;
class KMXHistogramNameItem;
class KMXHistogramNumberItem;
class QWidget;

class KMXChartHistogramLayout {
public:
    KMXChartHistogramLayout(QWidget *view, int chartTop);
    virtual ~KMXChartHistogramLayout();
    KMXChartHistogramLayout(const KMXChartHistogramLayout &) = delete;
    KMXChartHistogramLayout &operator=(const KMXChartHistogramLayout &) = delete;

    // An owned source goes with the layout or when another one replaces it.
    void setDataSource(IKMXHistogramDataSource *source, bool owns);
    IKMXHistogramDataSource *dataSource() const { return m_source; }

    void rebuild();
    void relayout();
    void layoutNames();
    void layoutBars();
    void slotGeometry(int &left, int &slotWidth) const;
    void clearItems();

    // What the last rebuild made.
    int barCount() const { return m_items.size() / 2; }
    KMXHistogramNameItem *nameItem(int bar) const;
    KMXHistogramNumberItem *numberItem(int bar) const;
    double maximum() const { return m_maximum; }
    int chartTop() const { return m_chartTop; }

private:
    IKMXHistogramDataSource *m_source = nullptr;
    bool m_ownsSource = false;
    QVector<KMXHistogramItem *> m_items;
    // The values the items were built from, -1 where a bar has none.
    QVector<double> m_values;
    QVector<QColor> m_palette;
    double m_maximum = 0;
    double m_largest = 0;
    QPointer<QWidget> m_view;
    int m_chartTop;
};
