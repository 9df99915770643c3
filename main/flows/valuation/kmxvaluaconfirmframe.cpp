/*
 * Shows the facts a pricing job starts from and carries the confirmed ones back into the job. The
 * constructor only wires signals; initConfirmInfo builds the page from the job's files and the
 * user's stored category, and until then the field pointers are null. A category choice arrives
 * through the notice board and changes the measure and unit of the area field. The next button
 * leads to slot_checkInfo, which stops at a message box when a fact is empty; otherwise it fills
 * the match result first and emits the signals that move the flow on last.
 */
#include "kmxvaluaconfirmframe.h"

#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kmxclicklabel.h"
#include "kshellwindows.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"
#include "kvncommon/kvnfiguretext.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace kflows {

void confirmPageMouseRelease(QWidget *page) { page->setFocus(Qt::OtherFocusReason); }

// A code of three characters or fewer comes back whole, and an empty one stays empty.
QString level1CodeOf(const QString &code) { return code.left(3); }

QString level1NameOf(const QString &level2Name)
{
    const auto categories = g_mapProjCategory.snapshot();
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        // The name is what follows the key's first hyphen, later hyphens included: a key "x-A-B"
        // gives "A-B".
        if (it.value().contains(level2Name))
            return it.key().section(QLatin1Char('-'), 1);
    }
    return QString();
}

} // namespace kflows

namespace {

KThreadData *jobData(const QString &uuid) { return g_pMapThreadData ? g_pMapThreadData->value(uuid) : nullptr; }

// Looks a code up by its name, the reverse of the map's own direction, by walking it in key order.
// Of two equal names the smaller key wins; a name not found gives a null string.
QString keyOfValue(const QMap<QString, QString> &map, const QString &value)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == value)
            return it.key();
    }
    return QString();
}

QLabel *caption(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));
    label->adjustSize();
    label->move(x, y);
    return label;
}

} // namespace

KMXValuaConfirmFrame::KMXValuaConfirmFrame(const QString &uuid, QWidget *parent) : QFrame(parent), m_strUuid(uuid)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    installEventFilter(this);
    if (g_pNoticeBoard) {
        connect(this, &KMXValuaConfirmFrame::sig_sendCalStepNum, g_pNoticeBoard,
                qOverload<const QString &, int, int>(&NoticeBoard::sig_sendCalStepNum));
        connect(this, &KMXValuaConfirmFrame::sig_clickNextBtn, g_pNoticeBoard, &NoticeBoard::slot_clickedNextBtn);
        connect(this, &KMXValuaConfirmFrame::sig_startGetTemplate, g_pNoticeBoard, &NoticeBoard::sig_startGetTemplate);
        connect(g_pNoticeBoard, &NoticeBoard::sig_selectProName, this, &KMXValuaConfirmFrame::slot_selectProName);
    }
}

KMXValuaConfirmFrame::~KMXValuaConfirmFrame() = default;

lineEditFrame *KMXValuaConfirmFrame::nameField() const { return m_nameField; }
lineEditFrame *KMXValuaConfirmFrame::areaField() const { return m_areaField; }
KMXProtypeLabelFrame *KMXValuaConfirmFrame::categoryField() const { return m_categoryField; }
QLabel *KMXValuaConfirmFrame::areaLabel() const { return m_areaLabel; }
QLabel *KMXValuaConfirmFrame::promptLabel() const { return m_promptLabel; }
QPushButton *KMXValuaConfirmFrame::nextButton() const { return m_nextBtn; }

void KMXValuaConfirmFrame::initConfirmInfo(const QString &uuid)
{
    if (uuid == m_strUuid)
        buildPage();
}

QString KMXValuaConfirmFrame::fileProjectName() const
{
    const KThreadData *data = jobData(m_strUuid);
    if (!data || data->fileDatas.isEmpty())
        return QString();
    // The first entry of fileDatas alone supplies the name. slot_checkInfo compares against this
    // same text to tell whether the user changed it.
    const KKCEFileData *file = data->fileDatas.cbegin().value();
    return file && !file->projectName.isEmpty() ? file->projectName : QString();
}

QString KMXValuaConfirmFrame::computedAreaText() const
{
    const KThreadData *data = jobData(m_strUuid);
    QList<double> areas;
    if (data) {
        for (const KKCEFileData *file : data->fileDatas) {
            if (!file)
                continue;
            // The list of areas runs across all files, so equal areas in two files also count
            // once. Checked nodes of 1200.5, 1200.5 and 800 add up to 2000.5; unchecked ones are
            // left out.
            for (const KBidNodeData *node : file->bidNodes) {
                // Units of one building share its floor area: each value counts once.
                if (node && node->checked && !areas.contains(node->floorArea))
                    areas << node->floorArea;
            }
        }
    }
    FigureTotal sum;
    for (double a : qAsConst(areas))
        sum += a;
    QString unit;
    // Called for the unit it writes into its second argument; the returned measure name is not
    // needed here. Without a match result the code passed is empty.
    categoryInfo(data && data->matchResult ? data->matchResult->categorycode1 : QString(), unit);
    return figureText(sum.value(), 2) + unit;
}

QString KMXValuaConfirmFrame::userCategoryName() const
{
    // slot_checkInfo stores the confirmed code in this same field, so the next page opens with
    // that category. No user or an unknown code gives an empty string, for which buildPage shows
    // the placeholder.
    const QString code = g_pUserInfo ? g_pUserInfo->m_strKCECategory : QString();
    return g_mapProjCategoryLevel2.contains(code) ? g_mapProjCategoryLevel2.value(code) : QString();
}

void KMXValuaConfirmFrame::buildPage()
{
    // A second build replaces the first one's widgets.
    delete m_content.data();
    m_bClassificationShown = false;
    // All widgets of the page hang under this one frame, so deleting it removes them together and
    // resets the QPointer members to null.
    auto *content = new QFrame(this);
    content->setGeometry(0, 0, 1000, 600);
    content->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_content = content;

    setObjectName(QStringLiteral("treeframe"));
    setStyleSheet(QStringLiteral("QFrame#treeframe{border-image: url(:/images/Resources/treeframe-back.png);}"));
    auto *icon = new QLabel(content);
    icon->setFixedSize(26, 26);
    icon->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/val-2copy.png);"));
    icon->move(80, 45);
    auto *heading = new QLabel(QStringLiteral("请确认以下信息是否正确"), content);
    heading->setStyleSheet(QStringLiteral("font: 13pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));
    heading->move(116, 45);
    auto *help = new KMXClickLabel(content);
    help->setText(QStringLiteral("如何使用"));
    help->setStyleSheet(QStringLiteral("font: 10pt; color: rgb(60, 157, 246);font-family:微软雅黑;"));
    help->move(704, 48);
    help->hide();
    auto *helpIcon = new KMXClickLabel(content);
    helpIcon->setFixedSize(15, 15);
    helpIcon->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/val-.png);"));
    helpIcon->move(756, 50);
    helpIcon->hide();
    auto *next = new QPushButton(content);
    next->setObjectName(QStringLiteral("btn"));
    next->setFixedSize(109, 139);
    next->setStyleSheet(QStringLiteral("QPushButton#btn{border-image: url(:/images/Resources/next-1-jijia.png);}"
                                       "QPushButton#btn:hover{border-image: url(:/images/Resources/next-2-jijia.png);}"));
    next->setCursor(Qt::PointingHandCursor);
    next->setAutoDefault(false);
    next->move(860, 230);
    m_nextBtn = next;
    caption(content, QStringLiteral("工程名称"), 115, 130);
    m_categoryCaption = caption(content, QStringLiteral("工程分类"), 115, 220);
    m_categoryCaption->installEventFilter(this);
    m_areaLabel = caption(content, QStringLiteral("建筑面积"), 115, 310);

    m_nameField = new lineEditFrame(fileProjectName(), QStringLiteral("点击修改工程名称"), false, QStringLiteral("工程名称"), content);
    m_nameField->move(180, 123);

    const QString areaText = computedAreaText();
    // The number is cut off before the first 'm' of the unit: "0.00m²" leaves "0.00", which counts
    // as a missing area.
    const bool areaKnown = areaText.section(QLatin1Char('m'), 0, 0) != QStringLiteral("0.00");
    QString unit;
    // The stored code is a level-2 code, so its level-1 part is passed on. slot_selectProName
    // replaces measure and unit when another category is chosen.
    const QString measure =
        categoryInfo(kflows::level1CodeOf(g_pUserInfo ? g_pUserInfo->m_strKCECategory : QString()), unit);
    m_areaField = new lineEditFrame(areaText, areaKnown ? QStringLiteral("点击修改建筑面积") : QStringLiteral("信息缺失"), !areaKnown,
                                    QStringLiteral("建筑面积"), content);
    m_areaField->move(180, 303);
    m_areaField->editor()->setHintSuffix(measure);
    if (!areaKnown)
        m_areaField->editor()->showHint();
    m_areaField->setFieldName(measure);
    m_areaField->setNumberMode(true);
    m_areaField->editor()->setUnit(unit);

    m_promptLabel = new QLabel(content);
    m_promptLabel->setFixedSize(444, 51);
    m_promptLabel->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/prompt.png);"));
    m_promptLabel->move(300, 333);
    m_promptLabel->setVisible(!areaKnown);

    const QString chosen = userCategoryName();
    if (!chosen.isEmpty()) {
        m_categoryField = new KMXProtypeLabelFrame(m_strUuid, chosen, QStringLiteral("点击修改详细分类"), false, content);
        // No choice has been signalled for a preselected category, so its parent name is filled in
        // by hand; slot_checkInfo needs both names to find the two codes.
        m_categoryField->m_strParentName = kflows::level1NameOf(chosen);
    } else {
        m_categoryField = new KMXProtypeLabelFrame(m_strUuid, kflows::categoryPlaceholder(), QStringLiteral("信息缺失"), true, content);
    }
    m_categoryField->setDropDownHeight(288);
    m_categoryField->installEventFilter(this);
    m_categoryField->move(180, 212);
    // The list opens from y 212 and is 288 high, so it reaches over the area field at y 303 and
    // the prompt; raising the category field keeps it above them.
    m_categoryField->raise();
    m_areaLabel->setText(measure);
    m_areaLabel->adjustSize();

    connect(next, &QPushButton::clicked, this, &KMXValuaConfirmFrame::slot_checkInfo);
    connect(m_areaField.data(), &lineEditFrame::sig_noProarea, this, &KMXValuaConfirmFrame::slot_HidepromptLabel);
    connect(m_categoryField.data(), &KMXProtypeLabelFrame::sig_frameShow, this, &KMXValuaConfirmFrame::slot_ClassificationShow);
    // A child created under a page that is already visible stays hidden until it is shown
    // explicitly.
    content->show();
}

void KMXValuaConfirmFrame::mouseReleaseEvent(QMouseEvent *event)
{
    kflows::confirmPageMouseRelease(this);
    QFrame::mouseReleaseEvent(event);
}

bool KMXValuaConfirmFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The event's kind first: the fields' own removal events arrive while they are half destroyed.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && m_categoryField) {
        // A press on the page or the caption closes the list, and a release on the field itself is
        // recorded as a category click. The event goes on to its target either way, because the
        // base filter does not consume it.
        if (event->type() == QEvent::MouseButtonPress && watched != m_categoryField && m_bClassificationShown &&
            (watched == this || watched == m_categoryCaption))
            m_categoryField->collapse();
        else if (event->type() == QEvent::MouseButtonRelease && watched == m_categoryField)
            doUserBehavior(QStringLiteral("kcecategoryclick"), QString());
    }
    return QFrame::eventFilter(watched, event);
}

void KMXValuaConfirmFrame::slot_HidepromptLabel(bool show)
{
    if (m_promptLabel)
        m_promptLabel->setVisible(show);
}

void KMXValuaConfirmFrame::slot_ClassificationShow() { m_bClassificationShown = true; }

void KMXValuaConfirmFrame::slot_selectProName(const QString &uuid, const QString &, const QString &parentName)
{
    // The category field takes the choice for itself through the same signal; here the area field
    // follows it. Before the first build there is no field to update.
    if (uuid != m_strUuid || !m_areaField)
        return;
    const QString level1 = keyOfValue(g_mapProjCategoryLevel1.snapshot(), parentName);
    QString unit;
    const QString measure = categoryInfo(level1, unit);
    m_areaLabel->setText(measure);
    m_areaLabel->adjustSize();
    KMXProLineEdit *editor = m_areaField->editor();
    editor->setUnit(unit);
    editor->setHintSuffix(measure);
    // An area already typed stays; only an empty field or one that shows the hint gets the hint
    // again, now with the new measure.
    if (editor->text().startsWith(QStringLiteral("点击填写")) || editor->text().isEmpty())
        editor->showHint();
    m_areaField->setFieldName(measure);
}

void KMXValuaConfirmFrame::slot_checkInfo()
{
    if (!m_nameField || !m_areaField || !m_categoryField)
        return;
    const QString name = m_nameField->valueText();
    const QString area = m_areaField->valueText();
    const QString category = m_categoryField->selectedText();
    if (name.isEmpty() || area.isEmpty() || category.isEmpty()) {
        auto *box = new KMXBrokenNetWidget;
        box->setTitle(QStringLiteral("科尔万造价罗盘"));
        box->setTextList(kflows::incompleteFactsLines({m_nameField, m_areaField}));
        box->setTextPos(55, 20);
        box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/oksub.png);}"
                                                      "QPushButton:hover{border-image:url(:/images/Resources/oksub-hove.png);}"));
        box->m_firstBtn->setFixedSize(107, 35);
        box->m_firstBtn->move(100, 95);
        // The box is created without a parent, so its place is worked out from the page's: a page
        // of 1000 x 600 at (100, 100) puts it at (423, 290).
        const QPoint p = mapToGlobal(QPoint(0, 0));
        box->move(p.x() + width() / 2 - 177, p.y() + height() / 2 - 110);
        kshell::runModal(box);
        return;
    }
    KThreadData *data = jobData(m_strUuid);
    if (!data)
        return;
    if (KMatchResult *match = data->matchResult) {
        // The text splits at its first hyphen: "A-B-C" is level-1 name "A" and level-2 name "B-C",
        // so a level-1 name must not contain a hyphen.
        const QString level1Name = category.section(QLatin1Char('-'), 0, 0);
        const QString level2Name = category.section(QLatin1Char('-'), 1);
        const KProjCategories categories = kglobal::projCategories();
        const QString level2 = keyOfValue(categories.level2, level2Name);
        const QString level1 = keyOfValue(categories.level1, level1Name);
        QString unit;
        categoryInfo(level1, unit);
        QString number = area;
        if (!unit.isEmpty())
            number.remove(unit);
        match->floorarea = number.trimmed().toDouble();
        match->name = name;
        match->categorycode1 = level1;
        match->categorycode2 = level2;
        saveUserSetting(QStringLiteral("kcecategory"), level2);
        if (g_pUserInfo)
            g_pUserInfo->m_strKCECategory = level2;
    }
    if (name != fileProjectName())
        doUserBehavior(QStringLiteral("kceprojnamechanged"), QString());
    // Because categorycode1 was written above, the computed text carries the unit of the confirmed
    // category when the two are compared.
    if (area != computedAreaText())
        doUserBehavior(QStringLiteral("kceareachanged"), QString());
    // The signals come last, so that whoever answers them finds the confirmed values in the match
    // result.
    Q_EMIT sig_clickNextBtn(m_strUuid, 2);
    Q_EMIT sig_startGetTemplate(m_strUuid);
    Q_EMIT sig_sendCalStepNum(m_strUuid, 2, 5);
}
