/*
 * Runs the window of one pricing job as a stack of pages that the notice board's reports switch.
 * The usual path goes from the wait page to the tree, the confirmation and the results, with a
 * fresh wait page between the steps; a job whose projecttype is 0 ends on a results page from
 * which three web pages open. m_bRunning freezes the step pages while the user is asked whether to
 * stop, and m_bResultsShown changes what closing asks. Saving, closing and failures lead to
 * message boxes whose buttons are connected back to slots here. slot_closeThread tears the pages
 * down, so slots that may be called late check their pointers first.
 */
#include "kmxvaluawidget.h"

#include "flows/kflowurl.h"
#include "flows/kopenprojfile.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/widgets/kmxprogressbar.h"
#include "about/kmxtouchwidget.h"
#include "kmxclicklabel.h"
#include "kshellwindows.h"
#include "pages/kflowwindows.h"
#include "readconfigfile.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/kpagenetwork.h"
#include "web/webframe.h"
#include "web/webview.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxcomputingwaitframe.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"
#include "process/kfilefaults.h"
#include "service/kactionservice.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <utility>

namespace {

const QString kWindowTitle = QStringLiteral("科尔万造价罗盘—计价指标计算");
const QString kOkStyle = QStringLiteral("QPushButton{border-image:url(:/images/Resources/oksub.png);}"
                                        "QPushButton:hover{border-image:url(:/images/Resources/oksub-hove.png);}");
const QString kChooseAgainStyle = QStringLiteral("QPushButton{border-image:url(:/images/Resources/newselect.png);}"
                                                 "QPushButton:hover{border-image:url(:/images/Resources/newselect-hover.png);}");
const QString kWarnStyle = QStringLiteral("QLabel{font: 8pt; color: rgb(226, 158, 59);font-family:微软雅黑;}");

void usage(const char *name) { doUserBehavior(QString::fromLatin1(name), QString()); }

// The path of a view's page, or "blank" when it shows nothing.
QString currentPath(const QUrl &url) { return url.isEmpty() || url.path().isEmpty() ? QStringLiteral("blank") : url.path(); }

// The page a view shows or is loading: a view's own address changes only once the reply comes,
// so a page asked for a moment ago would otherwise be asked for again.
QString currentPath(const QWebView *view)
{
    if (!view)
        return currentPath(QUrl());
    const QUrl requested = view->page()->mainFrame()->requestedUrl();
    // While a new page is on its way the requested address wins over the shown one; with neither,
    // the result is "blank", which slot_changedWebView takes as a reason to load.
    return currentPath(requested.isEmpty() ? view->url() : requested);
}

QLabel *warnLabel(QWidget *parent, const QString &text, const QPoint &at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("warnLabel"));
    label->setStyleSheet(kWarnStyle);
    // The label sits in no layout, so it has to take the size of its text itself, and in the font
    // of the style set just before.
    label->adjustSize();
    label->move(at);
    return label;
}

} // namespace

namespace kflows {

void registerPricingFlowWindow()
{
    // The first argument is the job's uuid. QStringList::value gives an empty string for an empty
    // list, so the factory does not fail there but makes a window for which jobData looks up an
    // empty key.
    kshell::registerFlowWindow(kshell::FlowKind::Pricing,
                               [](const QStringList &arguments) -> QWidget * { return new KMXValuaWidget(arguments.value(0)); });
}

} // namespace kflows

KMXValuaWidget::KMXValuaWidget(const QString &uuid, QWidget *parent) : KMXValuationBaseWidget(parent), m_strUuid(uuid)
{
    setWindowTitle(QStringLiteral("造价罗盘-计价指标计算"));
    setWindowIcon(QIcon(QStringLiteral(":/images/Resources/kmxbig.ico")));
    // The opener finds the window of a job by it, to bring it forward when its files are chosen again.
    setProperty(kflows::kPricingJobProperty, uuid);
    // Relies on the base constructor, which has already created the content frame that
    // setContentLayout fills, and on m_strUuid, which is passed to most of the pages.
    buildWindow();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

KMXValuaWidget::~KMXValuaWidget() = default;

// The getters for the pages return null once slot_closeThread has deleted them, so a caller has to
// check what it gets.
KMXValuaTreeFrame *KMXValuaWidget::treePage() const { return m_treeFrame; }
KMXValuaConfirmFrame *KMXValuaWidget::confirmPage() const { return m_confirmFrame; }
KMXComputingWaitFrame *KMXValuaWidget::waitPage() const { return m_waitFrame; }
WebFrame *KMXValuaWidget::firstWebFrame() const { return m_firstWeb; }
WebFrame *KMXValuaWidget::secondWebFrame() const { return m_secondWeb; }
QWebView *KMXValuaWidget::tradeListView() const { return m_tradeView; }
KMXValuaResultwidget *KMXValuaWidget::resultPage() const { return m_resultWidget; }
KMXValuaResultTitle *KMXValuaWidget::resultTitle() const { return m_resultTitle; }
KMXValLoadedTitle *KMXValuaWidget::loadedTitle() const { return m_loadedTitle; }
KMXProgressBar *KMXValuaWidget::progressBar() const { return m_progressBar; }
KMXSaveComfirmDlg *KMXValuaWidget::saveDialog() const { return m_saveDlg; }
QPushButton *KMXValuaWidget::returnButton() const { return m_returnBtn; }
QStackedLayout *KMXValuaWidget::pageStack() const { return m_pageStack; }

// Looks the job up afresh at each call instead of keeping a pointer, so a job that has been taken
// out of the map reads as null. Callers check for that before they use it.
KThreadData *KMXValuaWidget::jobData() const { return g_pMapThreadData ? g_pMapThreadData->value(m_strUuid) : nullptr; }

QWidget *KMXValuaWidget::currentPage() const { return m_pageStack ? m_pageStack->currentWidget() : nullptr; }

void KMXValuaWidget::buildWindow()
{
    setTitle(kWindowTitle);
    setTitleBarHeight(98);
    setSetButtonVisible(false);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_progressBar = new KMXProgressBar(m_strUuid, m_titleBar);
    m_progressBar->setFixedHeight(77);
    m_progressBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_progressBar->setMode(1);
    m_progressBar->move(0, 25);

    m_loadedTitle = new KMXValLoadedTitle(m_strUuid, m_titleBar);
    m_titleBarLayout->addWidget(m_loadedTitle);
    m_loadedTitle->setFixedHeight(77);
    m_loadedTitle->setFlowKind(1);
    m_loadedTitle->move(0, 25);
    m_loadedTitle->hide();

    m_returnBtn = new QPushButton(this);
    m_returnBtn->setObjectName(QStringLiteral("m_returnFirstBtn"));
    m_returnBtn->setGeometry(6, 6, 77, 20);
    m_returnBtn->setCursor(Qt::PointingHandCursor);
    m_returnBtn->setAutoDefault(false);
    m_returnBtn->setStyleSheet(QStringLiteral("QPushButton#m_returnFirstBtn{border-image:url(:/images/Resources/return-first.png);}"
                                              "QPushButton#m_returnFirstBtn:hover{border-image:url(:/images/Resources/return-first-hover.png);}"));
    m_returnBtn->hide();

    m_resultTitle = new KMXValuaResultTitle(m_strUuid, m_titleBar);
    m_resultTitle->move(0, 25);
    m_resultTitle->hide();
    m_titleBarLayout->addWidget(m_resultTitle);
    m_titleBarLayout->addStretch();

    m_pageStack = new QStackedLayout;
    m_pageStack->setContentsMargins(0, 0, 0, 0);
    m_waitFrame = new KMXComputingWaitFrame(m_strUuid);
    m_waitFrame->setText(m_strUuid, QStringLiteral("正在分析工程文件"));
    m_treeFrame = new KMXValuaTreeFrame(m_strUuid);
    m_confirmFrame = new KMXValuaConfirmFrame(m_strUuid);
    m_firstWeb = new WebFrame(QString());
    m_secondWeb = new WebFrame(QString());
    m_resultWidget = new KMXValuaResultwidget(m_strUuid);
    // With plain widget flags the page lies in the stack as a child; with window flags it would
    // open as a window of its own.
    m_resultWidget->setWindowFlags(Qt::Widget);
    m_tradeView = new QWebView;
    // The trade list's address names the project alone: its requests carry the account.
    m_tradeView->page()->setNetworkAccessManager(
        new kshellweb::KPageNetwork(m_tradeView->page(), [](QNetworkReply *) { kglobal::reportRefusedCredential(); }));
    // The first page added becomes the current one, so the window opens on the wait page. Index 0
    // is also where replaceWaitPage inserts a new one.
    m_pageStack->addWidget(m_waitFrame);
    m_pageStack->addWidget(m_treeFrame);
    m_pageStack->addWidget(m_confirmFrame);
    m_pageStack->addWidget(m_firstWeb);
    m_pageStack->addWidget(m_resultWidget);
    m_pageStack->addWidget(m_tradeView);
    m_pageStack->addWidget(m_secondWeb);
    column->addLayout(m_pageStack);
    setContentLayout(column);

    // Comes after the pages and titles are made, because it connects to buttons inside them.
    connectAll();
    m_progressBar->addJob(m_strUuid);
}

void KMXValuaWidget::connectAll()
{
    NoticeBoard *board = g_pNoticeBoard;
    // The board's reports reach each open pricing window, so the slots for job reports compare the
    // uuid first. slot_updateUI and slot_loginAgain get no uuid and act in whichever windows are
    // open.
    if (board) {
        connect(board, &NoticeBoard::sig_getFileDataOK, this, &KMXValuaWidget::slot_getFileDataOK);
        connect(board, &NoticeBoard::sig_getQueryDataOK, this, &KMXValuaWidget::slot_getQueryDataOK);
        connect(board, qOverload<const QString &>(&NoticeBoard::sig_updateWebView), this, &KMXValuaWidget::slot_updateWebView);
        connect(board, &NoticeBoard::sig_clickedNextBtn, this, &KMXValuaWidget::slot_clickedNextBtn);
        connect(board, &NoticeBoard::sig_popOpenKCE5FileError, this, &KMXValuaWidget::slot_popOpenKCE5FileError);
        connect(this, &KMXValuaWidget::sig_quit, board, &NoticeBoard::sig_quit);
        // slot_saveIndex has two forms: this one takes the result of a save, while the one without
        // arguments, tied to the save buttons below, opens the save dialog.
        connect(board, &NoticeBoard::sig_saveIndex, this, qOverload<const QString &, const QString &>(&KMXValuaWidget::slot_saveIndex));
        connect(this, &KMXValuaWidget::sig_webChanged, board, &NoticeBoard::sig_webChanged);
        connect(this, &KMXValuaWidget::sig_updateWeb, board, &NoticeBoard::sig_updateWeb);
        // The close and quit requests are both received from the board and sent to it: that is how
        // one window hands the request on to the next, see continueChain.
        connect(board, &NoticeBoard::sig_quitChildCancelDlg, this, &KMXValuaWidget::slot_quitChildCancelDlg);
        connect(board, &NoticeBoard::sig_closeChildCancelDlg, this, &KMXValuaWidget::slot_closeChildCancelDlg);
        connect(this, &KMXValuaWidget::sig_closeChildCancelDlg, board, &NoticeBoard::sig_closeChildCancelDlg);
        connect(this, &KMXValuaWidget::sig_closeMainWindows, board, &NoticeBoard::sig_closeMainWindows);
        connect(this, &KMXValuaWidget::sig_quitChildCancelDlg, board, &NoticeBoard::sig_quitChildCancelDlg);
        connect(this, &KMXValuaWidget::sig_quitUser, board, &NoticeBoard::sig_quitUser);
        connect(this, &KMXValuaWidget::sig_calStartThread, board, &NoticeBoard::sig_calStartThread);
        connect(this, &KMXValuaWidget::sig_stopCalculation, board, &NoticeBoard::sig_stopCalculation);
        connect(board, &NoticeBoard::sig_changeCalculation, this, &KMXValuaWidget::slot_changeCalculation);
        connect(board, &NoticeBoard::sig_loginSuccess, this, &KMXValuaWidget::slot_updateUI);
        connect(board, &NoticeBoard::sig_KCE5CloseComfirmDlg, this, &KMXValuaWidget::slot_ProjSaveok);
        connect(board, &NoticeBoard::sig_valuaNoSave, this, &KMXValuaWidget::slot_valuaNoSave);
        connect(board, &NoticeBoard::sig_loginAgain, this, &KMXValuaWidget::slot_loginAgain);
    }
    connect(m_progressBar->cancelButton(), &QPushButton::clicked, this, &KMXValuaWidget::slot_closeCal);
    connect(m_closeBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_closeWidget);
    connect(m_loadedTitle->m_saveBtn, &QPushButton::clicked, this, qOverload<>(&KMXValuaWidget::slot_saveIndex));
    connect(m_loadedTitle->m_saveBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_saveIndex_md);
    connect(m_resultTitle->m_saveBtn, &QPushButton::clicked, this, qOverload<>(&KMXValuaWidget::slot_saveIndex));
    connect(m_resultWidget.data(), &KMXValuaResultwidget::sig_setResultType, this, &KMXValuaWidget::slot_setResultType);
    connect(m_resultTitle.data(), &KMXValuaResultTitle::sig_changedWeb, this, &KMXValuaWidget::slot_changedWebView);
    connect(m_returnBtn.data(), &QPushButton::clicked, this, &KMXValuaWidget::slot_goBackFirst);
    connect(m_maxBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_zoom_md);
    connect(m_secondWeb.data(), &WebFrame::sig_loadwebfinished, this, &KMXValuaWidget::slot_loadFinished);
}

// ---- the steps of the job ----

void KMXValuaWidget::showStep(QWidget *page)
{
    // While the user is asked whether to stop, progress changes nothing on screen.
    if (!m_bRunning || !m_pageStack || !page)
        return;
    // A step page goes with the progress bar and a window that cannot be maximised; showResult
    // turns the bar, the loaded title and the button the other way round.
    m_pageStack->setCurrentWidget(page);
    if (m_progressBar)
        m_progressBar->show();
    if (m_loadedTitle)
        m_loadedTitle->hide();
    showMaxButton(false);
}

void KMXValuaWidget::slot_getFileDataOK(const QString &uuid)
{
    if (uuid != m_strUuid || !m_treeFrame)
        return;
    // The tree is built even while the stop question is open; showStep alone holds back then.
    if (m_treeFrame->loadTree(uuid))
        showStep(m_treeFrame);
}

// Puts a new wait page at index 0 in place of the old one. The text is not just for the user:
// writeCancelRecord reads it back to tell which step was running, so a new wording has to be
// matched there.
void KMXValuaWidget::replaceWaitPage(const QString &text)
{
    if (!m_pageStack)
        return;
    if (m_waitFrame) {
        m_pageStack->removeWidget(m_waitFrame);
        delete m_waitFrame.data();
    }
    m_waitFrame = new KMXComputingWaitFrame(m_strUuid);
    m_waitFrame->setText(m_strUuid, text);
    m_pageStack->insertWidget(0, m_waitFrame);
}

void KMXValuaWidget::slot_clickedNextBtn(const QString &uuid, int step)
{
    // Once showResult has taken the step pages out of the stack, a late step report must not put a
    // wait page back in.
    if (uuid != m_strUuid || !m_pageStack || m_bStackReindexed)
        return;
    // Remembered so that a failure reported later knows which step to offer again. Another number
    // leaves the value as it is but still shows the wait page.
    if (step == 1 || step == 2)
        m_nStep = step;
    if (step == 1) {
        usage("kcenextstep1");
        replaceWaitPage(QStringLiteral("正在提取工程信息"));
    } else if (step == 2) {
        usage("kcenextstep2");
        replaceWaitPage(QStringLiteral("正在计算工程指标"));
    }
    showStep(m_waitFrame);
}

void KMXValuaWidget::slot_getQueryDataOK(const QString &uuid)
{
    if (uuid != m_strUuid || !m_confirmFrame)
        return;
    showConfirmation();
}

// Fills the confirmation page when the project categories are loaded; otherwise it asks the
// service for them once and comes back here from the callback. The second pass finds the map
// filled and ends in the first branch. If the map is still empty, the callback reports code 12
// instead of asking again, so there is no endless loop.
void KMXValuaWidget::showConfirmation()
{
    if (!m_confirmFrame)
        return;
    if (!g_mapProjCategory.isEmpty()) {
        m_confirmFrame->initConfirmInfo(m_strUuid);
        showStep(m_confirmFrame);
        return;
    }
    // The categories the page offers come from the service: asked for once more before the
    // step is said to have failed.
    const QPointer<KMXValuaWidget> self(this);
    KActionService::getInstance()->loadCategory([self] {
        // The reply may come after the window has gone, while the stop question is open or when
        // the results are already up; in these cases it is dropped.
        if (!self || !self->m_confirmFrame || !self->m_bRunning || self->m_bResultsShown)
            return;
        if (g_mapProjCategory.isEmpty())
            self->slot_popOpenKCE5FileError(self->m_strUuid, QString(), 12);
        else
            self->showConfirmation();
    });
}

// Ends the calculation: notes the job as inactive and shows the results. If the match result, a
// category code, the tenant or the client version is missing, it returns before that and the
// window stays on its current page.
void KMXValuaWidget::slot_updateWebView(const QString &uuid)
{
    if (uuid != m_strUuid || !m_pageStack)
        return;
    KThreadData *data = jobData();
    const KMatchResult *match = data ? data->matchResult : nullptr;
    const QString tenant = g_pUserInfo ? g_pUserInfo->m_strTenantId : QString();
    if (!match || match->categorycode1.isEmpty() || match->categorycode2.isEmpty() || tenant.isEmpty() || match->clientversion.isEmpty())
        return;
    const QUrl address = kflows::serverUrl(QStringLiteral("mci/mci-examine!examine.do"),
                                           {{QStringLiteral("refcodecategory"), match->categorycode1},
                                            {QStringLiteral("cciprojcategoryid"), match->categorycode2},
                                            {QStringLiteral("mcisingleprojid"), m_strUuid},
                                            {QStringLiteral("tenantid"), tenant},
                                            {QStringLiteral("clientVersion"), match->clientversion},
                                            {QStringLiteral("showPromt"), QStringLiteral("true")},
                                            {QStringLiteral("personFlag"), QStringLiteral("1")}});
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("EneNetwork : ") + address.toString(QUrl::FullyEncoded)});
    // A job with projecttype 1 goes straight to this web page. One with projecttype 0 gets the
    // results page in showResult, and its web pages load when slot_changedWebView opens them.
    if (match->projecttype == 1 && m_firstWeb)
        m_firstWeb->loadUrl(address.toString(QUrl::FullyEncoded));
    data->jobActive = false;
    showResult();
}

void KMXValuaWidget::showResult()
{
    if (!m_bRunning || !m_pageStack)
        return;
    // The first choice of page; a job with projecttype 0 is switched to the results page further
    // down. Without a match result it stays on this one and the titles are left alone.
    if (m_firstWeb)
        m_pageStack->setCurrentWidget(m_firstWeb);
    if (m_progressBar)
        m_progressBar->hide();
    KThreadData *data = jobData();
    if (!data || !data->matchResult)
        return;
    // The uploads of an account that saves automatically put the indices into its library: the
    // job counts as saved, so the titles offer editing and closing asks nothing.
    if (data->autoSave)
        data->indexSaved = true;
    // Read from the job and not from the account, so a job already marked as saved counts too.
    // slot_closeWidget then closes without asking.
    m_bAutoSaved = data->indexSaved;
    setTitleBarHeight(125);
    // From here on closing offers to save instead of to stop, and step failures are no longer
    // offered for another try.
    m_bResultsShown = true;
    if (data->matchResult->projecttype == 0) {
        setTitle(QString());
        setTitle(kWindowTitle);
        if (!m_bStackReindexed) {
            // The step pages are done with: from now on the stack holds the result pages only.
            for (QWidget *page : {static_cast<QWidget *>(m_waitFrame.data()), static_cast<QWidget *>(m_treeFrame.data()),
                                  static_cast<QWidget *>(m_confirmFrame.data())}) {
                if (page) {
                    // removeWidget takes the page out of the layout but neither hides nor deletes
                    // it; left visible, it could lie over the results. slot_closeThread still
                    // deletes it later.
                    m_pageStack->removeWidget(page);
                    page->hide();
                }
            }
            m_bStackReindexed = true;
        }
        if (m_resultWidget) {
            m_pageStack->setCurrentWidget(m_resultWidget);
            m_resultWidget->loadCounts();
            m_resultWidget->setMinimumHeight(527);
        }
    }
    if (m_loadedTitle) {
        m_loadedTitle->setVisible(true);
        m_loadedTitle->setFlowKind(1);
        m_loadedTitle->showProjectName(m_strUuid);
    }
    showMaxButton(true);
    if (m_bAutoSaved)
        Q_EMIT sig_updateWeb();
}

void KMXValuaWidget::slot_changeCalculation(const QString &uuid, int step)
{
    if (uuid != m_strUuid)
        return;
    // Shows a step's page again by calling the slots that the board's own reports reach. Step 1
    // gives the tree and step 2 the confirmation; any other number, 0 included, leads to the
    // results.
    if (step == 1)
        slot_getFileDataOK(uuid);
    else if (step == 2)
        slot_getQueryDataOK(uuid);
    else
        slot_updateWebView(uuid);
}

// ---- the result pages ----

void KMXValuaWidget::slot_setResultType(const QString &uuid, int type)
{
    if (uuid != m_strUuid || !m_pageStack)
        return;
    KThreadData *data = jobData();
    if (!data || !data->matchResult)
        return;
    setTitleBarHeight(125);
    if (m_progressBar)
        m_progressBar->hide();
    setTitle(QStringLiteral("科尔万造价罗盘-计价指标计算"));
    if (m_returnBtn)
        m_returnBtn->hide();
    // A starting point: slot_changedWebView below chooses the final page. If it returns early
    // because the account or match data are incomplete, this page stays in front.
    if (m_secondWeb)
        m_pageStack->setCurrentWidget(m_secondWeb);
    if (m_loadedTitle)
        m_loadedTitle->hide();
    if (m_resultTitle)
        m_resultTitle->show();
    showMaxButton(true);
    usage(type == 0 ? "kceproblemitem" : type == 1 ? "kcecheckitem" : "kceresult");
    // The results page and slot_changedWebView number their pages differently: type 0 opens page
    // 1, type 1 opens page 0, and any other type opens page 2. A click of type 1 is thus reported
    // as "kcecheckitem" and shows the trade list.
    const int pageKind = type == 0 ? 1 : type == 1 ? 0 : 2;
    slot_changedWebView(uuid, pageKind);
    if (m_resultTitle)
        m_resultTitle->setResultType(uuid, type);
    // Read by slot_goBackFirst to name the page that was left, and by slot_ProjSaveok, which
    // refreshes the web page when the kind is 2.
    m_nResultKind = type;
}

// Brings one of three web pages to the front: 0 is the trade list, 1 the review page, anything
// else the examine page. Each has its own view, and a view is loaded just when it is not on its
// page yet, so switching back and forth keeps what the user had open.
void KMXValuaWidget::slot_changedWebView(const QString &uuid, int type)
{
    if (uuid != m_strUuid || !m_pageStack)
        return;
    KThreadData *data = jobData();
    const KMatchResult *match = data ? data->matchResult : nullptr;
    const KUserInfo *user = g_pUserInfo;
    // One check covers the three pages, although not each of them uses all of these values. If any
    // is missing, the title and the current page stay as they were.
    if (!match || !user || match->categorycode1.isEmpty() || match->categorycode2.isEmpty() || user->m_strTenantId.isEmpty() ||
        match->clientversion.isEmpty() || user->m_strRefreshToken.isEmpty() || user->m_strAccessToken.isEmpty())
        return;
    setTitle(QString());
    if (type == 0) {
        if (!m_tradeView)
            return;
        // Compares the path and leaves out the query. That is enough because the window serves a
        // single job, so the project id in the query does not change.
        if (currentPath(m_tradeView.data()) == QStringLiteral("blank") ||
            !currentPath(m_tradeView.data()).endsWith(QStringLiteral("/mci/userbq!tradelist.do")))
            m_tradeView->load(kflows::serverUrl(QStringLiteral("mci/userbq!tradelist.do"), {{QStringLiteral("mcisingleprojid"), uuid}}));
        m_tradeView->setMinimumHeight(552);
        setFooterVisible(false);
        m_pageStack->setCurrentWidget(m_tradeView);
    } else if (type == 1) {
        if (!m_firstWeb)
            return;
        const QString path = currentPath(m_firstWeb->view());
        if (path == QStringLiteral("blank") || !path.endsWith(QStringLiteral("/mci/mci-review!reExamine.do"))) {
            // The tokens travel in the authorisation header, never in the address.
            QNetworkRequest request(kflows::serverUrl(QStringLiteral("mci/mci-review!reExamine.do"),
                                                      {{QStringLiteral("tenantid"), user->m_strTenantId},
                                                       {QStringLiteral("mcisingleprojid"), uuid},
                                                       {QStringLiteral("frameid"), uuid}}));
            request.setRawHeader("Authorization", "Bearer " + user->m_strAccessToken.toUtf8());
            m_firstWeb->loadRequest(request);
        }
        m_firstWeb->setMinimumHeight(552);
        setFooterVisible(false);
        m_pageStack->setCurrentWidget(m_firstWeb);
    } else {
        if (!m_secondWeb)
            return;
        const QString path = currentPath(m_secondWeb->view());
        if (path == QStringLiteral("blank") || !path.endsWith(QStringLiteral("/mci/mci-examine!examine.do")))
            m_secondWeb->loadUrl(kflows::serverUrl(QStringLiteral("mci/mci-examine!examine.do"),
                                                   {{QStringLiteral("refcodecategory"), match->categorycode1},
                                                    {QStringLiteral("cciprojcategoryid"), match->categorycode2},
                                                    {QStringLiteral("mcisingleprojid"), uuid},
                                                    {QStringLiteral("tenantid"), user->m_strTenantId},
                                                    {QStringLiteral("clientVersion"), match->clientversion},
                                                    {QStringLiteral("showPromt"), QStringLiteral("true")}})
                                     .toString(QUrl::FullyEncoded));
        m_secondWeb->setMinimumHeight(527);
        setFooterVisible(true);
        m_pageStack->setCurrentWidget(m_secondWeb);
    }
    if (m_returnBtn) {
        m_returnBtn->show();
        // The button is a child of the window, not of the title bar, so it has to be raised to lie
        // above the bar.
        m_returnBtn->raise();
    }
}

void KMXValuaWidget::slot_goBackFirst()
{
    if (m_nResultKind == 0)
        usage("problemItem_back");
    else if (m_nResultKind == 1)
        usage("CheckItem_back");
    else if (m_nResultKind == 2)
        usage("ResultItem_back");
    if (m_pageStack && m_resultWidget)
        m_pageStack->setCurrentWidget(m_resultWidget);
    // currentPath reads an empty address as "blank", the case in which slot_changedWebView loads a
    // page anew, so the three views are given empty addresses on the way back.
    if (m_firstWeb)
        m_firstWeb->loadUrl(QString());
    if (m_secondWeb)
        m_secondWeb->loadUrl(QString());
    if (m_tradeView)
        m_tradeView->load(QUrl());
    if (m_returnBtn)
        m_returnBtn->hide();
    if (m_resultTitle)
        m_resultTitle->hide();
    if (m_loadedTitle)
        m_loadedTitle->show();
    setTitle(kWindowTitle);
    // The results page keeps the header it was first shown with.
    setTitleBarHeight(125);
}

// Runs after each load of the second web view. The first successful load that finds the
// configuration unused passes 1 to the page's script and marks it used; loads that find the mark
// pass 0. A failed load returns early and so does not use up the first run.
void KMXValuaWidget::slot_loadFinished(bool bSuccess)
{
    if (!bSuccess || !m_secondWeb)
        return;
    ReadConfigFile *config = ReadConfigFile::getInstance();
    if (!config->isUsed()) {
        m_secondWeb->runScript(QStringLiteral("firstInJJ(1)"));
        config->markUsed();
    } else {
        m_secondWeb->runScript(QStringLiteral("firstInJJ(0)"));
    }
}

// ---- message boxes ----

KMXBrokenNetWidget *KMXValuaWidget::messageBox(const QString &title, const QStringList &lines)
{
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(title);
    box->setTextList(lines);
    box->m_firstBtn->setFixedSize(107, 35);
    return box;
}

void KMXValuaWidget::centreAndRun(KMXBrokenNetWidget *box)
{
    // Places the box around the window's centre, in screen coordinates: a window of 1002 x 704 at
    // (100, 50) puts it at (100 + 501 - 177, 50 + 352 - 110) = (424, 292). Callers connect the
    // buttons before this, since the box is run here.
    box->move(x() + width() / 2 - 177, y() + height() / 2 - 110);
    kshell::runModal(box);
}

void KMXValuaWidget::showSaveSuccess()
{
    usage("savekceprojok");
    KMXBrokenNetWidget *box = messageBox(QStringLiteral("保存成功"), {QStringLiteral("本工程已经保存在【我的指标库】，可随时查看"),
                                                                   QStringLiteral("保存指标数据可快速形成经验区间，方便审核")});
    box->setTextPos(30, 15);
    box->m_firstBtn->move(110, 95);
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/IKnow.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/IKnow-hover.png);}"));
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_saveprojcontine_md);
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_savesuccessdlgclose_md);
    centreAndRun(box);
}

void KMXValuaWidget::showSaveFailed(const QPoint &buttonAt)
{
    KMXBrokenNetWidget *box = messageBox(QStringLiteral("科尔万造价罗盘"), {QStringLiteral("您的工程保存失败"),
                                                                        QStringLiteral("请检查网络连接是否正常尝试再次保存")});
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/oksub.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/oksub.png);}"));
    // A null point means that the button stays where the box put it. QPoint(0, 0) counts as null
    // too, so that corner cannot be asked for.
    if (!buttonAt.isNull())
        box->m_firstBtn->move(buttonAt);
    centreAndRun(box);
}

// ---- saving ----

void KMXValuaWidget::slot_saveIndex()
{
    // Off the net the user gets a notice and no dialog, since the dialog's content is a page of
    // the service.
    if (!isNetOK()) {
        const QStringList lines = QStringLiteral("网络中断\n请检查您的网络连接是否正常，返回重试").split(QLatin1Char('\n'));
        KMXBrokenNetWidget *box = messageBox(QStringLiteral("断网通知"), lines);
        box->m_firstBtn->move(120, 98);
        box->m_firstBtn->setStyleSheet(kOkStyle);
        kshell::runModal(box);
        return;
    }
    // At most one save dialog stays open. Closing the old one also deletes it, through
    // WA_DeleteOnClose; slot_loginAgain relies on this when it opens the page again under a new
    // login.
    if (m_saveDlg)
        m_saveDlg->close();
    auto *dialog = new KMXSaveComfirmDlg(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(width(), height());
    dialog->move(6, 6);
    m_saveDlg = dialog;
    kflows::KUrlItems items{{QStringLiteral("mcisingleprojid"), m_strUuid}, {QStringLiteral("jjzb"), QStringLiteral("1")}};
    if (!m_bSaved) {
        // The two keys go out with empty values as long as nothing has been saved from this
        // window; after a save they are left out of the address.
        items << qMakePair(QStringLiteral("framework"), QString()) << qMakePair(QStringLiteral("pricetype"), QString());
    }
    items << qMakePair(QStringLiteral("frameid"), m_strUuid);
    dialog->m_webFrame->loadUrl(
        kflows::serverUrl(QStringLiteral("/mci/mci-review!initSaveDialogInfo.do"), items).toString(QUrl::FullyEncoded));

    auto *header = new QFrame(dialog->m_innerFrame);
    header->setGeometry(0, 0, 542, 40);
    header->setStyleSheet(QStringLiteral("background-color: rgb(242, 242, 242);"));
    auto *caption = new QLabel(QStringLiteral("工程信息填写"), header);
    caption->setStyleSheet(QStringLiteral("color: rgb(89, 89, 89);font: 11pt;font-family:微软雅黑;"));
    caption->move(20, 10);
    auto *closer = new KMXClickLabel(header);
    closer->setObjectName(QStringLiteral("saveDialogClose"));
    closer->setGeometry(513, 10, 19, 19);
    closer->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/editDlg-close.png);"));
    closer->setCursor(Qt::PointingHandCursor);
    connect(closer, qOverload<>(&KMXClickLabel::sig_clicked), dialog, &QWidget::close);
    connect(closer, qOverload<>(&KMXClickLabel::sig_clicked), this, &KMXValuaWidget::slot_closesaveproj_md);
    // The header shares the inner frame with whatever else the dialog keeps there, so it is raised
    // to stay visible and clickable.
    header->raise();
    dialog->show();
}

// Hands a close or quit request on to the next window. With jobs A, B and C, A was called with [B,
// C], kept B as the next and [C] as the rest, and now sends (B, [C]); B sends (C, []); C finds no
// next one and reports the end with sig_closeMainWindows or sig_quitUser. The flag is cleared
// before sending, so a second call sends nothing. A close request goes before a quit request.
void KMXValuaWidget::continueChain()
{
    if (m_bCloseChain) {
        m_bCloseChain = false;
        if (!m_strNextCloseUuid.isEmpty())
            Q_EMIT sig_closeChildCancelDlg(m_strNextCloseUuid, m_lstRemaining);
        else
            Q_EMIT sig_closeMainWindows();
    } else if (m_bQuitChain) {
        m_bQuitChain = false;
        if (!m_strNextQuitUuid.isEmpty())
            Q_EMIT sig_quitChildCancelDlg(m_strNextQuitUuid, m_lstRemaining);
        else
            Q_EMIT sig_quitUser();
    }
}

void KMXValuaWidget::slot_saveIndex(const QString &uuid, const QString &result)
{
    if (uuid != m_strUuid)
        return;
    // While a close or quit request is under way, the result shows no box and changes no flag; it
    // just lets the next window have its turn.
    if (m_bCloseChain || m_bQuitChain) {
        continueChain();
        return;
    }
    if (result == QStringLiteral("success")) {
        Q_EMIT sig_updateWeb();
        if (!m_bAutoSaved)
            showSaveSuccess();
        // The ticked choice becomes the account's setting here after the save has succeeded; a
        // failed save leaves account and window as they were.
        if (m_bAutoSaveChoice) {
            if (g_pUserInfo)
                g_pUserInfo->m_bAutoSave = true;
            m_bAutoSaved = true;
        }
        m_bSaved = true;
        if (KThreadData *data = jobData())
            data->indexSaved = true;
    } else {
        showSaveFailed(QPoint());
    }
}

void KMXValuaWidget::slot_ProjSaveok(const QString &uuid)
{
    if (uuid != m_strUuid)
        return;
    if (m_saveDlg)
        m_saveDlg->close();
    // The examine page may show project data that the dialog has just changed, so it is told to
    // refresh. For the other kinds the script is not run.
    if (m_nResultKind == 2 && m_secondWeb)
        m_secondWeb->runScript(QStringLiteral("refreshBaseInfo(0)"));
    if (m_loadedTitle)
        m_loadedTitle->m_saveBtn->setStyleSheet(kflows::editProjectButtonStyle());
    if (m_resultTitle)
        m_resultTitle->m_saveBtn->setStyleSheet(kflows::editProjectButtonStyle());
    // The project is in the index library now: the my-indices pages show it.
    Q_EMIT sig_updateWeb();
    if (!m_bAutoSaveChoice)
        showSaveSuccess();
    m_bSaved = true;
    // Set by slot_postSave when the save began with the closing prompt: the window the user wanted
    // to close goes now. A save from the title's button leaves it open unless that flag was set
    // earlier.
    if (m_bCloseAfterSave)
        slot_closeThread();
}

void KMXValuaWidget::slot_valuaNoSave(const QString &uuid)
{
    if (uuid != m_strUuid)
        return;
    // The save dialog goes but m_bSaved stays untouched, so closing the window later asks about
    // saving again, unless the job already counted as saved.
    if (m_saveDlg)
        m_saveDlg->close();
    showSaveFailed(QPoint(115, 100));
}

// Asks before a window with unsaved results closes. Saving takes a longer way: slot_saveProDialog
// posts the setting, the reply leads to slot_postSave, that opens the save dialog, and
// slot_ProjSaveok closes the window at the end. Not saving posts the setting as well but closes at
// once.
void KMXValuaWidget::showSavePrompt()
{
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(QStringLiteral("保存提示"));
    box->setButtonCount(2);
    box->setTextList({QStringLiteral("保存工程到我的指标库可以形成您的经验区间"), QStringLiteral("取消后将无法保存之前填写的工程信息")});
    box->showCheckBox();
    box->m_saveCBox->setText(QStringLiteral("自动保存(不再提示保存)"));
    box->m_saveCBox->setChecked(false);
    warnLabel(box->m_contentFrame ? box->m_contentFrame : static_cast<QWidget *>(box),
              QStringLiteral("温馨提示：过程文件会影响您个人经验区间的准确性"), QPoint(20, 130));
    box->setButtonPos(50, 85);
    box->setTextPos(30, 15);
    box->m_firstBtn->setFixedSize(107, 35);
    box->m_secondBtn->setFixedSize(107, 35);
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/savepro.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/savepro-hover.png);}"));
    box->m_secondBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/no-save.png);}"
                                                   "QPushButton:hover{border-image:url(:/images/Resources/no-save-hover.png);}"));
    box->m_secondBtn->setCursor(Qt::PointingHandCursor);
    // This box's own check box, not any box of any window, gives the choice.
    connect(box, &KMXBrokenNetWidget::sig_closeCheckok, this, &KMXValuaWidget::slot_closeCheckok);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_saveProDialog);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_savepromtdlgsave_md);
    // Slots of one signal run in the order they were connected, so the setting is posted before
    // slot_closeThread takes the window down.
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_closeSaveDlg);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_closeThread);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_savepromtdlgnosave_md);
    // The box's own close button just sends a usage event: it neither saves nor closes the window.
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_savepromtdlgclose_md);
    centreAndRun(box);
}

void KMXValuaWidget::slot_saveProDialog() { postAutoSaveSetting(); }

void KMXValuaWidget::slot_closeSaveDlg()
{
    if (m_bAutoSaveChoice) {
        if (g_pUserInfo)
            g_pUserInfo->m_bAutoSave = true;
        m_bAutoSaved = true;
    }
    // Tells slot_postSave not to open the save dialog when the reply to the setting comes in; that
    // slot then sets the flag back.
    m_bSaveAllowed = false;
    postAutoSaveSetting();
}

void KMXValuaWidget::postAutoSaveSetting()
{
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("自动保存 : ")});
    // The account takes the state of the tick as it is now, so an unticked box also switches
    // automatic saving off.
    if (g_pUserInfo)
        g_pUserInfo->m_bAutoSave = m_bAutoSaveChoice;
    const QUrl address = kflows::serverUrl(QStringLiteral("api/ndb!KMXUserSetting.do"));
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // A transfer that stalls for 30 seconds is aborted. The reply still emits finished then, so
    // the save that waits for it goes on.
    request.setTransferTimeout(30000);
    kglobal::addBearer(request);
    const QByteArray body = kflows::encodeItems(
        {{QStringLiteral("tenantid"), g_pUserInfo ? g_pUserInfo->m_strTenantId : QString()},
         {QStringLiteral("popupwindowstyle"), QString::number(g_pUserInfo ? g_pUserInfo->popupwindowstyle : 0)},
         {QStringLiteral("autosaveproject"), m_bAutoSaveChoice ? QStringLiteral("1") : QStringLiteral("0")}});
    // The application's, not the window's: the post still goes out when the window closes at
    // once, and ends with the application, whose exit often follows.
    auto *manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply *reply = manager->post(request, body);
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("自动保存url : ") + address.toString()});
    // With the window as context, the lambda is dropped when the window is destroyed and cannot
    // touch a deleted one. The manager then lives on until the application, its parent, ends.
    connect(reply, &QNetworkReply::finished, this, [this, manager, reply] {
        // The account's sessions have ended: the main window says the login has expired.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 401)
            kglobal::reportRefusedCredential();
        reply->deleteLater();
        manager->deleteLater();
        // Runs whatever the reply says: a setting that could not be stored does not keep the
        // project from being saved.
        slot_postSave();
    });
}

// Goes on after the setting has been posted. The choice is cleared, so slot_ProjSaveok shows its
// success box, and m_bCloseAfterSave makes that slot close the window afterwards. After "no save"
// the dialog is skipped, and the permission is given back for the next time.
void KMXValuaWidget::slot_postSave()
{
    m_bAutoSaveChoice = false;
    m_bCloseAfterSave = true;
    if (m_bSaveAllowed)
        slot_saveIndex();
    m_bSaveAllowed = true;
}

void KMXValuaWidget::slot_saveAutoProDialog()
{
    slot_saveIndex();
    if (m_bSaved) {
        if (g_pUserInfo)
            g_pUserInfo->m_bAutoSave = true;
        m_bAutoSaved = true;
    }
}

void KMXValuaWidget::slot_closeCheckok(bool checked) { m_bAutoSaveChoice = checked; }

// ---- closing and cancelling ----

void KMXValuaWidget::slot_closeWidget()
{
    // With results on screen there is nothing left to stop: a saved job closes at once and an
    // unsaved one leads to the save prompt. Before that, the calculation is paused and the user is
    // asked.
    if (m_bResultsShown) {
        usage("kceresultclose");
        if (m_bSaved || m_bAutoSaved)
            slot_closeThread();
        else
            showSavePrompt();
        return;
    }
    usage("kcecloseprocess");
    // Cleared before the signal and the box, so that reports arriving while the question is open
    // do not change the page behind it.
    m_bRunning = false;
    Q_EMIT sig_stopCalculation(m_strUuid);
    showStopBox(true);
}

void KMXValuaWidget::slot_closeCal()
{
    usage("kcecalcelproj");
    // The same pause as in slot_closeWidget, but for the cancel button of the progress bar: the
    // box has other texts, and its confirm button leaves the close and quit signals connected.
    m_bRunning = false;
    Q_EMIT sig_stopCalculation(m_strUuid);
    showStopBox(false);
}

// Asks whether to stop a running job. The first button and the box's close button both resume it
// through slot_startCalThread; the second ends it through slot_closeThread.
void KMXValuaWidget::showStopBox(bool closeVariant)
{
    auto *box = new KMXBrokenNetWidget;
    box->setButtonCount(2);
    if (closeVariant) {
        box->setTitle(QStringLiteral("科尔万造价罗盘"));
        box->setTextList({QStringLiteral("正在计算，关闭后将会终止指标计算"), QStringLiteral("关闭将无法保存之前填写的工程信息")});
    } else {
        box->setTitle(QStringLiteral("取消通知"));
        box->setTextList({QStringLiteral("正在计算，取消后将会退出计算窗口"), QStringLiteral("取消后将无法保存之前填写的工程信息")});
    }
    box->m_firstBtn->setFixedSize(107, 35);
    box->m_secondBtn->setFixedSize(107, 35);
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/continueok.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/cantinueok-hover.png);}"));
    box->m_secondBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/cancelok.png);}"
                                                   "QPushButton:hover{border-image:url(:/images/Resources/cancelok-hover.png);}"));
    box->m_secondBtn->setCursor(Qt::PointingHandCursor);
    box->setButtonPos(50, 96);
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_startCalThread);
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_cancelprojdlgclose_md);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_startCalThread);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_cancelprojdlgcontinue_md);
    // Has to come before slot_closeThread in the connection order: it writes the cancel record
    // from the page on screen, and that page is deleted there.
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_cancelprojdlgconfirm_md);
    // slot_closeThread passes a close or quit request on through the board. Cutting the two
    // connections first keeps those signals from coming back to this window.
    if (closeVariant)
        connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_disconnectCloseorQuit);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_closeThread);
    centreAndRun(box);
}

void KMXValuaWidget::slot_startCalThread()
{
    // Set before the signal, so that reports sent in answer to it can already switch pages.
    m_bRunning = true;
    Q_EMIT sig_calStartThread(m_strUuid);
}

// Works out from the page on screen how far the job had come: 0 analysing, 1 tree, 2 extracting, 3
// confirmation, 4 calculating. On any other page, or when the stack has gone, the stage stays -1
// and nothing is recorded.
void KMXValuaWidget::writeCancelRecord(int reasonKind, const QString &reason)
{
    QWidget *top = currentPage();
    int stage = -1;
    if (top && top == m_waitFrame.data()) {
        const QString text = m_waitFrame->text();
        // The three wait steps share one kind of page, so the text tells them apart: "正在分析工程文件"
        // contains "分析" and gives 0, "正在提取工程信息" gives 2, and "正在计算工程指标" matches neither and gives
        // 4.
        stage = text.contains(QStringLiteral("分析")) ? 0 : text.contains(QStringLiteral("正在提取工程信息")) ? 2 : 4;
    } else if (top && top == m_treeFrame.data()) {
        stage = 1;
    } else if (top && top == m_confirmFrame.data()) {
        stage = 3;
    }
    if (stage >= 0)
        doProjCancelBehavior(0, stage, reasonKind, reason);
}

void KMXValuaWidget::slot_disconnectCloseorQuit()
{
    if (!g_pNoticeBoard)
        return;
    disconnect(g_pNoticeBoard, &NoticeBoard::sig_closeChildCancelDlg, this, &KMXValuaWidget::slot_closeChildCancelDlg);
    disconnect(g_pNoticeBoard, &NoticeBoard::sig_quitChildCancelDlg, this, &KMXValuaWidget::slot_quitChildCancelDlg);
}

// The common end of the window, reached from the stop box, the save prompt, a finished save and
// the error boxes. It first lets the next window of a close or quit request have its turn, then
// reports the job as quit, marks it inactive, deletes the pages and closes.
void KMXValuaWidget::slot_closeThread()
{
    continueChain();
    Q_EMIT sig_quit(m_strUuid);
    if (KThreadData *data = jobData())
        data->jobActive = false;
    // Late reports find these null and change nothing.
    if (m_saveDlg)
        m_saveDlg->close();
    delete m_treeFrame.data();
    delete m_confirmFrame.data();
    delete m_waitFrame.data();
    delete m_firstWeb.data();
    delete m_secondWeb.data();
    // Deleting a layout leaves its widgets alive, so the two pages still in it are deleted one by
    // one below. Pointers that are already null do no harm here, since delete ignores them.
    delete m_pageStack.data();
    delete m_progressBar.data();
    delete m_loadedTitle.data();
    delete m_returnBtn.data();
    delete m_resultWidget.data();
    delete m_tradeView.data();
    delete m_resultTitle.data();
    close();
}

void KMXValuaWidget::slot_closeChildCancelDlg(const QString &uuid, QList<QString> rest)
{
    if (uuid != m_strUuid)
        return;
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("KMXMain-close()-KMXValuaWidget slot_closeChildCancelDlg")});
    m_bCloseChain = true;
    // The head of the list is the next window and the tail travels on with the request: [B, C]
    // becomes B and [C]. An empty list marks this window as the last.
    m_strNextCloseUuid = rest.isEmpty() ? QString() : rest.takeFirst();
    m_lstRemaining = rest;
    // The user gets the same questions as on a plain close. The next window is not asked here but
    // from continueChain, once this one has its answer.
    slot_closeWidget();
}

void KMXValuaWidget::slot_quitChildCancelDlg(const QString &uuid, QList<QString> rest)
{
    if (uuid != m_strUuid)
        return;
    // Works like the close request above, except that the last window answers with sig_quitUser
    // instead of sig_closeMainWindows.
    m_bQuitChain = true;
    m_strNextQuitUuid = rest.isEmpty() ? QString() : rest.takeFirst();
    m_lstRemaining = rest;
    slot_closeWidget();
}

// ---- job errors ----

void KMXValuaWidget::slot_popOpenKCE5FileError(const QString &uuid, const QString &file, int code)
{
    if (uuid != m_strUuid)
        return;
    const KThreadData *data = jobData();
    // A fault of the file names the file, the unit and what of it could not be read.
    const bool fileFault = kce5::isFileFault(code);
    // With these codes the box's closing leads to slot_closeThread. Any other code leads to a
    // plain close(), without the reports and deletions made there.
    const bool endsJob = fileFault || code == 4 || code == 11 || code == 5 || code == 10 || code == 8 || code == 9
                         || code == 12 || code == 13;
    // A refused login: the main window says over this window that the login has expired, then
    // ends the session with this window and its job; a failure box of the job would say it again,
    // wrongly. Until then the window stays as it is.
    if (kglobal::credentialRefused()) {
        // The record is written now, while the page that gives its stage is still on screen.
        writeCancelRecord(2, QStringLiteral("登录过期"));
        // Held until the login is back (slot_loginAgain), not lost with the window.
        if (!m_bResultsShown && (m_nStep == 1 || m_nStep == 2))
            m_nRefusedStep = m_nStep;
        return;
    }
    // The service did not answer a step: the window stays with what the user entered, and the
    // step can go again.
    // 10 also stands for data the job lacks, which no second try brings.
    const bool serviceFault = code == 5 || code == 8 || code == 9 || code == 12 || code == 13;
    // Offers the step again instead of ending the job. Code 12 from showConfirmation during step
    // 1, for example, brings back the tree page with a retry button. The same code before any step
    // has started, or with the results up, falls through to the box that closes the window.
    if (serviceFault && !fileFault && m_bRunning && !m_bResultsShown && (m_nStep == 1 || m_nStep == 2)) {
        writeCancelRecord(2, QStringLiteral("断网"));
        showStepFailure(m_nStep, kce5::faultLines(code, QString(), data ? data->faultDetail : QString()));
        return;
    }
    // QFileInfo splits at forward slashes, so a Windows path is converted first: "C:\jobs\a.xml"
    // gives "a.xml". Without a file the name stays empty.
    const QString fileName = file.isEmpty() ? QString() : QFileInfo(QDir::fromNativeSeparators(file)).fileName();
    KMXBrokenNetWidget *box =
        messageBox(QStringLiteral("科尔万造价罗盘"), kce5::faultLines(code, fileName, data ? data->faultDetail : QString()));
    box->m_firstBtn->move(120, 98);
    box->m_firstBtn->setStyleSheet(kOkStyle);
    QString reason;
    if (fileFault) {
        box->setTextPos(15, 15);
        reason = QStringLiteral("文件错误");
    }
    // These two codes replace the lines that faultLines gave with a fixed text about mixed pricing
    // rules, and the code picks the warning below it: 4 for list and quota projects together, 11
    // for the 08 and 13 list files.
    if (code == 4 || code == 11) {
        box->setTextList({QStringLiteral("您同时选择了不同计价规则的文件"), QStringLiteral("暂时无法计算，请您重新选择计价文件")});
        box->setTextPos(55, 15);
        box->m_firstBtn->move(100, 85);
        warnLabel(box->m_contentFrame ? box->m_contentFrame : static_cast<QWidget *>(box),
                  code == 4 ? QStringLiteral("不能同时选择清单工程和定额工程") : QStringLiteral("08和13清单文件不能同时导入"), QPoint(80, 135));
        reason = QStringLiteral("计价规则不同");
    } else if (code == 5 || code == 10 || code == 8 || code == 9 || code == 12 || code == 13) {
        reason = QStringLiteral("断网");
    }
    // The user's next step after a file the road cannot take: choosing another.
    if (fileFault || code == 4 || code == 11) {
        box->m_firstBtn->setStyleSheet(kChooseAgainStyle);
        if (g_pNoticeBoard)
            connect(box->m_firstBtn, &QPushButton::clicked, g_pNoticeBoard, qOverload<>(&NoticeBoard::slot_OpenKCE5File));
    }
    // The job has ended with the error: however the box goes (its button or its own close), the
    // window goes after it, never left on a page that waits for ever. The box's own close report
    // counts; a later report from another box does not.
    if (endsJob)
        connect(box, &KMXBrokenNetWidget::sig_closePopDialog, this, &KMXValuaWidget::slot_closeThread);
    else
        connect(box, &KMXBrokenNetWidget::sig_closePopDialog, this, &QWidget::close);
    // Written before the box is run, because the stage comes from the page on screen and closing
    // the box can delete that page.
    writeCancelRecord(2, reason);
    centreAndRun(box);
}

void KMXValuaWidget::showStepFailure(int step, const QStringList &lines)
{
    // Goes back to the page whose entries the failed step worked from, the tree for step 1 and the
    // confirmation otherwise, so the user can change them before trying again.
    showStep(step == 1 ? static_cast<QWidget *>(m_treeFrame.data()) : static_cast<QWidget *>(m_confirmFrame.data()));
    KMXBrokenNetWidget *box = messageBox(QStringLiteral("科尔万造价罗盘"), lines);
    box->setButtonCount(2);
    box->setButtonPos(50, 98);
    box->m_firstBtn->setObjectName(QStringLiteral("retryButton"));
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/tryagain.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/tryagain-hover.png);}"));
    // No slot of this window is connected to the second button, so it ends nothing: the window
    // stays on the page chosen above.
    box->m_secondBtn->setFixedSize(107, 35);
    box->m_secondBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/closepro.png);}"
                                                   "QPushButton:hover{border-image:url(:/images/Resources/closepro-hover.png);}"));
    const QPointer<KMXValuaWidget> self(this);
    // The retry is queued and so runs from the event loop, not inside the button's click handler.
    // The window may have gone by then, so the guarded pointer is checked again.
    connect(box->m_firstBtn, &QPushButton::clicked, this, [self, step] {
        // After the box has gone.
        QMetaObject::invokeMethod(self, [self, step] { if (self) self->retryStep(step); }, Qt::QueuedConnection);
    });
    centreAndRun(box);
}

void KMXValuaWidget::retryStep(int step)
{
    // The user may have started to stop the job, or the results may have come, between the failure
    // and this call; the step is not repeated then.
    if (!m_bRunning || m_bResultsShown)
        return;
    // The job sends under the account it was started with: the login the session has now.
    if (KThreadData *data = jobData()) {
        // Assigning the account overwrites its session too, so that value is taken out first and
        // put back: the retry changes the login but keeps the job's session.
        const quint64 session = data->account.session;
        data->account = kglobal::jobAccount();
        data->account.session = session;
    }
    if (step == 1) {
        // The job read the tree's units; only the categories were missing.
        replaceWaitPage(QStringLiteral("正在提取工程信息"));
        showStep(m_waitFrame);
        showConfirmation();
    } else if (step == 2 && m_confirmFrame) {
        // The confirmation page starts step 2 itself, from what it holds, so the retry goes
        // through its slot and no data are gathered here.
        m_confirmFrame->slot_checkInfo();
    }
}

void KMXValuaWidget::slot_loginAgain(bool renewed)
{
    if (!m_pageStack)
        return;
    // Reads and clears the remembered step in one go, so one refusal leads to at most one retry. 0
    // means that no step was waiting for the login.
    const int refused = std::exchange(m_nRefusedStep, 0);
    if (refused && m_bRunning && !m_bResultsShown) {
        // With the login renewed, the step goes again without asking. Otherwise the failure box
        // appears, and its retry button lets the user start the step after logging in.
        if (renewed)
            retryStep(refused);
        else
            showStepFailure(refused, {QStringLiteral("登录已过期，未能完成这一步"), QStringLiteral("请重新登录后点击“重试”")});
    }
    // A save the service refused: its page goes again under the new login, or goes.
    if (m_saveDlg && m_saveDlg->isVisible()) {
        if (renewed)
            slot_saveIndex();
        else
            m_saveDlg->close();
    }
}

// ---- other slots ----

void KMXValuaWidget::slot_seeMyPro()
{
    KThreadData *data = jobData();
    const KMatchResult *match = data ? data->matchResult : nullptr;
    const QString tenant = g_pUserInfo ? g_pUserInfo->m_strTenantId : QString();
    if (isNetOK()) {
        // On the net but without complete match data, the call ends silently and the window stays
        // open.
        if (!match || match->categorycode1.isEmpty() || match->categorycode2.isEmpty() || tenant.isEmpty() || match->clientversion.isEmpty())
            return;
        const QUrl address = kflows::serverUrl(QStringLiteral("mci/mci-examine!examine.do"),
                                               {{QStringLiteral("refcodecategory"), match->categorycode1},
                                                {QStringLiteral("cciprojcategoryid"), match->categorycode2},
                                                {QStringLiteral("mcisingleprojid"), m_strUuid},
                                                {QStringLiteral("tenantid"), tenant},
                                                {QStringLiteral("clientVersion"), match->clientversion},
                                                {QStringLiteral("showPromt"), QStringLiteral("true")},
                                                {QStringLiteral("citype"), QStringLiteral("d0145d")},
                                                {QStringLiteral("type"), QStringLiteral("zj")},
                                                {QStringLiteral("personFlag"), QStringLiteral("0")},
                                                {QStringLiteral("initCondition"), QStringLiteral("true")}});
        // The board gets the address first; then the window closes without the question about
        // saving that slot_closeWidget might ask.
        Q_EMIT sig_webChanged(1, address.toString(QUrl::FullyEncoded));
        slot_closeThread();
        return;
    }
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("KMXValuaWidget::slot_seeMyPro : off the net:")});
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(QStringLiteral("断网通知"));
    warnLabel(box->m_contentFrame ? box->m_contentFrame : static_cast<QWidget *>(box), QStringLiteral("请稍后继续尝试"), QPoint(100, 150));
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/returnfirst.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/returnfirst-hover.png);}"));
    // Off the net there is no page to show, so the button just closes this window and its job.
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXValuaWidget::slot_closeThread);
    centreAndRun(box);
}

// The messenger address and its web-chat fallback are settings of the contact window.
void KMXValuaWidget::slot_openQQ() { kshell::openSupportChat(); }

void KMXValuaWidget::slot_updateUI(bool ok)
{
    // The login report is written to the log and changes nothing here; slot_loginAgain takes up
    // the waiting work.
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("slot_updateUI : ") + (ok ? QStringLiteral("1") : QStringLiteral("0"))});
}

// ---- usage events ----

void KMXValuaWidget::slot_saveprojcontine_md() { usage("kcesaneprojokcontinue"); }
void KMXValuaWidget::slot_savesuccessdlgclose_md() { usage("savekcesuccessdlgclose"); }
void KMXValuaWidget::slot_closesaveproj_md() { usage("savekceprojclose"); }
void KMXValuaWidget::slot_cancelprojdlgclose_md() { usage("cancelprojdlgclose"); }
void KMXValuaWidget::slot_cancelprojdlgcontinue_md() { usage("cancelprojdlgcontinue"); }
void KMXValuaWidget::slot_cancelprojdlgconfirm_md()
{
    usage("cancelprojdlgconfirm");
    // Kind 1 stands for a cancel by the user; the records written for errors carry kind 2.
    writeCancelRecord(1, QStringLiteral("手动取消计算"));
}
void KMXValuaWidget::slot_savepromtdlgclose_md() { usage("savepromtdlgclose"); }
void KMXValuaWidget::slot_savepromtdlgsave_md() { usage("savepromtdlgsave"); }
void KMXValuaWidget::slot_savepromtdlgnosave_md() { usage("savepromtdlgnosave"); }
void KMXValuaWidget::slot_saveIndex_md() { usage("kcesaveindex"); }
void KMXValuaWidget::slot_zoom_md() { usage("kceresult_max"); }
