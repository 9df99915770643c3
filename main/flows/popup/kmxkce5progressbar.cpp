/*
 * Puts the pricing program's look on the inherited flow bar, whose labels, bar and button the base
 * class provides. The constructor and the overrides let the base do its work first and then change
 * pictures and positions, mostly only in KCE mode. Both step slots pass over signals for another
 * job's uuid or for a flow type other than 1.
 */
#include "kmxkce5progressbar.h"

#include "kyjkce5basewindow.h"
#include "kmxkce5widgets.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

KMXKCE5ProgressBar::KMXKCE5ProgressBar(const QString &uuid, QWidget *parent) : KMXProgressBar(uuid, parent)
{
    kpopup::initPopupResources();
    m_selectfileLabel->move(m_selectfileLabel->x(), 51);
    m_makesureLabel->move(m_makesureLabel->x(), 51);
    if (kpopup::isKceMode())
        applyKceLook();
}

void KMXKCE5ProgressBar::applyKceLook()
{
    setStyleSheet(QStringLiteral("QFrame#progressbarfrmae{background-color: rgb(67, 184, 228);}"));
    setImage(m_logoLabel, QStringLiteral("KCE5-valuation.png"));
    m_logoLabel->move(100, 5);
    m_progressBar->setGeometry(157, 30, 628, 6);
    m_firstStepLabel->hide();
    m_selectfileLabel->hide();
    setImage(m_secondStepLabel, QStringLiteral("KCE5-progress2.png"));
    m_secondStepLabel->move(471, 10);
    m_makesureLabel->move(456, 46);
    m_cancelButton->move(783, 15);
}

void KMXKCE5ProgressBar::setMode(int type)
{
    KMXProgressBar::setMode(type);
    // Comes after the base call so that this logo is the one left standing for type 1.
    if (type == 1 && kpopup::isKceMode())
        setImage(m_logoLabel, QStringLiteral("KCE5-valuation.png"));
}

void KMXKCE5ProgressBar::slot_sendCalStepNum(const QString &uuid, int nStep, int nPercent)
{
    // Only the pricing stages are shown here; other flow types change nothing.
    if (uuid != m_strUuid || m_nType != 1)
        return;
    // Read before the base call, so the test below uses the state from before this step.
    const bool showing = m_bShowing;
    KMXProgressBar::slot_sendCalStepNum(uuid, nStep, nPercent);
    // The cut-off product is 30 from 100 percent on: 99 gives 29.7, cut to 29, and 100 gives 30.
    if (showing && nStep == 1 && int(std::trunc(double(nPercent) * 0.3)) == 30 && kpopup::isKceMode())
        setImage(m_secondStepLabel, QStringLiteral("KCE5-progress2-stop.png"));
}

void KMXKCE5ProgressBar::slot_startGetTemplate(const QString &uuid)
{
    if (uuid != m_strUuid || m_nType != 1)
        return;
    setImage(m_secondStepLabel, QStringLiteral("val-ok.png"));
    if (kpopup::isKceMode())
        setImage(m_secondStepLabel, QStringLiteral("KCE5-progress2-ok.png"));
}
