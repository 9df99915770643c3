#pragma once
// The main window as the comparisons meet it: a strip of comparison tabs in the title bar and a
// centre that holds the home pages and one page per comparison. A comparison opened by the job
// owner becomes a tab and the current page; its page and tab go when the comparison ends.
#include "kmxprojanalysisbasewidget.h"

#include <QString>

class KMXCenterBaseWidget;
class KMXTitleFrame;

class KMXNMain : public KMXProjAnalysisBaseWidget {
    Q_OBJECT
public:
    KMXNMain(QWidget *parent, bool opaque);
    ~KMXNMain() override;

    KMXCenterBaseWidget *centerBaseWidget() const { return m_pCenterBase; }
    KMXTitleFrame *titleFrame() const { return m_pTitleFrame; }

Q_SIGNALS:
    void sig_killCenterItermFocus();

public Q_SLOTS:
    void slot_openCompareFileOk(const QString &strCompareWinID, const QString &strThreadID, const QString &strFileName,
                                int nSelectFileNum);
    void slot_endCompareWidget(const QString &strCompareWinID);
    void slot_showCompareTab(const QString &strCompareWinID);
    // The page command "hxdb" of a result page.
    void slot_compareResultHttp(const QString &strUUid, const QString &strHttps);

protected:
    // Puts the centre, with home as its first page, into the window's centre area.
    KMXCenterBaseWidget *installCenterBase(QWidget *home);
    // The navigation state that fits the home pages once no comparison is in front.
    virtual int homeNavigationState() const { return 0; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeTitleFrame();

    KMXCenterBaseWidget *m_pCenterBase = nullptr;
    KMXTitleFrame *m_pTitleFrame = nullptr;
    bool m_bCompareRequestQueued = false;
};
