#pragma once
// The entries a legend shows.
#include <QString>

class KMXChartLegendDataSource {
public:
    virtual ~KMXChartLegendDataSource() = default;
    virtual int count() = 0;
    virtual QString text(int i) = 0;
};
