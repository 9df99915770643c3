#pragma once
// The results of one comparison in three levels: the histogram of each project's total cost per
// square metre, the trade bar chart with the workbook export, and one item's detail. The tab's back
// button steps back through them.
#include <QString>
#include <QWidget>

class KMXCompareBarWidget;
class KMXCompareIndexDetail;
class KMXHistogramView;
class QPushButton;
class QStackedLayout;

class KMXCompareResultWidget : public QWidget {
    Q_OBJECT
public:
    KMXCompareResultWidget(const QString &compareWinId, QWidget *parent);
    ~KMXCompareResultWidget() override;

    QStackedLayout *stack() const { return m_pStackedLayout; }
    int currentPage() const;
    QPushButton *bottomButton() const { return m_startCompareBtn; }
    KMXHistogramView *histogramView() const { return m_pHistogramView; }
    KMXCompareBarWidget *barWidget() const { return m_pBarWidget; }
    KMXCompareIndexDetail *indexDetail() const { return m_pIndexDetail; }

Q_SIGNALS:
    void sig_changeCurrentWidget(const QString &struuid);
    void sig_changeendBtn(const QString &strUUid);
    void sig_endCompareWidget(const QString &strUUid);

public Q_SLOTS:
    void slot_returnWidget();
    void slot_changeResultWidget(const QString &strWidgetID, const QString &replyText);
    void slot_checkAllInfo();
    void slot_endCompare();
    void slot_exportCompareResult();
    void slot_selectItem(const QString &strElementCode);

private:
    QStackedLayout *m_pStackedLayout;
    QString m_strCompareWinID;
    QPushButton *m_startCompareBtn;
    KMXHistogramView *m_pHistogramView;
    KMXCompareBarWidget *m_pBarWidget;
    KMXCompareIndexDetail *m_pIndexDetail;
};
