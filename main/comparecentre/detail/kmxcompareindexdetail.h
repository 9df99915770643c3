#pragma once
// The detail of one bar-chart item in two views, one visible at a time: the bill-item window (the
// item's price indices per project) and the quantity window (the item's quantity indices, and a
// histogram of the chosen one). A switch in each flips to the other.
#include "kmxcomparebarwidget.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class KMXChartGridLines;
class KMXChartHistogramLayout;
class KMXChartTitleBar;
class KMXHistogramIndexDataSource;
class KMXIndexItem;
class KMXQuantityIndexItemDataSource;
class QPushButton;
class QStackedLayout;

class KMXCompareSwitch : public QLabel {
    Q_OBJECT
public:
    explicit KMXCompareSwitch(QWidget *parent);
    ~KMXCompareSwitch() override;

    // The knob at the right end of the track, or the left; a click does not move it.
    void setKnob(bool right);

    QLabel *knob() const;
    QPushButton *track() const;
    QLabel *leftCaption() const;
    QLabel *rightCaption() const;

Q_SIGNALS:
    void statusChanged(int status);

public Q_SLOTS:
    void switchStatus();

private:
    QPointer<QLabel> m_pLeft;
    QPointer<QLabel> m_pRight;
    QPointer<QLabel> m_pKnob;
    QPointer<QPushButton> m_pTrack;
};

class KMXCompareFbfxWindow : public KMXCompareBarWidget {
    Q_OBJECT
public:
    KMXCompareFbfxWindow(QWidget *parent, const QString &compareWinId, bool clickable);
    ~KMXCompareFbfxWindow() override;

    void showTrade(const QString &item) override;
    KMXCompareSwitch *switcher() const { return m_pSwitch; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    KMXCompareSwitch *m_pSwitch = nullptr;
    QString m_strCompareWinId;
};

class KMXCompareKVQWindow : public QWidget {
    Q_OBJECT
public:
    // Made without a parent; the detail's stack adopts it.
    KMXCompareKVQWindow(QWidget *parent, const QString &compareWinId);
    ~KMXCompareKVQWindow() override;

    KMXQuantityIndexItemDataSource *indexDataSource() const { return m_pIndexSource.get(); }
    KMXIndexItem *indexList() const { return m_pIndexItem.get(); }
    KMXCompareSwitch *switcher() const { return m_pSwitch; }
    KMXChartHistogramLayout *histogramLayout() const { return m_pHistogram.get(); }
    KMXChartTitleBar *titleBar() const { return m_pTitleBar.get(); }
    KMXHistogramIndexDataSource *histogramDataSource() const { return m_pHistogramSource; }

public Q_SLOTS:
    void onSelectIndex(QString &indexName);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_strCompareWinId;
    std::unique_ptr<KMXQuantityIndexItemDataSource> m_pIndexSource;
    std::unique_ptr<KMXIndexItem> m_pIndexItem;
    KMXCompareSwitch *m_pSwitch = nullptr;
    std::unique_ptr<KMXChartHistogramLayout> m_pHistogram;
    std::unique_ptr<KMXChartTitleBar> m_pTitleBar;
    std::unique_ptr<KMXChartGridLines> m_pGridLines;
    // Owned by the histogram layout.
    KMXHistogramIndexDataSource *m_pHistogramSource = nullptr;
};

class KMXCompareIndexDetail : public QWidget {
    Q_OBJECT
public:
    KMXCompareIndexDetail(QWidget *parent, const QString &compareWinId);
    ~KMXCompareIndexDetail() override;

    // Shows an item the user clicked in the comparison's bar chart.
    void selectItem(const QString &item);

    KMXCompareFbfxWindow *fbfxWindow() const { return m_pFbfx; }
    KMXCompareKVQWindow *kvqWindow() const { return m_pKVQ; }
    QStackedLayout *stack() const { return m_pStack; }

public Q_SLOTS:
    void onSwitcherChanged(int nStatus);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_strCompareWinId;
    QStackedLayout *m_pStack = nullptr;
    KMXCompareFbfxWindow *m_pFbfx = nullptr;
    KMXCompareKVQWindow *m_pKVQ = nullptr;
};
