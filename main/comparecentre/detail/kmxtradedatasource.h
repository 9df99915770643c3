#pragma once
// The cost-profession bar chart's data: one row per project of a comparison, one series per
// sub-trade or element of the loaded trade, each cell the project's summed price index. The
// same object is the chart's legend source.
#include "comparecentre/charts/kmxbarchartdatasource.h"
#include "comparecentre/charts/kmxchartlegenddatasource.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class KMatchResultChildRecord;

class KMXTradeDataSource : public KMXBarChartDataSource, public KMXChartLegendDataSource {
public:
    explicit KMXTradeDataSource(const QString &windowId);

    // Reads the comparison's job data again.
    void loadTrade(const QString &trade);
    QString trade() const { return m_strTrade; }
    QStringList rows() const { return m_lstRows; }

    int seriesCount() override;
    QString seriesName(int series) override;
    QColor seriesColor(int series) override;
    double value(int row, int series, bool *hasValue) override;
    int rowCount() override;
    QString rowName(int row) override;

    int count() override;
    QString text(int i) override;

private:
    using Records = QList<KMatchResultChildRecord *>;
    struct Sum {
        double value = 0;
        bool found = false;
    };

    QStringList seriesNamesOfTrade(const QString &trade, const Records &records, int category);
    bool hasLeafUnder(const QString &code, const Records &records, int category, QSet<QString> &path);
    Sum sumUnder(const QString &code, const Records &records, int category, QSet<QString> &path, QHash<QString, Sum> &done);
    void sortSeries();

    QString m_strWindowId;
    QStringList m_lstRows;
    QMap<int, QString> m_mapSeries;
    QHash<QString, QHash<QString, double>> m_hashValues;
    QString m_strTrade;
};
