#include "kdiffcmpcalcprogressview.h"

#include "kcompareprojitem.h"
#include "kcompareresources.h"
#include "kdiffdatasource.h"
#include "kdiffdialogs.h"
#include "kdiffeditprojview.h"
#include "projeditview.h"
#include "ui_kcompareprojitem.h"
#include "ui_kdiffcmpcalcprogressview.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"
#include "process/kfilefaults.h"

#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

KDiffCmpCalcProgressView::KDiffCmpCalcProgressView(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::KDiffCmpCalcProgressView)
{
    kcompare::initResources();
    m_ui->setupUi(this);
    m_view = new ProjEditView(m_ui->widgetClient, 1);
    m_view->setStyleSheet(QStringLiteral("QScrollArea{border:0px solid lightgray;}"));
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_ui->widgetClient->setLayout(layout);
    m_data = new KDiffEditProjViewKtbData(nullptr);
    connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &KDiffCmpCalcProgressView::slot_doCancel);
}

KDiffCmpCalcProgressView::~KDiffCmpCalcProgressView()
{
    // The cards read the project data: they go first.
    delete m_view;
    delete m_ui;
    delete m_data;
}

void KDiffCmpCalcProgressView::reload()
{
    if (!m_source)
        return;
    m_data->setModel(m_source);
    m_view->setDataSource(m_data);
    m_view->refresh();
}

void KDiffCmpCalcProgressView::startCalc()
{
    if (!m_source)
        return;
    m_finishReported = false;
    m_retryAsked = false;
    m_failures.clear();
    m_source->setFailedProjects({});
    // The projects' marks live in the model: those of a start before (a failed one) must not end
    // this one when its first project is done.
    for (int p = 0; p < m_data->projCount(); ++p) {
        m_data->setProjFinished(p, false);
        m_data->setProjPercent(p, 0);
    }
    m_source->forEachController([this](KCompareController *controller) { startController(controller); });
    m_calculating = true;
    m_ui->lblInfo->setText(QStringLiteral("正在计算..."));
}

void KDiffCmpCalcProgressView::startController(KCompareController *controller)
{
    connect(controller, &KCompareController::sig_workFinished, this, &KDiffCmpCalcProgressView::slot_doCompreEnd);
    connect(controller, &KCompareController::sig_openFinished, this, &KDiffCmpCalcProgressView::slot_onQueryFinished);
    controller->setOpenObserver(this);
    controller->setCalcObserver(this);
    // The comparison's results go to the service as the chain's last step.
    controller->setUploadAfterCalc(true);
    controller->queryData();
}

void KDiffCmpCalcProgressView::onProgress(const QString &projectId, int value)
{
    qDebug().noquote() << projectId + QStringLiteral("---") + QString::number(value);
    if (!m_source || m_source->controllers().isEmpty() || !m_source->controllers().contains(projectId))
        return;
    const int proj = m_data->indexOfCtrlUUID(projectId);
    if (proj < 0)
        return;
    m_data->setProjPercent(proj, value);
    m_view->refreshProj(proj);
}

void KDiffCmpCalcProgressView::slot_doCompreEnd(int nErr) { projectEnded(sender(), nErr); }

void KDiffCmpCalcProgressView::slot_onQueryFinished(int nErr)
{
    // Success here is only the open step's; the calculation goes on.
    if (nErr != 0)
        projectEnded(sender(), nErr);
}

void KDiffCmpCalcProgressView::projectEnded(QObject *from, int error)
{
    if (m_cancelled || !from)
        return;
    QString key;
    if (m_source) {
        const KDiffDataSource::ControllerMap &controllers = m_source->controllers();
        for (auto it = controllers.cbegin(); it != controllers.cend(); ++it)
            if (it.value() == from) {
                key = it.key();
                break;
            }
    }
    const int proj = key.isEmpty() ? -1 : m_data->indexOfCtrlUUID(key);
    if (proj >= 0) {
        m_data->setProjFinished(proj, true);
        if (error != 0) {
            m_failures.insert(key, error);
            // The results leave it out, as the box says.
            m_source->setFailedProjects(m_failures.keys());
            showFailure(proj);
        } else if (KCompareProjItem *card = m_view->card(proj)) {
            card->ui->label_4->setText(QStringLiteral("计算完成"));
        }
    }
    if (m_finishReported || !m_data->allProjsFinished())
        return;
    m_finishReported = true;
    m_calculating = false;
    m_ui->lblInfo->setText(QStringLiteral("计算结束"));
    // A failed project must not pass for a result: the user hears of it before the results.
    if (!m_failures.isEmpty()) {
        // Named in the projects' order; the failures are kept by controller id.
        QStringList names;
        // A project whose file could not be read: the unit and the reason, by the file's name.
        QStringList faults;
        bool serviceAway = false;
        bool unreadable = false;
        for (int proj = 0; proj < m_data->projCount(); ++proj) {
            const QString key = m_data->projCtrlUUID(proj);
            const auto failure = m_failures.constFind(key);
            if (failure == m_failures.cend())
                continue;
            names << m_data->projTitle(proj);
            serviceAway = serviceAway || failure.value() == kServiceAwayError;
            unreadable = unreadable || failure.value() == kUnreadableDataError;
            if (failure.value() != kUnreadableDataError && kce5::isFileFault(failure.value())) {
                const KCompareController *controller = m_source->controllers().value(key);
                const QString file = QFileInfo(m_source->projectFile(key)).fileName();
                const QString why = kce5::faultSentence(failure.value(), controller ? controller->dataSource()->faultDetail() : QString());
                faults << (file.isEmpty() ? why : file + QStringLiteral("：") + why);
            }
        }
        QString message = QStringLiteral("%1 计算失败").arg(names.join(QStringLiteral("、")));
        if (serviceAway)
            message += QStringLiteral("\n无法连接科尔万指标服务");
        else if (!faults.isEmpty())
            message += QLatin1Char('\n') + faults.join(QLatin1Char('\n'));
        else if (unreadable)
            message += QStringLiteral("\n工程数据读取失败，请检查计价文件是否损坏");
        // With no project left there is no result to show: the user starts again from the projects.
        message += !allFailed()   ? QStringLiteral("\n对比结果中没有其指标")
                   : serviceAway ? QStringLiteral("\n没有可对比的指标，请检查网络连接后重试")
                                 : QStringLiteral("\n没有可对比的指标");
        // Nothing came from the service: the same start can go again from the box.
        if (allFailed() && serviceAway)
            m_retryAsked = KDiffQuestionDlg::retryOrClose(message) == 1;
        else
            KDiffQuestionDlg::inform(message);
    }
    if (m_onFinished)
        m_onFinished();
}

bool KDiffCmpCalcProgressView::allFailed() const
{
    return m_source && !m_failures.isEmpty() && m_failures.size() >= m_source->controllers().size();
}

void KDiffCmpCalcProgressView::showFailure(int proj)
{
    KCompareProjItem *card = m_view->card(proj);
    if (!card)
        return;
    card->ui->label_4->setText(QStringLiteral("计算失败"));
    card->ui->label_4->setStyleSheet(QStringLiteral("color: rgb(255, 51, 51);"));
}

void KDiffCmpCalcProgressView::cancelAll()
{
    m_cancelled = true;
    if (m_source)
        m_source->cancelAll();
}

void KDiffCmpCalcProgressView::slot_doCancel()
{
    m_closeConfirmed = false;
    if (KDiffEndDlg::ask() != 1)
        return;
    cancelAll();
    m_closeConfirmed = true;
    Q_EMIT sig_calcEnd();
}

bool KDiffCmpCalcProgressView::confirmClose()
{
    if (m_closeConfirmed)
        return true;
    if (KDiffEndDlg::ask() != 1)
        return false;
    cancelAll();
    return true;
}
