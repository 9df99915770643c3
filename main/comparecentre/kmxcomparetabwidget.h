#pragma once
// The main window's page of one comparison: a title strip with the current step and the end or
// back button, over a stack of the comparison centre and the result widget. A running comparison
// is ended only once the user confirms.
#include <QPointer>
#include <QString>
#include <QWidget>

class KMXCompareCenterWidget;
class KMXCompareResultWidget;
class KMXHXDBConfirmDlg;
class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;

class KMXCompareTabWidget : public QWidget {
    Q_OBJECT
public:
    KMXCompareTabWidget(const QString &compareWinId, QWidget *parent);
    ~KMXCompareTabWidget() override;

    QString compareWinId() const { return m_strCompareWinID; }
    QStackedLayout *stack() const { return m_pStackedLayout; }
    QFrame *titleFrame() const { return m_pTitleFrame; }
    QLabel *stepLabel() const { return m_stepNameLabel; }
    QLabel *separatorLabel() const { return titlethreadLabel; }
    QPushButton *endButton() const { return m_endBtn; }
    KMXCompareCenterWidget *centerWidget() const { return m_pCenterWidget; }
    KMXCompareResultWidget *resultWidget() const { return m_pResultWidget; }
    // The last confirmation shown; null before, and once it has closed.
    KMXHXDBConfirmDlg *confirmDialog() const;

Q_SIGNALS:
    void sig_endCompareDlg(const QString &strUUid);

public Q_SLOTS:
    void slot_compareAllAnalysisEnd(const QString &strCompareWinID);
    void slot_changeTitleName(const QString &strUUid);
    void slot_changeName(const QString &strUUid);
    void slot_changeTitle(const QString &struuid);
    void slot_changeResultFrame(const QString &strUUid);
    void slot_endCompareDlg();
    void slot_endComfirm(const QString &strUUid, const QString &strThreadid);
    void slot_changeCurrentWidget(const QString &struuid);
    void slot_changEndBtn(const QString &strUUid);
    void slot_resultEndCompare(const QString &strUUid);
    void slot_isRunningTread(const QString &strCompareWinID, bool bisRuning);
    void slot_endCompare_md();
    void slot_returnpre_md();
    void slot_test();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setStepText(const QString &text);
    void connectEndRole(bool connectIt);

    QStackedLayout *m_pStackedLayout;
    QString m_strCompareWinID;
    QLabel *m_stepNameLabel;
    QPushButton *m_endBtn;
    KMXCompareCenterWidget *m_pCenterWidget;
    QLabel *titlethreadLabel;
    QPointer<KMXHXDBConfirmDlg> m_pConfirmDlg;
    KMXCompareResultWidget *m_pResultWidget;
    QFrame *m_pTitleFrame;
};
