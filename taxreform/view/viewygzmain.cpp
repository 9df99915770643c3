/*
 * Runs a conversion as a chain of pages in one window: opening files, confirming, calculating,
 * result. The opening and calculating steps run in a workflow object on its own thread, which is
 * started by queued calls and answers with signals; m_step records which step is being waited for.
 * When a step cannot go on, stopStep reports the reason and leaves it on the progress page with
 * the actions still open to the user. The project is shared by the window, the workflow and the
 * pages, so it is replaced or deleted only after the workflow has let go of it.
 */
#include "viewygzmain.h"
#include "confirm/viewygzconfirm.h"
#include "confirm/viewygzconfirm_hlj.h"
#include "confirm/viewygzconfirmcommon.h"
#include "confirm/viewygzconfirmcq.h"
#include "confirm/viewygzconfirmgd.h"
#include "confirm/viewygzconfirmgs.h"
#include "confirm/viewygzconfirmhb.h"
#include "confirm/viewygzconfirmhub.h"
#include "confirm/viewygzconfirmln.h"
#include "confirm/viewygzconfirmsd.h"
#include "confirm/viewygzconfirmsx.h"
#include "confirm/viewygzconfirmxj.h"
#include "confirm/viewygzconfirmyn.h"
#include "core/yfilehandler.h"
#include "core/ygzprogress.h"
#include "core/ygzproject.h"
#include "core/ygzusermessage.h"
#include "core/ygzworkflowmanager.h"
#include "ktb/ktb.h"
#include "modal/kmodal.h"
#include "result/viewygzresult.h"
#include "result/ygzmodelreaders.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStackedLayout>
#include <QUuid>
#include <QVBoxLayout>

IYGZDelegate::~IYGZDelegate() = default;

// Only this struct is deleted by hand; the layout and the client widget belong to the window
// through Qt.
struct ViewYGZMain::Form {
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widgetClient = nullptr;
};

namespace {

QStringList splitFiles(const QString &files)
{
    // Empty parts are skipped, so doubled or trailing separators add no file: "a||b|" gives a and
    // b.
    return files.split(QLatin1Char('|'), Qt::SkipEmptyParts, Qt::CaseSensitive);
}

// The reason, the files and what the user can do; files of different reasons each with theirs.
QStringList unreadableLines(const QList<QPair<QString, QString>> &files)
{
    // Distinct reasons in the order they first occur; their number decides the form of the
    // message.
    QStringList reasons;
    for (const auto &file : files)
        if (!reasons.contains(file.second))
            reasons << file.second;
    const QString separator = QStringLiteral("：");
    // One shared reason is said once: the reason, the file names joined in one line, then the
    // advice. Entries without a path add no name.
    if (reasons.size() == 1) {
        QStringList names;
        for (const auto &file : files)
            if (!file.first.isEmpty())
                names << QFileInfo(file.first).fileName();
        QStringList lines{reasons.first()};
        if (!names.isEmpty())
            lines << names.join(QStringLiteral("、"));
        // The advice comes last in both forms, and openedFilesCanBeConfirmed relies on that when
        // it inserts unit lines before the final line.
        return lines << YFileHandler::adviceFor(reasons.first());
    }
    QStringList lines{QStringLiteral("以下计价文件无法转换")};
    for (const auto &file : files)
        lines << (file.first.isEmpty() ? file.second : QFileInfo(file.first).fileName() + separator + file.second);
    return lines << YFileHandler::adviceFor(YFileHandler::unreadableArchive());
}

// A null model gives a null table, so callers need only test the table.
KTBTable viewTable(const KTBModel &model, const char *name)
{
    if (model.isNull())
        return KTBTable();
    return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

} // namespace

// With delayed set, the window is built without a project and waits for openFiles and
// doOpenProgress; otherwise opening starts right here.
ViewYGZMain::ViewYGZMain(QWidget *parent, const QString &files, bool delayed)
    : QWidget(parent), m_ui(new Form)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ViewYGZMain"));
    resize(1037, 683);
    m_ui->verticalLayout = new QVBoxLayout(this);
    m_ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_ui->verticalLayout->setSpacing(6);
    m_ui->verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_ui->widgetClient = new QWidget(this);
    m_ui->widgetClient->setObjectName(QStringLiteral("widgetClient"));
    m_ui->verticalLayout->addWidget(m_ui->widgetClient);
    setWindowTitle(QStringLiteral("ViewYGZMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("科尔万造价罗盘—营改增对比"));

    m_pages = new QStackedLayout;
    m_openProgress = new ViewYGZProgress(m_ui->widgetClient, QStringLiteral("正在打开文件..."));
    m_confirmBJ = new ViewYGZConfirm(nullptr);
    m_calcProgress = new ViewYGZProgress(m_ui->widgetClient, QStringLiteral("正在计算..."));
    m_result = new ViewYGZResult(m_ui->widgetClient);
    m_confirmCQ = new ViewYGZConfirmCQ(nullptr);
    m_confirmYN = new ViewYGZConfirmYN(nullptr);
    m_confirmLN = new ViewYGZConfirmLN(nullptr);
    m_confirmCommon = new ViewYGZConfirmCommon(nullptr);
    m_confirmHLJ = new ViewYGZConfirm_HLJ(nullptr);
    m_confirmXJ = new ViewYGZConfirmXJ(nullptr);
    m_confirmSD = new ViewYGZConfirmSD(nullptr);
    m_confirmGD = new ViewYGZConfirmGD(nullptr);
    m_confirmGS = new ViewYGZConfirmGS(nullptr);
    m_confirmHB = new ViewYGZConfirmHB(nullptr);
    m_confirmSX = new ViewYGZConfirmSX(nullptr);
    m_confirmHUB = new ViewYGZConfirmHUB(nullptr);
    // The order must follow eViewIndex, whose values setViewIndex uses directly as stack
    // positions: m_calcProgress is added third and so has index 2. A page put in the wrong place
    // would make another one appear.
    const QList<QWidget *> pages{m_openProgress, m_confirmBJ, m_calcProgress, m_result, m_confirmCQ, m_confirmYN,
                                 m_confirmLN, m_confirmCommon, m_confirmHLJ, m_confirmXJ, m_confirmSD, m_confirmGD,
                                 m_confirmGS, m_confirmHB, m_confirmSX, m_confirmHUB};
    for (QWidget *page : pages)
        m_pages->addWidget(page);
    // Setting the layout makes the client widget the parent of all pages, including the confirm
    // pages created without one, so they are deleted with the window.
    m_ui->widgetClient->setLayout(m_pages);

    connect(m_openProgress, &ViewYGZProgress::sig_finished, this, &ViewYGZMain::onOpenProgressFinished);
    connect(m_confirmBJ, &ViewYGZConfirm::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmCQ, &ViewYGZConfirmCQ::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmYN, &ViewYGZConfirmYN::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmLN, &ViewYGZConfirmLN::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmCommon, &ViewYGZConfirmCommon::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmHLJ, &ViewYGZConfirm_HLJ::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmXJ, &ViewYGZConfirmXJ::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmSD, &ViewYGZConfirmSD::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmGD, &ViewYGZConfirmGD::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmGS, &ViewYGZConfirmGS::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmHB, &ViewYGZConfirmHB::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmSX, &ViewYGZConfirmSX::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_confirmHUB, &ViewYGZConfirmHUB::sig_finished, this, &ViewYGZMain::onConfirmFinished);
    connect(m_calcProgress, &ViewYGZProgress::sig_finished, this, &ViewYGZMain::onCalcFinished);

    // Created without a parent because Qt does not move an object that has one to another thread.
    // The destructor deletes it for the same reason.
    m_workFlow = new YGZWorkFlowManager;
    m_workFlow->moveToThread(&m_thread);
    // A worker that ends while a step waits for it would leave the progress running forever.
    connect(&m_thread, &QThread::finished, this, &ViewYGZMain::onWorkerEnded, Qt::QueuedConnection);
    m_thread.start(QThread::InheritPriority);
    // The workflow lives in the other thread, so its signals are queued and the slots run in the
    // window's thread, where touching widgets is allowed.
    connect(m_workFlow, &YGZWorkFlowManager::sig_unzip_finished, this, &ViewYGZMain::onOpenProgressFinished);
    connect(m_workFlow, &YGZWorkFlowManager::sig_calc_finished, this, &ViewYGZMain::onCalcFinished);
    connect(m_workFlow, &YGZWorkFlowManager::sig_fileExtractorProgress, this, &ViewYGZMain::doShowFileExtractorPercent);
    connect(m_workFlow, &YGZWorkFlowManager::sig_projAnalysisProgress, this, &ViewYGZMain::doShowProjAnalysisPercent);

    if (!delayed) {
        replaceProject(files);
        doOpenProgress();
    }
}

ViewYGZMain::~ViewYGZMain()
{
    // A running step ends first; only then are the project's folders removed.
    m_closing = true;
    // The thread is about to end on purpose, which onWorkerEnded must not take for a broken step.
    disconnect(&m_thread, nullptr, this, nullptr);
    m_thread.exit(0);
    m_thread.wait();
    // Deleted once the thread has stopped, so none of its slots can be running, and before the
    // project it points to.
    delete m_workFlow;
    if (m_project) {
        m_project->clear();
        delete m_project;
    }
    delete m_ui;
}

void ViewYGZMain::replaceProject(const QString &files)
{
    // What was found out about the previous files must not mark the new project's result as
    // incomplete.
    m_filesUnreadable = false;
    m_lackingFiles.clear();
    m_resultLacks.clear();
    if (m_project) {
        // The replaced project's unpacked files go with it, as on closing.
        m_workFlow->setProject(nullptr);
        m_project->clear();
        delete m_project;
    }
    m_project = new YGZProject;
    m_project->setFiles(splitFiles(files));
    m_project->prepareWorkFolder();
}

// Only exchanges the project; the opening step begins with doOpenProgress.
void ViewYGZMain::openFiles(QString files)
{
    replaceProject(files);
}

QString ViewYGZMain::getUUID() const
{
    return m_project ? m_project->uuid() : QString();
}

// Without a project or a ProjectInfo record the arguments keep the caller's values, so the caller
// has to initialise them.
void ViewYGZMain::getProjectInfo(QString &name, double &floorArea, QString &province) const
{
    if (!m_project)
        return;
    const KTBTable infos = viewTable(m_project->ygzModel(), "ProjectInfo");
    if (infos.isNull() || infos.recordCount() == 0)
        return;
    const KTBRecord record = infos.records(0);
    name = record.value(QStringLiteral("ProjectName")).toString();
    floorArea = record.value(QStringLiteral("FloorArea")).toDouble();
    province = record.value(QStringLiteral("Province")).toString();
}

void ViewYGZMain::getUnitAmount(double &yys, double &zzs) const
{
    yys = 0;
    zzs = 0;
    if (!m_project)
        return;
    KTBModel model = m_project->ygzModel();
    readUnitAmounts(model, yys, zzs);
    // When either total is 0 the result page is asked for both: 100 and 0 from the model count as
    // not found, just like 0 and 0.
    if (yys == 0 || zzs == 0)
        m_result->getUnitAmount(yys, zzs);
}

void ViewYGZMain::setViewIndex(ViewYGZMain::eViewIndex index)
{
    m_pages->setCurrentIndex(index);
}

ViewYGZMain::eViewIndex ViewYGZMain::viewIndex() const
{
    return eViewIndex(m_pages->currentIndex());
}

void ViewYGZMain::onOpenProgressFinished()
{
    // The step is over, so a thread that ends from now on is no failure.
    m_step = Step::None;
    // When this is false, the stop or the choice is already on the page and endOpening has been
    // called.
    if (!openedFilesCanBeConfirmed())
        return;
    // The confirm page is in place before the handler hears that the opening succeeded.
    doConfirm();
    endOpening(true);
}

// Tells the handler the outcome once per opening, however many paths lead here; doOpenProgress
// arms it again.
void ViewYGZMain::endOpening(bool goesOn)
{
    if (m_openingJudged)
        return;
    // Set before the call: a handler that starts another opening resets the flag, and setting it
    // afterwards would swallow that opening's outcome.
    m_openingJudged = true;
    if (m_openEndedHandler)
        m_openEndedHandler(goesOn);
}

void ViewYGZMain::onConfirmFinished()
{
    doCalcProgress();
}

void ViewYGZMain::onCalcFinished()
{
    // A calculation in which every unit failed has nothing to show: it stops with the reasons.
    if (m_project && !m_workFlow->failedUnits().isEmpty() &&
        !YFileHandler::hasUnitProjects(viewTable(m_project->ygzModel(), "BidNode"))) {
        // m_step is still Calculating here, which makes stopStep choose the calculation page.
        stopStep(QStringList{QStringLiteral("营改增转换没有结果：以下单位工程都未能计算")} + m_lackingFiles +
                     failedUnitLines(),
                 {chooseFilesAction()});
        return;
    }
    m_step = Step::None;
    doShowResult();
}

// Expects a project from replaceProject. It returns at once, and the end arrives through
// onOpenProgressFinished or onWorkerEnded.
void ViewYGZMain::doOpenProgress()
{
    setViewIndex(OpenProgress);
    m_openProgress->showStopped(QString());
    m_step = Step::Opening;
    m_openingJudged = false;
    m_workFlow->setProject(m_project);
    // A call queued to a stopped thread would not run and the page would wait for good. The
    // failure is queued as well, so it arrives after this method has returned, as a real end of
    // the thread would.
    if (!m_thread.isRunning()) {
        QMetaObject::invokeMethod(this, "onWorkerEnded", Qt::QueuedConnection);
        return;
    }
    // Called by name, so the compiler does not check it: renaming the slot without changing this
    // text would fail only at run time.
    QMetaObject::invokeMethod(m_workFlow, "doUnzip", Qt::QueuedConnection);
}

// Reached when the thread ends or was not running at the start of a step. With no step waiting, or
// while closing, there is nothing to report.
void ViewYGZMain::onWorkerEnded()
{
    if (m_closing || m_step == Step::None)
        return;
    // Read before stopStep, which sets m_step back to None.
    const bool opening = m_step == Step::Opening;
    stopStep({QStringLiteral("营改增转换未能完成：转换线程已结束"),
              opening ? QStringLiteral("未完成的步骤：打开文件") : QStringLiteral("未完成的步骤：计算")});
    if (opening)
        endOpening(false);
}

void ViewYGZMain::stopStep(const QStringList &lines, const QVector<ViewYGZProgress::StopAction> &actions)
{
    // Chosen before m_step is cleared. The test of the visible page covers a stop on the
    // calculation page when no step is marked as running.
    ViewYGZProgress *page = m_step == Step::Calculating || viewIndex() == CalcProgress ? m_calcProgress : m_openProgress;
    // Cleared before the box appears, so a thread that ends while it is open does not report a
    // second failure.
    m_step = Step::None;
    // The box comes over an empty page; the reason and what the user can do stay once it is closed.
    QPointer<ViewYGZProgress> guard(page);
    page->hideBar();
    reportFailure(lines);
    if (guard)
        guard->showStopped(lines.join(QLatin1Char('\n')), actions);
}

// The handler is looked up when the button is clicked, not when the action is made, so one set in
// between is still used.
ViewYGZProgress::StopAction ViewYGZMain::chooseFilesAction()
{
    return {QStringLiteral("btnChooseFiles"), QStringLiteral("重新选择文件"), [this] {
                if (m_chooseFilesHandler)
                    m_chooseFilesHandler();
                else
                    chooseFilesHere();
            }};
}

void ViewYGZMain::chooseFilesHere()
{
    // Taken from the current project before replaceProject deletes it; the dialog opens in the
    // folder of its first file.
    const QStringList chosen = m_project ? m_project->files() : QStringList();
    const QString folder = chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).absolutePath();
    const QStringList files = kmodal::getOpenFileNames(this, QStringLiteral("选择计价文件"), folder,
                                                       QStringLiteral("计价文件 (*.KCE4 *.KHN4 *.KFJ4 *.KCE5)"));
    // Cancelling keeps the current project and the stopped page with its actions.
    if (files.isEmpty())
        return;
    // Joined with the separator that replaceProject splits on again.
    replaceProject(files.join(QLatin1Char('|')));
    doOpenProgress();
}

bool ViewYGZMain::event(QEvent *event)
{
    // The type is compared first, since the cast below is valid only for this event class. Other
    // events go to QWidget.
    if (event->type() == YGZUserMessageEvent::eventType()) {
        event->accept();
        reportFailure(static_cast<YGZUserMessageEvent *>(event)->lines());
        return true;
    }
    return QWidget::event(event);
}

// A host that sets a failure handler takes over the report entirely; the window then shows no box
// of its own.
void ViewYGZMain::reportFailure(const QStringList &lines)
{
    if (m_failureHandler)
        m_failureHandler(windowTitle(), lines);
    else
        kmodal::messageBox(this, QMessageBox::Warning, windowTitle(), lines.join(QLatin1Char('\n')));
}

// Checks from the general to the particular: the project itself, an empty file list, nothing
// convertible, a missing information table, and last a partly readable input. Each false return
// has already filled the page and called endOpening; on true both are left to the caller.
bool ViewYGZMain::openedFilesCanBeConfirmed()
{
    if (!m_project)
        return true;
    const QStringList problem = m_project->startProblem();
    if (!problem.isEmpty()) {
        // value() gives an empty string for a missing entry, so a problem of a single line is fine
        // too.
        stopStep({QStringLiteral("营改增转换无法开始：") + problem.value(0), problem.value(1)});
        endOpening(false);
        return false;
    }
    // A list that named only files that are not there (the program said which) leaves nothing.
    if (m_project->files().isEmpty()) {
        m_filesUnreadable = true;
        stopStep({QStringLiteral("没有要转换的计价文件"), QStringLiteral("请选择要转换的计价文件")}, {chooseFilesAction()});
        endOpening(false);
        return false;
    }
    const KTBModel model = m_project->ygzModel();
    const QList<QPair<QString, QString>> unreadable = m_workFlow->unreadableFiles();
    const QStringList units = m_workFlow->unreadableUnitLines();
    // Nothing that can be converted: back to choosing files.
    if (m_workFlow->readableUnitCount() == 0 || !YFileHandler::hasUnitProjects(viewTable(model, "BidNode"))) {
        m_filesUnreadable = true;
        // Without unreadable files the unit lines already form a complete message and are shown as
        // they are.
        if (!units.isEmpty() && unreadable.isEmpty()) {
            stopStep(units, {chooseFilesAction()});
            endOpening(false);
            return false;
        }
        QList<QPair<QString, QString>> files = unreadable;
        // No file was reported as unreadable, yet nothing can be converted, so every chosen file
        // is listed as lacking project data.
        if (files.isEmpty())
            for (const QString &file : m_project->files())
                files << qMakePair(file, YFileHandler::unreadableNoProjectData());
        QStringList lines = unreadableLines(files);
        // The first and last unit lines frame the message, so only those between are taken: of
        // five lines, the second to the fourth. They go in before the final line, the advice.
        if (!units.isEmpty())
            lines.insert(lines.size() - 1, units.mid(1, units.size() - 2).join(QLatin1Char('\n')));
        stopStep(lines, {chooseFilesAction()});
        endOpening(false);
        return false;
    }
    const KTBTable infos = viewTable(model, "ProjectInfo");
    if (infos.isNull() || infos.recordCount() == 0) {
        stopStep({QStringLiteral("营改增转换无法开始：营改增模板没有工程信息表 ProjectInfo"),
                  QDir::toNativeSeparators(m_project->templatePath())});
        endOpening(false);
        return false;
    }
    // Files or units the conversion cannot take beside others it can: the user chooses between
    // a result without them, which says so and is not handed on, and choosing files again.
    if (!unreadable.isEmpty() || !units.isEmpty()) {
        const QStringList lines = partlyReadLines();
        QStringList lacking;
        for (const auto &file : unreadable)
            lacking << (file.first.isEmpty() ? file.second : QFileInfo(file.first).fileName() + QStringLiteral("：") + file.second);
        // The list of lacking files is copied into the action, as the local one is gone when the
        // button is clicked. m_lackingFiles is set only by that click and later makes doShowResult
        // mark the result as incomplete.
        stopStep(lines, {{QStringLiteral("btnGoOnWithout"), QStringLiteral("不含它们继续转换"),
                          [this, lacking] {
                              m_lackingFiles = lacking;
                              m_openProgress->showStopped(QString());
                              doConfirm();
                          }},
                         chooseFilesAction()});
        // The handler hears that the opening goes on, because the user can continue from this page
        // although false is returned.
        endOpening(true);
        return false;
    }
    return true;
}

// Picks one confirm page, hands it the project and only then shows it. Four provinces are
// recognised by their name in ProjectInfo, which wins over the index; the others by provinceIndex,
// so 3 leads to Shandong and an index not listed, such as 5, to the common page.
void ViewYGZMain::doConfirm()
{
    if (!m_project)
        return;
    KTBModel model = m_project->ygzModel();
    const KTBTable infos = viewTable(model, "ProjectInfo");
    const bool hasInfo = !infos.isNull() && infos.recordCount() > 0;
    eViewIndex page = ConfirmCommon;
    if (hasInfo) {
        const QString province = infos.records(0).value(QStringLiteral("Province")).toString();
        if (province == QStringLiteral("北京"))
            page = ConfirmBeijing;
        else if (province == QStringLiteral("重庆"))
            page = ConfirmChongqing;
        else if (province == QStringLiteral("云南"))
            page = ConfirmYunnan;
        else if (province == QStringLiteral("辽宁"))
            page = ConfirmLiaoning;
        else {
            switch (m_project->provinceIndex()) {
            case 6: page = ConfirmHeilongjiang; break;
            case 9: page = ConfirmXinjiang; break;
            case 3: page = ConfirmShandong; break;
            case 8: page = ConfirmGuangdong; break;
            case 7: page = ConfirmGansu; break;
            case 10: page = ConfirmHebei; break;
            case 11: page = ConfirmShanxi; break;
            case 12: page = ConfirmHubei; break;
            default: page = ConfirmCommon; break;
            }
        }
        // Only the chosen page receives the project; the other confirm pages are left as they
        // were.
        switch (page) {
        case ConfirmBeijing: m_confirmBJ->setProject(m_project); break;
        case ConfirmChongqing: m_confirmCQ->setProject(m_project); break;
        case ConfirmYunnan: m_confirmYN->setProject(m_project); break;
        case ConfirmLiaoning: m_confirmLN->setProject(m_project); break;
        case ConfirmHeilongjiang: m_confirmHLJ->setProject(m_project); break;
        case ConfirmXinjiang: m_confirmXJ->setProject(m_project); break;
        case ConfirmShandong: m_confirmSD->setProject(m_project); break;
        case ConfirmGuangdong: m_confirmGD->setProject(m_project); break;
        case ConfirmGansu: m_confirmGS->setProject(m_project); break;
        case ConfirmHebei: m_confirmHB->setProject(m_project); break;
        case ConfirmShanxi: m_confirmSX->setProject(m_project); break;
        case ConfirmHubei: m_confirmHUB->setProject(m_project); break;
        default: m_confirmCommon->setProject(m_project); break;
        }
        setViewIndex(page);
    }
}

// Follows the pattern of doOpenProgress: the step is marked first, so that an ended thread is
// reported as an unfinished calculation, and the work is then queued to the workflow.
void ViewYGZMain::doCalcProgress()
{
    setViewIndex(CalcProgress);
    m_calcProgress->showStopped(QString());
    m_step = Step::Calculating;
    m_workFlow->setProject(m_project);
    if (!m_thread.isRunning()) {
        QMetaObject::invokeMethod(this, "onWorkerEnded", Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(m_workFlow, "doYGZCalc", Qt::QueuedConnection);
}

void ViewYGZMain::doShowResult()
{
    if (!m_project)
        return;
    m_result->setProject(m_project);
    // A result without some of the project's files, units or tables says so on its page, and is
    // not handed on: the host would take its totals for the project's.
    const QStringList lacking = m_lackingFiles + failedUnitLines();
    m_resultLacks.clear();
    if (!lacking.isEmpty()) {
        // Failed entries with a negative id concern no unit. If there are only those and no
        // lacking files, the shorter heading is used, which says nothing about totals.
        bool units = !m_lackingFiles.isEmpty();
        for (const auto &unit : m_workFlow->failedUnits())
            units = units || unit.first >= 0;
        m_resultLacks << (units ? QStringLiteral("营改增转换结果不完整：不含以下单位工程，各表的单项工程与合计只是其余单位工程之和")
                                : QStringLiteral("营改增转换结果不完整"))
                      << lacking;
        // Said only when there is a delegate that would otherwise have received the result.
        if (m_delegate)
            m_resultLacks << QStringLiteral("不完整的结果没有上传");
    }
    // Called for a complete result too, with an empty list.
    m_result->showLacking(m_resultLacks);
    QJsonObject json;
    m_result->writeAnalysisTables(json);
    const QString text = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented));
    if (m_delegate && m_resultLacks.isEmpty())
        m_delegate->onResultReady(text);
    setViewIndex(Result);
    // The models are saved after the page has switched, so the delegate gets its text before
    // anything is written. The regional model can be null and is then skipped.
    KTBModelPersistent(m_project->ygzModel()).saveAs(m_project->ygzModelPath(), 4);
    const KTBModel special = m_project->regionalSpecialModel();
    if (!special.isNull())
        KTBModelPersistent(special).saveAs(m_project->workFolder() + QStringLiteral("/RegionalSpecial.KTB"), 2);
    // The handler gets true only for a complete result.
    if (m_resultShownHandler)
        m_resultShownHandler(m_resultLacks.isEmpty());
    // Reported last, so the result is already on the page and saved when the box appears.
    if (!m_resultLacks.isEmpty())
        reportFailure(m_resultLacks);
}

void ViewYGZMain::doShowFileExtractorPercent(int nPercent)
{
    m_openProgress->setPercent(nPercent);
}

void ViewYGZMain::doShowProjAnalysisPercent(int nPercent)
{
    m_calcProgress->setPercent(nPercent);
}

QString ViewYGZMain::createUuid()
{
    // The text form without braces has 36 characters; taking out the four hyphens leaves 32
    // hexadecimal digits.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-'));
}

// Message for input that can be read in part. With unreadable units alone their own lines serve;
// with files, a common heading and closing line replace those of the unit lines, so only the lines
// between are taken over.
QStringList ViewYGZMain::partlyReadLines() const
{
    const QList<QPair<QString, QString>> files = m_workFlow->unreadableFiles();
    const QStringList units = m_workFlow->unreadableUnitLines();
    if (files.isEmpty())
        return units;
    QStringList lines{units.isEmpty() ? QStringLiteral("以下计价文件无法读取") : QStringLiteral("以下计价文件和单位工程无法读取")};
    for (const auto &file : files)
        lines << (file.first.isEmpty() ? file.second : QFileInfo(file.first).fileName() + QStringLiteral("：") + file.second);
    if (!units.isEmpty())
        lines << units.mid(1, units.size() - 2);
    return lines << QStringLiteral("不含它们继续转换的结果只是其余部分之和；如需完整结果，请修复后重新选择");
}

// One line for each failed entry: the unit's name and the reason, or the reason alone when the id
// is negative, the node is not found or it has no name.
QStringList ViewYGZMain::failedUnitLines() const
{
    QStringList lines;
    const KTBTable nodes = m_project ? viewTable(m_project->ygzModel(), "BidNode") : KTBTable();
    for (const auto &unit : m_workFlow->failedUnits()) {
        const KTBRecord node = unit.first >= 0 && !nodes.isNull()
                                   ? nodes.locate(QStringLiteral("BidNodeID"), unit.first)
                                   : KTBRecord();
        const QString name = node.isNull() ? QString() : node.asString(QStringLiteral("NodeName"));
        lines << (name.isEmpty() ? unit.second : name + QStringLiteral("：") + unit.second);
    }
    return lines;
}
