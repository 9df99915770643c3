/*
 * Gives each file to be opened its own comparison controller and shows how far it has come. A
 * project id ties the parts together: it is the controller's key in the data source's map and the
 * uuid of its row, so progress reports and finish signals find their row through it. start() fills
 * the rows and launches the controllers; after that the page only reacts to what they report,
 * until the row data says that all have finished. The data source has to be set before start(),
 * which otherwise returns at once.
 */
#include "kdiffopenfileprogressview.h"

#include "kcompareprogressview.h"
#include "kcompareprogressviewktbdata.h"
#include "kdiffdatasource.h"
#include "kdiffdialogs.h"
#include "kcompareresources.h"
#include "ui_kdiffopenfileprogressview.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"

#include <QDebug>
#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

KDiffOpenFileProgressView::KDiffOpenFileProgressView(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::KDiffOpenFileProgressView)
    , m_data(new KCompareProgressViewKtbData(nullptr))
{
    kcompare::initResources();
    m_ui->setupUi(this);
    m_view = new KCompareProgressView(nullptr, false);
    m_view->setDataSource(m_data);
    m_view->reload();
    auto *layout = new QVBoxLayout(m_ui->widgetProgress);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &KDiffOpenFileProgressView::slot_onCancel);
}

KDiffOpenFileProgressView::~KDiffOpenFileProgressView()
{
    delete m_ui;
    // The list goes with the form's widgets; the data after it, since the list reads it.
    delete m_data;
}

void KDiffOpenFileProgressView::start()
{
    if (!m_source)
        return;
    m_finishedReported = false;
    // Without a row no worker would ever report: the page would wait for nothing.
    if (!m_source->modelError().isEmpty()) {
        fail(m_source->modelError());
        return;
    }
    m_data->init(m_source);
    m_view->setDataSource(m_data);
    m_view->reload();
    // No rows is a failure, not an early finish. With two skipped paths the message has three
    // lines: the heading, then one line for each path.
    if (m_data->count() == 0) {
        QStringList skipped;
        for (const QString &path : m_source->skippedFiles())
            skipped << QDir::toNativeSeparators(path);
        // One path a line: the box does not wrap its text.
        fail(QStringLiteral("找不到要打开的文件：\n%1").arg(skipped.join(QLatin1Char('\n'))));
        return;
    }
    for (int i = 0; i < m_data->count(); ++i) {
        const QString path = m_data->filePath(i);
        auto *controller = new KCompareController(nullptr);
        controller->setOpenObserver(this);
        connect(controller, &KCompareController::sig_openFinished, this, &KDiffOpenFileProgressView::slot_onOpenFinished);
        const QString id = controller->dataSource()->getProjID();
        m_source->controllers().insert(id, controller);
        m_data->setUuid(i, id);
        // Opened last, because a controller may report as soon as it runs: onProgress drops an id
        // that is not in the map yet, and slot_onOpenFinished could not find the row.
        controller->openCompareFile(path);
    }
}

void KDiffOpenFileProgressView::onProgress(const QString &projectId, int value)
{
    if (!m_source || m_source->controllers().isEmpty() || !m_source->controllers().contains(projectId))
        return;
    for (int i = 0; i < m_data->count(); ++i) {
        if (m_data->uuid(i) == projectId) {
            m_data->setPercent(i, value);
            m_view->updateRow(i);
            return;
        }
    }
}

// Marks the row finished whatever nErr says, so that a failed file does not hold up the end of the
// run. In a direct call, without a signal, sender() is null and only the check for the end is
// made.
void KDiffOpenFileProgressView::slot_onOpenFinished(int nErr)
{
    qDebug().noquote() << QStringLiteral("slot_onOpenFinished ") + QString::number(nErr);
    if (QObject *from = sender()) {
        QString id;
        if (m_source) {
            const KDiffDataSource::ControllerMap &controllers = m_source->controllers();
            for (auto it = controllers.cbegin(); it != controllers.cend(); ++it)
                if (it.value() == from) {
                    id = it.key();
                    break;
                }
        }
        // An unknown sender must not mark a row that has not started (its uuid is empty).
        const int row = id.isEmpty() ? -1 : m_data->indexOfUuid(id);
        if (row >= 0) {
            m_data->setFinished(row, true);
            m_data->setError(row, nErr);
            // Shown at once, so a failed file's warning does not wait for another report.
            m_view->updateRow(row);
        }
    }
    if (m_onFinished && !m_finishedReported && m_data->isAllFinished()) {
        // Set before the callback, which may itself call start(): set afterwards, the flag would
        // undo the reset made there.
        m_finishedReported = true;
        m_onFinished();
    }
}

void KDiffOpenFileProgressView::fail(const QString &why)
{
    qWarning().noquote() << "comparison open:" << why;
    KDiffQuestionDlg::inform(why);
    if (m_onFailed)
        m_onFailed();
}

void KDiffOpenFileProgressView::slot_onCancel()
{
    if (m_onCancel)
        m_onCancel();
}
