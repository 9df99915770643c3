/*
 * Lets the user confirm a pricing job's name, category and area before the flow goes on. buildPage
 * fills the fields from the job's first bid node, or in KCE mode partly from what the calling
 * program handed over, and keeps the chosen category names and the unit in members. A category
 * picked later arrives through the notice board and renews those members. slot_checkInfo reads the
 * fields back, writes them into the job and sends the signals that start the next step. The job is
 * looked up by uuid each time, and signals for other uuids are passed over.
 */
#include "kmxkce5valuaconfirmframe.h"

#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kmxclicklabel.h"
#include "kmxkce5valuawidget.h"
#include "kshellwindows.h"
#include "kyjkce5basewindow.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard.h"
#include "kvncommon/kvnfiguretext.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

namespace {

const QString kCaptionStyle = QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;");

KThreadData *jobOf(const QString &uuid) { return g_pMapThreadData ? g_pMapThreadData->value(uuid) : nullptr; }

// Gives null as soon as one step of the path is missing: the job, its files, the first file or
// that file's nodes. Callers therefore need to test only the result.
KBidNodeData *firstBidNode(KThreadData *job)
{
    if (!job || job->fileDatas.isEmpty())
        return nullptr;
    KKCEFileData *file = job->fileDatas.begin().value();
    if (!file || file->bidNodes.isEmpty())
        return nullptr;
    return file->bidNodes.begin().value();
}

template <typename Map>
QString keyOfValue(const Map &map, const QString &value)
{
    // A search backwards through the map, from name to code. The first match in the map's order
    // wins, and an empty string means that no key has this value.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == value)
            return it.key();
    }
    return QString();
}

QLabel *placed(QWidget *parent, const QString &text, const QString &style, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    // The style has to be set first, as it decides the font that the label's size is worked out
    // from.
    label->adjustSize();
    label->move(x, y);
    return label;
}

} // namespace

namespace kpopup {

// Guesses the category from the keyword that stands furthest right in the project name. The
// keyword leads to a code, and the code to the level 2 name. The result is empty when no keyword
// occurs or its code has no name.
QString categoryFromName(const QString &projectName)
{
    const QMap<QString, QString> keywords = g_mapProjKeyword.snapshot();
    int bestAt = -1;
    QString bestKey;
    for (auto it = keywords.cbegin(); it != keywords.cend(); ++it) {
        // An empty key would be found near the end of a name and could beat a real keyword.
        if (it.key().isEmpty())
            continue;
        const int at = projectName.lastIndexOf(it.key());
        // With equal positions the later key wins. Two keys found at one place share their
        // beginning and the map sorts the shorter first, so the longer wins: in "xABC" both "AB"
        // and "ABC" stand at 1, and "ABC" is kept.
        if (at >= 0 && at >= bestAt) {
            bestAt = at;
            bestKey = it.key();
        }
    }
    if (bestAt < 0)
        return QString();
    return g_mapProjCategoryLevel2.value(keywords.value(bestKey), QStringLiteral(""));
}

QString parentCategory(const QString &level2Name)
{
    const QMap<QString, QStringList> categories = g_mapProjCategory.snapshot();
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        // Keys have the form code, hyphen, name, so "01-X" gives "X"; a key without a hyphen gives
        // an empty string.
        if (it.value().contains(level2Name))
            return it.key().split(QLatin1Char('-')).value(1);
    }
    return QString();
}

// Gives the area with the unit that belongs to the job's category code. Without a bid node,
// without a unit table or with an entry that is not a pair, the answer is "0.00m2", which
// buildPage treats as a missing area.
QString areaTextOf(const QString &uuid)
{
    const QString unknown = QStringLiteral("0.00m2");
    KThreadData *job = jobOf(uuid);
    KBidNodeData *node = firstBidNode(job);
    if (!node)
        return unknown;
    const QString number = figureText(node->floorArea, 2);
    if (g_mapProjTypeUint.isEmpty())
        return unknown;
    // The job needs no null test here, because a node was found through it. Without a match result
    // the code is empty and is looked up like any other.
    const QString code = job->matchResult ? job->matchResult->categorycode1 : QString();
    // A code that the table does not know keeps its figure and is counted in square metres.
    if (!g_mapProjTypeUint.contains(code))
        return number + QStringLiteral("m2");
    const QStringList entry = g_mapProjTypeUint.value(code);
    if (entry.size() != 2)
        return unknown;
    const QString unit = entry.at(1);
    // Compared with a narrow band, not with 0, so that a rounding remainder also counts as no
    // area.
    if (node->floorArea > -0.0000001 && node->floorArea < 0.000001)
        return QStringLiteral("0.00") + unit;
    return number + unit;
}

} // namespace kpopup

KMXKCE5ValuaConfirmFrame::KMXKCE5ValuaConfirmFrame(const QString &uuid, QWidget *parent) : QFrame(parent), m_strUuid(uuid)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The frame filters its own events too, so a press on its empty space can close the category
    // list.
    installEventFilter(this);
    // Connected once for the frame's lifetime, which is why buildPage leaves this connection alone
    // while it renews the others.
    if (g_pNoticeBoard)
        connect(this, &KMXKCE5ValuaConfirmFrame::sig_sendCalStepNum, g_pNoticeBoard,
                QOverload<const QString &, int, int>::of(&NoticeBoard::sig_sendCalStepNum));
}

KMXKCE5ValuaConfirmFrame::~KMXKCE5ValuaConfirmFrame() = default;

// Builds the whole page and can be called again for the same job. Values found in the file come
// first, KCE mode then overrides them, and only after that are the fields created, since their
// hints depend on whether a value is known.
void KMXKCE5ValuaConfirmFrame::buildPage(const QString &uuid)
{
    if (uuid != m_strUuid)
        return;
    // A second build replaces the first set of fields.
    delete m_pContent;
    // The frame and the notice board outlive the old fields, so their connections would pile up
    // with each build, and one click would then send its signals twice.
    if (g_pNoticeBoard)
        disconnect(g_pNoticeBoard, &NoticeBoard::sig_selectProName, this, &KMXKCE5ValuaConfirmFrame::slot_selectProName);
    disconnect(this, &KMXKCE5ValuaConfirmFrame::sig_clickNextBtn, nullptr, nullptr);
    disconnect(this, &KMXKCE5ValuaConfirmFrame::sig_startGetTemplate, nullptr, nullptr);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setObjectName(QStringLiteral("treeframe"));
    setStyleSheet(QStringLiteral("QFrame#treeframe{border-image: url(:/images/Resources/treeframe-back.png);}"));
    m_pContent = new QFrame(this);
    m_pContent->setGeometry(0, 0, qMax(width(), 990), qMax(height(), 567));
    QFrame *page = m_pContent;

    auto *mark = new QLabel(page);
    mark->setFixedSize(26, 26);
    mark->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/val-2copy.png);"));
    mark->move(80, 45);
    placed(page, QStringLiteral("请确认以下信息是否正确"), QStringLiteral("font: 13pt; color: rgb(89, 89, 89);font-family:微软雅黑;"), 116, 45);
    auto *howTo = new KMXClickLabel(page);
    howTo->setText(QStringLiteral("如何使用"));
    howTo->setStyleSheet(QStringLiteral("font: 10pt; color: rgb(60, 157, 246);font-family:微软雅黑;"));
    howTo->setCursor(Qt::PointingHandCursor);
    howTo->move(704, 48);
    howTo->hide();
    auto *howToIcon = new KMXClickLabel(page);
    howToIcon->setFixedSize(15, 15);
    howToIcon->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/val-.png);"));
    howToIcon->setCursor(Qt::PointingHandCursor);
    howToIcon->move(756, 50);
    howToIcon->hide();

    m_pNextBtn = new QPushButton(page);
    m_pNextBtn->setObjectName(QStringLiteral("btn"));
    m_pNextBtn->setFixedSize(109, 139);
    m_pNextBtn->setStyleSheet(QStringLiteral("QPushButton#btn{border-image: url(:/images/Resources/next-1-jijia.png);}"
                                             "QPushButton#btn:hover{border-image: url(:/images/Resources/next-2-jijia.png);}"));
    m_pNextBtn->setCursor(Qt::PointingHandCursor);
    m_pNextBtn->move(860, 230);

    placed(page, QStringLiteral("工程名称"), kCaptionStyle, 115, 130);
    QLabel *categoryCaption = placed(page, QStringLiteral("工程分类"), kCaptionStyle, 115, 220);
    // Lets eventFilter see a press on this caption, which closes an open category list.
    categoryCaption->installEventFilter(this);
    m_pMeasureLabel = placed(page, QStringLiteral("建筑面积"), kCaptionStyle, 115, 310);

    KThreadData *job = jobOf(uuid);
    KBidNodeData *node = firstBidNode(job);
    const QString projectName = node ? node->nodeName : QString();
    m_pNameEdit = new lineEditFrame(projectName, QStringLiteral("点击修改工程名称"), false, QStringLiteral("工程名称"), page);
    m_pNameEdit->move(180, 123);

    QString areaText = kpopup::areaTextOf(uuid);
    QString level2 = kpopup::categoryFromName(projectName);
    QString level1Code = keyOfValue(g_mapProjCategoryLevel1.snapshot(), kpopup::parentCategory(level2));
    const bool kce = kpopup::isKceMode();
    // In KCE mode a category handed over by the calling program takes precedence over the guess
    // from the project name.
    const QString handed = g_pFromOtherAppArg->m_strProjTypeLevel2;
    if (kce && !handed.isEmpty()) {
        const QString code = kpopup::level2CodeOf(handed);
        if (!code.isEmpty()) {
            level2 = handed;
            // The first three characters of a level 2 code are its level 1 code: "010203" gives
            // "010".
            level1Code = code.left(3);
        } else {
            // A name without a code is not accepted; the empty name makes the page ask for a
            // category below.
            level2.clear();
        }
    }
    m_strUnit.clear();
    // Must come before the area text is put together, as that text ends with the unit obtained
    // here.
    const QString caption = categoryInfo(level1Code, m_strUnit);
    if (kce) {
        // The calling program's area replaces the file's even when it is zero or less, which then
        // shows as "0.00" and the unit.
        const double area = g_pFromOtherAppArg->m_dBuildArea;
        areaText = (area > 0 ? figureText(area, 2) : QStringLiteral("0.00")) + m_strUnit;
    }
    // Looks at the text before the first "m": "1234.50m2" gives "1234.50" and is known, while
    // "0.00m2" gives "0.00" and is reported as missing.
    const bool areaKnown = areaText.section(QLatin1Char('m'), 0, 0) != QLatin1String("0.00");
    m_pAreaEdit = areaKnown ? new lineEditFrame(areaText, QStringLiteral("点击修改建筑面积"), false, QStringLiteral("建筑面积"), page)
                            : new lineEditFrame(areaText, QStringLiteral("信息缺失"), true, QStringLiteral("建筑面积"), page);
    m_pAreaEdit->setNumberMode(true);
    m_pAreaEdit->move(180, 303);

    m_pPromptLabel = new QLabel(page);
    m_pPromptLabel->setFixedSize(444, 51);
    m_pPromptLabel->move(300, 333);
    m_pPromptLabel->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/prompt.png);"));
    m_pPromptLabel->setVisible(!areaKnown);

    // The two name members must always match what the category frame shows, because slot_checkInfo
    // turns them, not the frame's text, into codes.
    if (!level2.isEmpty()) {
        m_pCategoryFrame = new KMXProtypeLabelFrame(uuid, level2, QStringLiteral("点击修改详细分类"), false, page);
        m_pCategoryFrame->m_strParentName = kpopup::parentCategory(level2);
        m_strLevel2Name = level2;
        m_strLevel1Name = m_pCategoryFrame->m_strParentName;
    } else {
        m_pCategoryFrame = new KMXProtypeLabelFrame(uuid, QStringLiteral("点击选择分类"), QStringLiteral("信息缺失"), true, page);
        m_strLevel2Name.clear();
        m_strLevel1Name.clear();
    }
    m_pAreaEdit->editor()->setUnit(m_strUnit);
    m_pMeasureLabel->setText(caption);
    m_pMeasureLabel->adjustSize();
    m_pCategoryFrame->move(180, 212);
    m_pCategoryFrame->setDropDownHeight(280);
    // Needed so that eventFilter sees this frame's events and can tell a press on it from a press
    // elsewhere.
    m_pCategoryFrame->installEventFilter(this);
    page->show();

    connect(m_pNextBtn, &QPushButton::clicked, this, &KMXKCE5ValuaConfirmFrame::slot_checkInfo);
    if (g_pNoticeBoard) {
        connect(this, &KMXKCE5ValuaConfirmFrame::sig_clickNextBtn, g_pNoticeBoard, &NoticeBoard::slot_clickedNextBtn);
        connect(this, &KMXKCE5ValuaConfirmFrame::sig_startGetTemplate, g_pNoticeBoard, &NoticeBoard::sig_startGetTemplate);
        connect(g_pNoticeBoard, &NoticeBoard::sig_selectProName, this, &KMXKCE5ValuaConfirmFrame::slot_selectProName);
    }
    connect(m_pAreaEdit, &lineEditFrame::sig_noProarea, this, &KMXKCE5ValuaConfirmFrame::slot_HidepromptLabel);
    connect(m_pCategoryFrame, &KMXProtypeLabelFrame::sig_frameShow, this, &KMXKCE5ValuaConfirmFrame::slot_ClassificationShow);
}

// Takes the confirmed facts over into the job and moves the flow on. If a field is empty, a box
// tells the user, and nothing is stored or sent.
void KMXKCE5ValuaConfirmFrame::slot_checkInfo()
{
    if (!m_pNameEdit || !m_pAreaEdit || !m_pCategoryFrame)
        return;
    const QString name = m_pNameEdit->valueText();
    const QString area = m_pAreaEdit->valueText();
    const QString choice = m_pCategoryFrame->selectedText();
    if (name.isEmpty() || area.isEmpty() || choice.isEmpty()) {
        QPointer<KMXBrokenNetWidget> box = new KMXBrokenNetWidget;
        box->setTitle(QStringLiteral("科尔万造价罗盘"));
        box->setTextList(kflows::incompleteFactsLines({m_pNameEdit, m_pAreaEdit}));
        box->setTextPos(55, 35);
        box->m_firstBtn->setFixedSize(107, 35);
        box->m_firstBtn->move(100, 112);
        if (kpopup::isKceMode()) {
            box->setTitleFrameStyle(QStringLiteral("background-color: rgb(67, 185, 228);"));
            box->setTitleLabelStyle(QStringLiteral("font: 10pt; color: rgb(255, 255, 255);font-family:微软雅黑;"));
            box->m_popCloseBtn->setFixedSize(22, 26);
            box->m_popCloseBtn->move(306, 6);
            box->m_popCloseBtn->setStyleSheet(kpopup::titleButtonLook(QStringLiteral("KCE5-close.png"), QStringLiteral("KCE5-close-hover.png"),
                                                                     QStringLiteral("KCE5-close-click.png")));
            box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(QStringLiteral("KCE5-oksub")));
        } else {
            box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/oksub.png);}"
                                                          "QPushButton:hover{border-image:url(:/images/Resources/oksub-hove.png);}"));
        }
        const QPoint at = mapToGlobal(pos());
        box->move(at.x() + width() / 2 - 177, at.y() + height() / 2 - 110);
        kshell::runModal(box);
        // The box frees itself when it closed; otherwise it goes here.
        delete box.data();
        return;
    }
    KThreadData *job = jobOf(m_strUuid);
    if (!job)
        return;
    // Without a file nothing is written, yet the signals below still go out; only a missing job
    // stops them.
    if (!job->fileDatas.isEmpty() && job->fileDatas.begin().value()) {
        KKCEFileData *file = job->fileDatas.begin().value();
        // The number before the unit, whatever the unit's length.
        QString number = area;
        // With the unit "m2", "1234.50m2" becomes "1234.50". Text that does not end with the unit
        // is used as it is, and text that is no number is stored as 0.
        if (!m_strUnit.isEmpty() && number.endsWith(m_strUnit))
            number.chop(m_strUnit.size());
        file->buildArea = number.trimmed().toDouble();
        file->fileName = name;
        // The codes of the names picked, so a name holding "-" keeps its code; the area is what
        // the indices per unit are worked out on.
        if (job->matchResult) {
            // The upload names the project as the user typed it, not as the file has it.
            job->matchResult->name = name;
            job->matchResult->floorarea = file->buildArea;
            const KProjCategories categories = kglobal::projCategories();
            // A name that is not in the table gives an empty code.
            job->matchResult->categorycode1 = keyOfValue(categories.level1, m_strLevel1Name);
            job->matchResult->categorycode2 = keyOfValue(categories.level2, m_strLevel2Name);
        }
    }
    // Sent only after the job is filled in, since directly connected receivers run at once and may
    // read it.
    Q_EMIT sig_clickNextBtn(m_strUuid, 2);
    Q_EMIT sig_startGetTemplate(m_strUuid);
    Q_EMIT sig_sendCalStepNum(m_strUuid, 2, 5);
}

// Works in both directions: true shows the prompt about the missing area, false hides it.
void KMXKCE5ValuaConfirmFrame::slot_HidepromptLabel(bool show)
{
    if (m_pPromptLabel)
        m_pPromptLabel->setVisible(show);
}

// Until the list has been opened once, eventFilter does not try to close it.
void KMXKCE5ValuaConfirmFrame::slot_ClassificationShow() { m_bListShown = true; }

void KMXKCE5ValuaConfirmFrame::slot_selectProName(QString uuid, QString level2Name, QString level1Name)
{
    if (uuid != m_strUuid)
        return;
    // Kept even when the page has no fields yet; the caption and the unit can only follow once
    // they exist.
    m_strLevel2Name = level2Name;
    m_strLevel1Name = level1Name;
    const QString level1Code = keyOfValue(g_mapProjCategoryLevel1.snapshot(), level1Name);
    if (!m_pMeasureLabel || !m_pAreaEdit)
        return;
    // Renews m_strUnit along with the caption, so it comes before setUnit. slot_checkInfo later
    // cuts this same unit off the area text, so field and member must agree.
    m_pMeasureLabel->setText(categoryInfo(level1Code, m_strUnit));
    m_pMeasureLabel->adjustSize();
    m_pAreaEdit->editor()->setUnit(m_strUnit);
}

bool KMXKCE5ValuaConfirmFrame::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the category frame itself is left out, so that the frame can handle its own
    // clicks. The event is never swallowed here; the widget pressed still gets it unless the base
    // filter says otherwise.
    if (m_bListShown && event->type() == QEvent::MouseButtonPress && m_pCategoryFrame && watched != m_pCategoryFrame.data())
        m_pCategoryFrame->collapse();
    return QFrame::eventFilter(watched, event);
}

void KMXKCE5ValuaConfirmFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // A click on empty space takes the keyboard focus away from the field being edited. Ignoring
    // the event then passes it on to the parent widget.
    setFocus();
    event->ignore();
}
