#pragma once
// Page 0 of the main window: five picture entries, one per main task. The three index entries
// ask the job opener through the message centre and make the flow window when it answers with
// the job's uuid; the comparison and tax-reform entries choose their files themselves.
#include <QWidget>

class KMXClickLabel;
class QFrame;

class KMXCalculationMainwidget : public QWidget {
    Q_OBJECT
public:
    explicit KMXCalculationMainwidget(QWidget *parent = nullptr);
    ~KMXCalculationMainwidget() override;

    // The open-action error notice is still to come.
    bool isErrorNoticeArmed() const { return m_bErrorNoticeArmed; }

    QFrame *m_titleFrame = nullptr;
    KMXClickLabel *m_valuationCLabel = nullptr;
    KMXClickLabel *m_calculationCLabel = nullptr;
    KMXClickLabel *m_steelCLabel = nullptr;
    KMXClickLabel *m_rationCLabel = nullptr;
    KMXClickLabel *m_ygzLabel = nullptr;

Q_SIGNALS:
    void sig_openKCE5File(int kind);
    void sig_openKVQFile(int kind);
    void sig_openKRBFile(int kind);
    void sig_openCompare(int kind);
    void sig_setModMark(QObject *pBut, bool bMod);

public Q_SLOTS:
    void slot_openValuation();
    void slot_openCalculation();
    void slot_openSteel();
    void slot_openRation();
    void slot_openYGZ();
    void slot_openValuationWidget(const QString strUUID);
    void slot_openCaluaWidget(const QString strUUID);
    void slot_openSteelWidget(const QString strUUID);
    void slot_openLoadDlg();
    void slot_popOpenActionError(int type);
    void slot_openQQ();
    void slot_loginSuccess(bool ok);
    void slot_firstWebChanged();
    void slot_updateUrl();
    void slot_quitLogin();
    void slot_openCompareFileOk(const QString &winId, const QString &jobId, const QString &fileName, int count);

private:
    // The page's multi-file dialog; empty when it was not accepted.
    QStringList askForFiles(const QString &folder);
    QPoint centreOf() const;

    bool m_bErrorNoticeArmed = true;
};
