#include "kmxhxcalculateframe.h"

#include "kdiffdialoganswer.h"
#include "kmxprocesspanel.h"

#include "global/kglobalfuncs.h"

#include <QTimer>
#include "global/kglobalvars.h"
#include "noticeboard.h"
#include "service/kcompareregistration.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kBrokenTitle = QStringLiteral("您的文件可能被破坏，无法计算");
const QString kBrokenDesc = QStringLiteral("建议您更换文件重试");
const QString kNetworkTitle = QStringLiteral("网络中断，计算失败");
const QString kNetworkDesc = QStringLiteral("请检查您的网络连接是否正常,返回重试");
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

void KMXHXDBConfirmDlg::setSingleButton(int single)
{
    if (single != 1)
        return;
    m_pCancelButton->hide();
    m_pOkButton->move(113, 14);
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
        m_pPanel->sot_AddTaskItem(project.first, project.second);
        m_pPanel->showItemLocked(project.first);
        setState(project.first, Calculating);
    }
}

void KMXHXCalculateFrame::updateProgress(const QString &projectId, int step, int percent)
{
    Q_UNUSED(step);
    if (!m_states.contains(projectId))
        return;
    m_pPanel->sot_complutepercent(projectId, percent);
    if (percent != 100)
        return;
    Q_EMIT sig_quitCompareSingleThread(m_strWindowId, projectId);
    setState(projectId, Finished);
    if (count(Calculating) > 0)
        return;
    if (count(Finished) < 2)
        showFailure(kBrokenTitle, kBrokenDesc);
    else if (count(Failed) > 0)
        Q_EMIT sig_showWarningText();
    else
        startWorker();
}

void KMXHXCalculateFrame::startWorker()
{
    auto *worker = new KDoCompareWhole;
    // A reply of another status tells nothing; the frame then still frees its worker.
    worker->setParent(this);
    worker->SetCompare(m_strWindowId, finishedProjectIds());
    // Connected before the start, which may answer at once; each worker goes once it has told.
    connect(worker, &KDoCompareWhole::sig_CompareError, this, &KMXHXCalculateFrame::slot_CompareError);
    connect(worker, &KDoCompareWhole::sig_CompareSuccess, this, &KMXHXCalculateFrame::slot_CompareSuccess);
    connect(worker, &KDoCompareWhole::sig_CompareError, worker, &QObject::deleteLater);
    connect(worker, &KDoCompareWhole::sig_CompareSuccess, worker, &QObject::deleteLater);
    worker->StartCompare();
}

void KMXHXCalculateFrame::slot_popOpenCompareFileError(const QString &strWinUuid, const QString &strThreadUUID,
                                                       int nStepCode, int nErrorType)
{
    if (strWinUuid != m_strWindowId || nStepCode != 1)
        return;
    if (nErrorType == 6) {
        m_pPanel->showItemError(strThreadUUID, QStringLiteral("计算失败，该工程无法加入对比"));
        Q_EMIT sig_showWarningText();
        setState(strThreadUUID, Failed);
        Q_EMIT sig_quitCompareSingleThread(m_strWindowId, strThreadUUID);
        if (count(Calculating) == 0 && count(Finished) < 2) {
            listenForErrors(false);
            showFailure(kBrokenTitle, kBrokenDesc);
        }
        return;
    }
    listenForErrors(false);
    showFailure(kNetworkTitle, kNetworkDesc);
}

void KMXHXCalculateFrame::slot_CompareError(const QString &strUUid, int nErrorCode)
{
    Q_UNUSED(nErrorCode);
    if (strUUid != m_strWindowId)
        return;
    // A refused login: the main window says over this page that the login has expired, then ends
    // the session with this comparison; a failure box would say it again, wrongly.
    if (kglobal::credentialRefused())
        return;
    showFailure(kNetworkTitle, kNetworkDesc);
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
    dialog->setTitle(QStringLiteral("科尔万造价罗盘"));
    const QPoint at = mapToGlobal(QPoint(0, 0));
    dialog->move(at.x() + width() / 2 - 177, at.y() + height() / 2 - 110);
    dialog->setTexts(title, description);
    dialog->setSingleButton(1);
    connect(dialog, &KMXHXDBConfirmDlg::sig_comfirmClick, this, &KMXHXCalculateFrame::slot_endCompareWidget);
    kdiff::exec(dialog);
    // Closing deletes it; a dialog answered without closing goes as well.
    if (dialog)
        dialog->deleteLater();
}
