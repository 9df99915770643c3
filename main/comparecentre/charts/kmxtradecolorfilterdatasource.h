#pragma once
// The series of another bar-chart source that are switched on, in the source's order.
#include "kmxbarchartdatasource.h"

#include <QMap>

class KMXTradeColorFilterDataSource : public KMXBarChartDataSource {
public:
    // The source is not owned.
    explicit KMXTradeColorFilterDataSource(KMXBarChartDataSource *source);

    int seriesCount() override;
    QString seriesName(int series) override;
    QColor seriesColor(int series) override;
    double value(int row, int series, bool *hasValue) override;
    int rowCount() override;
    QString rowName(int row) override;

    virtual int totalCount();
    virtual void setShown(int series, bool shown);
    // An index not known yet is entered as not shown.
    virtual bool isShown(int series);

    // Every series of the source shown again.
    void reset();

private:
    // The source's index of shown series i, -1 when there is none.
    int sourceIndex(int series) const;

    KMXBarChartDataSource *m_source;
    QMap<int, bool> m_shown;
};
