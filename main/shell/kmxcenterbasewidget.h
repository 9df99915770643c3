#pragma once
// The main window's centre: the home pages first, then one page per open comparison, recorded by
// the comparison window id.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class KMXCompareTabWidget;
class QStackedLayout;

class KMXCenterBaseWidget : public QWidget {
    Q_OBJECT
public:
    // home becomes the first page; the centre owns it.
    KMXCenterBaseWidget(QWidget *home, QWidget *parent);
    ~KMXCenterBaseWidget() override;

    QWidget *homePage() const { return m_pHome; }
    QStackedLayout *stack() const { return m_pStackedLayout; }
    // Null when no page is recorded for the id.
    KMXCompareTabWidget *compareTab(const QString &strCompareWinID) const { return m_mapCompareTab.value(strCompareWinID); }
    int compareTabCount() const { return m_mapCompareTab.size(); }
    QStringList compareTabIds() const { return m_mapCompareTab.keys(); }
    void showHome();
    // False when no page is recorded for the id.
    bool showCompareTab(const QString &strCompareWinID);

Q_SIGNALS:
    void sig_startCompareProjThread(const QString &strUUid, const QString &strthreadid, const QString &strfilename, int count);

public Q_SLOTS:
    void slot_openCompareFileOk(const QString &strCompareWinID, const QString &strThreadID, const QString &strFileName,
                                int nSelectFileNum);
    void slot_endCompareWidget(const QString &strUUid);

private:
    QStackedLayout *m_pStackedLayout;
    QWidget *m_pHome;
    QMap<QString, KMXCompareTabWidget *> m_mapCompareTab;
};
