#pragma once
// The column chart of the comparison pages: title and unit, five grid lines, one coloured bar
// per entry with its value on top and its name below.
#include "kmxchartlegenddelegate.h"

#include <QWidget>

#include <memory>

class IKMXHistogramDataSource;
class KMXChartGridLines;
class KMXChartHistogramLayout;
class KMXChartTitleBar;

class KMXHistogramView : public QWidget, public KMXChartLegendDelegate {
    Q_OBJECT
public:
    KMXHistogramView(QWidget *parent, int chartTop);
    ~KMXHistogramView() override;

    // An owned source goes with the view or when another one replaces it.
    void setDataSource(IKMXHistogramDataSource *source, bool owns);
    IKMXHistogramDataSource *dataSource() const { return m_source; }
    void reloadData();

    void legendEntryClicked(int index) override;

    KMXChartTitleBar *titleBar() const { return m_titleBar.get(); }
    KMXChartGridLines *gridLines() const { return m_gridLines.get(); }
    KMXChartHistogramLayout *histogramLayout() const { return m_layout.get(); }
    int chartTop() const { return m_chartTop; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    IKMXHistogramDataSource *m_source = nullptr;
    bool m_ownsSource = true;
    std::unique_ptr<KMXChartTitleBar> m_titleBar;
    std::unique_ptr<KMXChartGridLines> m_gridLines;
    std::unique_ptr<KMXChartHistogramLayout> m_layout;
    int m_chartTop;
};
