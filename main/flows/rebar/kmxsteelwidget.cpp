#include "kmxsteelwidget.h"

#include "flows/rebar/kmxsteelconfirmframe.h"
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

KMXSteelWidget::KMXSteelWidget(const QString &uuid, QWidget *parent) : KMXValuationBaseWidget(parent), m_strUUID(uuid)
{
    setWindowTitle(kflows::rebarFlowTitle());
    setWindowIcon(QIcon(QStringLiteral(":/images/Resources/kmxbig.ico")));
    setTitle(QStringLiteral("科尔万造价罗盘—钢筋指标计算"), 0);
    setTitleBarHeight(98);
    setSetButtonVisible(false);

    m_progressBar = new KMXProgressBar(uuid, m_titleBar);
    m_progressBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_progressBar->setMode(3);
    m_progressBar->move(0, 25);

    m_titleFrame = new KMXValLoadedTitle(uuid, m_titleBar);
    m_titleBarLayout->addWidget(m_titleFrame);
    m_titleFrame->setFixedHeight(77);
    m_titleFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_titleFrame->setFlowKind(3);
    m_titleFrame->hide();
    m_titleFrame->move(0, 25);
    m_titleBarLayout->addStretch();

    m_stackLayout = new QStackedLayout;
    m_stackLayout->setContentsMargins(0, 0, 0, 0);
    m_waitFrame = new KMXComputingWaitFrame(uuid, this);
    m_waitFrame->setText(uuid, QStringLiteral("正在分析工程文件"));
    m_confirmFrame = new KMXSteelConfirmFrame(uuid, this);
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
        connect(board, QOverload<const QString &, int>::of(&NoticeBoard::sig_sendCalStepNum), this, &KMXSteelWidget::setstep);
    connect(m_progressBar->cancelButton(), &QPushButton::clicked, this, &KMXSteelWidget::slot_closeCal);
    connect(m_closeBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_closeWidget);
    if (board) {
        connect(board, &NoticeBoard::sig_getFileDataOK, this, &KMXSteelWidget::slot_getFileDataOK);
        connect(board, &NoticeBoard::sig_clickedNextBtn, this, &KMXSteelWidget::slot_clickedNextBtn);
    }
    connect(m_titleFrame->m_saveBtn, &QPushButton::clicked, this, QOverload<>::of(&KMXSteelWidget::slot_saveIndex));
    connect(m_titleFrame->m_saveBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_saveIndex_md);
    if (board) {
        connect(board, &NoticeBoard::sig_popExtractorError, this, &KMXSteelWidget::slot_popExtractorError);
        connect(board, &NoticeBoard::sig_extractorCheckData, this, &KMXSteelWidget::slot_extractorCheckData);
        connect(board, QOverload<const QString &>::of(&NoticeBoard::sig_updateWebView), this, &KMXSteelWidget::slot_updateWebView);
        connect(board, &NoticeBoard::sig_saveIndex, this,
                QOverload<const QString &, const QString &>::of(&KMXSteelWidget::slot_saveIndex));
        connect(board, &NoticeBoard::sig_closeChildCancelDlg, this, &KMXSteelWidget::slot_closeChildCancelDlg);
        connect(board, &NoticeBoard::sig_quitChildCancelDlg, this, &KMXSteelWidget::slot_quitChildCancelDlg);
        connect(this, &KMXSteelWidget::sig_closeChildCancelDlg, board, &NoticeBoard::sig_closeChildCancelDlg);
        connect(this, &KMXSteelWidget::sig_quitChildCancelDlg, board, &NoticeBoard::sig_quitChildCancelDlg);
        connect(this, &KMXSteelWidget::sig_quitUser, board, &NoticeBoard::sig_quitUser);
        connect(this, &KMXSteelWidget::sig_closeMainWindowsRequest, board, &NoticeBoard::sig_closeMainWindowsRequest);
        connect(this, &KMXSteelWidget::sig_updateWeb, board, &NoticeBoard::sig_updateWeb);
    }
    connect(m_maxBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_zoom_md);

    // Without a job object the window steers no task.
    if (KOpenExtractorFile *bridge = g_hashExtractorFile.value(uuid)) {
        connect(this, &KMXSteelWidget::sig_pauseExtractor, bridge, &KOpenExtractorFile::slot_pauseExtractorThread);
        connect(this, &KMXSteelWidget::sig_cancelExtractor, bridge, &KOpenExtractorFile::slot_cancelExtractorThread);
        connect(this, &KMXSteelWidget::sig_resumExtractor, bridge, &KOpenExtractorFile::slot_resumeExtractorThread);
    }
    m_progressBar->addJob(uuid);
}

KMXSteelWidget::~KMXSteelWidget()
{
    for (const QPointer<KMXBrokenNetWidget> &box : qAsConst(m_popups))
        delete box.data();
}

int KMXSteelWidget::currentPage() const { return m_stackLayout->currentIndex(); }

KMXBrokenNetWidget *KMXSteelWidget::savePrompt() const { return m_savePrompt.data(); }

void KMXSteelWidget::runPopup(KMXBrokenNetWidget *box)
{
    m_popups.append(box);
    ++m_nPopupDepth;
    kshell::runModal(box);
    --m_nPopupDepth;
    // Closed while the pop-up ran: the window goes now that no nested loop of it is left.
    if (m_nPopupDepth == 0 && m_bDeleteWhenIdle)
        deleteLater();
}

void KMXSteelWidget::showResultTitle()
{
    setTitleBarHeight(125);
    m_progressBar->hide();
    m_titleFrame->setFlowKind(3);
    m_titleFrame->move(0, 36);
    m_titleFrame->show();
    m_titleFrame->showQuantityProjectName(m_strUUID);
    showMaxButton(true);
}

void KMXSteelWidget::setstep(const QString &uuid, int step)
{
    if (uuid != m_strUUID || !m_bRunning || step < 0 || step > 2)
        return;
    m_stackLayout->setCurrentIndex(step);
    if (step == 2)
        showResultTitle();
}

void KMXSteelWidget::slot_getFileDataOK(const QString &) {}

void KMXSteelWidget::slot_extractorCheckData(const QString &uuid)
{
    if (uuid != m_strUUID)
        return;
    m_confirmFrame->setCheckData(uuid);
    m_stackLayout->setCurrentIndex(1);
}

void KMXSteelWidget::slot_clickedNextBtn(const QString &uuid, int)
{
    doUserBehavior(QStringLiteral("krbnextstep"), QString());
    if (uuid != m_strUUID)
        return;
    m_waitFrame->setText(uuid, QStringLiteral("正在计算工程指标"));
    m_stackLayout->setCurrentIndex(0);
}

void KMXSteelWidget::slot_updateWebView(const QString &uuid)
{
    if (uuid != m_strUUID)
        return;
    const QUrl address = kflows::serverUrl(QStringLiteral("krb/krb-proj!rfmframe.do"),
                                           {{QStringLiteral("krbprojid"), uuid},
                                            {QStringLiteral("tenantid"), g_pUserInfo ? g_pUserInfo->m_strTenantId : QString()},
                                            {QStringLiteral("clientVersion"), g_strVersion}});
    m_webFrame->loadUrl(address.toString(QUrl::FullyEncoded));
    m_stackLayout->setCurrentIndex(2);
    showResultTitle();
    if (g_hashSteelExtractorWidget.contains(uuid)) {
        m_bSaved = g_hashSteelExtractorWidget.value(uuid) == QLatin1String("true");
        if (m_bSaved)
            Q_EMIT sig_updateWeb();
    }
}

void KMXSteelWidget::slot_closeCal()
{
    doUserBehavior(QStringLiteral("krbcancelproj"), QString());
    Q_EMIT sig_pauseExtractor(m_strUUID);
    m_bRunning = false;
    KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(
        this, QStringLiteral("取消通知"), {QStringLiteral("正在计算，取消后将会退出计算窗口"), QStringLiteral("取消后将无法保存之前填写的工程信息")}, 2);
    styleButton(box->m_firstBtn, QStringLiteral("continueok.png"), QStringLiteral("cantinueok-hover.png"));
    styleButton(box->m_secondBtn, QStringLiteral("cancelok.png"), QStringLiteral("cancelok-hover.png"));
    box->m_secondBtn->setCursor(Qt::PointingHandCursor);
    box->setButtonPos(50, 96);
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_startCalThread);
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_cancelprojclose_md);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_startCalThread);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_cancelprojcontinue_md);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_closeThread);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_cancelprojconfirm_md);
    runPopup(box);
}

void KMXSteelWidget::slot_closeWidget()
{
        if (m_stackLayout->currentIndex() == 2) {
        if (m_bSavedByUser || m_bSaved) {
            slot_closeThread();
            return;
        }
        KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(
            this, QStringLiteral("保存提示"), {QStringLiteral("保存工程到我的指标库可以形成您的经验区间"), QStringLiteral("取消后将无法保存之前填写的工程信息")}, 2);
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
        connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_closepromtclose_md);
        connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_saveProDialog);
        connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_closepromtsave_md);
        // This box's own choice: another window's box never sets this window's flag.
        connect(box, &KMXBrokenNetWidget::sig_closeCheckok, this, &KMXSteelWidget::slot_closeCheckok);
        connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_closeSaveDlg);
        connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_closeThread);
        connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_closepromtnosave_md);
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
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_startCalThread);
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_cancelprojclose_md);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_startCalThread);
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_cancelprojcontinue_md);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_closeThread);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_cancelprojconfirm_md);
    connect(box->m_secondBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_disconnectCloseorQuit);
    runPopup(box);
}

bool KMXSteelWidget::passChainOn()
{
    if (m_bCloseRequest) {
        m_bCloseRequest = false;
        if (m_strCloseNextUUID.isEmpty()) {
            Q_EMIT sig_closeMainWindowsRequest();
        } else {
            Q_EMIT sig_closeChildCancelDlg(m_strCloseNextUUID, m_lstChildUUID);
            if (g_pNoticeBoard)
                disconnect(g_pNoticeBoard, &NoticeBoard::sig_quitChildCancelDlg, this, &KMXSteelWidget::slot_quitChildCancelDlg);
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

void KMXSteelWidget::slot_closeThread()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    passChainOn();
    // Whoever started the program, the library's task ends with the window.
    if (g_pFromOtherAppArg && g_pFromOtherAppArg->m_strAppType.compare(QLatin1String("KRB"), Qt::CaseInsensitive) == 0)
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

void KMXSteelWidget::slot_saveProDialog()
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
        connect(m_settingReply.data(), &QNetworkReply::finished, this, &KMXSteelWidget::slot_postSave);
    else
        slot_postSave();
}

void KMXSteelWidget::slot_postSave()
{
    if (m_bSaveAfterPost)
        slot_saveIndex();
    m_bCloseAfterSave = true;
    m_bSaveAfterPost = true;
}

void KMXSteelWidget::slot_closeSaveDlg()
{
    if (m_bAutoSaveTicked) {
        if (g_pUserInfo)
            g_pUserInfo->m_bAutoSave = true;
        m_bSaved = true;
    }
    m_bSaveAfterPost = false;
    slot_saveProDialog();
}

void KMXSteelWidget::slot_closeCheckok(bool checked) { m_bAutoSaveTicked = checked; }

void KMXSteelWidget::slot_saveIndex()
{
    doUserBehavior(QStringLiteral("krbsaveproj"), QString());
    if (!isNetOK()) {
        slot_saveIndex(m_strUUID, QStringLiteral("false"));
        return;
    }
    if (!m_bSavedByUser)
        m_webFrame->runScript(QStringLiteral("saveProjectForKMXClient(\"%1\")").arg(m_strUUID));
}

void KMXSteelWidget::slot_saveIndex(const QString &uuid, const QString &warning)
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
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_saveprojsuccesscontinue_md);
    connect(box->m_popCloseBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_saveprojsuccessclose_md);
    if (m_bCloseAfterSave)
        connect(box, &KMXBrokenNetWidget::sig_closePopDialog, this, &KMXSteelWidget::slot_closeThread);
    runPopup(box);
}

void KMXSteelWidget::showSaveFailure()
{
    KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(
        this, kAppTitle, {QStringLiteral("您的工程保存失败"), QStringLiteral("请检查网络连接是否正常尝试再次保存")}, 1);
    box->m_firstBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(:/images/Resources/oksub.png);}QPushButton:hover{border-image:url(:/images/Resources/oksub.png);}"));
    box->m_firstBtn->setFixedSize(107, 35);
    box->setButtonPos(115, 95);
    box->setWindowModality(Qt::ApplicationModal);
    runPopup(box);
}

void KMXSteelWidget::recordCancel(int reason, const QString &text)
{
    const int page = m_stackLayout->currentIndex();
    if (page == 2)
        return;
    const int stage = page == 1 ? 1 : (m_waitFrame->text().contains(QStringLiteral("分析")) ? 0 : 2);
    doProjCancelBehavior(2, stage, reason, text);
}

void KMXSteelWidget::slot_popExtractorError(const QString &uuid, int nCode)
{
    if (uuid != m_strUUID || m_bClosed)
        return;
    if (!getExtractorErrorCode2String(nCode).contains(QLatin1Char('\n')))
        return;
    KMXBrokenNetWidget *box = kflows::makeFlowMessageBox(this, kAppTitle, kflows::extractorErrorLines(uuid, nCode), 1);
    const kflows::ExtractorErrorLook look = kflows::rebarErrorLook(nCode);
    if (!look.normal.isEmpty())
        box->m_firstBtn->setStyleSheet(kflows::imageButtonStyle(look.normal, look.hover));
    box->m_firstBtn->setFixedSize(107, 35);
    box->setButtonPos(120, 98);
    if (look.support)
        connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_openQQ);
    // The button ends the job with the pop-up; the pop-up's own close button only the pop-up.
    connect(box->m_firstBtn, &QPushButton::clicked, this, &KMXSteelWidget::slot_closeThread);
    const QString reason = look.reason;
    connect(box, &KMXBrokenNetWidget::sig_closePopDialog, this, [this, reason] { recordCancel(2, reason); });
    runPopup(box);
}

void KMXSteelWidget::slot_openQQ() { kshell::openSupportChat(); }

void KMXSteelWidget::slot_closeChildCancelDlg(const QString &uuid, QList<QString> listUUID)
{
    if (uuid != m_strUUID)
        return;
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("KMXMain-close()-KMXSteelWidget slot_closeChildCancelDlg")});
    m_bCloseRequest = true;
    if (!listUUID.isEmpty()) {
        m_strCloseNextUUID = listUUID.takeFirst();
        m_lstChildUUID = listUUID;
    }
    slot_closeWidget();
}

void KMXSteelWidget::slot_quitChildCancelDlg(const QString &strUUID, QList<QString> uuidList)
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

void KMXSteelWidget::slot_disconnectCloseorQuit()
{
    if (!g_pNoticeBoard)
        return;
    disconnect(g_pNoticeBoard, &NoticeBoard::sig_closeChildCancelDlg, this, &KMXSteelWidget::slot_closeChildCancelDlg);
    disconnect(g_pNoticeBoard, &NoticeBoard::sig_quitChildCancelDlg, this, &KMXSteelWidget::slot_quitChildCancelDlg);
}

void KMXSteelWidget::slot_startCalThread()
{
    m_bRunning = true;
    Q_EMIT sig_resumExtractor(m_strUUID);
}

void KMXSteelWidget::slot_zoom_md() { doUserBehavior(QStringLiteral("krbresult_max"), QString()); }
void KMXSteelWidget::slot_saveIndex_md() { doUserBehavior(QStringLiteral("krbsaveindex"), QString()); }
void KMXSteelWidget::slot_saveprojsuccesscontinue_md() { doUserBehavior(QStringLiteral("krbsavesuccess_continue"), QString()); }
void KMXSteelWidget::slot_saveprojsuccessclose_md() { doUserBehavior(QStringLiteral("krbsavesuccess_close"), QString()); }
void KMXSteelWidget::slot_cancelprojcontinue_md() { doUserBehavior(QStringLiteral("krbcanceldlg_continue"), QString()); }
void KMXSteelWidget::slot_cancelprojclose_md() { doUserBehavior(QStringLiteral("krbcanceldlg_close"), QString()); }
void KMXSteelWidget::slot_closepromtclose_md() { doUserBehavior(QStringLiteral("closepromtclose"), QString()); }
void KMXSteelWidget::slot_closepromtsave_md() { doUserBehavior(QStringLiteral("closepromtsave"), QString()); }
void KMXSteelWidget::slot_closepromtnosave_md() { doUserBehavior(QStringLiteral("closepromtnosave"), QString()); }
void KMXSteelWidget::slot_cancelprojconfirm_md()
{
    doUserBehavior(QStringLiteral("krbcanceldlg_confirm"), QString());
    recordCancel(1, QStringLiteral("用户手动取消"));
}

namespace kflows {
void registerRebarWindow()
{
    kshell::registerFlowWindow(kshell::FlowKind::Rebar, [](const QStringList &arguments) -> QWidget * {
        return new KMXSteelWidget(arguments.value(0));
    });
}
} // namespace kflows
