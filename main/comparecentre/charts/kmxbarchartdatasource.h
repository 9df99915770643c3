#pragma once
// What a bar chart asks of its page: rows (projects) by series (trades).
#include <QColor>
#include <QList>
#include <QString>

class KMXBarChartDataSource {
public:
    virtual ~KMXBarChartDataSource() = default;
    virtual int seriesCount() = 0;
    virtual QString seriesName(int series) = 0;
    virtual QColor seriesColor(int series) = 0;
    // hasValue false: the cell has no value, and 0 is returned.
    virtual double value(int row, int series, bool *hasValue) = 0;
    virtual int rowCount() = 0;
    virtual QString rowName(int row) = 0;

    // Implementations may keep their series colours here.
    QList<QColor> colors;
};
