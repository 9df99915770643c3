#include "kmxhxcalculateframe.h"

#include "kdiffdialoganswer.h"
#include "kmxprocesspanel.h"

#include "global/kglobalfuncs.h"

#include <QTimer>
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "noticeboard.h"
#include "process/kfilefaults.h"
#include "service/kcompareregistration.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
const QString kFrameTitle = QStringLiteral("科尔万造价罗盘");
const QString kTooFewTitle = QStringLiteral("计算成功的工程少于两个，无法对比");
const QString kChooseAgain = QStringLiteral("建议您更换文件重试");
const QString kRetry = QStringLiteral("请确认网络连接正常后重试\n仍然失败请联系客服");

// The service failed the step (no templates, an upload refused or not answered): the same step
// can go again.
bool serviceFault(int code) { return code == 5 || code == 8 || code == 12; }

KThreadData *calcJobData(const QString &windowId, const QString &projectId)
{
    if (!g_pMapCompareThreadData)
        return nullptr;
    KThreadDataHash *jobs = g_pMapCompareThreadData->value(windowId, nullptr);
    return jobs ? jobs->value(projectId, nullptr) : nullptr;
}

// What the page says of a failed step: the box's headline, the row's lead, the advice. The
// job's fault detail says why (the service's answer, the data it lacked).
struct StepFault {
    QString headline;
    QString row;
    QString advice;
};

StepFault stepFault(int code)
{
    switch (code) {
    case 5:
        return {QStringLiteral("读取指标模板失败，无法计算"), QStringLiteral("读取指标模板失败"), kRetry};
    case 8:
    case 12:
        return {QStringLiteral("上传计算结果失败，无法对比"), QStringLiteral("上传计算结果失败"), kRetry};
    case 9:
        return {QStringLiteral("工程的计算结果已不在，无法上传"), QStringLiteral("计算结果无法上传"),
                QStringLiteral("请关闭对比后重新打开文件进行对比")};
    case 6:
        return {QStringLiteral("计算所需的工程数据缺失，无法计算"), QStringLiteral("计算失败，该工程无法加入对比"), kChooseAgain};
    default: {
        const QStringList lines = getErrorCode2String(code).split(QLatin1Char('\n'));
        return {lines.value(0), lines.value(0), lines.mid(1).join(QLatin1Char('\n'))};
    }
    }
}

QString joined(const QString &lead, const QString &detail)
{
    return detail.isEmpty() ? lead : lead + QStringLiteral("：") + detail;
}
} // namespace

KMXHXDBConfirmDlg::KMXHXDBConfirmDlg(const QString &windowId, const QString &param, QWidget *parent)
    : KMXPopupBaseWidget(parent)
    , m_strParam(param)
    , m_strWindowId(windowId)
{
    kprocess::initResources();
    setObjectName(QStringLiteral("maindlg"));
    m_pMainFrame = new QFrame;
    m_pMainFrame->setObjectName(QStringLiteral("mainFrame"));
    m_pMainFrame->setFixedSize(342, 190);
    m_pMainFrame->setStyleSheet(QStringLiteral("QFrame#mainFrame{background-color: rgb(255, 255, 255);border:0px;}"));
    auto *center = new QFrame(m_pMainFrame);
    center->setObjectName(QStringLiteral("centerFrame"));
    center->setGeometry(0, 0, 342, 78);
    center->setStyleSheet(QStringLiteral("QFrame#centerFrame{background-color: rgb(255, 255, 255);border:0px;}"));
    m_pAskTitle = new QLabel(QStringLiteral("确认将该工程移除对比吗?"), center);
    m_pAskTitle->setObjectName(QStringLiteral("m_pAskTitle"));
    m_pAskTitle->move(53, 25);
    m_pAskTitle->setStyleSheet(QStringLiteral("QLabel#m_pAskTitle{font: 10pt; color: rgb(89,89,89);font-family:微软雅黑;}"));
    m_pAskDesc = new QLabel(QStringLiteral("删除后可点击增加工程再次加入对比"), center);
    m_pAskDesc->setObjectName(QStringLiteral("m_pAskDesc"));
    m_pAskDesc->move(53, 52);
    m_pAskDesc->setStyleSheet(QStringLiteral("QLabel#m_pAskDesc{font: 10pt; color: rgb(89,89,89);font-family:微软雅黑;}"));
    auto *buttons = new QFrame(m_pMainFrame);
    buttons->setObjectName(QStringLiteral("btnFrame"));
    buttons->setGeometry(0, 78, 342, 112);
    buttons->setStyleSheet(QStringLiteral("QFrame#btnFrame{border:0px;background-color: rgb(255, 255, 255);}"));
    // Both buttons carry the one object name their style sheets select.
    m_pOkButton = new QPushButton(buttons);
    m_pCancelButton = new QPushButton(buttons);
    for (QPushButton *b : {m_pOkButton, m_pCancelButton}) {
        b->setObjectName(QStringLiteral("m_pOk"));
        b->setFixedSize(107, 35);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
    }
    m_pOkButton->move(54, 14);
    m_pOkButton->setStyleSheet(QStringLiteral("QPushButton#m_pOk{border-image: url(:/images/Resources/oksub.png);}"
                                              "QPushButton#m_pOk::hover{border-image: url(:/images/Resources/oksub-hove.png);}"));
    m_pCancelButton->move(186, 14);
    m_pCancelButton->setStyleSheet(
        QStringLiteral("QPushButton#m_pOk{border-image: url(:/images/Resources/hxdb-cal-old.png);}"
                       "QPushButton#m_pOk::hover{border-image: url(:/images/Resources/hxdb-cal-old-hover.png);}"));
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    auto *rowLayout = new QHBoxLayout;
    rowLayout->addStretch();
    rowLayout->addWidget(m_pMainFrame);
    rowLayout->addStretch();
    layout->addLayout(rowLayout);
    layout->addStretch();
    setContentLayout(layout);
    connect(m_pOkButton, &QPushButton::clicked, this, &KMXHXDBConfirmDlg::slot_okClick);
    connect(m_pCancelButton, &QPushButton::clicked, this, &KMXHXDBConfirmDlg::slot_close);
    connect(m_popCloseBtn, &QPushButton::clicked, this, &KMXHXDBConfirmDlg::slot_close);
}

void KMXHXDBConfirmDlg::setTexts(const QString &title, const QString &description)
{
    // A file's name or the service's words are shown as they are, never read as markup.
    m_pAskTitle->setTextFormat(Qt::PlainText);
    m_pAskDesc->setTextFormat(Qt::PlainText);
    m_pAskTitle->setText(title);
    m_pAskTitle->adjustSize();
    m_pAskDesc->setText(description);
    m_pAskDesc->adjustSize();
    // A description wider than the box (files named with their reasons) starts further left,
    // wraps inside the box, and the box grows under it: the buttons stay below the last line.
    constexpr int kFrameWidth = 342, kLeft = 24, kTextTop = 78, kGap = 8;
    if (m_pAskDesc->x() + m_pAskDesc->width() <= kFrameWidth - kLeft)
        return;
    auto *center = m_pMainFrame->findChild<QFrame *>(QStringLiteral("centerFrame"));
    auto *buttons = m_pMainFrame->findChild<QFrame *>(QStringLiteral("btnFrame"));
    if (!center || !buttons)
        return;
    const int width = kFrameWidth - 2 * kLeft;
    m_pAskTitle->move(kLeft, m_pAskTitle->y());
    m_pAskDesc->move(kLeft, m_pAskDesc->y());
    m_pAskDesc->setWordWrap(true);
    m_pAskDesc->setFixedSize(width, m_pAskDesc->heightForWidth(width));
    const int grow = std::max(0, m_pAskDesc->y() + m_pAskDesc->height() + kGap - kTextTop);
    center->setGeometry(0, 0, kFrameWidth, kTextTop + grow);
    buttons->move(0, kTextTop + grow);
    m_pMainFrame->setFixedHeight(190 + grow);
    m_contentFrame->setFixedHeight(180 + grow);
    setFixedHeight(220 + grow);
}

void KMXHXDBConfirmDlg::presentOver(QWidget *page)
{
    QWidget *window = page ? page->window() : nullptr;
    if (!window)
        return;
    // The user works in the page's window: it comes to the front, and the box stays over it
    // rather than over whichever window was active.
    window->raise();
    window->activateWindow();
    const QPoint at = pos();
    setParent(window, windowFlags());
    move(at);
}

void KMXHXDBConfirmDlg::setSingleButton(int single)
{
    if (single != 1)
        return;
    m_pCancelButton->hide();
    m_pOkButton->move(113, 14);
}

void KMXHXDBConfirmDlg::setRetryAndClose()
{
    m_pOkButton->setObjectName(QStringLiteral("retryButton"));
    m_pOkButton->setStyleSheet(QStringLiteral("QPushButton#retryButton{border-image: url(:/images/Resources/tryagain.png);}"
                                              "QPushButton#retryButton::hover{border-image: url(:/images/Resources/tryagain-hover.png);}"));
    m_pCancelButton->setObjectName(QStringLiteral("closeButton"));
    m_pCancelButton->setStyleSheet(QStringLiteral("QPushButton#closeButton{border-image: url(:/images/Resources/closepro.png);}"
                                                  "QPushButton#closeButton::hover{border-image: url(:/images/Resources/closepro-hover.png);}"));
}

void KMXHXDBConfirmDlg::slot_okClick()
{
    doUserBehavior(QStringLiteral("deleltecomparedlgok"), QString());
    hide();
    Q_EMIT sig_comfirmClick(m_strWindowId, m_strParam);
    close();
}

void KMXHXDBConfirmDlg::slot_close()
{
    doUserBehavior(QStringLiteral("deletecomparedlgclose"), QString());
    Q_EMIT sig_cancelClick(m_strWindowId, m_strParam);
    close();
}

KMXHXCalculateFrame::KMXHXCalculateFrame(const QString &windowId, QWidget *parent)
    : QFrame(parent)
    , m_strWindowId(windowId)
    , m_account(kglobal::jobAccount())
{
    setObjectName(QStringLiteral("CalculateFrame"));
    setStyleSheet(QStringLiteral("QFrame#CalculateFrame{background-color: rgb(255, 255, 255);}"));
    m_pPanel = new KMXProcessPanel(this);
    m_pPanel->setPanelSize(990, 400);
    m_pPanel->setDeleteIcon(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pPanel);
    layout->addStretch();
    if (g_pNoticeBoard) {
        connect(this, &KMXHXCalculateFrame::sig_endCompareDlg, g_pNoticeBoard, &NoticeBoard::sig_endCopmpareWidget);
        connect(this, &KMXHXCalculateFrame::sig_endCompareDlg, g_pNoticeBoard, &NoticeBoard::sig_quitCompareThread);
        connect(this, &KMXHXCalculateFrame::sig_startResultWidget, g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
        connect(this, &KMXHXCalculateFrame::sig_quitCompareSingleThread, g_pNoticeBoard,
                &NoticeBoard::sig_quitCompareSingleThread);
        connect(this, &KMXHXCalculateFrame::sig_retryCompareStep, g_pNoticeBoard, &NoticeBoard::sig_retryCompareStep);
    }
    listenForErrors(true);
}

KMXHXCalculateFrame::~KMXHXCalculateFrame() = default;

void KMXHXCalculateFrame::listenForErrors(bool listen)
{
    if (!g_pNoticeBoard)
        return;
    if (listen)
        connect(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError, this,
                &KMXHXCalculateFrame::slot_popOpenCompareFileError, Qt::UniqueConnection);
    else
        disconnect(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError, this,
                   &KMXHXCalculateFrame::slot_popOpenCompareFileError);
}

void KMXHXCalculateFrame::setState(const QString &id, int state)
{
    // A project keeps its place whatever its state.
    m_states.insert(id, state);
}

int KMXHXCalculateFrame::count(int state) const
{
    int n = 0;
    for (const int s : m_states)
        n += s == state ? 1 : 0;
    return n;
}

QStringList KMXHXCalculateFrame::finishedProjectIds() const
{
    QStringList ids;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it)
        if (it.value() == Finished)
            ids << it.key();
    return ids;
}

void KMXHXCalculateFrame::startProjects(const QList<QPair<QString, QString>> &projects)
{
    for (const QPair<QString, QString> &project : projects) {
        m_names.insert(project.first, project.second);
        m_pPanel->sot_AddTaskItem(project.first, project.second);
        m_pPanel->showItemLocked(project.first);
        setState(project.first, Calculating);
    }
}

void KMXHXCalculateFrame::updateProgress(const QString &projectId, int step, int percent)
{
    Q_UNUSED(step);
    // Only a project still calculating moves on: a late report of one that failed or finished
    // must not finish it (again) and start the comparison a second time.
    if (m_states.value(projectId, Failed) != Calculating)
        return;
    m_pPanel->sot_complutepercent(projectId, percent);
    if (percent != 100)
        return;
    Q_EMIT sig_quitCompareSingleThread(m_strWindowId, projectId);
    setState(projectId, Finished);
    if (count(Calculating) == 0)
        roundEnded();
}

void KMXHXCalculateFrame::roundEnded()
{
    // What the service failed comes first: those projects can still be calculated.
    if (count(ServiceFailed) > 0) {
        QStringList lines;
        QString title;
        for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
            if (it.value() != ServiceFailed)
                continue;
            if (title.isEmpty())
                title = m_serviceHeadlines.value(it.key());
            lines << m_failures.value(it.key());
        }
        lines << kRetry;
        showServiceFailure(title, lines.join(QLatin1Char('\n')));
        return;
    }
    if (count(Finished) < 2) {
        listenForErrors(false);
        showTooFew();
    } else if (count(Failed) > 0) {
        Q_EMIT sig_showWarningText();
    } else {
        startWorker();
    }
}

void KMXHXCalculateFrame::startWorker()
{
    auto *worker = new KDoCompareWhole;
    // A reply of another status tells nothing; the frame then still frees its worker.
    worker->setParent(this);
    worker->SetCompare(m_strWindowId, finishedProjectIds(), m_account);
    // Connected before the start, which may answer at once; each worker goes once it has told.
    connect(worker, &KDoCompareWhole::sig_CompareError, this, &KMXHXCalculateFrame::slot_CompareError);
    connect(worker, &KDoCompareWhole::sig_CompareSuccess, this, &KMXHXCalculateFrame::slot_CompareSuccess);
    connect(worker, &KDoCompareWhole::sig_CompareError, worker, &QObject::deleteLater);
    connect(worker, &KDoCompareWhole::sig_CompareSuccess, worker, &QObject::deleteLater);
    worker->StartCompare();
}

QString KMXHXCalculateFrame::fileNameOf(const QString &projectId) const
{
    const QString file = g_mapCompareFullFileNames.value(m_strWindowId).value(projectId);
    return file.isEmpty() ? m_names.value(projectId) : file;
}

void KMXHXCalculateFrame::slot_popOpenCompareFileError(const QString &strWinUuid, const QString &strThreadUUID,
                                                       int nStepCode, int nErrorType)
{
    if (strWinUuid != m_strWindowId || nStepCode != 1)
        return;
    // The row and the box say what failed and why: the service away or what it answered, the
    // data the calculation lacked, a unit that could not be read; with the file named.
    const KThreadData *data = calcJobData(m_strWindowId, strThreadUUID);
    const QString detail = data ? data->faultDetail : QString();
    const QString file = fileNameOf(strThreadUUID);
    QString row, title, description;
    if (kce5::isFileFault(nErrorType)) {
        row = kce5::faultSentence(nErrorType, detail);
        const QStringList lines = kce5::faultLines(nErrorType, file, detail);
        title = lines.value(0);
        description = lines.mid(1).join(QLatin1Char('\n'));
    } else {
        const StepFault said = stepFault(nErrorType);
        row = joined(said.row, detail);
        title = said.headline;
        const QString why = detail.isEmpty() ? said.row : detail;
        description = (file.isEmpty() ? why : joined(file, why)) + QLatin1Char('\n') + said.advice;
        if (serviceFault(nErrorType)) {
            // Said once no project is still calculating, with the others the service failed; the
            // job waits on its thread for the step again.
            if (m_states.value(strThreadUUID, Failed) != Calculating)
                return;
            m_pPanel->showItemError(strThreadUUID, row);
            m_failures.insert(strThreadUUID, file.isEmpty() ? why : joined(file, why));
            m_serviceHeadlines.insert(strThreadUUID, title);
            setState(strThreadUUID, ServiceFailed);
            if (count(Calculating) == 0)
                roundEnded();
            return;
        }
    }
    m_pPanel->showItemError(strThreadUUID, row);
    m_failures.insert(strThreadUUID, file.isEmpty() ? row : file + QStringLiteral("：") + row);
    if (nErrorType == 6) {
        Q_EMIT sig_showWarningText();
        setState(strThreadUUID, Failed);
        Q_EMIT sig_quitCompareSingleThread(m_strWindowId, strThreadUUID);
        if (count(Calculating) == 0)
            roundEnded();
        return;
    }
    listenForErrors(false);
    showFailure(title, description.trimmed());
}

void KMXHXCalculateFrame::showTooFew()
{
    // Each project that failed, with its reason.
    QStringList lines;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it)
        if (it.value() == Failed && m_failures.contains(it.key()))
            lines << m_failures.value(it.key());
    lines << kChooseAgain;
    showFailure(kTooFewTitle, lines.join(QLatin1Char('\n')));
}

void KMXHXCalculateFrame::slot_CompareError(const QString &strUUid, int nErrorCode)
{
    if (strUUid != m_strWindowId)
        return;
    // A refused login: the main window says over this page that the login has expired, then ends
    // the session with this comparison; a failure box would say it again, wrongly.
    if (kglobal::credentialRefused())
        return;
    if (nErrorCode == 18) {
        showTooFew();
        return;
    }
    // The worker's own words: what the service answered, or that it did not.
    const auto *worker = qobject_cast<const KDoCompareWhole *>(sender());
    const QString detail = worker ? worker->faultDetail() : QString();
    m_bRegistrationFailed = true;
    showServiceFailure(QStringLiteral("生成对比结果失败"), (detail.isEmpty() ? QString() : detail + QLatin1Char('\n')) + kRetry);
}

void KMXHXCalculateFrame::retry()
{
    if (m_bServiceBoxShown)
        return;
    // Under the login the session has now, as the other roads' 重试 sends.
    const quint64 session = m_account.session;
    m_account = kglobal::jobAccount();
    m_account.session = session;
    QStringList again;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it)
        if (it.value() == ServiceFailed)
            again << it.key();
    if (again.isEmpty() && !std::exchange(m_bRegistrationFailed, false))
        return;
    Q_EMIT sig_retrying();
    if (again.isEmpty()) {
        startWorker();
        return;
    }
    for (const QString &id : qAsConst(again)) {
        if (KThreadData *data = calcJobData(m_strWindowId, id)) {
            const quint64 jobSession = data->account.session;
            data->account = kglobal::jobAccount();
            data->account.session = jobSession;
        }
        m_failures.remove(id);
        m_serviceHeadlines.remove(id);
        // The row starts again, not at the failed attempt's percent.
        m_pPanel->sot_complutepercent(id, 0);
        m_pPanel->showItemLocked(id);
        setState(id, Calculating);
        Q_EMIT sig_retryCompareStep(m_strWindowId, id);
    }
}

void KMXHXCalculateFrame::showServiceFailure(const QString &title, const QString &description)
{
    QPointer<KMXHXDBConfirmDlg> dialog = new KMXHXDBConfirmDlg(m_strWindowId, QString(), nullptr);
    dialog->setTitle(kFrameTitle);
    dialog->setTexts(title, description);
    dialog->setRetryAndClose();
    const QPoint at = mapToGlobal(QPoint(0, 0));
    dialog->move(at.x() + width() / 2 - 177, at.y() + height() / 2 - std::max(110, dialog->height() / 2));
    dialog->presentOver(this);
    bool retryClicked = false;
    QObject answer;
    connect(dialog, &KMXHXDBConfirmDlg::sig_comfirmClick, &answer, [&retryClicked] { retryClicked = true; });
    m_bServiceBoxShown = true;
    // 1 from an answer in the user's place is 重试, as the button's own click.
    const bool again = kdiff::exec(dialog) == 1 || retryClicked;
    m_bServiceBoxShown = false;
    if (dialog)
        dialog->deleteLater();
    if (again)
        QMetaObject::invokeMethod(this, &KMXHXCalculateFrame::retry, Qt::QueuedConnection);
    else
        Q_EMIT sig_retryOffered();
}

void KMXHXCalculateFrame::slot_CompareSuccess(const QString &strUUID, const QString &address)
{
    if (strUUID == m_strWindowId)
        Q_EMIT sig_startResultWidget(strUUID, address);
}

void KMXHXCalculateFrame::slot_endCompareWidget(const QString &strUUid, const QString &strThreadID)
{
    Q_UNUSED(strThreadID);
    if (strUUid != m_strWindowId)
        return;
    listenForErrors(true);
    Q_EMIT sig_endCompareDlg(strUUid);
}

void KMXHXCalculateFrame::showFailure(const QString &title, const QString &description)
{
    QPointer<KMXHXDBConfirmDlg> dialog = new KMXHXDBConfirmDlg(m_strWindowId, QString(), nullptr);
    dialog->setTitle(kFrameTitle);
    dialog->setTexts(title, description);
    dialog->setSingleButton(1);
    // Centred by its own height: a box that names files and reasons is taller than the others.
    const QPoint at = mapToGlobal(QPoint(0, 0));
    dialog->move(at.x() + width() / 2 - 177, at.y() + height() / 2 - std::max(110, dialog->height() / 2));
    dialog->presentOver(this);
    connect(dialog, &KMXHXDBConfirmDlg::sig_comfirmClick, this, &KMXHXCalculateFrame::slot_endCompareWidget);
    kdiff::exec(dialog);
    // Closing deletes it; a dialog answered without closing goes as well.
    if (dialog)
        dialog->deleteLater();
}
