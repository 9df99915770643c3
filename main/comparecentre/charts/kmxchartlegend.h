#pragma once
// The legend above a bar chart: per entry a rounded colour box and the entry's name, in one or
// two centred rows. A click on either switches the entry off (grey box) or on again and tells
// the delegate.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVector>

class KMXChartLegendDataSource;
class KMXChartLegendDelegate;
class QLabel;
class QWebView;
class QWidget;

class KMXChartLegend : public QObject {
    Q_OBJECT
public:
    KMXChartLegend(QObject *parent, QWidget *owner);
    ~KMXChartLegend() override;

    // An owned source goes with the legend or when another one replaces it.
    void setDataSource(KMXChartLegendDataSource *source, bool owns);
    KMXChartLegendDataSource *dataSource() const { return m_source; }
    void setDelegate(KMXChartLegendDelegate *delegate) { m_delegate = delegate; }
    void reloadData();
    void layout();

    // The colour-box page in a colour.
    static QString boxPage(const QColor &colour);
    static QColor offColour() { return QColor(0xcd, 0xcd, 0xcd); }

    int entryCount() const { return m_labels.size(); }
    QLabel *label(int i) const;
    QWebView *box(int i) const;
    QColor currentColour(int i) const { return m_colours.value(i); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutRow(int from, int to, int y);
    void toggleEntry(int i);
    void setBoxColour(QWebView *box, const QColor &colour);
    void clearEntries();

    QPointer<QWidget> m_owner;
    QList<QPointer<QLabel>> m_labels;
    KMXChartLegendDataSource *m_source = nullptr;
    bool m_ownsSource = true;
    KMXChartLegendDelegate *m_delegate = nullptr;
    QVector<QColor> m_palette;
    QList<QPointer<QWebView>> m_boxes;
    QVector<QColor> m_colours;
};
