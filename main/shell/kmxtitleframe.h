#pragma once
// The main window's strip of comparison tabs. A tab is added when a comparison opens and ended
// when the comparison's page closes; the close button of a tab asks, through the message centre,
// whether that comparison still runs.
#include <QFrame>
#include <QString>

class KMXTabBar;

class KMXTitleFrame : public QFrame {
    Q_OBJECT
public:
    explicit KMXTitleFrame(QWidget *parent = nullptr);
    ~KMXTitleFrame() override;

    // kind 0 a comparison, 1 and others the other job kinds (their icons only).
    void addJobTab(const QString &uuid, int kind, const QString &name);
    void endCompareTab(const QString &uuid);
    KMXTabBar *tabBar() const { return m_pTabBar; }

Q_SIGNALS:
    void sig_quitCompareTabIsRunningThread(const QString &strCompareWinID);
    // The user picked the tab of this comparison.
    void sig_showCompareTab(const QString &strCompareWinID);

private:
    KMXTabBar *m_pTabBar;
};
