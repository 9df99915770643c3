/*
 * Builds the working page and leads a comparison from the reading of files to the registration of
 * finished projects. In the comparison form the notice board delivers progress: early steps go to
 * the first panel, later ones to the calculation frame, and the start button switches the stack
 * between the two. Confirmed projects and a chosen category must both be there before that button
 * is enabled; after the calculation it is rewired to show the result or to retry. In the
 * standalone form controllers report to this widget, which writes status and percent into the list
 * that the process panel reads.
 */
#include "kmxcomparecenterwidget.h"

#include "kmxfirstpanelwidget.h"
#include "kmxhxcalculateframe.h"
#include "kmxprocesspanel.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"
#include "flows/valuation/kmxprotyframes.h"
#include "service/kcompareregistration.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "noticeboard.h"

#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedLayout>
#include <QThread>
#include <QVBoxLayout>

#include <utility>

#ifndef KMX_COMPARE_SAMPLE_FILE
#define KMX_COMPARE_SAMPLE_FILE ""
#endif

namespace {

const QString kStandaloneId = QStringLiteral("0101");
const QString kPlaceholder = QStringLiteral("点击选择分类");
const QString kBackground = QStringLiteral("hxdb-background635.png");

// The normal and the hover rule name the same picture, so the blocked button does not react to the
// mouse. Neither sheet has a :disabled rule: the look depends only on which sheet is set, so
// enabling and restyling have to go together.
const char kStartDisabled[] =
    "QPushButton#m_startCompareBtn{border:0px;font: 14px 宋体;color: rgb(255, 255, 255);background-image: "
    "url(:/images/Resources/compare-enedit.png);}QPushButton#m_startCompareBtn:hover{border:0px;font: 14px "
    "宋体;color: rgb(255, 255, 255);background-image: url(:/images/Resources/compare-enedit.png);}";
const char kStartEnabled[] =
    "QPushButton#m_startCompareBtn{border:0px;font: 14px 宋体;color: rgb(255, 255, 255);background-image: "
    "url(:/images/Resources/com-btn.png);}QPushButton#m_startCompareBtn:hover{border:0px;font: 14px 宋体;color: "
    "rgb(255, 255, 255);background-image: url(:/images/Resources/com-btn_hover.png);}";

// The saved category's level-2 name, or the placeholder.
QString initialCategoryText(bool *placeholder)
{
    // A saved code counts only if the level-2 map knows it. With no user record, an empty code or
    // an unknown one, the flag becomes true and the placeholder is returned.
    const QString code = g_pUserInfo ? g_pUserInfo->m_strCompareCategory : QString();
    if (!code.isEmpty() && g_mapProjCategoryLevel2.contains(code)) {
        *placeholder = false;
        return g_mapProjCategoryLevel2.value(code);
    }
    *placeholder = true;
    return kPlaceholder;
}

} // namespace

namespace kcentre {

void categoryCodes(const QString &text, QString &level1Code, QString &level2Code)
{
    // Only the first two parts count: "A-B-C" gives A and B. Text without a hyphen gives just a
    // level-1 name, as value(1) is empty past the end; the level-2 code is then empty too, and the
    // fallback below has nothing to take from.
    const QStringList parts = text.split(QLatin1Char('-'));
    const QString level1 = parts.value(0);
    const QString level2 = parts.value(1);
    // A name that is not in its map has no code.
    const KProjCategories categories = kglobal::projCategories();
    level1Code = level1.isEmpty() ? QString() : categories.level1.key(level1);
    // This lookup must come before the fallback: if the level-1 name has no code, a level-2 code
    // such as "010203" still gives "010" as level 1.
    level2Code = level2.isEmpty() ? QString() : categories.level2.key(level2);
    if (level1Code.isEmpty())
        level1Code = level2Code.left(3);
}

QString sampleFile()
{
    QSettings config(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
    return config.value(QStringLiteral("Compare/SampleFile"), QStringLiteral(KMX_COMPARE_SAMPLE_FILE)).toString();
}

} // namespace kcentre

KMXHXDBDataSource::~KMXHXDBDataSource() = default;

// ---- the standalone form's process-panel data ----

int KCompareProcessPanelDataSourceHXDB::count() { return m_entries.size(); }

QString KCompareProcessPanelDataSourceHXDB::projectId(int index) { return m_entries.value(index).projectId; }

int KCompareProcessPanelDataSourceHXDB::status(const QString &projectId)
{
    const Entry *entry = findEntry(projectId);
    return entry ? entry->status : 7;
}

QString KCompareProcessPanelDataSourceHXDB::fileName(const QString &projectId)
{
    // The real name needs both an entry and a controller with this id; otherwise the fixed name is
    // returned. Only the last part of the path is used: "jobs/a.kce" becomes "a.kce".
    if (findEntry(projectId)) {
        if (KCompareController *c = controller(projectId))
            return QFileInfo(c->dataSource()->getFileName()).fileName();
    }
    return QStringLiteral("test.kce");
}

int KCompareProcessPanelDataSourceHXDB::percent(const QString &projectId)
{
    const Entry *entry = findEntry(projectId);
    return entry ? entry->percent : 0;
}

QString KCompareProcessPanelDataSourceHXDB::errorText(const QString &) { return QString(); }

void KCompareProcessPanelDataSourceHXDB::projectInfo(const QString &projectId, QString &name, double &floorArea)
{
    KCompareController *c = controller(projectId);
    // Without a controller or file data the method returns before it writes, so name and floorArea
    // keep what the caller put in them.
    const KKCEFileData *file = c ? c->dataSource()->getFileData() : nullptr;
    if (!file)
        return;
    name = file->projectName;
    floorArea = file->buildArea;
}

bool KCompareProcessPanelDataSourceHXDB::captions(QString &, QString &) { return false; }

// Ids are not compared with those already present, and findEntry stops at the first match, so an
// id must be added only once.
void KCompareProcessPanelDataSourceHXDB::addProject(const QString &projectId) { m_entries.append(Entry{projectId, 0, 0}); }

// The pointer leads into m_entries itself, so a write through it changes the stored entry. The
// next addProject may move the vector's memory, so the pointer must not be kept beyond the current
// call.
KCompareProcessPanelDataSourceHXDB::Entry *KCompareProcessPanelDataSourceHXDB::findEntry(const QString &projectId)
{
    for (Entry &entry : m_entries)
        if (entry.projectId == projectId)
            return &entry;
    return nullptr;
}

KCompareController *KCompareProcessPanelDataSourceHXDB::controller(const QString &projectId) const
{
    if (!m_pControllers)
        return nullptr;
    // Matching uses the id that the data source reports now, not one stored on adding. qAsConst
    // keeps the loop from detaching the vector, which belongs to the centre.
    for (KCompareController *c : qAsConst(*m_pControllers))
        if (c && c->dataSource()->getProjID() == projectId)
            return c;
    return nullptr;
}

// ---- the centre ----

KMXCompareCenterWidget::KMXCompareCenterWidget(const QString &compareWinId, QWidget *parent)
    : QWidget(parent)
    , m_strCompareWinID(compareWinId)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    // The widget filters its own events as well, so that a press on its bare background reaches
    // eventFilter and closes the category list.
    installEventFilter(this);
    m_pFirstPanel = new KMXFirstPanelWidget(m_strCompareWinID, nullptr);
    m_pCalculateFrame = new KMXHXCalculateFrame(m_strCompareWinID, nullptr);
    bool placeholder = true;
    const QString text = initialCategoryText(&placeholder);
    buildLayout(text, placeholder);
    m_pFirstPanel->setFixedSize(990, 400);
    m_pFirstPanel->installEventFilter(this);
    m_pCalculateFrame->setFixedSize(990, 400);
    // The order sets the page numbers: 0 is the first panel, 1 the calculation frame, and
    // slot_startCompareBtn switches by number. Both panels were created without a parent; adding
    // them here makes them children of the frame from buildLayout, which must have run before.
    m_pStackedLayout->addWidget(m_pFirstPanel);
    m_pStackedLayout->addWidget(m_pCalculateFrame);
    m_pStackedLayout->setCurrentIndex(0);

    // Without a board the page is still built, but no progress arrives and its requests to open
    // files or fetch templates do not go out this way. The two outgoing signals are joined
    // straight to the board's own signals, with no slot between.
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(board, &NoticeBoard::sig_sendCompareCalStepNum, this, &KMXCompareCenterWidget::slot_sendCompareCalStepNum);
        connect(this, &KMXCompareCenterWidget::sig_addProject, board, &NoticeBoard::sig_openCompareSingleFile);
        connect(board, &NoticeBoard::sig_compareAllAnalysisEnd, this, &KMXCompareCenterWidget::slot_compareAllAnalysisEnd);
        connect(this, &KMXCompareCenterWidget::sig_startGetCompareTemplate, board, &NoticeBoard::sig_startGetCompareTemplate);
        connect(board, &NoticeBoard::sig_killCenterItermFocus, this, &KMXCompareCenterWidget::slot_killCenterItemFocus);
    }
    connect(m_addProjjBtn, &QPushButton::clicked, this, &KMXCompareCenterWidget::slot_addProject);
    connect(m_pFirstPanel, &KMXFirstPanelWidget::sig_addProject, this, &KMXCompareCenterWidget::slot_addProject);
    connect(m_pFirstPanel, &KMXFirstPanelWidget::sig_compareok, this, &KMXCompareCenterWidget::slot_compareOK);
    connect(m_pFirstPanel, &KMXFirstPanelWidget::sig_changedWarningText, this, &KMXCompareCenterWidget::slot_changedWarningText);
    connect(m_startCompareBtn, &QPushButton::clicked, this, &KMXCompareCenterWidget::slot_startCompareBtn);
    connect(m_pCalculateFrame, &KMXHXCalculateFrame::sig_showWarningText, this, &KMXCompareCenterWidget::slot_showWarningLabel);
    connect(m_pCalculateFrame, &KMXHXCalculateFrame::sig_retryOffered, this, &KMXCompareCenterWidget::slot_offerRetry);
    // Undoes slot_offerRetry once a retry begins. exchange() reads and clears the flag in one
    // step, so a retry that the button did not offer changes nothing here.
    connect(m_pCalculateFrame, &KMXHXCalculateFrame::sig_retrying, this, [this] {
        if (!std::exchange(m_bRetryOffered, false))
            return;
        // slot_offerRetry acts only while the button is hidden, so hiding it here is what lets the
        // next failure offer a retry again.
        m_startCompareBtn->hide();
        disconnect(m_startCompareBtn, &QPushButton::clicked, m_pCalculateFrame, &KMXHXCalculateFrame::retry);
        Q_EMIT sig_changeName(m_strCompareWinID);
    });
    connect(m_pCategoryFrame, &KMXProtyLineFrame::sig_ProIsSelect, this, &KMXCompareCenterWidget::slot_projIsOk);
    connect(m_pCategoryFrame, &KMXProtyLineFrame::sig_frameShow, this, &KMXCompareCenterWidget::slot_ClassificationShow);
}

KMXCompareCenterWidget::KMXCompareCenterWidget(QWidget *parent)
    : QWidget(parent)
    , m_strCompareWinID(kStandaloneId)
{
    // The first panel and the calculation frame stay null in this form, which is why shared code
    // tests them before use. Of the buttons only the add button is connected.
    buildLayout(kPlaceholder, true);
    m_pProcessPanel = new KCompareProcessPanel(this);
    m_pProcessPanel->setFixedSize(990, 400);
    m_processDataSource.setControllers(&m_controllers);
    m_pProcessPanel->setDataSource(&m_processDataSource);
    m_pStackedLayout->addWidget(m_pProcessPanel);
    m_pProcessPanel->refresh();
    connect(m_addProjjBtn, &QPushButton::clicked, this, &KMXCompareCenterWidget::slot_addFile);
}

void KMXCompareCenterWidget::buildLayout(const QString &categoryText, bool placeholder)
{
    kprocess::initResources();
    setObjectName(QStringLiteral("centerWidget"));
    setStyleSheet(QStringLiteral("QWidget#centerWidget{background-image:url(:/images/Resources/") + kBackground
                  + QStringLiteral(");}"));

    auto *mainFrame = new QFrame(this);
    mainFrame->setObjectName(QStringLiteral("centerWidget"));
    // The heights add up: 60 for the category row, 1 for the line and 513 below make 574. The 513
    // are in turn 400 for the page and 113 for the bottom strip, so one height cannot change
    // alone.
    mainFrame->setGeometry(0, 0, 990, 574);
    mainFrame->setStyleSheet(QStringLiteral("QFrame#mainFrame{background-image:url(:/images/Resources/") + kBackground
                             + QStringLiteral(");}"));

    auto *threadLabel = new QLabel(mainFrame);
    threadLabel->setObjectName(QStringLiteral("threadLabel"));
    threadLabel->setGeometry(0, 60, 990, 1);
    threadLabel->setStyleSheet(QStringLiteral("QLabel#threadLabel{background-color: rgb(230, 233, 236);border:0px;}"));

    auto *cenFrame = new QFrame(mainFrame);
    cenFrame->setObjectName(QStringLiteral("cenFrame"));
    cenFrame->setGeometry(0, 61, 990, 513);
    cenFrame->setStyleSheet(QStringLiteral("QFrame#cenFrame{background:transparent;}"));
    auto *column = new QVBoxLayout(cenFrame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pStackedLayout = new QStackedLayout;
    m_pStackedLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_pStackedLayout);

    auto *bottomFrame = new QFrame(cenFrame);
    bottomFrame->setObjectName(QStringLiteral("bottomFrame"));
    bottomFrame->setFixedSize(990, 113);
    bottomFrame->setStyleSheet(QStringLiteral("QFrame#bottomFrame{background:transparent;}"));
    column->addWidget(bottomFrame);

    warningLabel = new QLabel(QStringLiteral("计算失败的工程无法加入对比"), bottomFrame);
    warningLabel->setObjectName(QStringLiteral("warningLabel"));
    warningLabel->setGeometry(0, 42, 821, 14);
    warningLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    warningLabel->setStyleSheet(QStringLiteral(
        "QLabel#warningLabel{background:transparent;border:0px;font: 12px 宋体;color: rgb(153, 153, 153);}"));
    warningLabel->hide();

    m_startCompareBtn = new QPushButton(QStringLiteral("开始对比"), bottomFrame);
    m_startCompareBtn->setObjectName(QStringLiteral("m_startCompareBtn"));
    m_startCompareBtn->setGeometry(830, 30, 120, 40);
    m_startCompareBtn->setCursor(Qt::PointingHandCursor);
    m_startCompareBtn->setStyleSheet(QString::fromUtf8(kStartDisabled));
    m_startCompareBtn->setEnabled(false);

    auto *projFrame = new QFrame(this);
    projFrame->setObjectName(QStringLiteral("projFrame"));
    projFrame->setGeometry(0, 0, 990, 60);
    projFrame->setStyleSheet(QStringLiteral("QFrame#projFrame{background:transparent;}"));
    auto *projNameLabel = new QLabel(QStringLiteral("工程分类："), projFrame);
    projNameLabel->setObjectName(QStringLiteral("projNameLabel"));
    projNameLabel->setGeometry(20, 24, 70, 14);
    projNameLabel->setStyleSheet(QStringLiteral("QLabel#projNameLabel{font: 14px 宋体;color: rgb(102, 102, 102);}"));

    m_addProjjBtn = new QPushButton(this);
    m_addProjjBtn->setObjectName(QStringLiteral("m_addProjjBtn"));
    m_addProjjBtn->setGeometry(870, 15, 100, 30);
    m_addProjjBtn->setCursor(Qt::PointingHandCursor);
    m_addProjjBtn->setStyleSheet(QStringLiteral(
        "QPushButton#m_addProjjBtn{border:0px solid lightgray; border-image:url(:/images/Resources/addproj.png);}"
        "QPushButton#m_addProjjBtn:hover{border:0px solid lightgray;border-image:url(:/images/Resources/addproj-hover.png);}"
        "QPushButton#m_addProjjBtn:pressed{border:0px solid lightgray;border-image:url(:/images/Resources/"
        "addproj-hover.png);}"));

    m_pCategoryFrame = new KMXProtyLineFrame(m_strCompareWinID, categoryText, QString(), placeholder, this);
    m_pCategoryFrame->move(90, 14);
    m_pCategoryFrame->installEventFilter(this);
    // The drop-down opens over the rows below.
    m_pCategoryFrame->raise();
}

KMXCompareCenterWidget::~KMXCompareCenterWidget()
{
    // Deleting the layout leaves the widgets in it alive, so they are deleted one by one. The
    // pointers to the panel, the frame and the selector are then set to null, because eventFilter
    // and the slots test them and may still be called during the remaining deletions.
    delete m_pStackedLayout;
    delete m_startCompareBtn;
    delete m_addProjjBtn;
    delete m_pFirstPanel;
    m_pFirstPanel = nullptr;
    delete m_pCalculateFrame;
    m_pCalculateFrame = nullptr;
    delete m_pCategoryFrame;
    m_pCategoryFrame = nullptr;
    delete warningLabel;
    // The controllers belong to this vector. Each leaves it before it is deleted, so a lookup
    // through the process data source does not meet a dead pointer.
    while (!m_controllers.isEmpty())
        delete m_controllers.takeFirst();
}

int KMXCompareCenterWidget::currentPage() const { return m_pStackedLayout->currentIndex(); }

void KMXCompareCenterWidget::enableStart()
{
    warningLabel->hide();
    m_startCompareBtn->setStyleSheet(QString::fromUtf8(kStartEnabled));
    m_startCompareBtn->setEnabled(true);
}

void KMXCompareCenterWidget::blockStart()
{
    warningLabel->show();
    m_startCompareBtn->setStyleSheet(QString::fromUtf8(kStartDisabled));
    m_startCompareBtn->setEnabled(false);
}

// ---- the standalone form ----

void KMXCompareCenterWidget::slot_addFile()
{
    // Until setHXDBDataSource has been given an object, a click has no effect. The object serves
    // only for this test.
    if (!m_pHXDBDataSource)
        return;
    auto *controller = new KCompareController(nullptr);
    controller->setOpenObserver(this);
    controller->setCalcObserver(this);
    m_controllers.append(controller);
    connect(controller, &KCompareController::sig_openFinished, this, &KMXCompareCenterWidget::slot_openFinished);
    controller->openCompareFile(kcentre::sampleFile());
    const QString id = controller->dataSource()->getProjID();
    m_processDataSource.addProject(id);
    if (KCompareProcessPanelDataSourceHXDB::Entry *entry = m_processDataSource.findEntry(id))
        entry->status = 1;
    m_pProcessPanel->refresh();
}

void KMXCompareCenterWidget::slot_openFinished(int)
{
    // The signal carries no project id, so the controller is taken from sender(). Called directly
    // rather than by a signal, the slot finds no sender and returns.
    auto *controller = qobject_cast<KCompareController *>(sender());
    if (!controller)
        return;
    const QString id = controller->dataSource()->getProjID();
    if (KCompareProcessPanelDataSourceHXDB::Entry *entry = m_processDataSource.findEntry(id))
        entry->status = 2;
    if (m_pProcessPanel)
        m_pProcessPanel->updateItem(id);
}

void KMXCompareCenterWidget::onProgressValueChanged(const QString &projectId, int value)
{
    // This is a plain virtual call on the observer, not a queued signal, so it runs on the
    // caller's thread. As it updates a widget, that has to be the GUI thread.
    qDebug().noquote() << QThread::currentThreadId() << projectId << "--" << value;
    if (KCompareProcessPanelDataSourceHXDB::Entry *entry = m_processDataSource.findEntry(projectId))
        entry->percent = value;
    if (m_pProcessPanel)
        m_pProcessPanel->updateItem(projectId);
}

// ---- the comparison form ----

void KMXCompareCenterWidget::slot_sendCompareCalStepNum(const QString &strWinUuid, const QString &threadUuid, int step,
                                                        int percent)
{
    // The signal is not addressed to one centre, so the window id is compared first. Step 1 at 40
    // percent then goes to the first panel, step 2 to the calculation frame.
    if (strWinUuid != m_strCompareWinID)
        return;
    if (step == 0 || step == 1) {
        if (m_pFirstPanel)
            m_pFirstPanel->updateProgress(threadUuid, step, percent);
    } else if (m_pCalculateFrame) {
        m_pCalculateFrame->updateProgress(threadUuid, step, percent);
    }
}

void KMXCompareCenterWidget::slot_addProject()
{
    doUserBehavior(QStringLiteral("addcompareproj"), QString());
    Q_EMIT sig_addProject(m_strCompareWinID);
    if (m_bAnalysisEnded) {
        Q_EMIT sig_changeTitleName(m_strCompareWinID);
        m_bAnalysisEnded = false;
    }
    // The start stays blocked until slot_compareOK or slot_projIsOk has checked both conditions
    // again, since another project may be on its way.
    m_startCompareBtn->setStyleSheet(QString::fromUtf8(kStartDisabled));
    m_startCompareBtn->setEnabled(false);
}

void KMXCompareCenterWidget::slot_compareAllAnalysisEnd(const QString &strCompareWinID)
{
    if (strCompareWinID == m_strCompareWinID)
        m_bAnalysisEnded = true;
}

void KMXCompareCenterWidget::slot_compareOK(bool isCompareOK)
{
    // Projects and category can be completed in either order, so the result is kept. If the
    // projects are confirmed while no category is chosen, the button is blocked here, and
    // slot_projIsOk enables it from m_bCompareOK once a category is picked.
    m_bCompareOK = isCompareOK;
    if (isCompareOK && !m_pCategoryFrame->selectedText().isEmpty())
        enableStart();
    else
        blockStart();
}

void KMXCompareCenterWidget::slot_projIsOk(const QString &struuid, bool bok)
{
    if (struuid != m_strCompareWinID)
        return;
    if (m_bCompareOK && bok)
        enableStart();
    else
        blockStart();
}

void KMXCompareCenterWidget::slot_changedWarningText(bool bok)
{
    if (bok) {
        warningLabel->setText(QStringLiteral("至少需要两个工程才能开始对比"));
        warningLabel->show();
    } else {
        warningLabel->setText(QStringLiteral("完善所有工程信息后即可开始对比"));
    }
}

// closeCategoryList does nothing until this is set. Without it, a click on a page whose list was
// never opened would check the category again and could bring up the warning.
void KMXCompareCenterWidget::slot_ClassificationShow() { m_bCategoryListShown = true; }

void KMXCompareCenterWidget::slot_calculateWarning() {}

void KMXCompareCenterWidget::closeCategoryList()
{
    if (!m_bCategoryListShown || !m_pCategoryFrame)
        return;
    m_pCategoryFrame->hideDropDown();
    slot_projIsOk(m_strCompareWinID, !m_pCategoryFrame->selectedText().isEmpty());
}

void KMXCompareCenterWidget::slot_startCompareBtn()
{
    doUserBehavior(QStringLiteral("comparestart"), QString());
    const QString text = m_pCategoryFrame->selectedText();
    if (text.isEmpty())
        return;
    QString level1Code;
    QString level2Code;
    kcentre::categoryCodes(text, level1Code, level2Code);
    // The code is stored before the projects are collected, so the choice is kept even if the
    // start stops below. initialCategoryText reads it from g_pUserInfo, so the next centre opens
    // with this category; an empty code gives the placeholder there.
    saveUserSetting(QStringLiteral("comparecategory"), level2Code);
    if (g_pUserInfo)
        g_pUserInfo->m_strCompareCategory = level2Code;
    if (!m_pFirstPanel)
        return;
    const QList<QPair<QString, QString>> projects = m_pFirstPanel->collectConfirmedProjects(level1Code, level2Code);
    if (projects.isEmpty())
        return;
    m_addProjjBtn->hide();
    m_pCategoryFrame->setEnabled(false);
    m_pCategoryFrame->setNoEditStyle();
    m_startCompareBtn->hide();
    Q_EMIT sig_changeName(m_strCompareWinID);
    // The frame receives its projects before the templates are requested, so that progress
    // following a request finds them there.
    m_pCalculateFrame->startProjects(projects);
    for (const QPair<QString, QString> &project : projects)
        Q_EMIT sig_startGetCompareTemplate(m_strCompareWinID, project.first);
    warningLabel->setStyleSheet(QStringLiteral(
        "QLabel#warningLabel{background:transparent;border:0px;font: 12px 宋体;color: rgb(255, 51, 51);}"));
    m_pStackedLayout->setCurrentIndex(1);
}

void KMXCompareCenterWidget::slot_showWarningLabel()
{
    warningLabel->setText(QStringLiteral("计算失败的工程无法加入对比"));
    warningLabel->show();
    m_startCompareBtn->setText(QStringLiteral("查看对比结果"));
    m_startCompareBtn->setEnabled(true);
    m_startCompareBtn->show();
    // However often the warning comes, a click starts one registration.
    disconnect(m_startCompareBtn, &QPushButton::clicked, this, &KMXCompareCenterWidget::slot_startCompareBtn);
    connect(m_startCompareBtn, &QPushButton::clicked, this, &KMXCompareCenterWidget::slot_seeCompareResult,
            Qt::UniqueConnection);
    Q_EMIT sig_showWarningLabel(m_strCompareWinID);
}

void KMXCompareCenterWidget::slot_offerRetry()
{
    // 查看对比结果 already registers the finished projects again.
    if (m_bRetryOffered || !m_startCompareBtn->isHidden())
        return;
    // isHidden() asks whether the button itself was hidden; isVisible() would also be false on a
    // page in the background. The flag tells the handler of sig_retrying that the button has to be
    // put back.
    m_bRetryOffered = true;
    m_startCompareBtn->setText(QStringLiteral("开始对比"));
    disconnect(m_startCompareBtn, &QPushButton::clicked, this, &KMXCompareCenterWidget::slot_startCompareBtn);
    connect(m_startCompareBtn, &QPushButton::clicked, m_pCalculateFrame, &KMXHXCalculateFrame::retry, Qt::UniqueConnection);
    enableStart();
    m_startCompareBtn->show();
    // The tab's step says that the calculation has ended with failures, not that it goes on.
    Q_EMIT sig_showWarningLabel(m_strCompareWinID);
}

void KMXCompareCenterWidget::slot_seeCompareResult()
{
    if (!m_pCalculateFrame)
        return;
    auto *worker = new KDoCompareWhole;
    // A worker whose session ended tells nothing; it goes with the centre then.
    worker->setParent(this);
    worker->SetCompare(m_strCompareWinID, m_pCalculateFrame->finishedProjectIds(), m_pCalculateFrame->account());
    // Connected before the start: with fewer than two projects it answers at once. The worker
    // goes once it has told.
    connect(worker, &KDoCompareWhole::sig_CompareError, m_pCalculateFrame, &KMXHXCalculateFrame::slot_CompareError);
    connect(worker, &KDoCompareWhole::sig_CompareSuccess, m_pCalculateFrame, &KMXHXCalculateFrame::slot_CompareSuccess);
    // deleteLater waits for the event loop; a plain delete would destroy the worker while it is
    // still emitting, possibly inside StartCompare.
    connect(worker, &KDoCompareWhole::sig_CompareError, worker, &QObject::deleteLater);
    connect(worker, &KDoCompareWhole::sig_CompareSuccess, worker, &QObject::deleteLater);
    worker->StartCompare();
}

void KMXCompareCenterWidget::slot_killCenterItemFocus()
{
    if (m_pFirstPanel)
        m_pFirstPanel->setPanelFocus();
    closeCategoryList();
}

bool KMXCompareCenterWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the selector only moves the focus and leaves the list alone; a press on the
    // background or the first panel closes it. The event is only watched: the base class returns
    // false, so it still reaches its target.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_pCategoryFrame) {
            if (m_pFirstPanel)
                m_pFirstPanel->setPanelFocus();
        } else if (watched == this || (watched == m_pFirstPanel && m_pFirstPanel)) {
            closeCategoryList();
            if (watched != m_pFirstPanel && m_pFirstPanel)
                m_pFirstPanel->setPanelFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}
