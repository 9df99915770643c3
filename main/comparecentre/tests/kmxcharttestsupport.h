#pragma once
// What the chart tests share: one application for the process, small data sources, and pixel
// reading from a grabbed widget.
#include "comparecentre/charts/ikmxhistogramdatasource.h"
#include "comparecentre/charts/kmxbarchartdatasource.h"
#include "comparecentre/charts/kmxchartlegenddatasource.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QtGlobal>
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace charttest {

inline void initApplication() { ktest::application<QApplication>("comparecentre_tests"); }

struct Histogram : IKMXHistogramDataSource {
    QStringList names;
    QVector<double> values;
    QString titleText = QStringLiteral("工程总单方对比");
    QString unitText = QStringLiteral("（元/m2）");
    int *deleted = nullptr;
    // A count that differs from the data, as a source does that changed without a rebuild.
    int countOverride = -1;

    Histogram(QStringList n, QVector<double> v) : names(std::move(n)), values(std::move(v)) {}
    ~Histogram() override
    {
        if (deleted)
            ++*deleted;
    }
    int count() override { return countOverride >= 0 ? countOverride : values.size(); }
    QString name(int i) override { return names.value(i); }
    double value(int i) override { return values.value(i, -1); }
    QString title() override { return titleText; }
    QString unit() override { return unitText; }
};

struct Legend : KMXChartLegendDataSource {
    QStringList texts;
    int countOverride = -1;
    int *deleted = nullptr;
    explicit Legend(QStringList t) : texts(std::move(t)) {}
    ~Legend() override
    {
        if (deleted)
            ++*deleted;
    }
    int count() override { return countOverride >= 0 ? countOverride : texts.size(); }
    QString text(int i) override { return texts.value(i); }
};

struct Cell {
    double value;
    bool hasValue;
};

struct Bars : KMXBarChartDataSource {
    QStringList rows;
    QStringList series;
    QVector<QColor> colours;
    QVector<QVector<Cell>> cells; // [row][series]
    int *deleted = nullptr;
    ~Bars() override
    {
        if (deleted)
            ++*deleted;
    }
    int seriesCount() override { return series.size(); }
    QString seriesName(int s) override { return series.value(s); }
    QColor seriesColor(int s) override { return colours.value(s, QColor(0x926000)); }
    double value(int r, int s, bool *hasValue) override
    {
        const Cell c = cells.value(r).value(s, Cell{0, false});
        if (hasValue)
            *hasValue = c.hasValue;
        return c.value;
    }
    int rowCount() override { return rows.size(); }
    QString rowName(int r) override { return rows.value(r); }
};

inline QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y)).toRgb();
}

inline QImage grabImage(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// True when no lone surrogate is left in a text.
inline bool wholeSurrogates(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// What Qt logs about the style while it lives: an image asked for that cannot be made ("pixmap")
// and a style the style-sheet reader refuses (QCssParser); every message still reaches the handler
// before it.
class StyleComplaints {
public:
    StyleComplaints()
    {
        texts().clear();
        previous() = qInstallMessageHandler(&StyleComplaints::handle);
    }
    ~StyleComplaints() { qInstallMessageHandler(previous()); }
    StyleComplaints(const StyleComplaints &) = delete;
    StyleComplaints &operator=(const StyleComplaints &) = delete;
    // Those logged since it was made.
    static QStringList &texts()
    {
        static QStringList complaints;
        return complaints;
    }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.contains(QLatin1String("pixmap")) || text.contains(QLatin1String("QCssParser")))
            texts() << text;
        if (previous())
            previous()(type, context, text);
    }
};

} // namespace charttest
