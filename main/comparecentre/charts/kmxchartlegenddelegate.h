#pragma once
// Told when the user switches a legend entry.
class KMXChartLegendDelegate {
public:
    virtual ~KMXChartLegendDelegate() = default;
    virtual void legendEntryClicked(int index) = 0;
};
