/*
 * Runs the pop-up calculation of one job in one window: four stacked pages under a progress bar,
 * which gives way to a title once the result shows. Notices from the board move the flow on, and
 * those carrying another job's uuid are dropped. m_bPageSwitchOn holds page changes back while the
 * user is asked about closing or cancelling. Message boxes run modally through runBox, whose depth
 * count puts off the window's deletion until the last box has returned. A close or quit meant for
 * several windows is handed from one to the next by passChainOn.
 */
#include "kmxkce5valuawidget.h"

#include "flows/kflowurl.h"
#include "kmxkce5progressbar.h"
#include "kmxkce5savecomfirmdlg.h"
#include "kmxkce5valloadedtitle.h"
#include "kmxkce5valuaconfirmframe.h"
#include "kmxkce5widgets.h"
#include "about/kmxtouchwidget.h"
#include "pages/kflowwindows.h"
#include "web/kce5webframe.h"
#include "kshellwindows.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard.h"
#include "process/kfilefaults.h"
#include "service/kactionservice.h"

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebFrame>

#include <memory>
#include <utility>

namespace {

constexpr int kSettingTimeoutMs = 30000;

void log(const QString &line) { writeTxtFile(g_strLogPathFileName, {line}); }

// Null when the job map is not there; callers also have to expect null for a job that has gone, so
// each use tests the result.
KThreadData *jobOf(const QString &uuid) { return g_pMapThreadData ? g_pMapThreadData->value(uuid) : nullptr; }

// Takes a null job too, so jobOf's result can be passed straight in. A result that is not null
// therefore also proves that the job is there, which resultUrl and slot_seeMyPro rely on. Of
// several files the first in the map's order is given.
KKCEFileData *fileDataOf(KThreadData *job)
{
    return job && !job->fileDatas.isEmpty() ? job->fileDatas.begin().value() : nullptr;
}

// The first bid node's name, as the confirmation page proposes it.
QString projectNameOf(KThreadData *job)
{
    // Tested from the outside in, since the file, the list of nodes and the first node can each be
    // missing. The empty name that results makes showPage treat the facts as incomplete.
    KKCEFileData *file = fileDataOf(job);
    if (!file || file->bidNodes.isEmpty() || !file->bidNodes.begin().value())
        return QString();
    return file->bidNodes.begin().value()->nodeName;
}

// The key of map whose value is value (empty when none).
template <typename Map>
QString keyOfValue(const Map &map, const QString &value)
{
    // The walk stops at the first match, so when several keys share the value, the first in the
    // map's order is given.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == value)
            return it.key();
    }
    return QString();
}

// Cost or structure code of the handed text: its pricing-program key, then the product code of
// every list holding that key (the last wins).
QString productCode(const QString &text, const QMap<QString, QString> &types, const QMap<QString, QStringList> &lists,
                    const QMap<QString, QString> &codes)
{
    if (text.isEmpty())
        return QString();
    const QString key = keyOfValue(types, text);
    QString code;
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        // There is no break, which is what lets the last list win: with the key in lists A and C,
        // the code of A is set first and then replaced by that of C. A list without an entry in
        // codes sets the code back to empty.
        if (it.value().contains(key))
            code = codes.value(it.key());
    }
    return code;
}

// The pictures of one button by state. pressed is null for a set without a picture for that state,
// so it has to be tested before a rule is built from it.
struct ImageSet {
    const char *set;
    const char *normal;
    const char *hover;
    const char *pressed;
};

// Looked up by the first column. The file names go into the style sheets exactly as written, so a
// name changed here must be changed in the resources as well.
const ImageSet kImageSets[] = {
    {"KCE5-min", "KCE5-min.png", "KCE5-min-hover.png", "KCE5-min-click.png"},
    {"KCE5-close", "KCE5-close.png", "KCE5-close-hover.png", "KCE5-close-click.png"},
    {"KCE5-savepro", "KCE5-savepro.png", "KCE5-savepro-hover.png", "KCE5-savepro-click.png"},
    {"KCE5-no-save", "KCE5-no-save.png", "KCE5-no-save-hover.png", "KCE5-no-save-click.png"},
    {"KCE-Cal", "KCE-Cal-normal.png", "KCE-Cal-hover.png", "KCE-Cal-clicked.png"},
    {"KCE-Calcel", "KCE-Calcel-normal.png", "KCE-Calcel-hover.png", "KCE-Calcel-clicked.png"},
    {"KCE5-oksub", "KCE5-oksub.png", "KCE5-oksub-hove.png", "KCE5-oksub-click.png"},
    {"savepro", "savepro.png", "savepro-hover.png", nullptr},
    {"no-save", "no-save.png", "no-save-hover.png", nullptr},
    {"continueok", "continueok.png", "cantinueok-hover.png", nullptr},
    {"cancelok", "cancelok.png", "cancelok-hover.png", nullptr},
    {"qq", "qq-hover.png", "qq-bluehover.png", nullptr},
    {"qq-nol", "qq-nol.png", "qq-bluehover.png", nullptr},
    {"newselect", "newselect.png", "newselect-hover.png", nullptr},
    {"returnfirst", "returnfirst.png", "returnfirst-hover.png", nullptr},
    {"trysave", "trysave.png", "trysave-hover.png", nullptr},
    {"waitsee", "waitsee.png", "waitsee-hover.png", nullptr},
    {"see", "see.png", "see-hover.png", nullptr},
};

// The match is exact, upper and lower case included. Both callers turn the null of an unknown name
// into an empty style.
const ImageSet *imageSet(const QString &name)
{
    for (const ImageSet &s : kImageSets) {
        if (name == QLatin1String(s.set))
            return &s;
    }
    return nullptr;
}

QString titleSetLook(const QString &name)
{
    const ImageSet *s = imageSet(name);
    return s ? kpopup::titleButtonLook(QLatin1String(s->normal), QLatin1String(s->hover), QLatin1String(s->pressed)) : QString();
}

// The placeholder takes the three colour values as one text, such as "60, 157, 246"; each caller
// fills it in before use.
const QString kNoteStyle = QStringLiteral("QLabel{font: 8pt; color: rgb(%1);font-family:微软雅黑;}");

} // namespace

namespace kpopup {

void registerPopupPricingWindow()
{
    // The factory makes the window without a parent, and slot_closeThread later sees to its
    // deletion. value(0) gives an empty uuid for an empty argument list instead of failing.
    kshell::registerFlowWindow(kshell::FlowKind::PopupPricing,
                               [](const QStringList &arguments) -> QWidget * { return new KMXKCE5ValuaWidget(arguments.value(0)); });
}

QString level2CodeOf(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // The map runs from code to name, so the code is found by searching the values. An unknown
    // name gives an empty code, and that sends showPage to the confirmation page.
    return keyOfValue(g_mapProjCategoryLevel2.snapshot(), name);
}

QString boxButtonLook(const QString &set)
{
    const ImageSet *s = imageSet(set);
    if (!s)
        return QString();
    const QString dir = QStringLiteral(":/images/Resources/");
    QString look = QStringLiteral("QPushButton{border-image:url(%1%2);}QPushButton:hover{border-image:url(%1%3);}")
                       .arg(dir, QLatin1String(s->normal), QLatin1String(s->hover));
    // This rule has to come after the hover rule: a pressed button is usually hovered as well, and
    // of two matching rules of equal weight the later one wins in a Qt style sheet.
    if (s->pressed)
        look += QStringLiteral("QPushButton:pressed{border-image:url(%1%2)}").arg(dir, QLatin1String(s->pressed));
    return look;
}

} // namespace kpopup

// Makes the pages and bars first and connects afterwards, because the connections reach into their
// buttons. The pages get the uuid here, but the fields of the confirmation page are built again in
// showConfirmation once the job's data is there.
KMXKCE5ValuaWidget::KMXKCE5ValuaWidget(const QString &uuid, QWidget *parent) : KMXKCE5ValuationBaseWidget(parent), m_strUuid(uuid)
{
    setWindowTitle(QStringLiteral("KCECalculateWindow"));
    // In this mode a picture stands in for the text title, so the title is emptied and the base
    // window's own logo hidden before the label is placed.
    if (kpopup::isKceMode()) {
        setTitleBarColor(QColor(67, 184, 228));
        setTitle(QString());
        hideLogo();
        auto *logo = new QLabel(this);
        logo->move(8, 8);
        logo->setFixedSize(99, 42);
        logo->setStyleSheet(QStringLiteral("border-image:url(:/images/Resources/KCE-titleLogo.png);"));
        setMinButtonStyle(titleSetLook(QStringLiteral("KCE5-min")));
        setCloseButtonStyle(titleSetLook(QStringLiteral("KCE5-close")));
    } else {
        setTitle(QStringLiteral("科尔万造价罗盘—计价指标计算"));
    }
    setSetButtonVisible(false);

    m_pEmptyFrame = new QFrame;
    m_pEmptyFrame->setMinimumSize(990, 567);
    m_pEmptyFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_pConfirmFrame = new KMXKCE5ValuaConfirmFrame(uuid);
    m_pWaitFrame = new KMXKCE5ComputingWaitFrame(uuid);
    m_pWaitFrame->setText(uuid, QStringLiteral("正在分析工程文件"));
    m_pWebFrame = new KCE5WebFrame(QString());
    m_pProgressBar = new KMXKCE5ProgressBar(uuid);
    m_pProgressBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_pProgressBar->setMode(1);
    m_pLoadedTitle = new KMXKCE5ValLoadedTitle(uuid);
    m_pLoadedTitle->setKind(1);
    m_pLoadedTitle->setFixedHeight(77);
    m_pLoadedTitle->hide();

    m_pStackLayout = new QStackedLayout;
    m_pStackLayout->setContentsMargins(0, 0, 0, 0);
    // The order of adding sets the page numbers used throughout: 0 wait, 1 empty, 2 confirmation,
    // 3 web result. A page put in between would shift the numbers that showPage, currentPage and
    // the retry code compare with.
    m_pStackLayout->addWidget(m_pWaitFrame);
    m_pStackLayout->addWidget(m_pEmptyFrame);
    m_pStackLayout->addWidget(m_pConfirmFrame);
    m_pStackLayout->addWidget(m_pWebFrame);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pProgressBar);
    column->addWidget(m_pLoadedTitle);
    column->addLayout(m_pStackLayout);
    // Until here the pages and bars have no parent. Installing the column makes them children of
    // the content frame, which then deletes them with the window.
    setContentLayout(column);

    // Without a board the window still builds, but then only its own buttons are connected.
    NoticeBoard *board = g_pNoticeBoard;
    if (board) {
        connect(board, &NoticeBoard::sig_getFileDataOK, this, &KMXKCE5ValuaWidget::slot_getFileDataOK);
        connect(board, &NoticeBoard::sig_getQueryDataOK, this, &KMXKCE5ValuaWidget::slot_getQueryDataOK);
        connect(board, QOverload<const QString &>::of(&NoticeBoard::sig_updateWebView), this, &KMXKCE5ValuaWidget::slot_updateWebView);
        connect(board, &NoticeBoard::sig_clickedNextBtn, this, &KMXKCE5ValuaWidget::slot_clickedNextBtn);
    }
    connect(m_pProgressBar->cancelButton(), &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_closeCal);
    connect(m_closeBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_closeWidget);
    if (board) {
        connect(board, &NoticeBoard::sig_popOpenKCE5FileError, this, &KMXKCE5ValuaWidget::slot_popOpenKCE5FileError);
        connect(this, &KMXKCE5ValuaWidget::sig_quit, board, &NoticeBoard::sig_quit);
    }
    // The two overloads are the two halves of a save: the one without arguments, connected here,
    // starts it, and the one with a uuid and a result, connected below to the board, takes in the
    // outcome.
    connect(m_pLoadedTitle->m_saveBtn, &QPushButton::clicked, this, QOverload<>::of(&KMXKCE5ValuaWidget::slot_saveIndex));
    if (board) {
        connect(board, &NoticeBoard::sig_saveIndex, this, QOverload<QString, QString>::of(&KMXKCE5ValuaWidget::slot_saveIndex));
        connect(this, &KMXKCE5ValuaWidget::sig_webChanged, board, &NoticeBoard::sig_webChanged);
        connect(this, &KMXKCE5ValuaWidget::sig_updateWeb, board, &NoticeBoard::sig_updateWeb);
        // The close and quit notices are connected both ways. What this window sends to the board
        // therefore comes back to its own slots too, where the uuid test drops it, while the
        // window it names picks it up.
        connect(board, &NoticeBoard::sig_quitChildCancelDlg, this, &KMXKCE5ValuaWidget::slot_quitChildCancelDlg);
        connect(board, &NoticeBoard::sig_closeChildCancelDlg, this, &KMXKCE5ValuaWidget::slot_closeChildCancelDlg);
        connect(this, &KMXKCE5ValuaWidget::sig_closeChildCancelDlg, board, &NoticeBoard::sig_closeChildCancelDlg);
        connect(this, &KMXKCE5ValuaWidget::sig_quitChildCancelDlg, board, &NoticeBoard::sig_quitChildCancelDlg);
        connect(this, &KMXKCE5ValuaWidget::sig_closeMainWindows, board, &NoticeBoard::sig_closeMainWindows);
        connect(this, &KMXKCE5ValuaWidget::sig_quitUser, board, &NoticeBoard::sig_quitUser);
        connect(this, &KMXKCE5ValuaWidget::sig_calStartThread, board, &NoticeBoard::sig_calStartThread);
        connect(board, &NoticeBoard::sig_changeCalculation, this, &KMXKCE5ValuaWidget::slot_changeCalculation);
        connect(board, &NoticeBoard::sig_loginSuccess, this, &KMXKCE5ValuaWidget::slot_updateUI);
        connect(board, &NoticeBoard::sig_loginAgain, this, &KMXKCE5ValuaWidget::slot_loginAgain);
        connect(this, &KMXKCE5ValuaWidget::sig_stopCalculation, board, &NoticeBoard::sig_stopCalculation);
        // Only in this mode does showPage do the work of pages 1 and 2 itself and report the
        // steps, so only here do these signals need a way to the board.
        if (kpopup::isKceMode()) {
            connect(this, &KMXKCE5ValuaWidget::sig_clickNextBtn, board, &NoticeBoard::slot_clickedNextBtn);
            connect(this, &KMXKCE5ValuaWidget::sig_sendCalStepNum, board,
                    QOverload<const QString &, int, int>::of(&NoticeBoard::sig_sendCalStepNum));
            connect(this, &KMXKCE5ValuaWidget::sig_nextGetQueryData, board, &NoticeBoard::sig_nextGetQueryData);
            connect(this, &KMXKCE5ValuaWidget::sig_startGetTemplate, board, &NoticeBoard::sig_startGetTemplate);
            connect(board, &NoticeBoard::sig_KCE5CloseComfirmDlg, this, &KMXKCE5ValuaWidget::slot_KCE5ProjSaveok);
        }
    }
    m_pProgressBar->addJob(uuid);
}

KMXKCE5ValuaWidget::~KMXKCE5ValuaWidget() = default;

int KMXKCE5ValuaWidget::currentPage() const { return m_pStackLayout->currentIndex(); }

// The progress bar and the loaded title share the place above the pages, so one is shown while the
// other is hidden. The maximise button comes and goes with the title.
void KMXKCE5ValuaWidget::setProgressLook(bool resultPage)
{
    m_pProgressBar->setVisible(!resultPage);
    m_pLoadedTitle->setVisible(resultPage);
    setMaxButtonVisible(resultPage);
}

// Shows a page or, in KCE mode, stands in for the user on pages 1 and 2: it ticks the nodes or
// fills the job from the handed-over facts, reports the step as done and returns without showing
// that page. While page switching is off the call has no effect at all, so nothing is filled in or
// sent either.
void KMXKCE5ValuaWidget::showPage(int page)
{
    if (!m_bPageSwitchOn)
        return;
    const bool kce = kpopup::isKceMode();
    if (kce && page == 1) {
        // No tree page here: the whole file is queried.
        if (KThreadData *job = jobOf(m_strUuid)) {
            for (KKCEFileData *file : qAsConst(job->fileDatas)) {
                if (!file)
                    continue;
                for (KBidNodeData *node : qAsConst(file->bidNodes)) {
                    // Assigned for each node, so an earlier tick can also be taken away. In a file
                    // of kind 1 every node is ticked; in a file of another kind with nodes of type
                    // 1 and 2, the first is cleared and the second ticked.
                    if (node)
                        node->checked = file->fileKind == 1 || node->nodeType == 2;
                }
            }
        }
        // The wait page goes up before the signals, because slots connected directly run inside
        // the emit and may already change the page.
        m_pStackLayout->setCurrentIndex(0);
        Q_EMIT sig_sendCalStepNum(m_strUuid, 1, 18);
        Q_EMIT sig_nextGetQueryData(m_strUuid);
        Q_EMIT sig_clickNextBtn(m_strUuid, 1);
        return;
    }
    if (kce && page == 2) {
        const QString code = kpopup::level2CodeOf(g_pFromOtherAppArg->m_strProjTypeLevel2);
        KThreadData *job = jobOf(m_strUuid);
        // Three facts are needed: an area above zero, a category name with a known code, and a
        // project name. With an area of 0 and the rest in order the user still gets the
        // confirmation page. A missing job fails here too, as its project name is empty.
        const bool complete = g_pFromOtherAppArg->m_dBuildArea > 0 && !code.isEmpty() && !projectNameOf(job).isEmpty();
        if (complete && job) {
            if (KKCEFileData *file = fileDataOf(job)) {
                file->buildArea = g_pFromOtherAppArg->m_dBuildArea;
                // Level 1 is the first three characters of level 2, as the service numbers them.
                // The area is what the indices per unit are worked out on.
                if (job->matchResult) {
                    job->matchResult->floorarea = g_pFromOtherAppArg->m_dBuildArea;
                    job->matchResult->categorycode2 = code;
                    // For example, a level-2 code of "012034" gives "012". A code shorter than
                    // three characters would be taken whole.
                    job->matchResult->categorycode1 = code.left(3);
                }
                // Slashes are made alike first, so that one split serves both ways of writing a
                // path. split gives at least one part even for an empty text, so last() has
                // something to return.
                QString path = g_mapCurKCE5FileNames.value(m_strUuid);
                path.replace(QLatin1Char('/'), QLatin1Char('\\'));
                const QString last = path.split(QLatin1Char('\\')).last();
                // Cuts five characters, room for a dot and a four-letter extension: "plan.abcd"
                // has nine characters and leaves "plan". For an empty name the count is negative,
                // and left() then returns the text as it is.
                file->fileName = last.left(last.size() - 5);
                // The page is skipped: the project goes up under the name the window shows.
                if (job->matchResult)
                    job->matchResult->name = file->fileName;
            }
            Q_EMIT sig_clickNextBtn(m_strUuid, 2);
            Q_EMIT sig_startGetTemplate(m_strUuid);
            Q_EMIT sig_sendCalStepNum(m_strUuid, 2, 15);
            return;
        }
        if (!complete) {
            m_pStackLayout->setCurrentIndex(2);
            // Remembered for a failure of step 2: showStepFailure then goes back to this page, and
            // retryStep sends the step from it instead of from the handed-over facts.
            m_bConfirmShown = true;
        }
        setProgressLook(false);
        return;
    }
    m_pStackLayout->setCurrentIndex(page);
    if (page != 3) {
        setProgressLook(false);
        return;
    }
    setProgressLook(true);
    m_pLoadedTitle->move(0, 0);
    m_pLoadedTitle->setKind(1);
    m_pLoadedTitle->setProject(m_strUuid);
    // With automatic saving on, the notice goes out as soon as the result shows. Otherwise it
    // waits until slot_saveIndex learns that a save has succeeded.
    if (g_pUserInfo->m_bAutoSave)
        Q_EMIT sig_updateWeb();
}

// The file has been read. Page 1 is the empty page, or in KCE mode the point from which showPage
// goes straight on to the query.
void KMXKCE5ValuaWidget::slot_getFileDataOK(QString uuid)
{
    if (uuid == m_strUuid)
        showPage(1);
}

void KMXKCE5ValuaWidget::slot_getQueryDataOK(QString uuid)
{
    if (uuid != m_strUuid)
        return;
    showConfirmation();
}

void KMXKCE5ValuaWidget::showConfirmation()
{
    if (!g_mapProjCategory.isEmpty()) {
        // Built before page 2 is asked for, so that the fields are ready if showPage finds a fact
        // missing. In KCE mode with complete facts they are built but not shown.
        m_pConfirmFrame->buildPage(m_strUuid);
        showPage(2);
        return;
    }
    // Without reference data there is nothing to choose from: asked for once more before the
    // step is said to have failed.
    const QPointer<KMXKCE5ValuaWidget> self(this);
    KActionService::getInstance()->loadCategory([self] {
        // The answer can come late: the window may have been deleted, the user may be answering a
        // closing question, or the result may already show. The guarded pointer has to be tested
        // first, since the other two tests read the window.
        if (!self || !self->m_bPageSwitchOn || self->currentPage() == 3)
            return;
        // A list that is still empty becomes error 12, which goes the same way as an error from
        // the board. With a list loaded, showConfirmation takes its first branch, so the second
        // call does not ask again.
        if (g_mapProjCategory.isEmpty())
            self->slot_popOpenKCE5FileError(self->m_strUuid, QString(), 12);
        else
            self->showConfirmation();
    });
}

// Gives an empty address as soon as one of the required parts is missing, and slot_updateWebView
// then leaves the window as it is. The client version is read from the match result and not from
// the program.
QString KMXKCE5ValuaWidget::resultUrl() const
{
    KThreadData *job = jobOf(m_strUuid);
    if (!fileDataOf(job) || !job->matchResult)
        return QString();
    const KMatchResult *m = job->matchResult;
    const QString tenant = g_pUserInfo->m_strTenantId;
    if (m->categorycode1.isEmpty() || m->categorycode2.isEmpty() || tenant.isEmpty() || m->clientversion.isEmpty())
        return QString();
    kflows::KUrlItems items{{QStringLiteral("refcodecategory"), m->categorycode1},
                            {QStringLiteral("cciprojcategoryid"), m->categorycode2},
                            {QStringLiteral("mcisingleprojid"), m_strUuid},
                            {QStringLiteral("tenantid"), tenant},
                            {QStringLiteral("clientVersion"), m->clientversion},
                            {QStringLiteral("showPromt"), QStringLiteral("true")},
                            {QStringLiteral("personFlag"), QStringLiteral("1")}};
    if (kpopup::isKceMode())
        items.append({QStringLiteral("sv"), QStringLiteral("jjzb")});
    return kflows::serverUrl(QStringLiteral("mci/mci-examine!examine.do"), items).toString(QUrl::FullyEncoded);
}

void KMXKCE5ValuaWidget::slot_updateWebView(QString uuid)
{
    if (uuid != m_strUuid)
        return;
    const QString url = resultUrl();
    if (url.isEmpty())
        return;
    log(QStringLiteral("EneNetwork : ") + url);
    // The address is loaded and the job marked as no longer active even while page switching is
    // off; only the change to page 3 is then held back by showPage.
    m_pWebFrame->loadUrl(url);
    if (KThreadData *job = jobOf(m_strUuid))
        job->jobActive = false;
    showPage(3);
}

// Puts a new wait page with the given text in the place of the old one. It does not bring the page
// to the front; callers that want it seen set index 0 afterwards.
void KMXKCE5ValuaWidget::replaceWaitPage(const QString &text)
{
    auto *wait = new KMXKCE5ComputingWaitFrame(m_strUuid);
    wait->setText(m_strUuid, text);
    // The new page goes in at 0 before the old one comes out. Between the two calls the other
    // pages stand one number higher, and the removal brings them back to 1, 2 and 3.
    m_pStackLayout->insertWidget(0, wait);
    m_pStackLayout->removeWidget(m_pWaitFrame);
    // removeWidget only takes the page out of the layout, so it has to be deleted by hand before
    // the pointer moves on to the new one.
    delete m_pWaitFrame;
    m_pWaitFrame = wait;
}

void KMXKCE5ValuaWidget::slot_clickedNextBtn(QString uuid, int step)
{
    if (uuid != m_strUuid)
        return;
    // The step is kept even while page switching is off, because the error handling reads it to
    // know what to try again. Other values leave the last known step in place.
    if (step == 1 || step == 2)
        m_nStep = step;
    if (step == 1)
        replaceWaitPage(QStringLiteral("正在提取工程信息"));
    else if (step == 2)
        replaceWaitPage(QStringLiteral("正在计算工程指标"));
    if (!m_bPageSwitchOn)
        return;
    m_pStackLayout->setCurrentIndex(0);
    setProgressLook(false);
}

// Brings the window to the point its job has reached, by the same ways as the notices of the
// board: 1 for a file that has been read, 2 for a query that has been answered, any other value
// for the result.
void KMXKCE5ValuaWidget::slot_changeCalculation(QString uuid, int step)
{
    if (uuid != m_strUuid)
        return;
    if (step == 1)
        showPage(1);
    else if (step == 2)
        slot_getQueryDataOK(uuid);
    else
        slot_updateWebView(uuid);
}

// ---- message boxes ----

KMXKCE5BrokenNetWidget *KMXKCE5ValuaWidget::newBox(const QString &title, const QStringList &lines, bool kceLook)
{
    // Made without a parent: the caller has to pass the box to runBox, which runs and frees it. A
    // box that is not passed on would leak.
    auto *box = new KMXKCE5BrokenNetWidget;
    box->setTitle(title);
    box->setTextList(lines);
    if (kceLook) {
        box->setTitleFrameStyle(QStringLiteral("background-color: rgb(67, 185, 228);"));
        box->setTitleLabelStyle(QStringLiteral("font: 10pt; color: rgb(255, 255, 255);font-family:微软雅黑;"));
        box->m_popCloseBtn->setFixedSize(22, 26);
        box->m_popCloseBtn->move(306, 6);
        box->m_popCloseBtn->setStyleSheet(titleSetLook(QStringLiteral("KCE5-close")));
    }
    return box;
}

QLabel *KMXKCE5ValuaWidget::addWarnLabel(KMXKCE5BrokenNetWidget *box, const QString &text, int x, int y, const QString &style)
{
    auto *label = new QLabel(text, box->m_contentFrame);
    label->setObjectName(QStringLiteral("warnLabel"));
    label->setStyleSheet(style);
    // The style comes first because its font decides how wide the text is. The label is in no
    // layout, so without this call it would keep a default size and could cut the text.
    label->adjustSize();
    label->move(x, y);
    return label;
}

void KMXKCE5ValuaWidget::runBox(KMXKCE5BrokenNetWidget *box)
{
    // The box has no parent to centre it, so its corner is set from this window's middle. With the
    // window at x = 100 and 990 wide, the box starts at 100 + 495 - 177 = 418.
    box->move(x() + width() / 2 - 177, y() + height() / 2 - 110);
    std::unique_ptr<KMXKCE5BrokenNetWidget> owned(box);
    // A button of the box can end the window while this function is still on the stack;
    // slot_closeThread then only sets m_bDeletePending. If a second box opens from the first, the
    // depth goes to 2, the inner return brings it to 1 and deletes nothing, and the outer return
    // reaches 0 and deletes.
    ++m_nModalDepth;
    kshell::runModal(box);
    --m_nModalDepth;
    owned.reset();
    if (m_bDeletePending && m_nModalDepth == 0)
        deleteLater();
}

// Asks about saving when an unsaved result is closed. The first button stores the setting and then
// saves, the second closes without saving; the tick reaches both through slot_closeCheckok.
void KMXKCE5ValuaWidget::showBoxA()
{
    const bool kce = kpopup::isKceMode();
    KMXKCE5BrokenNetWidget *box;
    if (kce) {
        box = newBox(QStringLiteral("保存提示"), {QStringLiteral("您的工程是否需要保存"), QString()}, true);
        box->setTextPos(30, 30);
    } else {
        box = newBox(QStringLiteral("保存提示"), {QStringLiteral("保存工程到我的指标库可以形成您的经验区间"), QStringLiteral("取消后将无法保存之前填写的工程信息")}, false);
        box->setTextPos(30, 15);
        addWarnLabel(box, QStringLiteral("温馨提示：过程文件会影响您个人经验区间的准确性"), 20, 130, kNoteStyle.arg(QStringLiteral("60, 157, 246")));
    }
    box->setButtonCount(2);
    box->setButtonPos(40, kce ? 112 : 85);
    box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(kce ? QStringLiteral("KCE5-savepro") : QStringLiteral("savepro")));
    box->m_secondBtn->setStyleSheet(kpopup::boxButtonLook(kce ? QStringLiteral("KCE5-no-save") : QStringLiteral("no-save")));
    box->showCheckBox();
    box->m_saveCBox->setText(QStringLiteral("自动保存(不再提示保存)"));
    box->m_saveCBox->setChecked(false);
    connect(box, &KMXKCE5BrokenNetWidget::sig_closeCheckok, this, &KMXKCE5ValuaWidget::slot_closeCheckok);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_saveProDialog);
    // Qt calls the slots of one signal in the order they were connected. This one reads the tick
    // and so stands before slot_closeThread, which ends the window.
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_closeSaveDlg);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_closeThread);
    m_pSavePrompt = box;
    runBox(box);
}

// Asks before a running calculation is given up; closeVariant only changes the wording, between
// closing the window and cancelling. In both cases page switching is already off when the box
// opens.
void KMXKCE5ValuaWidget::showBoxB(bool closeVariant)
{
    const bool kce = kpopup::isKceMode();
    KMXKCE5BrokenNetWidget *box = closeVariant
        ? newBox(QStringLiteral("科尔万造价罗盘"), {QStringLiteral("正在计算，关闭后将会终止指标计算"), QStringLiteral("关闭将无法保存之前填写的工程信息")}, kce)
        : newBox(QStringLiteral("取消通知"), {QStringLiteral("正在计算，取消后将会退出计算窗口"), QStringLiteral("取消后将无法保存之前填写的工程信息")}, kce);
    if (!closeVariant && kce)
        box->setTextPos(30, 30);
    box->setButtonCount(2);
    box->setButtonPos(39, kce ? 112 : 96);
    box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(kce ? QStringLiteral("KCE-Cal") : QStringLiteral("continueok")));
    box->m_secondBtn->setStyleSheet(kpopup::boxButtonLook(kce ? QStringLiteral("KCE-Calcel") : QStringLiteral("cancelok")));
    // The box's own close button counts as going on, like the first button. Without this
    // connection page switching would stay off after the box had been dismissed that way.
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_startCalThread);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_startCalThread);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_closeThread);
    runBox(box);
}

// The box for errors that end the job, in three kinds: no network, files that do not go together,
// and everything else. The third names the file and the reason when kce5 counts the type as a file
// fault, and otherwise points to the support chat.
void KMXKCE5ValuaWidget::showBoxC(int type, const QString &file)
{
    const bool kce = kpopup::isKceMode();
    KMXKCE5BrokenNetWidget *box = nullptr;
    if (type == 12) {
        box = newBox(QStringLiteral("断网通知"), {QStringLiteral("当前网络连接中断，无法继续使用"), QStringLiteral("请您检查当前的网络连接是否通畅")}, kce);
        addWarnLabel(box, QStringLiteral("请稍后继续尝试"), 122, 150, kNoteStyle.arg(kce ? QStringLiteral("67, 184, 228") : QStringLiteral("60, 157, 246")));
        box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(kce ? QStringLiteral("KCE5-oksub") : QStringLiteral("returnfirst")));
    } else if (type == 4 || type == 11) {
        box = newBox(QStringLiteral("科尔万造价罗盘"), {QStringLiteral("您同时选择了不同计价规则的文件"), QStringLiteral("暂时无法计算，请您重新选择计价文件")}, false);
        box->setTextPos(55, 15);
        addWarnLabel(box, QStringLiteral("不能同时选择清单工程和定额工程,08和13清单文件不能同时导入"), 10, 130, kNoteStyle.arg(QStringLiteral("226, 158, 59")));
        box->setButtonCount(1);
        box->m_secondBtn->hide();
        box->setButtonPos(100, 85);
        box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(QStringLiteral("newselect")));
        // The button asks the board to open another file. This window closes all the same, through
        // the connection made for all three kinds at the end.
        if (g_pNoticeBoard)
            connect(box->m_firstBtn, &QPushButton::clicked, g_pNoticeBoard, QOverload<>::of(&NoticeBoard::slot_OpenKCE5File));
    } else {
        // A file the road cannot take is named with the unit and the true reason.
        const bool fileError = kce5::isFileFault(type);
        const KThreadData *data = jobOf(m_strUuid);
        // QFileInfo looks for forward slashes, so a Windows path is converted first:
        // "D:\jobs\a.txt" becomes "D:/jobs/a.txt" and gives "a.txt". An empty path stays an empty
        // name.
        const QString name = file.isEmpty() ? QString() : QFileInfo(QDir::fromNativeSeparators(file)).fileName();
        box = newBox(QStringLiteral("科尔万造价罗盘"),
                     fileError ? kce5::faultLines(type, name, data ? data->faultDetail : QString())
                               : QStringList{QStringLiteral("抱歉，无法进行计算"), QStringLiteral("请点击按钮联系客服qq咨询")},
                     false);
        if (fileError)
            box->setTextPos(15, 15);
        box->setButtonCount(1);
        box->m_secondBtn->hide();
        box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(QStringLiteral("qq")));
        connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_openQQ);
    }
    // However the box closes (its button or its own close), the window closes after it: the job
    // has ended with the error, and a window left open would wait for ever.
    connect(box, &KMXKCE5BrokenNetWidget::sig_closePopDialog, this, &KMXKCE5ValuaWidget::slot_closeThread);
    runBox(box);
}

// Shown for a save that did not succeed. The first button starts the save again from the
// beginning; with the network still off, that leads straight back to this box.
void KMXKCE5ValuaWidget::showBoxD()
{
    KMXKCE5BrokenNetWidget *box = newBox(QStringLiteral("科尔万造价罗盘"), {QStringLiteral("您的工程保存失败"), QStringLiteral("请检查网络连接是否正常尝试再次保存")}, false);
    box->setButtonCount(2);
    box->setButtonPos(39, 92);
    box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(QStringLiteral("trysave")));
    box->m_secondBtn->setStyleSheet(kpopup::boxButtonLook(QStringLiteral("qq-nol")));
    connect(box->m_firstBtn, &QPushButton::clicked, this, QOverload<>::of(&KMXKCE5ValuaWidget::slot_saveIndex));
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_openQQ);
    runBox(box);
}

void KMXKCE5ValuaWidget::showBoxE()
{
    const bool kce = kpopup::isKceMode();
    KMXKCE5BrokenNetWidget *box = newBox(QStringLiteral("保存成功"),
                                         {kce ? QStringLiteral("您当前工程的的指标结果已经保存") : QStringLiteral("您当前工程的的指标结果已经保存到我的指标库"), QString()},
                                         kce);
    box->setTextPos(30, 15);
    box->showCheckBox();
    addWarnLabel(box, QStringLiteral("温馨提示：工程累积帮您形成个人的经验指标区间,积累职业经验"), 10, 145,
                 kNoteStyle.arg(kce ? QStringLiteral("67, 184, 228") : QStringLiteral("60, 157, 246")));
    // In KCE mode one button is placed by hand. Otherwise there are two, and the second opens the
    // saved project through slot_seeMyPro and so closes this window.
    if (kce) {
        box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(QStringLiteral("KCE5-oksub")));
        box->m_firstBtn->move(104, 90);
    } else {
        box->setButtonCount(2);
        box->setButtonPos(40, 85);
        box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(QStringLiteral("waitsee")));
        box->m_secondBtn->setStyleSheet(kpopup::boxButtonLook(QStringLiteral("see")));
        connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_seeMyPro);
    }
    // The tick is kept in m_bCheckTicked, which slot_saveIndex reads after the box has returned.
    connect(box, &KMXKCE5BrokenNetWidget::sig_closeCheckok, this, &KMXKCE5ValuaWidget::slot_closeCheckok);
    runBox(box);
}

// Used by slot_seeMyPro when the network is off. Its button closes the window, unlike the failure
// box of a save, which offers another try.
void KMXKCE5ValuaWidget::showBoxF()
{
    KMXKCE5BrokenNetWidget *box = newBox(QStringLiteral("断网通知"), {QStringLiteral("当前网络连接中断，无法继续使用"), QStringLiteral("请您检查当前的网络连接是否通畅")}, false);
    addWarnLabel(box, QStringLiteral("请稍后继续尝试"), 100, 150, kNoteStyle.arg(QStringLiteral("60, 157, 246")));
    box->m_firstBtn->setStyleSheet(kpopup::boxButtonLook(QStringLiteral("returnfirst")));
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXKCE5ValuaWidget::slot_closeThread);
    runBox(box);
}

// ---- closing ----

void KMXKCE5ValuaWidget::slot_closeWidget()
{
    // On the result page nothing is running any more, so only the save matters: a saved project,
    // or automatic saving, lets the window go without a question.
    if (currentPage() == 3) {
        if (m_bSaved || g_pUserInfo->m_bAutoSave)
            slot_closeThread();
        else
            showBoxA();
        return;
    }
    // Cleared before the box opens, because notices still arrive during its modal run and would
    // change the page behind the question. slot_startCalThread sets it again when the user goes
    // on.
    m_bPageSwitchOn = false;
    Q_EMIT sig_stopCalculation(m_strUuid);
    showBoxB(true);
}

void KMXKCE5ValuaWidget::slot_closeCal()
{
    m_bPageSwitchOn = false;
    showBoxB(false);
}

// Hands a pending close or quit to the next window, or reports the end of the chain when no name
// is left. Returns whether there was anything to pass on. With both pending, one call deals with
// the close and leaves the quit for the next call.
bool KMXKCE5ValuaWidget::passChainOn()
{
    if (m_bCloseRequested) {
        // Cleared before the signal goes out, so that a call made from inside the emit does not
        // pass the same request on twice.
        m_bCloseRequested = false;
        if (!m_strCloseNext.isEmpty())
            Q_EMIT sig_closeChildCancelDlg(m_strCloseNext, m_lstCancelQueue);
        else
            Q_EMIT sig_closeMainWindows();
        return true;
    }
    if (m_bQuitRequested) {
        m_bQuitRequested = false;
        if (!m_strQuitNext.isEmpty())
            Q_EMIT sig_quitChildCancelDlg(m_strQuitNext, m_lstCancelQueue);
        else
            Q_EMIT sig_quitUser();
        return true;
    }
    return false;
}

void KMXKCE5ValuaWidget::slot_closeThread()
{
    // Several buttons and signals lead here. A second call is dropped, so that the quit notice and
    // the chain go out once.
    if (m_bDeletePending)
        return;
    // The result is not needed: the window closes whether or not others are waiting behind it.
    passChainOn();
    Q_EMIT sig_quit(m_strUuid);
    if (KThreadData *job = jobOf(m_strUuid))
        job->jobActive = false;
    close();
    // The window goes once no box of its own is running.
    m_bDeletePending = true;
    // With a box open the deletion is left to runBox, which still uses the window after the box
    // has returned.
    if (m_nModalDepth == 0)
        deleteLater();
}

void KMXKCE5ValuaWidget::slot_closeChildCancelDlg(QString uuid, QList<QString> rest)
{
    if (uuid != m_strUuid)
        return;
    // Set before the window is asked to close, since that may happen at once. Example with the
    // windows A, B and C: A gets the list B, C, keeps B as the next and C as the rest. On closing
    // it sends B the list C, B in turn sends C an empty list, and C, with no next one, reports the
    // end.
    m_bCloseRequested = true;
    if (!rest.isEmpty()) {
        m_strCloseNext = rest.takeFirst();
        m_lstCancelQueue = rest;
    }
    slot_closeWidget();
}

void KMXKCE5ValuaWidget::slot_quitChildCancelDlg(QString uuid, QList<QString> rest)
{
    if (uuid != m_strUuid)
        return;
    // The same chain as for closing, with its own flag and next name but a shared rest list. Its
    // last window sends sig_quitUser instead of sig_closeMainWindows.
    m_bQuitRequested = true;
    if (!rest.isEmpty()) {
        m_strQuitNext = rest.takeFirst();
        m_lstCancelQueue = rest;
    }
    slot_closeWidget();
}

// Sorts an error into one of three ways: a refused login is left to the main window and the step
// is noted, a service fault offers another try, and the rest end in a box that closes the window.
// The order counts, as a refused login could otherwise look like a service fault.
void KMXKCE5ValuaWidget::slot_popOpenKCE5FileError(QString uuid, QString file, int type)
{
    if (uuid != m_strUuid)
        return;
    log(QStringLiteral("Error Type : ") + QString::number(type));
    // A refused login: the main window says over this window that the login has expired, then
    // ends the session with this window and its job; a failure box of the job would say it again,
    // wrongly. Until then the window stays as it is. Without a login there is none to end, and
    // the job's own box says what failed.
    if (kglobal::credentialRefused() && isLoginSuccess()) {
        log(QStringLiteral("登录已过期：服务拒绝了本次登录的凭证"));
        // Held until the login is back (slot_loginAgain), not lost with the window.
        if (currentPage() != 3 && (m_nStep == 1 || m_nStep == 2))
            m_nRefusedStep = m_nStep;
        return;
    }
    // The service did not answer a step: the window stays with what the user entered, and the
    // step can go again.
    // 10 also stands for data the job lacks, which no second try brings.
    const bool serviceFault = type == 5 || type == 8 || type == 9 || type == 12 || type == 13;
    // Another try is offered only where it can lead somewhere: page switching on, no result yet
    // and a known step. A service fault outside these limits gets the closing box below.
    if (serviceFault && m_bPageSwitchOn && currentPage() != 3 && (m_nStep == 1 || m_nStep == 2)) {
        const KThreadData *data = jobOf(m_strUuid);
        showStepFailure(m_nStep, kce5::faultLines(type, QString(), data ? data->faultDetail : QString()));
        return;
    }
    showBoxC(type, file);
}

void KMXKCE5ValuaWidget::showStepFailure(int step, const QStringList &lines)
{
    // Goes back to the confirmation page, so that the user's entries are in view behind the box.
    // When KCE mode skipped that page, the wait page stays.
    if (step == 2 && m_bConfirmShown) {
        m_pStackLayout->setCurrentIndex(2);
        setProgressLook(false);
    }
    KMXKCE5BrokenNetWidget *box = newBox(QStringLiteral("科尔万造价罗盘"), lines, kpopup::isKceMode());
    box->setButtonCount(2);
    box->setButtonPos(39, 92);
    box->m_firstBtn->setObjectName(QStringLiteral("retryButton"));
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/tryagain.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/tryagain-hover.png);}"));
    box->m_secondBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/closepro.png);}"
                                                   "QPushButton:hover{border-image:url(:/images/Resources/closepro-hover.png);}"));
    // The queued call runs after the click has been dealt with, by which time the window may be
    // gone; hence the guarded pointer and not a plain one. The retry may open a box of its own,
    // which should not happen inside this one.
    const QPointer<KMXKCE5ValuaWidget> self(this);
    connect(box->m_firstBtn, &QPushButton::clicked, this, [self, step] {
        // After the box has gone.
        QMetaObject::invokeMethod(self, [self, step] { if (self) self->retryStep(step); }, Qt::QueuedConnection);
    });
    runBox(box);
}

void KMXKCE5ValuaWidget::retryStep(int step)
{
    // Tested again although the callers tested it, because the retry arrives through the event
    // queue and the window may have been closed or moved on since then.
    if (!m_bPageSwitchOn || currentPage() == 3 || m_bDeletePending)
        return;
    // The job sends under the account it was started with: the login the session has now.
    if (KThreadData *data = jobOf(m_strUuid)) {
        // The account is replaced as a whole, but the job's own session number is put back. If the
        // job began with session 7 and the new login has 8, it sends with the new account data and
        // still carries 7.
        const quint64 session = data->account.session;
        data->account = kglobal::jobAccount();
        data->account.session = session;
    }
    if (step == 1) {
        // The job read the file; only the categories were missing.
        replaceWaitPage(QStringLiteral("正在提取工程信息"));
        // replaceWaitPage does not choose the page itself, so the new text becomes visible only
        // through this line. showConfirmation then asks for the categories again if they are still
        // missing.
        m_pStackLayout->setCurrentIndex(0);
        showConfirmation();
    } else if (step == 2) {
        // If the user has seen the confirmation page, the step goes through that page's own check
        // again. Otherwise showPage works from the handed-over facts once more.
        if (m_bConfirmShown)
            m_pConfirmFrame->slot_checkInfo();
        else
            showPage(2);
    }
}

void KMXKCE5ValuaWidget::slot_loginAgain(bool renewed)
{
    // Reads and clears in one go, so that a second login notice does not start the same step
    // again.
    const int refused = std::exchange(m_nRefusedStep, 0);
    if (refused && m_bPageSwitchOn && currentPage() != 3 && !m_bDeletePending) {
        // With a new login the step goes at once. Without one the user gets the failure box, whose
        // first button leads to the same retry later.
        if (renewed)
            retryStep(refused);
        else
            showStepFailure(refused, {QStringLiteral("登录已过期，未能完成这一步"), QStringLiteral("请重新登录后点击“重试”")});
    }
    // A save the service refused: its page goes again under the new login, or goes.
    if (m_pSaveDialog && m_pSaveDialog->isVisible()) {
        if (renewed)
            slot_saveIndex();
        else
            m_pSaveDialog->close();
    }
}

void KMXKCE5ValuaWidget::slot_openQQ() { kshell::openSupportChat(); }

void KMXKCE5ValuaWidget::slot_startCalThread()
{
    // Set before the signal, because a slot that answers it directly may want to change the page
    // and would be turned away by showPage.
    m_bPageSwitchOn = true;
    Q_EMIT sig_calStartThread(m_strUuid);
}

// ---- saving ----

void KMXKCE5ValuaWidget::slot_saveIndex()
{
    if (!isNetOK()) {
        // Being off the network is treated as a failed save: this goes through the overload that
        // takes results, so the same failure box appears.
        slot_saveIndex(m_strUuid, QStringLiteral("false"));
        return;
    }
    // Outside KCE mode the loaded result page does the saving through its own script, and a
    // project already saved is not sent again. The dialog below belongs to KCE mode alone.
    if (!kpopup::isKceMode()) {
        if (!m_bSaved)
            m_pWebFrame->runScript(QStringLiteral("saveProjectForKMXClient(\"%1\")").arg(m_strUuid));
        return;
    }
    log(QStringLiteral("g_pFromOtherAppArg->m_strKCECategory:") + g_pFromOtherAppArg->m_strKCECategory);
    log(QStringLiteral("g_pFromOtherAppArg->m_strStructType:") + g_pFromOtherAppArg->m_strStructType);
    QString cost;
    QString structure;
    // The two codes are worked out for a first save only. Once the project is saved, the dialog
    // opens without them.
    if (!m_bSaved) {
        cost = productCode(g_pFromOtherAppArg->m_strKCECategory, g_mapQ5CostType.snapshot(), g_mapQ5KMXCost.snapshot(), g_mapKMXCostType.snapshot());
        structure = productCode(g_pFromOtherAppArg->m_strStructType, g_mapQ5StructorType.snapshot(), g_mapQ5KMXStructor.snapshot(),
                                g_mapKMXStructorType.snapshot());
        log(QStringLiteral("strCode:") + cost);
        log(QStringLiteral("strStructor:") + structure);
    }
    // One save dialog at a time: a former one goes first, which also lets slot_loginAgain call
    // this function while a dialog is still showing. The new one is a child of the window and goes
    // with it.
    delete m_pSaveDialog;
    m_pSaveDialog = new KMXKCE5SaveComfirmDlg(this);
    m_pSaveDialog->setFixedSize(width(), height());
    m_pSaveDialog->move(6, 6);
    kflows::KUrlItems items{{QStringLiteral("mcisingleprojid"), m_strUuid}, {QStringLiteral("jjzb"), QStringLiteral("1")}};
    if (!m_bSaved) {
        items.append({QStringLiteral("framework"), structure});
        items.append({QStringLiteral("pricetype"), cost});
    }
    items.append({QStringLiteral("frameid"), m_strUuid});
    items.append({QStringLiteral("sv"), QStringLiteral("jjzb")});
    const QString url = kflows::serverUrl(QStringLiteral("mci/mci-review!initSaveDialogInfo.do"), items).toString(QUrl::FullyEncoded);
    log(QStringLiteral("saveNetWork:") + url);
    m_pSaveDialog->webFrame()->loadUrl(url);
    m_pSaveDialog->show();
}

void KMXKCE5ValuaWidget::slot_saveIndex(QString uuid, QString result)
{
    if (uuid != m_strUuid)
        return;
    // Only the exact word "success" counts. The "false" sent for a missing network and any other
    // text lead to the failure box.
    const bool success = result == QLatin1String("success");
    if (success) {
        Q_EMIT sig_updateWeb();
        m_bSaved = true;
        if (KThreadData *job = jobOf(m_strUuid))
            job->indexSaved = true;
        // A pending chain goes on only once the indices are safe.
        if (passChainOn())
            return;
        if (!g_pUserInfo->m_bAutoSave)
            showBoxE();
        // Read after showBoxE, which returns only when its box has closed, so a tick made in that
        // box counts already. The setting is only switched on here, not off.
        if (m_bCheckTicked)
            g_pUserInfo->m_bAutoSave = true;
        return;
    }
    showBoxD();
}

// The answer to a save made through the dialog, connected in KCE mode only. It closes the dialog
// and gives the save button its editing look.
void KMXKCE5ValuaWidget::slot_KCE5ProjSaveok(QString uuid)
{
    if (uuid != m_strUuid)
        return;
    log(QStringLiteral("slot_KCE5ProjSaveok :") + uuid);
    if (m_pSaveDialog)
        m_pSaveDialog->close();
    m_pLoadedTitle->m_saveBtn->setStyleSheet(kpopup::editProjectLook());
    if (!m_bCheckTicked)
        showBoxE();
    m_bSaved = true;
    // Set in slot_postSave, which means that the save began with the closing question. A save
    // started from the title's button leaves the window open.
    if (m_bCloseAfterSave)
        slot_closeThread();
}

// Stores the choice about automatic saving, here and with the service. The project itself is not
// saved yet: slot_postSave starts that once the request has finished, whether it succeeded or not.
void KMXKCE5ValuaWidget::slot_saveProDialog()
{
    log(QStringLiteral("自动保存 : "));
    g_pUserInfo->m_bAutoSave = m_bCheckTicked;
    const QUrl url = kflows::serverUrl(QStringLiteral("api/ndb!KMXUserSetting.do"));
    const QByteArray body = kflows::encodeItems({{QStringLiteral("tenantid"), g_pUserInfo->m_strTenantId},
                                                 {QStringLiteral("popupwindowstyle"), QString::number(g_pUserInfo->popupwindowstyle)},
                                                 {QStringLiteral("autosaveproject"), m_bCheckTicked ? QStringLiteral("1") : QStringLiteral("0")}});
    log(QStringLiteral("自动保存url : ") + url.toString());
    // Made on first use and kept for later requests. As a child of the window it goes with it.
    if (!m_pSettingNetwork)
        m_pSettingNetwork = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // The save waits for the end of this request, so a server that stays silent must not hold it
    // for ever; after 30000 ms without progress the request is aborted and finishes with an error.
    request.setTransferTimeout(kSettingTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    kglobal::addBearer(request);
    QNetworkReply *reply = m_pSettingNetwork->post(request, body);
    connect(reply, &QNetworkReply::finished, this, &KMXKCE5ValuaWidget::slot_postSave);
}

void KMXKCE5ValuaWidget::slot_postSave()
{
    // slot_saveProDialog has already copied the tick into the setting, so it can be cleared here
    // before the save begins.
    m_bCheckTicked = false;
    m_bCloseAfterSave = true;
    // Started before the reply is looked at: a setting that could not be stored does not keep the
    // project from being saved.
    slot_saveIndex();
    log(QStringLiteral("slot_postSave :自动保存"));
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // The reply is still sending its finished signal at this point, so it must not be deleted
    // directly.
    reply->deleteLater();
    // A request that got no HTTP answer has no status, and toInt() then gives 0. That is not 200,
    // so it is logged as an error below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The account's sessions have ended: the main window says the login has expired.
    if (status == 401)
        kglobal::reportRefusedCredential();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        log(QStringLiteral("slot_postSave error : ") + QString::number(int(reply->error())));
        log(QStringLiteral("nHttpStatus:") + QString::number(status));
        return;
    }
    // The text is only logged, so at most 64 * 1024 = 65536 bytes are read, however long the
    // answer is.
    const QByteArray body = reply->read(64 * 1024);
    if (!body.isEmpty())
        log(QStringLiteral("slot_postSave :自动保存：sReply") + QString::fromUtf8(body));
}

// Keeps the tick for this run without sending it to the service, unlike slot_saveProDialog.
// Leaving the box unticked does not switch the setting off.
void KMXKCE5ValuaWidget::slot_closeSaveDlg()
{
    if (m_bCheckTicked)
        g_pUserInfo->m_bAutoSave = true;
}

void KMXKCE5ValuaWidget::slot_closeCheckok(bool ticked) { m_bCheckTicked = ticked; }

void KMXKCE5ValuaWidget::slot_saveAutoProDialog()
{
    slot_saveIndex();
    if (m_bSaved)
        g_pUserInfo->m_bAutoSave = true;
}

void KMXKCE5ValuaWidget::slot_seeMyPro()
{
    if (!isNetOK()) {
        log(QStringLiteral("KMXValuaWidget::slot_seeMyPro : off the net:"));
        showBoxF();
        return;
    }
    KThreadData *job = jobOf(m_strUuid);
    if (!fileDataOf(job) || !job->matchResult)
        return;
    const KMatchResult *m = job->matchResult;
    const QString tenant = g_pUserInfo->m_strTenantId;
    // An address lacking one of these parts is not sent out. The window then stays open, since the
    // closing call at the end is not reached.
    if (m->categorycode1.isEmpty() || m->categorycode2.isEmpty() || tenant.isEmpty() || m->clientversion.isEmpty())
        return;
    const QUrl url = kflows::serverUrl(QStringLiteral("mci/mci-examine!examine.do"),
                                       {{QStringLiteral("refcodecategory"), m->categorycode1},
                                        {QStringLiteral("cciprojcategoryid"), m->categorycode2},
                                        {QStringLiteral("mcisingleprojid"), m_strUuid},
                                        {QStringLiteral("tenantid"), tenant},
                                        {QStringLiteral("clientVersion"), m->clientversion},
                                        {QStringLiteral("showPromt"), QStringLiteral("true")},
                                        {QStringLiteral("citype"), QStringLiteral("d0145d")},
                                        {QStringLiteral("type"), QStringLiteral("zj")},
                                        {QStringLiteral("personFlag"), QStringLiteral("0")},
                                        {QStringLiteral("initCondition"), QStringLiteral("true")}});
    // The address goes to the board before the window begins to close, because closing can set off
    // the next window of a pending chain.
    Q_EMIT sig_webChanged(1, url.toString(QUrl::FullyEncoded));
    slot_closeThread();
}

void KMXKCE5ValuaWidget::slot_updateUI(bool ok)
{
    log(QStringLiteral("slot_updateUI : ") + QString::number(ok ? 1 : 0));
    // After a login the account's setting for automatic saving decides the button's look. A failed
    // login, or the other mode, leaves the button as it is.
    if (kpopup::isKceMode() && ok)
        m_pLoadedTitle->m_saveBtn->setStyleSheet(g_pUserInfo->m_bAutoSave ? kpopup::editProjectLook() : kpopup::saveIndicesLook());
}
