/*
 * Builds a flow's title bar and keeps its icon, name and save button in step with the job. The
 * constructor shows a sample name and the icon for kind 1; setFlowKind changes the icon, and
 * showProjectName or showQuantityProjectName later bring in the real name. Because setFlowKind
 * writes the sample name back, it has to be called before the name is shown. The button styles and
 * the auto-save test are free functions that the result title uses as well.
 */
#include "kmxvalloadedtitle.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kflows {

// The selector names the object m_saveBtn, so the style takes effect only on a button with that
// object name.
QString saveButtonStyle()
{
    return QStringLiteral("QPushButton#m_saveBtn{border-image: url(:/images/Resources/savezb.png);}"
                          "QPushButton#m_saveBtn:hover{border-image: url(:/images/Resources/savezb-select.png);}");
}

QString editProjectButtonStyle()
{
    return QStringLiteral("QPushButton#m_saveBtn{border-image: url(:/images/Resources/editProj.png);}"
                          "QPushButton#m_saveBtn:hover{border-image: url(:/images/Resources/editProj-hover.png);}");
}

// With no user record the answer is false, so the save button stays on offer.
bool accountSavesAutomatically() { return g_pUserInfo && g_pUserInfo->m_bAutoSave; }

} // namespace kflows

namespace {
const QString kSampleName = QStringLiteral("山东地区.KCE4");
}

KMXValLoadedTitle::KMXValLoadedTitle(const QString &uuid, QWidget *parent) : QFrame(parent), m_strUuid(uuid)
{
    setObjectName(QStringLiteral("loadedfrmae"));
    setFixedHeight(77);
    setMinimumWidth(990);
    setStyleSheet(QStringLiteral("QFrame#loadedfrmae{background-color: rgb(60, 157, 246);}"));

    auto *left = new QFrame(this);
    left->setMinimumWidth(883);
    m_iconLabel = new QLabel(left);
    m_iconLabel->setObjectName(QStringLiteral("m_iconLabel"));
    m_iconLabel->setGeometry(30, 10, 57, 57);
    m_titleLabel = new QLabel(kSampleName, left);
    m_titleLabel->setObjectName(QStringLiteral("m_titleLabel"));
    m_titleLabel->setGeometry(107, 20, 600, 30);
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel#m_titleLabel{color: rgb(255, 255, 255);font: 12pt;font-family:微软雅黑;}"));

    auto *right = new QFrame(this);
    right->setFixedWidth(132);
    m_saveBtn = new QPushButton(right);
    m_saveBtn->setObjectName(QStringLiteral("m_saveBtn"));
    m_saveBtn->setFixedSize(107, 38);
    m_saveBtn->move(12, 20);
    m_saveBtn->setCursor(Qt::PointingHandCursor);
    m_saveBtn->setAutoDefault(false);
    m_saveBtn->setStyleSheet(kflows::saveButtonStyle());
    m_saveBtn->setVisible(!kflows::accountSavesAutomatically());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 20, 0);
    row->setSpacing(0);
    row->addWidget(left);
    row->addStretch();
    row->addWidget(right);
    setFlowKind(1);
}

void KMXValLoadedTitle::setFlowKind(int kind)
{
    m_nFlowKind = kind;
    QString image;
    if (kind == 1)
        image = QStringLiteral("valuationbutton.png");
    else if (kind == 2)
        image = QStringLiteral("calubuttont.png");
    else
        image = QStringLiteral("steelbtns.png");
    m_iconLabel->setStyleSheet(QStringLiteral("QLabel#m_iconLabel{border-image: url(:/images/Resources/%1);}").arg(image));
    m_titleLabel->setText(kSampleName);
}

void KMXValLoadedTitle::showName(const QString &name)
{
    // The label is 600 pixels wide, so a long name is shortened there and the tooltip keeps it
    // whole.
    m_titleLabel->setText(geteElidedText(m_titleLabel->font(), name, m_titleLabel->width()));
    m_titleLabel->setToolTip(name);
}

void KMXValLoadedTitle::showProjectName(const QString &uuid)
{
    if (uuid != m_strUuid || !g_pMapThreadData)
        return;
    KThreadData *data = g_pMapThreadData->value(uuid);
    if (!data || !data->matchResult)
        return;
    showName(data->matchResult->name);
    // The button becomes visible here even for an account that saves automatically, where the
    // constructor had hidden it; the edit look follows once the index is saved.
    m_saveBtn->setVisible(true);
    if (data->indexSaved)
        m_saveBtn->setStyleSheet(kflows::editProjectButtonStyle());
}

void KMXValLoadedTitle::showQuantityProjectName(const QString &uuid)
{
    showName(g_hashSteelCalProject.value(uuid));
    // Only a stored value of exactly "true" hides the button; a uuid without an entry leaves its
    // visibility as it was.
    if (g_hashSteelExtractorWidget.contains(uuid))
        m_saveBtn->setVisible(g_hashSteelExtractorWidget.value(uuid) != QStringLiteral("true"));
}
