/*
 * Draws the title bar of a loaded result and keeps its icon, file name and save button in step
 * with the job. The constructor lays out the normal look and then overrides it in KCE mode;
 * setKind resets the bar for a kind of flow, and setProject afterwards fills in the file name.
 * Children are placed by fixed positions rather than a layout, so the button has to be moved again
 * whenever the notice board reports a zoom.
 */
#include "kmxkce5valloadedtitle.h"

#include "kyjkce5basewindow.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "noticeboard.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString kPlaceholder = QStringLiteral("山东地区.KCE4");

QString iconLook(const QString &image)
{
    // The selector goes by object name, so it takes effect only on a label named m_iconLabel.
    return QStringLiteral("QLabel#m_iconLabel{border-image: url(:/images/Resources/%1);}").arg(image);
}

} // namespace

namespace kpopup {

QString saveIndicesLook()
{
    return QStringLiteral("QPushButton#m_saveBtn{border-image: url(:/images/Resources/KCE5-savezb.png);}"
                          "QPushButton#m_saveBtn:hover{border-image: url(:/images/Resources/KCE5-savezb-select.png);}");
}

QString editProjectLook()
{
    return QStringLiteral("QPushButton#m_saveBtn{border-image: url(:/images/Resources/KCE5-editProj.png);}"
                          "QPushButton#m_saveBtn:hover{border-image: url(:/images/Resources/KCE5-editProj-hover.png);}");
}

} // namespace kpopup

KMXKCE5ValLoadedTitle::KMXKCE5ValLoadedTitle(const QString &uuid, QWidget *parent) : QFrame(parent), m_strUuid(uuid)
{
    setObjectName(QStringLiteral("loadedfrmae"));
    setMinimumSize(990, 77);
    setStyleSheet(QStringLiteral("QFrame#loadedfrmae{background-color: rgb(60, 157, 246);}"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("m_iconLabel"));
    m_iconLabel->setFixedSize(57, 57);
    m_iconLabel->setStyleSheet(iconLook(QStringLiteral("valuationbutton.png")));
    m_iconLabel->move(30, 10);

    m_titleLabel = new QLabel(kPlaceholder, this);
    m_titleLabel->setObjectName(QStringLiteral("m_titleLabel"));
    m_titleLabel->setFixedHeight(30);
    m_titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_titleLabel->setFixedWidth(600);
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel#m_titleLabel{background-color: rgb(60, 157, 246);color:rgb(255,255,255);font: 10pt ;font-family:微软雅黑;}"));
    m_titleLabel->move(107, 25);

    m_saveBtn = new QPushButton(this);
    m_saveBtn->setObjectName(QStringLiteral("m_saveBtn"));
    m_saveBtn->setFixedSize(107, 38);
    m_saveBtn->setStyleSheet(QStringLiteral("QPushButton#m_saveBtn{border-image: url(:/images/Resources/savezb.png);}"
                                            "QPushButton#m_saveBtn:hover{border-image: url(:/images/Resources/savezb-select.png);}"));
    m_saveBtn->setCursor(Qt::PointingHandCursor);
    // Measured from the right edge: the minimum width of 990 puts the button at 859.
    // slot_widgetZoom repeats the same offset, so the two must change together.
    m_saveBtn->move(width() - 131, 20);
    m_saveBtn->setVisible(!g_pUserInfo->m_bAutoSave);

    if (g_pNoticeBoard)
        connect(g_pNoticeBoard, &NoticeBoard::sig_widgetZoom, this, &KMXKCE5ValLoadedTitle::slot_widgetZoom);

    // Runs last, since it replaces styles and positions set above. The button is shown here even
    // with automatic saving, but then it wears the edit-project look instead of the save look.
    if (kpopup::isKceMode()) {
        setStyleSheet(QStringLiteral("QFrame#loadedfrmae{background-color: rgb(67, 184, 228);}"));
        m_iconLabel->setStyleSheet(iconLook(QStringLiteral("KCE5-valuation.png")));
        m_titleLabel->setStyleSheet(QStringLiteral("QLabel#m_titleLabel{background-color: rgb(67, 184, 228);color:rgb(255,255,255);font: 10pt ;font-family:微软雅黑;}"));
        m_iconLabel->move(100, 5);
        m_titleLabel->move(177, 20);
        m_saveBtn->move(width() - 206, 20);
        m_saveBtn->show();
        writeTxtFile(g_strLogPathFileName, {QStringLiteral("g_pUserInfo->m_bAutoSave:") + QString::number(g_pUserInfo->m_bAutoSave ? 1 : 0)});
        m_saveBtn->setStyleSheet(g_pUserInfo->m_bAutoSave ? kpopup::editProjectLook() : kpopup::saveIndicesLook());
    }
}

void KMXKCE5ValLoadedTitle::setKind(int kind)
{
    // Resets the title as well, so a file name set by setProject is lost and setProject must be
    // called after this one.
    m_nKind = kind;
    if (kind == 1)
        m_iconLabel->setStyleSheet(iconLook(kpopup::isKceMode() ? QStringLiteral("KCE5-valuation.png") : QStringLiteral("valuationbutton.png")));
    else if (kind == 2)
        m_iconLabel->setStyleSheet(iconLook(QStringLiteral("calubuttont.png")));
    else
        m_iconLabel->setStyleSheet(iconLook(QStringLiteral("steelbtns.png")));
    m_titleLabel->setText(kPlaceholder);
}

void KMXKCE5ValLoadedTitle::setProject(const QString &uuid)
{
    if (uuid != m_strUuid)
        return;
    // A missing job map, an unknown job, a job without files or a null first file leaves the bar
    // as it was.
    KThreadData *job = g_pMapThreadData ? g_pMapThreadData->value(uuid) : nullptr;
    if (!job || job->fileDatas.isEmpty() || !job->fileDatas.begin().value())
        return;
    // A job may hold several files; the first in the map's order gives the title.
    m_titleLabel->setText(job->fileDatas.begin().value()->fileName);
    // Without automatic saving the button is shown. With it the button is hidden, except in KCE
    // mode, where it stays as the constructor left it because it then serves for editing the
    // project.
    if (!g_pUserInfo->m_bAutoSave)
        m_saveBtn->show();
    else if (!kpopup::isKceMode())
        m_saveBtn->hide();
}

void KMXKCE5ValLoadedTitle::slot_widgetZoom(bool)
{
    // The offset is from the right edge, 206 in KCE mode and 131 otherwise, as in the constructor;
    // the new width alone decides the place, not the argument.
    m_saveBtn->move(width() - (kpopup::isKceMode() ? 206 : 131), 20);
}
