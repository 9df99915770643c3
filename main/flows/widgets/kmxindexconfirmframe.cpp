#include "flows/widgets/kmxindexconfirmframe.h"

#include "flows/quantity/kquantityflow.h"
#include "flows/widgets/kareatext.h"
#include "flows/widgets/kmxfacteditors.h"
#include "flows/valuation/kmxprotyframes.h"
#include "kmxclicklabel.h"
#include "kshellwindows.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"
#include "kvncommon/kvnfiguretext.h"

#include <QDebug>
#include <QEvent>
#include <QMouseEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {
const QString kLabelStyle = QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;");
const QString kMissing = QStringLiteral("信息缺失");

double areaValue(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}
} // namespace

KMXIndexConfirmFrame::KMXIndexConfirmFrame(const QString &uuid, const Flavour &flavour, QWidget *parent)
    : QFrame(parent), m_strUUID(uuid), m_flavour(flavour)
{
    installEventFilter(this);
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(this, &KMXIndexConfirmFrame::sig_clickNextBtn, board, &NoticeBoard::sig_clickedNextBtn);
        connect(this, &KMXIndexConfirmFrame::sig_startGetTemplate, board, &NoticeBoard::sig_startGetTemplate);
    }
    // The start goes to the job's bridge through the window, which knows whether the library still
    // holds the job's task.
}

void KMXIndexConfirmFrame::showCheck(const QString &uuid)
{
    if (uuid != m_strUUID)
        return;
    if (!g_mapFloorFromExtractor.contains(uuid) || !g_mapFloorFromExtractor.value(uuid))
        return;
    fill();
    buildPage();
    m_buildingWidget->setFloorMap(m_hashFloors);
}

void KMXIndexConfirmFrame::fill()
{
    const KFloorFromExtractor *check = g_mapFloorFromExtractor.value(m_strUUID);
    m_strProjName = check->m_strProjName;
    m_strFloorArea = check->m_strFloorArea;
    m_strUnderArea = check->m_strUnderArea;
    m_hashFloors.clear();
    FigureTotal floors, under;
    m_bHasUnder = false;
    // Keyed by the floor's place in the check's list, as the floor table reads it: a report's
    // own "Order" numbers may repeat or jump, the place never does.
    for (int i = 0; i < check->m_lstFloors.size(); ++i) {
        const KFloorRecord &floor = check->m_lstFloors.at(i);
        double area = areaValue(floor.m_strArea);
        QString areaText = floor.m_strArea;
        if (area < 1) {
            area = 0;
            areaText = m_flavour.smallFloorArea;
        }
        if (floor.m_nPos != 0)
            floors += area;
        if (floor.m_nPos == 2) {
            under += area;
            m_bHasUnder = true;
        }
        m_hashFloors.insert(i, {floor.m_strName, areaText, QString::number(floor.m_nPos), QString::number(floor.m_nID)});
    }
    m_dFloorTotal = floors.value();
    m_dUnderTotal = under.value();
}

QLabel *KMXIndexConfirmFrame::addLabel(const QString &text, int x, int y, const QString &style)
{
    auto *label = new QLabel(text, this);
    label->setStyleSheet(style.isEmpty() ? kLabelStyle : style);
    label->adjustSize();
    label->move(x, y);
    m_built.append(label);
    return label;
}

void KMXIndexConfirmFrame::buildPage()
{
    for (const QPointer<QWidget> &w : qAsConst(m_built))
        delete w.data();
    m_built.clear();

    setObjectName(QStringLiteral("treeframe"));
    setStyleSheet(QStringLiteral("QFrame#treeframe{border-image: url(:/images/Resources/treeframe-back.png);}"));

    QLabel *icon = addLabel(QString(), 80, 45, QStringLiteral("border-image: url(:/images/Resources/stell-1copy.png);"));
    icon->setFixedSize(26, 26);
    addLabel(QStringLiteral("请确认以下信息是否正确"), 116, 45, QStringLiteral("font: 13pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));
    auto *help = new KMXClickLabel(this);
    help->setText(QStringLiteral("如何使用"));
    help->setStyleSheet(QStringLiteral("font: 10pt; color: rgb(60, 157, 246);font-family:微软雅黑;"));
    help->setCursor(Qt::PointingHandCursor);
    help->move(704, 48);
    help->hide();
    m_built.append(help);
    auto *helpIcon = new KMXClickLabel(this);
    helpIcon->setFixedSize(15, 15);
    helpIcon->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/val-.png);"));
    helpIcon->setCursor(Qt::PointingHandCursor);
    helpIcon->move(756, 50);
    helpIcon->hide();
    m_built.append(helpIcon);

    m_nextButton = new QPushButton(this);
    m_nextButton->setObjectName(QStringLiteral("btn"));
    m_nextButton->setFixedSize(109, 139);
    m_nextButton->setStyleSheet(QStringLiteral("QPushButton#btn{border-image: url(%1);}QPushButton#btn:hover{border-image: url(%2);}")
                                    .arg(m_flavour.nextImage, m_flavour.nextHoverImage));
    m_nextButton->setCursor(Qt::PointingHandCursor);
    m_nextButton->move(860, 230);
    m_built.append(m_nextButton);

    addLabel(QStringLiteral("工程名称"), 115, 110);
    addLabel(QStringLiteral("工程分类"), 115, 180);
    addLabel(QStringLiteral("总建筑面积"), 100, 245);
    addLabel(QStringLiteral("地下建筑面积"), 430, 245);
    m_floorCaption = addLabel(QStringLiteral("楼层建筑面积"), 85, 320);

    m_nameFrame = new lineEditFrame(m_strProjName, QStringLiteral("点击修改工程名称"), false, QStringLiteral("工程名称"), this);
    m_nameFrame->move(180, 105);
    m_nameFrame->installEventFilter(this);
    m_built.append(m_nameFrame);

    m_strFloorArea = kflows::areaDisplayText(m_strFloorArea, &m_bFloorAreaMissing);
    m_strUnderArea = kflows::areaDisplayText(m_strUnderArea, &m_bUnderAreaMissing);

    m_buildingWidget = new KMXBuildingWidget(this);
    m_buildingWidget->move(180, 305);
    m_built.append(m_buildingWidget);

    m_promptLabel = new QLabel(this);
    m_promptLabel->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/promp-double.png);"));
    m_promptLabel->setFixedSize(307, 74);
    m_promptLabel->move(92, 270);
    m_promptLabel->hide();
    m_built.append(m_promptLabel);

    if (m_dFloorTotal >= 1e-6) {
        m_floorAreaFrame = new lineEditFrame(m_strFloorArea, this);
        m_underAreaFrame = new lineEditFrame(m_strUnderArea, this);
    } else {
        m_buildingWidget->hide();
        m_floorCaption->hide();
        m_floorAreaFrame = new lineEditFrame(m_strFloorArea, m_bFloorAreaMissing ? kMissing : QStringLiteral("点击修改"),
                                             m_bFloorAreaMissing, QString(), this);
        if (m_bFloorAreaMissing)
            m_promptLabel->show();
        m_underAreaFrame = new lineEditFrame(m_strUnderArea, QStringLiteral("点击修改"), false, QStringLiteral("bottom"), this);
    }
    for (lineEditFrame *area : {m_floorAreaFrame, m_underAreaFrame}) {
        area->setNumberMode(true);
        area->setFixedSize(220, 30);
        m_built.append(area);
    }
    m_floorAreaFrame->move(180, 240);
    m_underAreaFrame->move(521, 240);

    const QString remembered = rememberedCategory();
    const QString name = remembered.isEmpty() ? QString() : g_mapProjCategoryLevel2.value(remembered);
    if (!name.isEmpty())
        m_categoryFrame = new KMXProtypeLabelFrame(m_strUUID, name, QStringLiteral("点击修改详细分类"), false, this);
    else
        m_categoryFrame = new KMXProtypeLabelFrame(m_strUUID, QStringLiteral("点击选择分类"), kMissing, true, this);
    m_categoryFrame->setDropDownHeight(288);
    m_categoryFrame->move(180, 175);
    m_categoryFrame->installEventFilter(this);
    m_built.append(m_categoryFrame);

    connect(m_floorAreaFrame, &lineEditFrame::sig_noProarea, this, &KMXIndexConfirmFrame::slot_HidepromptLabel);
    if (NoticeBoard *board = g_pNoticeBoard)
        connect(board, &NoticeBoard::sig_changedAreaNum, m_floorAreaFrame, &lineEditFrame::slot_setLineText);
    connect(m_nextButton, &QPushButton::clicked, this, &KMXIndexConfirmFrame::slot_checkInfo);
    connect(m_buildingWidget, &KMXBuildingWidget::sig_changedFloorItemArea, this, &KMXIndexConfirmFrame::slot_changedFloorItemArea);
    connect(m_buildingWidget, &KMXBuildingWidget::sig_changedBaseFloorItemArea, this,
            &KMXIndexConfirmFrame::slot_changedBaseFloorItemArea);
    // The category picker opens over the floor table.
    m_categoryFrame->raise();
    watchParts();
}

void KMXIndexConfirmFrame::slot_HidepromptLabel(bool show)
{
    if (m_promptLabel)
        m_promptLabel->setVisible(show);
}

void KMXIndexConfirmFrame::slot_changedFloorItemArea(int, double dArea, double)
{
    // A hidden table holds no areas: the fields are the user's to type.
    if (!m_floorAreaFrame || !m_buildingWidget || m_buildingWidget->isHidden())
        return;
    m_floorAreaFrame->editor()->setText(figureText(dArea, 3) + QStringLiteral("m2"));
    if (m_promptLabel)
        m_promptLabel->setVisible(dArea == 0);
}

void KMXIndexConfirmFrame::slot_changedBaseFloorItemArea(int, double dArea, double)
{
    if (m_underAreaFrame && m_buildingWidget && !m_buildingWidget->isHidden())
        m_underAreaFrame->editor()->setText(figureText(dArea, 3) + QStringLiteral("m2"));
}

void KMXIndexConfirmFrame::slot_checkInfo()
{
    if (!m_nameFrame)
        return;
    // A hidden table holds only floors without areas: the user gives the totals instead. A shown
    // one gives them: the sums of its rows as they are now, its open cell taken first, whatever
    // was typed, refused or filled before.
    if (!m_buildingWidget->isHidden()) {
        m_buildingWidget->commitEditor();
        if (!m_buildingWidget->checkAreas())
            return;
        const KMXBuildingWidget::Totals totals = m_buildingWidget->rowTotals();
        slot_changedFloorItemArea(0, totals.total, totals.under);
        slot_changedBaseFloorItemArea(0, totals.under, 0);
    }
    const QString floorText = kflows::withoutUnit(m_floorAreaFrame->valueText());
    const QString underText = kflows::withoutUnit(m_underAreaFrame->valueText());
    const QString category = m_categoryFrame->selectedText();

    const QString name = m_nameFrame->valueText();
    if (name.isEmpty() || areaValue(floorText) < 1e-7 || category.isEmpty() || !m_underAreaFrame->refusalText().isEmpty()) {
        KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(
            nullptr, QStringLiteral("科尔万造价罗盘"),
            kflows::incompleteFactsLines({m_nameFrame, m_floorAreaFrame, m_underAreaFrame}), 1);
        box->m_firstBtn->setStyleSheet(QStringLiteral(
            "QPushButton{border-image:url(:/images/Resources/oksub.png);}QPushButton:hover{border-image:url(:/images/Resources/oksub-hove.png);}"));
        box->m_firstBtn->setFixedSize(107, 35);
        box->setButtonPos(100, 95);
        const QPoint at = mapToGlobal(QPoint(0, 0));
        box->move(at.x() + width() / 2 - 177, at.y() + height() / 2 - 110);
        kshell::runModal(box);
        return;
    }

    recordChanges(name, floorText, underText);

    // The chooser keeps the level-1 name of the pick (a name holding "-" stays whole); a
    // pre-selected category has none: its text is "-" and the level-2 name, and its code is the
    // remembered one (the name alone may belong to another level-1 category too).
    const QString parent = m_categoryFrame->m_strParentName;
    const QString level2Name = kflows::chosenLevel2Name(category, parent);
    const QString remembered = rememberedCategory();
    const QString code = parent.isEmpty() && !remembered.isEmpty() && g_mapProjCategoryLevel2.value(remembered) == level2Name
                             ? remembered
                             : kflows::level2CategoryCode(level2Name, parent);
    keepCategory(code);

    QJsonObject task;
    task.insert(QStringLiteral("projid"), m_strUUID);
    task.insert(QStringLiteral("tenantid"), g_pUserInfo ? g_pUserInfo->m_strTenantId : QString());
    task.insert(QStringLiteral("name"), name);
    task.insert(QStringLiteral("floorarea"), floorText);
    task.insert(QStringLiteral("underarea"), underText);
    addAutoSave(task);
    task.insert(QStringLiteral("version"), g_strVersion);
    task.insert(QStringLiteral("categorycode"), code);
    QHash<int, QString> kindById;
    for (auto it = m_hashFloors.constBegin(); it != m_hashFloors.constEnd(); ++it) {
        const int id = it->value(3).toInt();
        if (!kindById.contains(id))
            kindById.insert(id, it->value(2));
    }
    task.insert(QStringLiteral("floor"), kflows::startRequestFloors(m_buildingWidget->floorAreas(), kindById));

    const QString json = QString::fromUtf8(QJsonDocument(task).toJson(QJsonDocument::Compact));
    recordStart(name, json);

    Q_EMIT sig_clickNextBtn(m_strUUID, 2);
    Q_EMIT sig_startGetTemplate(m_strUUID);
    Q_EMIT sig_startExtractorKRBCalculate(m_strUUID, json);
}

void KMXIndexConfirmFrame::mouseReleaseEvent(QMouseEvent *event)
{
    setFocus(Qt::OtherFocusReason);
    QFrame::mouseReleaseEvent(event);
}

bool KMXIndexConfirmFrame::eventFilter(QObject *watched, QEvent *event)
{
    const bool tableShown = m_flavour.tableTakesAreasOnClick && m_buildingWidget && !m_buildingWidget->isHidden();
    if (m_categoryFrame && watched == m_categoryFrame) {
        if (event->type() == QEvent::MouseButtonRelease) {
            doUserBehavior(m_flavour.categoryClickEvent, QString());
            if (tableShown)
                m_buildingWidget->floorAreas();
        } else if (event->type() == QEvent::Leave && m_categoryFrame->height() > 60) {
            m_bCategoryOpened = true;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (m_bCategoryOpened && m_categoryFrame)
            m_categoryFrame->collapse();
        if (watched != m_buildingWidget && tableShown)
            m_buildingWidget->floorAreas();
    }
    return QFrame::eventFilter(watched, event);
}
