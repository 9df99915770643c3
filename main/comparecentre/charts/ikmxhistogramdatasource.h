#pragma once
// What a histogram asks of the page that shows it.
#include <QColor>
#include <QString>
#include <QVector>

class IKMXHistogramDataSource {
public:
    virtual ~IKMXHistogramDataSource() = default;
    virtual int count() = 0;
    virtual QString name(int i) = 0;
    // -1: bar i has no value.
    virtual double value(int i) = 0;
    virtual QString title() = 0;
    virtual QString unit() = 0;
};

// The ten chart colours; entry i of a chart or legend uses colour i mod 10.
void fillChartPalette(QVector<QColor> &palette);
