/*
 * Keeps the list of project files chosen for one comparison, from opening until they are collected
 * for it. Notice board signals add rows with the state Opening in m_states; progress reports move
 * a row on to Opened, error reports to Failed. Counts of these states decide when the analysis is
 * over, when the warning about too few projects is on, and whether a deletion ends the comparison.
 * Failures are gathered and told in one dialog once no file is still opening. At the end
 * collectConfirmedProjects copies the rows' names and areas into the job data.
 */
#include "kmxfirstpanelwidget.h"
#include "kvncommon/kvnfiguretext.h"

#include "kdiffdialoganswer.h"
#include "kmxhxcalculateframe.h"
#include "kmxprocesspanel.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard.h"
#include "process/kfilefaults.h"

#include <QLabel>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {
const QString kProductTitle = QStringLiteral("科尔万造价罗盘");

// Jobs are kept by window id, then by project id. A missing map, window or project gives null, so
// callers must test the result.
KThreadData *jobData(const QString &windowId, const QString &projectId)
{
    if (!g_pMapCompareThreadData)
        return nullptr;
    KThreadDataHash *jobs = g_pMapCompareThreadData->value(windowId, nullptr);
    return jobs ? jobs->value(projectId, nullptr) : nullptr;
}

// Runs a confirmation dialog modally; it deletes itself when closed, and goes as well when it
// was answered without closing.
void runDialog(KMXHXDBConfirmDlg *dialog)
{
    // Taken before exec, because the dialog may be gone when exec returns. deleteLater leaves the
    // deletion to the event loop, after calls still on the stack have returned.
    QPointer<KMXHXDBConfirmDlg> guard = dialog;
    kdiff::exec(dialog);
    if (guard)
        guard->deleteLater();
}
} // namespace

KMXFirstPanelWidget::KMXFirstPanelWidget(const QString &windowId, QWidget *parent)
    : QFrame(parent)
    , m_strWindowId(windowId)
{
    setObjectName(QStringLiteral("firstPanelwidget"));
    setStyleSheet(QStringLiteral("QFrame#firstPanelwidget{background-color: rgb(255, 255, 255);padding:0px;}"));
    setupProcessPanel();
}

void KMXFirstPanelWidget::setupProcessPanel()
{
    m_pPanel = new KMXProcessPanel(this);
    m_pPanel->setPanelSize(990, 400);
    m_pWarningLabel = new QLabel(this);
    m_pWarningLabel->setObjectName(QStringLiteral("warningLabel"));
    m_pWarningLabel->setFixedSize(990, 80);
    m_pWarningLabel->setText(QStringLiteral("至少再添加一个工程文件进行对比..."));
    m_pWarningLabel->setAlignment(Qt::AlignCenter);
    m_pWarningLabel->setStyleSheet(
        QStringLiteral("QLabel#warningLabel{border:0px solid lightgray;color: rgb(153, 153, 153);font: 14px ;font-family:微软雅黑;}"));
    m_pWarningLabel->hide();
    m_pPanel->setEditIcon(QStringLiteral("editprojname.png"));
    m_pPanel->setDeleteIcon(QStringLiteral("deleteitem.png"));
    m_pPanel->setMeasureCaption(m_strAreaCaption);
    m_pPanel->setUnitText(m_strUnit);
    m_pPanel->move(0, 0);
    if (g_pNoticeBoard) {
        connect(g_pNoticeBoard, &NoticeBoard::sig_startCompareProjThread, this, &KMXFirstPanelWidget::slot_startCompareProjThread);
        connect(g_pNoticeBoard, &NoticeBoard::sig_startCompareSingleFileOk, this, &KMXFirstPanelWidget::slot_CompareProjThread);
        connect(g_pNoticeBoard, &NoticeBoard::sig_openCompareSingleFileOk, this, &KMXFirstPanelWidget::slot_CompareProjThread);
        connect(g_pNoticeBoard, &NoticeBoard::sig_selectProName, this, &KMXFirstPanelWidget::slot_selectProName);
        connect(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError, this,
                &KMXFirstPanelWidget::slot_popOpenCompareFileError);
        connect(this, &KMXFirstPanelWidget::sig_quitCompareSingleThread, g_pNoticeBoard,
                &NoticeBoard::sig_quitCompareSingleThread);
        connect(this, &KMXFirstPanelWidget::sig_compareAllAnalysisEnd, g_pNoticeBoard, &NoticeBoard::sig_compareAllAnalysisEnd);
        connect(this, &KMXFirstPanelWidget::sig_endCompareDlg, g_pNoticeBoard, &NoticeBoard::sig_endCopmpareWidget);
        connect(this, &KMXFirstPanelWidget::sig_endCompareDlg, g_pNoticeBoard, &NoticeBoard::sig_quitCompareThread);
    }
    connect(m_pPanel, &KMXProcessPanel::sig_delete, this, &KMXFirstPanelWidget::slot_deleteChildThread);
    connect(m_pPanel, &KMXProcessPanel::sig_isValid, this, &KMXFirstPanelWidget::slot_isValid);
}

KMXFirstPanelWidget::~KMXFirstPanelWidget() = default;

void KMXFirstPanelWidget::setState(const QString &id, int state)
{
    // A project keeps its place in the list whatever its state.
    m_states.insert(id, state);
}

// Removed projects stay in m_states, so its size says nothing about the rows in the list; counting
// by state does.
int KMXFirstPanelWidget::count(int state) const
{
    int n = 0;
    for (const int s : m_states)
        n += s == state ? 1 : 0;
    return n;
}

void KMXFirstPanelWidget::place(QWidget *dialog)
{
    // Centred by its own height: a box that names many files is taller than the others.
    const QPoint at = mapToGlobal(QPoint(0, 0));
    // A box 300 high starts 150 above the panel's centre, one 200 high starts 110 above it. The
    // height must be final by now, so callers set the texts first.
    dialog->move(at.x() + width() / 2 - 177, at.y() + height() / 2 - std::max(110, dialog->height() / 2));
    if (auto *box = qobject_cast<KMXHXDBConfirmDlg *>(dialog))
        box->presentOver(this);
}

void KMXFirstPanelWidget::setPanelFocus() { m_pPanel->setPanelFocus(); }

void KMXFirstPanelWidget::slot_selectProName(const QString &strUUID, const QString &strName, const QString &strParentName)
{
    Q_UNUSED(strName);
    doUserBehavior(QStringLiteral("compareselectcategory"), QString());
    if (strUUID != m_strWindowId)
        return;
    const QString code = g_mapProjCategoryLevel1.key(strParentName);
    m_strAreaCaption = categoryInfo(code, m_strUnit);
    m_pPanel->setMeasureCaption(m_strAreaCaption);
    m_pPanel->setUnitText(m_strUnit);
}

// The row has to exist in the panel before it can be shown as running. The file name is kept for a
// later error message, and the Opening state is what lets updateProgress accept reports.
void KMXFirstPanelWidget::addRow(const QString &id, const QString &fileName)
{
    m_pPanel->sot_AddTaskItem(id, fileName);
    m_fileNames.insert(id, fileName);
    m_pPanel->showItemRunning(id);
    setState(id, Opening);
}

void KMXFirstPanelWidget::slot_startCompareProjThread(const QString &strUUid, const QString &strthreadid,
                                                      const QString &strfilename, int nSelectFileNum)
{
    if (strUUid != m_strWindowId)
        return;
    addRow(strthreadid, strfilename);
    // True asks for the warning about too few projects, here because a single file was chosen.
    Q_EMIT sig_changedWarningText(nSelectFileNum == 1);
}

void KMXFirstPanelWidget::slot_CompareProjThread(const QString &strUUid, const QString &strthreadid, const QString &strfilename)
{
    if (strUUid != m_strWindowId)
        return;
    addRow(strthreadid, strfilename);
    m_pWarningLabel->hide();
    Q_EMIT sig_changedWarningText(false);
}

void KMXFirstPanelWidget::updateProgress(const QString &projectId, int step, int percent)
{
    // A row takes its file's name and area once, as it opens. The query and the job each say
    // 100 %, and the later report may come after the user has renamed the row: applied again it
    // would put the file's name back (two rows of one name, the start refused).
    if (m_states.value(projectId, Removed) != Opening)
        return;
    // Step 0 fills 0 to 40 and the other steps 40 to 100: step 0 at 50 gives 20, step 1 at 50
    // gives 70. Step 0 at 100 gives 40, so it does not finish the row.
    const int n = step == 0 ? int(percent * 0.4) : int(percent * 0.6 + 40);
    if (n < 100)
        m_pPanel->sot_complutepercent(projectId, n);
    if (n != 100)
        return;
    // Without job data the row stays Opening, so a later report of 100 can still finish it.
    const KThreadData *data = jobData(m_strWindowId, projectId);
    if (!data)
        return;
    QString name;
    FigureTotal area;
    for (const KKCEFileData *file : data->fileDatas) {
        if (!file)
            continue;
        if (name.isEmpty())
            name = file->projectName;
        // The file's own area (a single unit's project attribute, which its one node does not
        // carry), else its nodes' distinct areas.
        if (file->buildArea > 0) {
            area += file->buildArea;
            continue;
        }
        // Equal areas within one file count once: 500, 500 and 800 add 1300. The list starts empty
        // for each file, so the same area in two files counts twice.
        QList<double> areas;
        for (const KBidNodeData *node : file->nodesInFileOrder())
            if (node && !areas.contains(node->floorArea))
                areas << node->floorArea;
        for (const double a : qAsConst(areas))
            area += a;
    }
    m_pPanel->setItemResult(projectId, name, area.value());
    // The state must change before the counts, or the last file would still count as Opening and
    // the end would not be announced. The dialog comes last in this method because it blocks until
    // answered.
    setState(projectId, Opened);
    if (count(Opening) == 0) {
        Q_EMIT sig_compareAllAnalysisEnd(m_strWindowId);
        if (count(Opened) == 1)
            Q_EMIT sig_changedWarningText(true);
    }
    tellUntold(projectId);
}

void KMXFirstPanelWidget::slot_popOpenCompareFileError(const QString &strWinUuid, const QString &strThreadUUID, int nStepCode,
                                                       int nErrorType)
{
    if (strWinUuid != m_strWindowId || nStepCode != 0)
        return;
    // The row and the box say why: the file is no pricing file, a unit of it is damaged, or it
    // lacks data the comparison reads, with the unit named.
    const KThreadData *data = jobData(m_strWindowId, strThreadUUID);
    // Read before the quit signal goes out, so the message does not depend on what becomes of the
    // job afterwards.
    const QString detail = data ? data->faultDetail : QString();
    // Code 2 without a detail is a project read whole that is not priced by bills, as the diff
    // road says it; a container without a project names that in its detail.
    const QString reason = nErrorType == 2 && detail.isEmpty() ? kce5::notBillPricedSentence()
                           : kce5::isFileFault(nErrorType)    ? kce5::faultSentence(nErrorType, detail)
                                                               : getErrorCode2String(nErrorType).section(QLatin1Char('\n'), 0, 0);
    m_pPanel->showItemError(strThreadUUID, reason);
    const QString file = m_fileNames.value(strThreadUUID);
    m_untold << (file.isEmpty() ? reason : file + QStringLiteral("：") + reason);
    // An id that never had a row gets no state here, so it cannot upset the counts.
    if (m_states.contains(strThreadUUID))
        setState(strThreadUUID, Failed);
    Q_EMIT sig_quitCompareSingleThread(m_strWindowId, strThreadUUID);
    if (count(Opening) == 0) {
        Q_EMIT sig_compareAllAnalysisEnd(m_strWindowId);
        if (count(Opened) < 2)
            Q_EMIT sig_changedWarningText(true);
    }
    tellUntold(strThreadUUID);
}

// Both success and failure call this, since either can settle the last file. If two of three files
// fail while the third is still opening, nothing shows until that one is settled; then one dialog
// lists both.
void KMXFirstPanelWidget::tellUntold(const QString &lastId)
{
    if (count(Opening) != 0 || m_untold.isEmpty())
        return;
    const bool none = count(Opened) == 0;
    auto *dialog = new KMXHXDBConfirmDlg(m_strWindowId, lastId, nullptr);
    dialog->setTitle(kProductTitle);
    dialog->setTexts(none ? QStringLiteral("文件解析失败，无法进行对比") : QStringLiteral("以下文件无法加入对比"),
                     m_untold.join(QLatin1Char('\n')) + QStringLiteral("\n建议您更换文件重试"));
    // Cleared before the dialog runs: events handled while it is up can reach this method again,
    // and the same lines would be told twice.
    m_untold.clear();
    dialog->okButton()->setStyleSheet(
        QStringLiteral("QPushButton#m_pOk{border-image: url(:/images/Resources/newselect.png);}"
                       "QPushButton#m_pOk::hover{border-image: url(:/images/Resources/newselect-hover.png);}"));
    place(dialog);
    connect(dialog, &KMXHXDBConfirmDlg::sig_comfirmClick, this, &KMXFirstPanelWidget::slot_confirmNewSelect);
    // With nothing opened there is nothing to compare; otherwise the comparison goes on.
    if (none)
        connect(dialog, &KMXHXDBConfirmDlg::sig_cancelClick, this, &KMXFirstPanelWidget::slot_close);
    runDialog(dialog);
}

// A failed row goes without a question and ends the comparison only if no row of another state or
// failed row is left. Other rows need the user's consent. Their count k leaves failed rows out, so
// deleting the sole opened file ends the comparison even while failed rows remain.
void KMXFirstPanelWidget::slot_deleteChildThread(const QString &strProjID)
{
    doUserBehavior(QStringLiteral("deletecomparefile"), QString());
    if (m_states.value(strProjID, -1) == Failed) {
        setState(strProjID, Removed);
        if (count(Opening) + count(Failed) + count(Opened) == 0)
            Q_EMIT sig_endCompareDlg(m_strWindowId);
        m_pPanel->removeItem(strProjID);
        return;
    }
    auto *dialog = new KMXHXDBConfirmDlg(m_strWindowId, strProjID, nullptr);
    dialog->setTitle(kProductTitle);
    // With three or more projects neither text applies, and the dialog keeps what it was created
    // with.
    const int k = count(Opening) + count(Opened);
    if (k == 2)
        dialog->setTexts(QStringLiteral("少于两个工程无法进行对比，确认删除？"), QStringLiteral("删除后可点击增加工程再次加入对比"));
    else if (k == 1)
        dialog->setTexts(QStringLiteral("删除工程将结束对比，确认删除？"), QString());
    place(dialog);
    connect(dialog, &KMXHXDBConfirmDlg::sig_comfirmClick, this, &KMXFirstPanelWidget::slot_confirmDelete);
    runDialog(dialog);
}

void KMXFirstPanelWidget::slot_isValid(bool bIsValid) { Q_EMIT sig_compareok(bIsValid); }

// Counts afresh, because files can fail or be added while the dialog is up. k still includes the
// project being deleted: 1 ends the whole comparison and leaves the row alone, 2 leaves one
// project and turns the warning on.
void KMXFirstPanelWidget::slot_confirmDelete(const QString &strUUid, const QString &strthreadid)
{
    if (strUUid != m_strWindowId)
        return;
    const int k = count(Opening) + count(Opened);
    if (k == 1) {
        Q_EMIT sig_endCompareDlg(m_strWindowId);
        return;
    }
    m_pPanel->removeItem(strthreadid);
    Q_EMIT sig_quitCompareSingleThread(m_strWindowId, strthreadid);
    setState(strthreadid, Removed);
    if (k == 2)
        Q_EMIT sig_changedWarningText(true);
}

// Asks for a further project; the failed rows stay in the list. The project id is ignored because
// the dialog can speak for several files.
void KMXFirstPanelWidget::slot_confirmNewSelect(const QString &strUUid, const QString &strthreadid)
{
    Q_UNUSED(strthreadid);
    if (strUUid == m_strWindowId)
        Q_EMIT sig_addProject();
}

void KMXFirstPanelWidget::slot_close(const QString &struuid, const QString &strthread)
{
    Q_UNUSED(strthread);
    if (struuid == m_strWindowId)
        Q_EMIT sig_endCompareDlg(struuid);
}

// More than a query: besides returning the id and name of opened projects, it writes name, area
// and category codes into the match results held by the shared job data.
QList<QPair<QString, QString>> KMXFirstPanelWidget::collectConfirmedProjects(const QString &categoryCode1,
                                                                            const QString &categoryCode2)
{
    QList<QPair<QString, QString>> out;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        if (it.value() != Opened)
            continue;
        KThreadData *data = jobData(m_strWindowId, it.key());
        QString name;
        double area = 0;
        // The row's values are used instead of the file's, because the user may have renamed the
        // row since it opened.
        m_pPanel->itemInfo(it.key(), name, area);
        if (!data || !data->matchResult)
            break;
        data->matchResult->floorarea = area;
        data->matchResult->name = name;
        data->matchResult->categorycode1 = categoryCode1;
        data->matchResult->categorycode2 = categoryCode2;
        out.append(qMakePair(it.key(), name));
    }
    return out;
}
