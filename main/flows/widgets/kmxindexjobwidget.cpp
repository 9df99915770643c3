#include "flows/widgets/kmxindexjobwidget.h"

#include "flows/widgets/kmxindexconfirmframe.h"
#include "flows/kextractorbridge.h"
#include "flows/kflowurl.h"
#include "flows/quantity/kquantityflow.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/widgets/kmxprogressbar.h"
#include "about/kmxtouchwidget.h"
#include "kshellwindows.h"
#include "pages/kflowwindows.h"
#include "web/webframe.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxcomputingwaitframe.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString kAppTitle = QStringLiteral("科尔万造价罗盘");

void styleButton(QPushButton *button, const QString &normal, const QString &hover)
{
    if (!button)
        return;
    button->setStyleSheet(kflows::imageButtonStyle(normal, hover));
    button->setFixedSize(107, 35);
}
} // namespace

KMXIndexJobWidget::KMXIndexJobWidget(const QString &uuid, const Flavour &flavour, QWidget *parent)
    : KMXValuationBaseWidget(parent), m_flavour(flavour), m_strUUID(uuid)
{
    setWindowTitle(m_flavour.windowTitle);
    setWindowIcon(QIcon(QStringLiteral(":/images/Resources/kmxbig.ico")));
    setTitle(m_flavour.title, 0);
    setTitleBarHeight(98);
    setSetButtonVisible(false);

    m_progressBar = new KMXProgressBar(uuid, m_titleBar);
    m_progressBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_progressBar->setMode(m_flavour.flowKind);
    m_progressBar->move(0, 25);

    m_titleFrame = new KMXValLoadedTitle(uuid, m_titleBar);
    m_titleBarLayout->addWidget(m_titleFrame);
    m_titleFrame->setFixedHeight(77);
    m_titleFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_titleFrame->setFlowKind(m_flavour.flowKind);
    m_titleFrame->hide();
    m_titleFrame->move(0, 25);
    m_titleBarLayout->addStretch();

    m_stackLayout = new QStackedLayout;
    m_stackLayout->setContentsMargins(0, 0, 0, 0);
    m_waitFrame = new KMXComputingWaitFrame(uuid, this);
    m_waitFrame->setText(uuid, QStringLiteral("正在分析工程文件"));
    m_confirmFrame = m_flavour.makeConfirmFrame(uuid, this);
    m_webFrame = new WebFrame(QString(), this);
    m_stackLayout->addWidget(m_waitFrame);
    m_stackLayout->addWidget(m_confirmFrame);
    m_stackLayout->addWidget(m_webFrame);
    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addLayout(m_stackLayout);
    setContentLayout(content);

    NoticeBoard *board = g_pNoticeBoard;
    if (board)
        connect(board, QOverload<const QString &, int>::of(&NoticeBoard::sig_sendCalStepNum), this, &KMXIndexJobWidget::setstep);
    connect(m_progressBar->cancelButton(), &QPushButton::clicked, this, &KMXIndexJobWidget::slot_closeCal);
    connect(m_closeBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_closeWidget);
    if (board) {
        connect(board, &NoticeBoard::sig_getFileDataOK, this, &KMXIndexJobWidget::slot_getFileDataOK);
        connect(board, &NoticeBoard::sig_clickedNextBtn, this, &KMXIndexJobWidget::slot_clickedNextBtn);
    }
    connect(m_titleFrame->m_saveBtn, &QPushButton::clicked, this, QOverload<>::of(&KMXIndexJobWidget::slot_saveIndex));
    connect(m_titleFrame->m_saveBtn, &QPushButton::clicked, this, [this] { record(m_flavour.saveButtonEvent); });
    if (board) {
        connect(board, &NoticeBoard::sig_popExtractorError, this, &KMXIndexJobWidget::slot_popExtractorError);
        connect(board, &NoticeBoard::sig_extractorCheckData, this, &KMXIndexJobWidget::slot_extractorCheckData);
        connect(board, QOverload<const QString &>::of(&NoticeBoard::sig_updateWebView), this, &KMXIndexJobWidget::slot_updateWebView);
        connect(board, &NoticeBoard::sig_saveIndex, this,
                QOverload<const QString &, const QString &>::of(&KMXIndexJobWidget::slot_saveIndex));
        connect(board, &NoticeBoard::sig_closeChildCancelDlg, this, &KMXIndexJobWidget::slot_closeChildCancelDlg);
        connect(board, &NoticeBoard::sig_quitChildCancelDlg, this, &KMXIndexJobWidget::slot_quitChildCancelDlg);
        connect(this, &KMXIndexJobWidget::sig_closeChildCancelDlg, board, &NoticeBoard::sig_closeChildCancelDlg);
        connect(this, &KMXIndexJobWidget::sig_quitChildCancelDlg, board, &NoticeBoard::sig_quitChildCancelDlg);
        connect(this, &KMXIndexJobWidget::sig_quitUser, board, &NoticeBoard::sig_quitUser);
        connect(this, &KMXIndexJobWidget::sig_closeMainWindowsRequest, board, &NoticeBoard::sig_closeMainWindowsRequest);
        connect(this, &KMXIndexJobWidget::sig_updateWeb, board, &NoticeBoard::sig_updateWeb);
        connect(board, &NoticeBoard::sig_loginAgain, this, &KMXIndexJobWidget::slot_loginAgain);
    }
    connect(m_confirmFrame, &KMXIndexConfirmFrame::sig_startExtractorKRBCalculate, this, &KMXIndexJobWidget::startExtraction);
    connect(m_maxBtn, &QPushButton::clicked, this, [this] { record(m_flavour.zoomEvent); });

    // Without a job object the window steers no task.
    if (KOpenExtractorFile *bridge = g_hashExtractorFile.value(uuid)) {
        connect(this, &KMXIndexJobWidget::sig_pauseExtractor, bridge, &KOpenExtractorFile::slot_pauseExtractorThread);
        connect(this, &KMXIndexJobWidget::sig_cancelExtractor, bridge, &KOpenExtractorFile::slot_cancelExtractorThread);
        connect(this, &KMXIndexJobWidget::sig_resumExtractor, bridge, &KOpenExtractorFile::slot_resumeExtractorThread);
    }
    m_progressBar->addJob(uuid);
}

KMXIndexJobWidget::~KMXIndexJobWidget()
{
    for (const QPointer<KMXBrokenNetWidget> &box : qAsConst(m_popups))
        delete box.data();
}

void KMXIndexJobWidget::record(const QString &event)
{
    if (!event.isEmpty())
        doUserBehavior(event, QString());
}

int KMXIndexJobWidget::currentPage() const { return m_stackLayout->currentIndex(); }

KMXBrokenNetWidget *KMXIndexJobWidget::savePrompt() const { return m_savePrompt.data(); }

void KMXIndexJobWidget::runPopup(KMXBrokenNetWidget *box)
{
    m_popups.append(box);
    ++m_nPopupDepth;
    kshell::runModal(box);
    --m_nPopupDepth;
    // Closed while the pop-up ran: the window goes now that no nested loop of it is left.
    if (m_nPopupDepth == 0 && m_bDeleteWhenIdle)
        deleteLater();
}

void KMXIndexJobWidget::showResultTitle()
{
    setTitleBarHeight(125);
    m_progressBar->hide();
    m_titleFrame->setFlowKind(m_flavour.flowKind);
    m_titleFrame->move(0, 36);
    m_titleFrame->show();
    m_titleFrame->showQuantityProjectName(m_strUUID);
    showMaxButton(true);
}

void KMXIndexJobWidget::setstep(const QString &uuid, int step)
{
    if (uuid != m_strUUID || !m_bRunning || step < 0 || step > 2)
        return;
    m_stackLayout->setCurrentIndex(step);
    if (step == 2)
        showResultTitle();
}

void KMXIndexJobWidget::slot_getFileDataOK(const QString &UUID)
{
    if (m_flavour.confirmOnFileData && UUID == m_strUUID && m_bRunning)
        m_stackLayout->setCurrentIndex(1);
}

void KMXIndexJobWidget::slot_extractorCheckData(const QString &uuid)
{
    if (uuid != m_strUUID)
        return;
    // A retry's check: the page keeps what the user entered, and the confirmed start goes.
    if (startRetriedExtraction())
        return;
    m_confirmFrame->showCheck(uuid);
    m_stackLayout->setCurrentIndex(1);
}

void KMXIndexJobWidget::slot_clickedNextBtn(const QString &uuid, int)
{
    record(m_flavour.nextStepEvent);
    if (uuid != m_strUUID)
        return;
    m_waitFrame->setText(uuid, QStringLiteral("正在计算工程指标"));
    m_stackLayout->setCurrentIndex(0);
}

void KMXIndexJobWidget::slot_updateWebView(const QString &uuid)
{
    if (uuid != m_strUUID)
        return;
    const QUrl address = resultAddress(uuid);
    if (address.isEmpty()) {
        // No result page can be asked for (the civil one needs the confirmed category): the
        // calculation has failed for the user, who would otherwise wait on the wait page for ever.
        kflows::setExtractorErrorCause(uuid, QStringLiteral("工程分类为空，无法显示计算结果"));
        slot_popExtractorError(uuid, 99);
        return;
    }
    m_webFrame->loadUrl(address.toString(QUrl::FullyEncoded));
    m_stackLayout->setCurrentIndex(2);
    showResultTitle();
    if (g_hashSteelExtractorWidget.contains(uuid)) {
        m_bSaved = g_hashSteelExtractorWidget.value(uuid) == QLatin1String("true");
        if (m_bSaved)
            Q_EMIT sig_updateWeb();
    }
}

void KMXIndexJobWidget::connectCancelEvents(KMXBrokenNetWidget *box)
{
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_startCalThread);
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, [this] { record(m_flavour.cancelCloseEvent); });
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_startCalThread);
    connect(box->m_firstBtn, &QPushButton::clicked, this, [this] { record(m_flavour.cancelContinueEvent); });
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_closeThread);
    connect(box->m_secondBtn, &QPushButton::clicked, this, [this] {
        record(m_flavour.cancelConfirmEvent);
        recordCancel(1, QStringLiteral("用户手动取消"));
    });
}

void KMXIndexJobWidget::slot_closeCal()
{
    record(m_flavour.cancelEvent);
    Q_EMIT sig_pauseExtractor(m_strUUID);
    m_bRunning = false;
    KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(
        this, QStringLiteral("取消通知"), {QStringLiteral("正在计算，取消后将会退出计算窗口"), QStringLiteral("取消后将无法保存之前填写的工程信息")}, 2);
    styleButton(box->m_firstBtn, QStringLiteral("continueok.png"), QStringLiteral("cantinueok-hover.png"));
    styleButton(box->m_secondBtn, QStringLiteral("cancelok.png"), QStringLiteral("cancelok-hover.png"));
    box->m_secondBtn->setCursor(Qt::PointingHandCursor);
    box->setButtonPos(50, 96);
    connectCancelEvents(box);
    runPopup(box);
}

void KMXIndexJobWidget::slot_closeWidget()
{
    record(m_flavour.closeEvent);
    if (m_stackLayout->currentIndex() == 2) {
        if (m_bSavedByUser || m_bSaved) {
            slot_closeThread();
            return;
        }
        KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(
            this, QStringLiteral("保存提示"), {QStringLiteral("保存工程到我的指标库可以形成您的经验区间"), m_flavour.closePromptSecondLine}, 2);
        m_savePrompt = box;
        auto *warn = new QLabel(QStringLiteral("温馨提示：过程文件会影响您个人经验区间的准确性"), box->m_contentFrame);
        warn->setObjectName(QStringLiteral("warnLabel"));
        warn->setStyleSheet(QStringLiteral("QLabel{font: 8pt; color: rgb(226, 158, 59);font-family:微软雅黑;}"));
        warn->adjustSize();
        warn->move(20, 130);
        box->setButtonPos(50, 85);
        styleButton(box->m_firstBtn, QStringLiteral("savepro.png"), QStringLiteral("savepro-hover.png"));
        styleButton(box->m_secondBtn, QStringLiteral("no-save.png"), QStringLiteral("no-save-hover.png"));
        box->setTextPos(30, 15);
        box->showCheckBox();
        box->m_saveCBox->setText(QStringLiteral("自动保存(不再提示保存)"));
        box->m_saveCBox->setChecked(false);
        connect(box->m_popCloseBtn, &QPushButton::clicked, this, [this] { record(m_flavour.closePromptCloseEvent); });
        connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_saveProDialog);
        connect(box->m_firstBtn, &QPushButton::clicked, this, [this] { record(m_flavour.closePromptSaveEvent); });
        // This box's own choice: another window's box never sets this window's flag.
        connect(box, &KMXBrokenNetWidget::sig_closeCheckok, this, &KMXIndexJobWidget::slot_closeCheckok);
        connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_closeSaveDlg);
        connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_closeThread);
        connect(box->m_secondBtn, &QPushButton::clicked, this, [this] { record(m_flavour.closePromptNoSaveEvent); });
        runPopup(box);
        return;
    }
    Q_EMIT sig_pauseExtractor(m_strUUID);
    KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(
        this, kAppTitle, {QStringLiteral("正在计算，关闭后将会终止指标计算"), QStringLiteral("关闭将无法保存之前填写的工程信息")}, 2);
    styleButton(box->m_firstBtn, QStringLiteral("continueok.png"), QStringLiteral("cantinueok-hover.png"));
    styleButton(box->m_secondBtn, QStringLiteral("cancelok.png"), QStringLiteral("cancelok-hover.png"));
    box->m_secondBtn->setCursor(Qt::PointingHandCursor);
    box->setButtonPos(50, 96);
    if (m_flavour.runningCloseRecordsCancel) {
        connectCancelEvents(box);
    } else {
        connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_startCalThread);
        connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_startCalThread);
        connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_closeThread);
    }
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_disconnectCloseorQuit);
    runPopup(box);
}

bool KMXIndexJobWidget::passChainOn()
{
    if (m_bCloseRequest) {
        m_bCloseRequest = false;
        if (m_strCloseNextUUID.isEmpty()) {
            Q_EMIT sig_closeMainWindowsRequest();
        } else {
            Q_EMIT sig_closeChildCancelDlg(m_strCloseNextUUID, m_lstChildUUID);
            if (g_pNoticeBoard)
                disconnect(g_pNoticeBoard, &NoticeBoard::sig_quitChildCancelDlg, this, &KMXIndexJobWidget::slot_quitChildCancelDlg);
        }
        return true;
    }
    if (m_bQuitRequest) {
        m_bQuitRequest = false;
        if (m_strQuitNextUUID.isEmpty())
            Q_EMIT sig_quitUser();
        else
            Q_EMIT sig_quitChildCancelDlg(m_strQuitNextUUID, m_lstChildUUID);
        return true;
    }
    return false;
}

void KMXIndexJobWidget::slot_closeThread()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    passChainOn();
    // Whoever started the program, the library's task ends with the window.
    if (startedForThisFlow())
        Q_EMIT sig_quit(m_strUUID);
    Q_EMIT sig_cancelExtractor(m_strUUID);
    g_hashSteelExtractorWidget.remove(m_strUUID);
    for (const QPointer<KMXBrokenNetWidget> &box : qAsConst(m_popups))
        if (box)
            box->close();
    close();
    if (m_nPopupDepth == 0)
        deleteLater();
    else
        m_bDeleteWhenIdle = true;
}

void KMXIndexJobWidget::slot_saveProDialog()
{
    if (m_bSaveAfterPost && !isNetOK()) {
        slot_saveIndex(m_strUUID, QStringLiteral("false"));
        return;
    }
    if (g_pUserInfo)
        g_pUserInfo->m_bAutoSave = m_bAutoSaveTicked;
    g_hashSteelExtractorWidget.remove(m_strUUID);
    m_settingReply = kflows::postAutoSaveSetting(m_bAutoSaveTicked);
    if (m_settingReply)
        connect(m_settingReply.data(), &QNetworkReply::finished, this, &KMXIndexJobWidget::slot_postSave);
    else
        slot_postSave();
}

void KMXIndexJobWidget::slot_postSave()
{
    if (m_bSaveAfterPost)
        slot_saveIndex();
    m_bCloseAfterSave = true;
    m_bSaveAfterPost = true;
}

void KMXIndexJobWidget::slot_closeSaveDlg()
{
    if (m_bAutoSaveTicked) {
        if (g_pUserInfo)
            g_pUserInfo->m_bAutoSave = true;
        m_bSaved = true;
    }
    m_bSaveAfterPost = false;
    slot_saveProDialog();
}

void KMXIndexJobWidget::slot_closeCheckok(bool checked) { m_bAutoSaveTicked = checked; }

void KMXIndexJobWidget::slot_saveIndex()
{
    record(m_flavour.saveEvent);
    if (!isNetOK()) {
        slot_saveIndex(m_strUUID, QStringLiteral("false"));
        return;
    }
    if (!m_bSavedByUser)
        m_webFrame->runScript(QStringLiteral("saveProjectForKMXClient(\"%1\")").arg(m_strUUID));
}

void KMXIndexJobWidget::slot_saveIndex(const QString &uuid, const QString &warning)
{
    if (uuid != m_strUUID || m_bClosed)
        return;
    if (warning != QLatin1String("success")) {
        // A pending close or log-out waits for the user's next choice: save again or leave
        // without saving.
        m_bSaved = false;
        showSaveFailure();
        return;
    }
    m_bSaved = true;
    Q_EMIT sig_updateWeb();
    if (m_bAutoSaveTicked && g_pUserInfo)
        g_pUserInfo->m_bAutoSave = true;
    m_bSavedByUser = true;
    if (m_bCloseRequest || m_bQuitRequest) {
        slot_closeThread();
        return;
    }
    KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(
        this, QStringLiteral("保存成功"),
        {QStringLiteral("本工程已经保存在【我的指标库】，可随时查看"), QStringLiteral("保存指标数据可快速形成经验区间，方便审核")}, 1);
    styleButton(box->m_firstBtn, QStringLiteral("IKnow.png"), QStringLiteral("IKnow-hover.png"));
    box->setButtonPos(110, 95);
    box->setTextPos(30, 15);
    connect(box->m_firstBtn, &QPushButton::clicked, this, [this] { record(m_flavour.savedContinueEvent); });
    if (!m_flavour.savedCloseEvent.isEmpty())
        connect(box->m_popCloseBtn, &QPushButton::clicked, this, [this] { record(m_flavour.savedCloseEvent); });
    if (m_bCloseAfterSave)
        connect(box, &KMXBrokenNetWidget::sig_closePopDialog, this, &KMXIndexJobWidget::slot_closeThread);
    runPopup(box);
}

void KMXIndexJobWidget::showSaveFailure()
{
    KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(
        this, kAppTitle, {QStringLiteral("您的工程保存失败"), QStringLiteral("请检查网络连接是否正常尝试再次保存")}, 1);
    box->m_firstBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(:/images/Resources/oksub.png);}QPushButton:hover{border-image:url(:/images/Resources/oksub.png);}"));
    box->m_firstBtn->setFixedSize(107, 35);
    box->setButtonPos(115, 95);
    if (m_flavour.saveFailureAppModal)
        box->setWindowModality(Qt::ApplicationModal);
    runPopup(box);
}

void KMXIndexJobWidget::recordCancel(int type, const QString &reason)
{
    const int page = m_stackLayout->currentIndex();
    if (page == 2)
        return;
    const int stage = page == 1 ? 1 : (m_waitFrame->text().contains(QStringLiteral("分析")) ? 0 : 2);
    doProjCancelBehavior(m_flavour.cancelProduct, stage, type, reason);
}

void KMXIndexJobWidget::slot_popExtractorError(const QString &uuid, int nCode)
{
    if (uuid != m_strUUID || m_bClosed)
        return;
    // A refused login: the main window says over this window that the login has expired, then
    // ends the session with this window; a failure box would say it again, wrongly.
    if (nCode == kflows::kExtractorLoginRefused || kglobal::credentialRefused()) {
        recordCancel(2, QStringLiteral("登录过期"));
        // Held until the login is back (slot_loginAgain), not lost with the window.
        m_bRetrying = false;
        if (!m_strStart.isEmpty() && m_stackLayout->currentIndex() != 2)
            m_bLoginRefused = true;
        return;
    }
    const QStringList lines = kflows::extractorErrorLines(uuid, nCode);
    // The service did not answer the extraction's uploads: the window stays with what the user
    // entered, and the extraction can go again.
    if (nCode == kflows::kExtractorNetworkFailed && !m_strStart.isEmpty() && m_bRunning && m_stackLayout->currentIndex() != 2) {
        m_bRetrying = false;
        recordCancel(2, errorLook(nCode).reason);
        showExtractionFailure(lines);
        return;
    }
    const kflows::ExtractorErrorLook look = errorLook(nCode);
    KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(this, kAppTitle, lines, look.chooseAgain ? 2 : 1);
    if (!look.normal.isEmpty())
        box->m_firstBtn->setStyleSheet(kflows::imageButtonStyle(look.normal, look.hover));
    box->m_firstBtn->setFixedSize(107, 35);
    box->setButtonPos(120, 98);
    if (look.support)
        connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_openQQ);
    if (look.chooseAgain) {
        // The next step after a file the road cannot take is another file; support stays at hand.
        box->setTextPos(15, 15);
        box->setButtonPos(51, 98);
        box->m_secondBtn->setStyleSheet(kflows::imageButtonStyle(QStringLiteral("qq-hover.png"), QStringLiteral("qq-bluehover.png")));
        box->m_secondBtn->setFixedSize(107, 35);
        connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXIndexJobWidget::slot_openQQ);
        if (NoticeBoard *board = g_pNoticeBoard) {
            if (m_flavour.flowKind == 2)
                connect(box->m_firstBtn, &QPushButton::clicked, board, [board] { board->slot_OpenKVQFile(1); });
            else
                connect(box->m_firstBtn, &QPushButton::clicked, board, [board] { board->slot_OpenKRBFile(2); });
        }
    }
    const QString reason = look.reason;
    // The library has given up on the job: however the pop-up goes (its button, its own close),
    // the window goes with it, after the cancel record. Left open it would wait for ever.
    connect(box, &KMXBrokenNetWidget::sig_closePopDialog, this, [this, reason] {
        recordCancel(2, reason);
        slot_closeThread();
    });
    runPopup(box);
}

void KMXIndexJobWidget::showExtractionFailure(const QStringList &lines)
{
    m_stackLayout->setCurrentIndex(1);
    KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(this, kAppTitle, lines, 2);
    box->m_firstBtn->setObjectName(QStringLiteral("retryButton"));
    styleButton(box->m_firstBtn, QStringLiteral("tryagain.png"), QStringLiteral("tryagain-hover.png"));
    styleButton(box->m_secondBtn, QStringLiteral("closepro.png"), QStringLiteral("closepro-hover.png"));
    box->setButtonPos(51, 98);
    const QPointer<KMXIndexJobWidget> self(this);
    connect(box->m_firstBtn, &QPushButton::clicked, this, [self] {
        // After the box has gone.
        QMetaObject::invokeMethod(self, [self] { if (self) self->restartExtraction(); }, Qt::QueuedConnection);
    });
    runPopup(box);
}

void KMXIndexJobWidget::startExtraction(const QString &uuid, const QString &json)
{
    if (uuid != m_strUUID)
        return;
    // Kept for a retry.
    m_strStart = json;
    // The library forgets the task with the end of its extraction, however it ended: a start
    // after the first finds nothing to run and reports nothing, so it goes as a retry does, the
    // project checked again first.
    if (std::exchange(m_bStarted, true)) {
        restartExtraction();
        return;
    }
    if (KOpenExtractorFile *bridge = g_hashExtractorFile.value(m_strUUID))
        QMetaObject::invokeMethod(bridge, [bridge, uuid, json] { bridge->slot_StartExtractKRBFile(uuid, json); }, Qt::QueuedConnection);
}

void KMXIndexJobWidget::restartExtraction()
{
    KOpenExtractorFile *bridge = g_hashExtractorFile.value(m_strUUID);
    if (m_bClosed || !m_bRunning || m_strStart.isEmpty() || !bridge)
        return;
    m_bRetrying = true;
    // The project is checked again from its start: the strip shows that, not how far the failed
    // attempt got.
    m_progressBar->restart();
    m_waitFrame->setText(m_strUUID, QStringLiteral("正在计算工程指标"));
    m_stackLayout->setCurrentIndex(0);
    const QString token = kglobal::jobAccount().accessToken;
    const QString start = m_strStart;
    QMetaObject::invokeMethod(bridge, [bridge, token, start] { bridge->slot_restartExtractor(token, start); }, Qt::QueuedConnection);
}

bool KMXIndexJobWidget::startRetriedExtraction()
{
    if (!m_bRetrying)
        return false;
    m_bRetrying = false;
    // Checked again: the strip moves on to the calculation's step, as the first start's did.
    m_progressBar->slot_startGetTemplate(m_strUUID);
    if (KOpenExtractorFile *bridge = g_hashExtractorFile.value(m_strUUID))
        QMetaObject::invokeMethod(bridge, [bridge] { bridge->startAfterCheck(); }, Qt::QueuedConnection);
    return true;
}

void KMXIndexJobWidget::slot_loginAgain(bool renewed)
{
    if (!std::exchange(m_bLoginRefused, false) || m_bClosed || !m_bRunning)
        return;
    if (renewed)
        restartExtraction();
    else
        showExtractionFailure({QStringLiteral("登录已过期，指标没有计算完"), QStringLiteral("请重新登录后点击“重试”")});
}

void KMXIndexJobWidget::slot_openQQ() { kshell::openSupportChat(); }

void KMXIndexJobWidget::slot_closeChildCancelDlg(const QString &uuid, QList<QString> listUUID)
{
    if (uuid != m_strUUID)
        return;
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("KMXMain-close()-%1 slot_closeChildCancelDlg").arg(QLatin1String(metaObject()->className()))});
    m_bCloseRequest = true;
    if (!listUUID.isEmpty()) {
        m_strCloseNextUUID = listUUID.takeFirst();
        m_lstChildUUID = listUUID;
    }
    slot_closeWidget();
}

void KMXIndexJobWidget::slot_quitChildCancelDlg(const QString &strUUID, QList<QString> uuidList)
{
    if (strUUID != m_strUUID)
        return;
    m_bQuitRequest = true;
    if (!uuidList.isEmpty()) {
        m_strQuitNextUUID = uuidList.takeFirst();
        m_lstChildUUID = uuidList;
    }
    slot_closeWidget();
}

void KMXIndexJobWidget::slot_disconnectCloseorQuit()
{
    if (!g_pNoticeBoard)
        return;
    disconnect(g_pNoticeBoard, &NoticeBoard::sig_closeChildCancelDlg, this, &KMXIndexJobWidget::slot_closeChildCancelDlg);
    disconnect(g_pNoticeBoard, &NoticeBoard::sig_quitChildCancelDlg, this, &KMXIndexJobWidget::slot_quitChildCancelDlg);
}

void KMXIndexJobWidget::slot_startCalThread()
{
    m_bRunning = true;
    Q_EMIT sig_resumExtractor(m_strUUID);
}
