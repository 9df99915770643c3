#pragma once
// The cost-profession index comparison of one comparison: for a trade, a bar chart with one row
// per project and one column per sub-trade or element, under a title strip and a legend of the
// columns. A legend click hides or shows a column; a bar click (when clickable) names its column.
#include "comparecentre/charts/kmxchartlegenddelegate.h"

#include <QString>
#include <QWidget>

#include <memory>

class KMXBarChart;
class KMXChartLegend;
class KMXChartTitleBar;
class KMXTradeColorFilterDataSource;
class KMXTradeDataSource;

class KMXCompareBarWidget : public QWidget, public KMXChartLegendDelegate {
    Q_OBJECT
public:
    KMXCompareBarWidget(QWidget *parent, const QString &windowId, bool clickable);
    ~KMXCompareBarWidget() override;

    void legendEntryClicked(int index) override;

    QString windowId() const { return m_strWindowId; }
    KMXBarChart *chart() const { return m_pChart; }
    KMXTradeDataSource *tradeDataSource() const { return m_pTradeSource.get(); }
    KMXTradeColorFilterDataSource *colorFilter() const { return m_pFilter.get(); }
    KMXChartTitleBar *titleBar() const { return m_pTitleBar.get(); }
    KMXChartLegend *legend() const { return m_pLegend; }

public Q_SLOTS:
    virtual void showTrade(const QString &trade);

Q_SIGNALS:
    void itemSelected(QString name);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Legend, chart and title bar at the widget's size.
    void layoutParts();

    QString m_strWindowId;
    KMXBarChart *m_pChart = nullptr;
    std::unique_ptr<KMXTradeDataSource> m_pTradeSource;
    std::unique_ptr<KMXTradeColorFilterDataSource> m_pFilter;
    std::unique_ptr<KMXChartTitleBar> m_pTitleBar;
    KMXChartLegend *m_pLegend = nullptr;
};
