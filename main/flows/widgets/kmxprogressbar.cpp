/*
 * Turns the step and percent reports of one job into a single bar from 0 to 100 and changes the
 * step images as stages finish. Board signals carry a job's uuid, and the slots that act on one
 * drop those of other jobs. After a stop, reports are held in one saved pair instead of drawn;
 * when the job's thread starts, the bar draws again, replays a held step that had reached 100 and
 * sends the board a number for it. The mode decides how the bar is divided: 20, 30 and 50 in mode
 * 1, 40 and 60 in the others.
 */
#include "kmxprogressbar.h"

#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace {
// %1 takes the label's object name, so a label needs its name before this style is applied.
const QString kCaptionStyle = QStringLiteral("QLabel#%1{color: rgb(238, 238, 238);font: 12pt;font-family:微软雅黑;}");

// trunc(percent x factor), in double precision.
int part(int percent, double factor) { return int(std::trunc(double(percent) * factor)); }
} // namespace

KMXProgressBar::KMXProgressBar(const QString &uuid, QWidget *parent) : QFrame(parent), m_strUuid(uuid)
{
    setObjectName(QStringLiteral("progressbarfrmae"));
    setFixedSize(990, 77);
    setStyleSheet(QStringLiteral("QFrame#progressbarfrmae{background-color: rgb(60, 157, 246);}"));

    m_logoLabel = new QLabel(this);
    m_logoLabel->setObjectName(QStringLiteral("m_logoLabel"));
    m_logoLabel->setGeometry(30, 10, 57, 57);
    setImage(m_logoLabel, QStringLiteral("valuationbutton.png"));

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("m_progressBar"));
    // The step images stand at the stage ends of mode 1: 20 percent of 766 is 153, so the first
    // stage ends at x = 87 + 153 = 240, and the second, at 50 percent, ends at 87 + 383 = 470.
    m_progressBar->setGeometry(87, 35, 766, 6);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    setChunkColour(QStringLiteral("251,176,64"));

    m_firstStepLabel = new QLabel(this);
    m_firstStepLabel->setObjectName(QStringLiteral("m_firstStepLabel"));
    m_firstStepLabel->setGeometry(240, 15, 43, 26);
    setImage(m_firstStepLabel, QStringLiteral("val-1.png"));

    m_secondStepLabel = new QLabel(this);
    m_secondStepLabel->setObjectName(QStringLiteral("m_secondStepLabel"));
    m_secondStepLabel->setGeometry(470, 15, 43, 26);
    setImage(m_secondStepLabel, QStringLiteral("val-20.png"));

    m_selectfileLabel = new QLabel(QStringLiteral("选择文件范围"), this);
    m_selectfileLabel->setObjectName(QStringLiteral("m_selectfileLabel"));
    m_selectfileLabel->move(218, 48);
    m_selectfileLabel->setStyleSheet(kCaptionStyle.arg(m_selectfileLabel->objectName()));

    m_makesureLabel = new QLabel(QStringLiteral("确认工程信息"), this);
    m_makesureLabel->setObjectName(QStringLiteral("m_makesureLabel"));
    m_makesureLabel->move(448, 48);
    m_makesureLabel->setStyleSheet(kCaptionStyle.arg(m_makesureLabel->objectName()));

    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
    m_cancelButton->setGeometry(851, 20, 107, 35);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    m_cancelButton->setStyleSheet(QStringLiteral(
        "QPushButton#m_cancelButton{border-image: url(:/images/Resources/calcelbtn-org.png);}"
        "QPushButton#m_cancelButton:hover{border-image: url(:/images/Resources/cancelbtn-mouse.png);}"));

    // The button's stop carries no uuid and needs none, as it pauses this bar only; the board's
    // stop further down is matched by uuid.
    connect(m_cancelButton, &QPushButton::clicked, this, QOverload<>::of(&KMXProgressBar::slot_stopCalculation));
    // Without a board the bar is still built, but no reports reach it through these connections.
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(this, &KMXProgressBar::sig_sendCalStepNum, board, &NoticeBoard::slot_sendCalStepNum);
        connect(board, QOverload<const QString &, int, int>::of(&NoticeBoard::sig_sendCalStepNum), this,
                &KMXProgressBar::slot_sendCalStepNum);
        connect(board, &NoticeBoard::sig_nextGetQueryData, this, &KMXProgressBar::slot_nextGetQueryData);
        connect(board, &NoticeBoard::sig_startGetTemplate, this, &KMXProgressBar::slot_startGetTemplate);
        connect(this, &KMXProgressBar::sig_changeCalculation, board, &NoticeBoard::sig_changeCalculation);
        connect(board, &NoticeBoard::sig_calStartThread, this, &KMXProgressBar::slot_calStartThreat);
        connect(board, &NoticeBoard::sig_stopCalculation, this,
                QOverload<const QString &>::of(&KMXProgressBar::slot_stopCalculation));
    }
}

void KMXProgressBar::addJob(const QString &uuid) { m_strUuid = uuid; }

int KMXProgressBar::value() const { return m_progressBar->value(); }

void KMXProgressBar::setImage(QLabel *label, const QString &image)
{
    label->setStyleSheet(QStringLiteral("QLabel#%1{border-image: url(:/images/Resources/%2);}").arg(label->objectName(), image));
}

void KMXProgressBar::setChunkColour(const QString &rgb)
{
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar#m_progressBar::chunk{background-color: rgb(%1);}").arg(rgb));
}

void KMXProgressBar::setMode(int type)
{
    m_nType = type;
    if (type == 1) {
        setImage(m_logoLabel, QStringLiteral("valuationbutton.png"));
        setChunkColour(QStringLiteral("251,176,64"));
        setImage(m_firstStepLabel, QStringLiteral("val-1.png"));
        m_firstStepLabel->move(240, 15);
        return;
    }
    const bool civil = type == 2;
    setImage(m_logoLabel, civil ? QStringLiteral("calubuttont.png") : QStringLiteral("steelbtns.png"));
    setChunkColour(civil ? QStringLiteral("121,189,35") : QStringLiteral("153,205,253"));
    setImage(m_firstStepLabel, civil ? QStringLiteral("cal-1.png") : QStringLiteral("steel-1.png"));
    // These modes have two stages, so the second step image and the file caption go, and the
    // remaining image spans the 40 percent mark at 87 + 306 = 393.
    m_firstStepLabel->move(375, 15);
    m_secondStepLabel->hide();
    m_selectfileLabel->hide();
    // On the line of the pricing flow's captions: lower, the title bar cuts its foot.
    m_makesureLabel->move(civil ? 365 : 355, 48);
}

void KMXProgressBar::restart()
{
    // Cleared so that the next thread start finds no finished step of the earlier attempt to
    // replay.
    m_nSavedStep = 0;
    m_nSavedPercent = 0;
    m_bShowing = true;
    m_progressBar->setValue(0);
    if (m_nType == 1)
        setImage(m_secondStepLabel, QStringLiteral("val-20.png"));
    // Puts the first step's image back; setMode is virtual, so a derived bar resets its own look
    // here.
    setMode(m_nType);
}

void KMXProgressBar::slot_sendCalStepNum(const QString &uuid, int nStep, int nPercent)
{
    if (uuid != m_strUuid)
        return;
    // Only the newest held report survives, each one overwriting the one before.
    if (!m_bShowing) {
        m_nSavedStep = nStep;
        m_nSavedPercent = nPercent;
        return;
    }
    if (m_nType == 1) {
        if (nStep == 0) {
            // A started stage shows at least 1: 4 percent gives 0.8, cut to 0, drawn as 1. The
            // image changes at 20, which 99 percent (19.8, cut to 19) does not reach.
            const int v = qMax(1, part(nPercent, 0.2));
            m_progressBar->setValue(v);
            if (v == 20)
                setImage(m_firstStepLabel, QStringLiteral("val-2.png"));
        } else if (nStep == 1) {
            const int b = part(nPercent, 0.3);
            m_progressBar->setValue(20 + b);
            if (b == 30)
                setImage(m_secondStepLabel, QStringLiteral("val-21.png"));
        } else {
            // Any step but 0 and 1 lands here, so a replayed step 3 at 100 gives 50 + 50 = 100.
            m_progressBar->setValue(50 + part(nPercent, 0.5));
        }
        return;
    }
    if (nStep == 0) {
        const int v = qMax(1, part(nPercent, 0.4));
        m_progressBar->setValue(v);
        if (v == 40)
            setImage(m_firstStepLabel, m_nType == 2 ? QStringLiteral("cal-11.png") : QStringLiteral("steel-2.png"));
    } else if (nStep == 1) {
        m_progressBar->setValue(40 + part(nPercent, 0.6));
    }
}

void KMXProgressBar::slot_nextGetQueryData(const QString &uuid)
{
    if (uuid == m_strUuid && m_nType == 1)
        setImage(m_firstStepLabel, QStringLiteral("val-ok.png"));
}

void KMXProgressBar::slot_startGetTemplate(const QString &uuid)
{
    if (uuid != m_strUuid)
        return;
    if (m_nType == 1)
        setImage(m_secondStepLabel, QStringLiteral("val-ok.png"));
    else
        setImage(m_firstStepLabel, m_nType == 2 ? QStringLiteral("cal-12.png") : QStringLiteral("steel-3.png"));
}

void KMXProgressBar::slot_stopCalculation() { m_bShowing = false; }

void KMXProgressBar::slot_stopCalculation(const QString &uuid)
{
    if (uuid == m_strUuid)
        m_bShowing = false;
}

void KMXProgressBar::slot_calStartThreat(const QString &uuid)
{
    if (uuid != m_strUuid)
        return;
    // Set before the replay below, where slot_sendCalStepNum would otherwise only save the report
    // again.
    m_bShowing = true;
    // A step held halfway is not replayed; the bar waits for the next report.
    if (m_nSavedPercent != 100)
        return;
    int replay = 0;
    // Held steps 0, 1 and 3 go to the board as 1, 2 and 3; a held step 2 ends here with nothing
    // drawn or sent.
    switch (m_nSavedStep) {
    case 0: replay = 1; break;
    case 1: replay = 2; break;
    case 3: replay = 3; break;
    default: return;
    }
    slot_sendCalStepNum(uuid, m_nSavedStep, 100);
    Q_EMIT sig_changeCalculation(uuid, replay);
}

void KMXProgressBar::slot_goOn(const QString &) {}
