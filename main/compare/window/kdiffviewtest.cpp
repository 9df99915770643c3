/*
 * Builds four stacked pages over one data source and moves between them on callbacks from the
 * pages. openFiles() starts the opening page; when that finishes, the opened projects are written
 * to the source and the editing page appears. Its run handler starts the calculation, whose end
 * fills the result page, or leads back to editing if everything failed. Each step writes and saves
 * the source before the next page reads it. Where the flow ends the window itself, sig_closed goes
 * out before close(), so that a host can end with it.
 */
#include "kdiffviewtest.h"

#include "kdiffcmpcalcprogressview.h"
#include "kdiffdatasource.h"
#include "kdiffdialogs.h"
#include "kdiffeditprojview.h"
#include "kcompareprogressviewktbdata.h"
#include "kdiffopenfileprogressview.h"
#include "kdiffresultview.h"

#include "compare/kcompareprogress.h"
#include "modal/kmodal.h"

#include <QHBoxLayout>
#include <QMap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// One hook serves all windows. It is returned by reference so that the setter and the open slot
// work on the same object, which is created on first use.
KDiffViewTest::OpenFilesHook &openFilesHook()
{
    static KDiffViewTest::OpenFilesHook hook;
    return hook;
}

} // namespace

KDiffViewTest::KDiffViewTest(QWidget *parent, bool showTestBar)
    : QWidget(parent)
    , m_showTestBar(showTestBar)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Created before the pages, which are handed this pointer below.
    m_source = new KDiffDataSource(this);
    setupForm();
    if (!m_showTestBar)
        m_testBar->hide();
    connect(m_test, &QPushButton::clicked, this, &KDiffViewTest::slot_onTest);
    connect(m_next, &QPushButton::clicked, this, &KDiffViewTest::slot_onNext);
    connect(m_pre, &QPushButton::clicked, this, &KDiffViewTest::slot_onPre);

    // The order of the addWidget() calls gives the page indexes that Next and Previous step
    // through: open 0, edit 1, calculate 2, result 3.
    m_stack = new QStackedLayout;
    m_openPage = new KDiffOpenFileProgressView(m_client);
    m_openPage->setCancelCallback([this] { onCancelRequest(); });
    m_openPage->setFinishedCallback([this] { onFilesOpened(); });
    m_openPage->setFailedCallback([this] { onOpenFailed(); });
    m_stack->addWidget(m_openPage);

    m_editPage = new KDiffEditProjView(this);
    m_editPage->setRunHandler([this] { onStartCalculation(); });
    // Adding files while editing takes the same path as the Open button, so it passes through the
    // opening page again.
    m_editPage->setAddHandler([this] { slot_onOpen(); });
    m_editPage->setDataSource(m_source);
    m_editPage->refresh();
    m_stack->addWidget(m_editPage);

    m_calcPage = new KDiffCmpCalcProgressView(m_client);
    m_calcPage->setDataSource(m_source);
    m_calcPage->setFinishedCallback([this] { onCalculationFinished(); });
    m_stack->addWidget(m_calcPage);
    // Apart from the finished callback, which leads to the results, this signal ends the whole
    // window.
    connect(m_calcPage, &KDiffCmpCalcProgressView::sig_calcEnd, this, &KDiffViewTest::slot_onCalcEnd);

    m_resultPage = new KDiffResultView(m_client);
    m_stack->addWidget(m_resultPage);

    auto *clientLayout = new QVBoxLayout(m_client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    clientLayout->addLayout(m_stack);
    connect(m_open, &QPushButton::clicked, this, &KDiffViewTest::slot_onOpen);
}

KDiffViewTest::~KDiffViewTest()
{
    // The pages go first: they hold the data source, which goes with the window after them.
    delete m_resultPage;
    delete m_calcPage;
    delete m_editPage;
    delete m_openPage;
    // As a child it would be deleted with the window anyway; deleting it here fixes its place
    // after the pages.
    delete m_source;
}

void KDiffViewTest::setupForm()
{
    setObjectName(QStringLiteral("KDiffViewTest"));
    setWindowTitle(QStringLiteral("KDiffViewTest"));
    resize(575, 405);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("widgetClient"));
    // The stretch of 1 gives the pages all the height that the fixed 60 pixels of the test bar
    // leave.
    outer->addWidget(m_client, 1);
    m_testBar = new QWidget(this);
    m_testBar->setObjectName(QStringLiteral("widget"));
    m_testBar->setFixedHeight(60);
    m_testBar->setAttribute(Qt::WA_StyledBackground);
    // The selector names the bar, so the colour does not spread to the buttons inside it.
    m_testBar->setStyleSheet(QStringLiteral("QWidget#widget { background-color: rgb(170, 255, 255); }"));
    auto *row = new QHBoxLayout(m_testBar);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto button = [this, row](const char *name, const QString &text) {
        auto *b = new QPushButton(text, m_testBar);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        return b;
    };
    m_open = button("pushButton_Open", QStringLiteral("打开"));
    m_test = button("pushButton_Test", QStringLiteral("测试"));
    m_pre = button("pushButtonPre", QStringLiteral("Previous"));
    m_next = button("pushButton_Next", QStringLiteral("Next"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addWidget(m_testBar);
}

QString KDiffViewTest::openFileFilter()
{
    // The file system is case-sensitive here: a lower-case extension is the same project kind.
    return QStringLiteral("*.KCE4 *.KHN4 *.KFJ4 *.KCE5 *.kce4 *.khn4 *.kfj4 *.kce5");
}

void KDiffViewTest::setOpenFilesHook(OpenFilesHook hook)
{
    openFilesHook() = std::move(hook);
}

void KDiffViewTest::openFiles(const QStringList &paths)
{
    m_source->clearOpenFiles();
    m_source->addOpenFiles(paths);
    m_stack->setCurrentWidget(m_openPage);
    // The page receives the source once the new paths are in it, and before start() sets it
    // working.
    m_openPage->setDataSource(m_source);
    m_openPage->start();
}

// Only asks; closing is left to the caller. A running calculation puts its own question, in any
// other state the general one is asked, where 1 means yes.
bool KDiffViewTest::confirmClose()
{
    if (m_stack->currentWidget() == m_calcPage && m_calcPage->isCalculating())
        return m_calcPage->confirmClose();
    return KDiffQuestionDlg::ask(QStringLiteral("是否关闭?"), QString(), QString()) == 1;
}

void KDiffViewTest::slot_onTest()
{
    gTestCompare();
}

void KDiffViewTest::slot_onNext()
{
    // Wraps round: from the last of four pages, (3 + 1) % 4 = 0. Only the visible page changes;
    // none of its work is started.
    m_stack->setCurrentIndex((m_stack->currentIndex() + 1) % m_stack->count());
}

void KDiffViewTest::slot_onPre()
{
    // The count is added first because -1 % 4 is -1 in C++; from page 0 this gives (0 + 4 - 1) % 4
    // = 3.
    m_stack->setCurrentIndex((m_stack->currentIndex() + m_stack->count() - 1) % m_stack->count());
}

void KDiffViewTest::slot_onOpen()
{
    const QStringList files = openFilesHook() ? openFilesHook()(this, openFileFilter())
                                              : kmodal::getOpenFileNames(this, QString(), QString(), openFileFilter());
    // An empty list means the dialog was cancelled: the current page stays as it is.
    if (!files.isEmpty())
        openFiles(files);
}

void KDiffViewTest::slot_onCalcEnd()
{
    Q_EMIT sig_closed();
    close();
}

void KDiffViewTest::onCancelRequest()
{
    if (KDiffQuestionDlg::ask(QStringLiteral("是否取消?"), QString(), QString()) != 1)
        return;
    m_source->cancelAll();
    Q_EMIT sig_closed();
    close();
}

void KDiffViewTest::onOpenFailed()
{
    // Files added to projects already opened: back to them. Otherwise the window has nothing to
    // show and ends, as a cancel does.
    if (!m_source->modelError().isEmpty() || m_source->projectIds().isEmpty()) {
        Q_EMIT sig_closed();
        close();
        return;
    }
    m_stack->setCurrentWidget(m_editPage);
}

void KDiffViewTest::onFilesOpened()
{
    // A file that could not be opened takes no part; the user hears why before the editing page,
    // since its row's warning goes with the open page.
    // Files failed for different reasons are named under each their own.
    KCompareProgressViewKtbData *rows = m_openPage->progressData();
    // Keeps the reasons in the order they first occur, which the map, sorted by key, would lose.
    // If a and c fail for X and b for Y, the message reads "a、c", X, "b", Y, each on its own line.
    QStringList reasons;
    QMap<QString, QStringList> failed;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->isError(i)) {
            const QString why = rows->errorText(i);
            if (!reasons.contains(why))
                reasons << why;
            failed[why] << rows->name(i);
        }
    if (!reasons.isEmpty()) {
        QStringList lines;
        for (const QString &why : qAsConst(reasons)) {
            const QStringList names = failed.value(why);
            // The file's name on a line of its own, its reason below (the box wraps what is wider).
            lines << names.join(QStringLiteral("、")) + QLatin1Char('\n') + why;
        }
        KDiffQuestionDlg::inform(lines.join(QLatin1Char('\n')));
    }
    m_source->writeOpenedProjects();
    m_source->save();
    m_stack->setCurrentWidget(m_editPage);
    m_editPage->setDataSource(m_source);
    m_editPage->refresh();
}

void KDiffViewTest::onStartCalculation()
{
    m_stack->setCurrentWidget(m_calcPage);
    // The source is prepared and saved before the page takes it, and reload() comes before
    // startCalc(), so the run starts on rows built from the prepared state.
    m_source->prepareCalculation();
    m_source->save();
    m_calcPage->setDataSource(m_source);
    m_calcPage->reload();
    m_calcPage->startCalc();
}

void KDiffViewTest::onCalculationFinished()
{
    // Nothing was calculated: no result page of zeros; the projects stay for another start, which
    // goes at once when the user asked for it again.
    if (m_calcPage->allFailed()) {
        m_stack->setCurrentWidget(m_editPage);
        m_editPage->refresh();
        // Queued, because this runs inside the calculation page's finished callback: a direct call
        // would start the next run before the last one has returned.
        if (m_calcPage->retryAsked())
            QMetaObject::invokeMethod(this, &KDiffViewTest::onStartCalculation, Qt::QueuedConnection);
        return;
    }
    m_source->writeMatchResults();
    m_source->writeTemplates();
    m_source->writeBillItems();
    m_source->save();
    // The page is filled before it is shown, so old or empty results do not flash up.
    m_resultPage->setDataSource(m_source);
    m_resultPage->refresh();
    m_stack->setCurrentWidget(m_resultPage);
    // Reached only after a calculation with results; the way back to editing above does not call
    // it.
    if (m_onFinished)
        m_onFinished();
}
