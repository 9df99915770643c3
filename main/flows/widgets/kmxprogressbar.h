#pragma once
// The blue strip at the top of a flow window: the progress of the window's one job, from the
// message centre's step-and-percent reports, with its step images; it can hold reports while the
// flow is paused and replay the last completed step when the job's thread starts again.
#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

class KMXProgressBar : public QFrame {
    Q_OBJECT
public:
    KMXProgressBar(const QString &uuid, QWidget *parent = nullptr);

    // The job the bar follows (the constructor's uuid until then).
    void addJob(const QString &uuid);
    // 1 pricing, 2 civil works, anything else rebar: the logo, colour and step images.
    virtual void setMode(int type);
    // The job goes again from its start (a retry): no progress, the first step's images, nothing
    // held from the attempt before.
    void restart();

    QString uuid() const { return m_strUuid; }
    int mode() const { return m_nType; }
    bool isShowing() const { return m_bShowing; }
    int value() const;
    QPushButton *cancelButton() const { return m_cancelButton; }

Q_SIGNALS:
    void sig_sendCalStepNum(const QString &uuid, int nStep, int nPercent);
    void sig_changeCalculation(const QString &uuid, int nstep);

public Q_SLOTS:
    // Virtual, so the pop-up's copy of the bar shows its own stages.
    virtual void slot_sendCalStepNum(const QString &uuid, int nStep, int nPercent);
    void slot_nextGetQueryData(const QString &uuid);
    virtual void slot_startGetTemplate(const QString &uuid);
    void slot_stopCalculation();
    void slot_stopCalculation(const QString &uuid);
    void slot_calStartThreat(const QString &uuid);
    void slot_goOn(const QString &uuid);

protected:
    void setImage(QLabel *label, const QString &image);
    void setChunkColour(const QString &rgb);

    QString m_strUuid;
    int m_nType = 1;
    bool m_bShowing = true;
    int m_nSavedStep = 0;
    int m_nSavedPercent = 0;

    QLabel *m_logoLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_firstStepLabel = nullptr;
    QLabel *m_secondStepLabel = nullptr;
    QLabel *m_selectfileLabel = nullptr;
    QLabel *m_makesureLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
