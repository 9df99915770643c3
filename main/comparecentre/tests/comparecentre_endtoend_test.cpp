// One comparison from the open dialog to the result address: the program's configuration points
// at the stand-in, the job owner runs the pricing library's comparison jobs on three generated
// files, the centre's panels follow them and the user confirms names, picks a category and starts.
#include "comparecentreapptestsupport.h"
#include "ktestsupport.h"
#include "kmxcharttestsupport.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "flows/kopenprojfile.h"
#include "kdiffdialoganswer.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kuserinput.h"
#include "shell/readconfigfile.h"

#include "service/kactionservice.h"

#include "kpricingcomparetab.h"
#include "kpricingfixtures.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparecentre_endtoend_test {

namespace {

bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

// The process's folders stay inside the test: run-time, configuration and temporary files.
QTemporaryDir &privateRoot()
{
    static QTemporaryDir dir;
    return dir;
}

void startApplication()
{
    qputenv("XDG_RUNTIME_DIR", privateRoot().path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (privateRoot().path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (privateRoot().path() + QStringLiteral("/data")).toUtf8());
    qputenv("TMPDIR", privateRoot().path().toUtf8());
    charttest::initApplication();
    g_strAppPath = QStringLiteral(KMX_BIN);
    g_strLogPathFileName = privateRoot().path() + QStringLiteral("/kmx.log");
    g_strConfigFileName = privateRoot().path() + QStringLiteral("/config.ini");
    if (!g_pNoticeBoard)
        g_pNoticeBoard = new NoticeBoard;
}

using ktest::answerFileDialog;

} // namespace

TEST(CompareCentreToResultAddressEndToEnd, ThreeFilesAreComparedAndTheResultAddressIsRelayed)
{
    KWebServiceStandin standin;
    // The program's start-up: configuration, network check, the user's log-in and the categories.
    ASSERT_NO_FATAL_FAILURE(centreapptest::startOnTheStandinsPages(standin));

    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    KOpenProjFile opener;
    g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    QTemporaryDir files;
    const QStringList names{QStringLiteral("a.KCE5"), QStringLiteral("b.KCE5"), QStringLiteral("c.KCE5")};
    for (const QString &n : names)
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), files.filePath(n)));
    kflows::setStoredFolder(0, files.path());

    // The main window's part: a page for the comparison, then the first file handed to it.
    std::unique_ptr<KMXCompareCenterWidget> centre;
    QObject page;
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_openCompareFileOk, &page,
                     [&](const QString &win, const QString &job, const QString &file, int count) {
                         centre = std::make_unique<KMXCompareCenterWidget>(win, nullptr);
                         centre->resize(990, 574);
                         centre->show();
                         Q_EMIT g_pNoticeBoard->sig_startCompareProjThread(win, job, file, count);
                     });
    // A failure dialog is answered and recorded, never waited for.
    QStringList dialogs;
    kdiff::setAnswerHook([&](QDialog *d) {
        if (auto *dlg = qobject_cast<KMXHXDBConfirmDlg *>(d))
            dialogs << dlg->askTitle()->text();
        return 1;
    });
    QSignalSpy templates(g_pNoticeBoard, &NoticeBoard::sig_startGetCompareTemplate);
    QSignalSpy results(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
    QSignalSpy failures(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError);

    answerFileDialog(names);
    opener.slot_openCompareFile();
    ASSERT_TRUE(centre);
    const QString win = centre->compareWinId();
    KMXFirstPanelWidget *first = centre->firstPanel();
    ASSERT_EQ(first->states().size(), 3);

    // Each job opens and reads its file on its own thread; the rows finish with its data.
    auto allOpened = [&] {
        const auto s = first->states();
        return std::all_of(s.cbegin(), s.cend(), [](int v) { return v == KMXFirstPanelWidget::Opened; });
    };
    ASSERT_TRUE(waitFor([&] { return allOpened() || !failures.isEmpty(); }));
    ASSERT_TRUE(failures.isEmpty()) << failures.at(0).at(3).toInt();
    const QStringList ids = first->states().keys();
    const KThreadDataHash *records = g_pMapCompareThreadData->value(win);
    ASSERT_TRUE(records);
    for (const QString &id : ids) {
        const KKCEFileData *file = records->value(id)->fileDatas.cbegin().value();
        KMXProcessItem *row = first->panel()->item(id);
        EXPECT_EQ(row->projectName(), file->projectName);
        EXPECT_EQ(row->floorArea(), kpricing::kBuildArea);
    }
    // One sample three times: the same name twice is refused until the user renames.
    EXPECT_FALSE(centre->startButton()->isEnabled());
    first->panel()->item(ids.at(1))->nameField()->editor()->setText(QStringLiteral("二号工程"));
    first->panel()->item(ids.at(2))->nameField()->editor()->setText(QStringLiteral("三号工程"));
    // A job says its file opened twice, at the query's last step and at its own end; the later
    // word may come once the user has renamed the row, and must leave the name typed (else two
    // rows of one name again, and Start refused).
    for (const QString &id : ids)
        Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(win, id, 1, 100);
    EXPECT_EQ(first->panel()->item(ids.at(1))->projectName().toStdString(), "二号工程");
    EXPECT_EQ(first->panel()->item(ids.at(2))->projectName().toStdString(), "三号工程");

    // The category from the selector's list, then Start.
    ASSERT_NO_FATAL_FAILURE(kpricing::chooseCategory(centre->categorySelector(), QStringLiteral("住宅")));
    ASSERT_TRUE(centre->startButton()->isEnabled());
    centre->startButton()->click();

    ASSERT_EQ(templates.count(), 3);
    QStringList asked;
    for (const QList<QVariant> &t : templates) {
        EXPECT_EQ(t.at(0).toString(), win);
        asked << t.at(1).toString();
    }
    EXPECT_EQ(asked, ids); // the order added
    EXPECT_EQ(centre->currentPage(), 1);
    EXPECT_EQ(records->value(ids.at(1))->matchResult->name, QStringLiteral("二号工程"));
    EXPECT_EQ(records->value(ids.at(0))->matchResult->categorycode2, QStringLiteral("101001"));

    // The frame follows the calculation until the comparison is registered.
    ASSERT_TRUE(waitFor([&] { return results.count() == 1 || !failures.isEmpty() || !dialogs.isEmpty(); }, ktest::kEventWaitMs));
    ASSERT_TRUE(failures.isEmpty()) << "step " << failures.at(0).at(2).toInt() << ", error " << failures.at(0).at(3).toInt()
                                    << ", " << standin.requests(QStringLiteral("api/ndb!commonpbsdata.do")).size()
                                    << " template requests";
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(standin.requests(QStringLiteral("api/ndb!commonpbsdata.do")).size(), 3);
    EXPECT_EQ(centre->calculateFrame()->finishedProjectIds(), ids);
    const QList<KWsRecordedRequest> posts = standin.requests(QStringLiteral("api/ndb!insertCompareProjids.do"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.front().body.formValue("projids"), ids.join(QLatin1Char('_')));
    EXPECT_EQ(posts.front().body.formValue("compareid"), win);
    EXPECT_EQ(results.at(0).at(0).toString(), win);
    EXPECT_EQ(results.at(0).at(1).toString(), standin.productUrl()
                                                  + QStringLiteral("mci/mci-compare!compareResult.do?tenantid=t-1&compareid=")
                                                  + win);

    // The page closes: its jobs end and go with their records.
    Q_EMIT g_pNoticeBoard->sig_quitCompareThread(win);
    const QHash<QString, QThread *> threads = g_mapCompareThread.value(win);
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(threads.cbegin(), threads.cend(), [](QThread *t) { return !t || t->isFinished(); });
    }));
    centre.reset();
    kdiff::setAnswerHook({});
    opener.deleteFinishedComparisons();
    EXPECT_FALSE(g_pMapCompareThreadData->contains(win));
    g_lstDelThreadID.clear();
    g_pUserInfo->clear();
}

} // namespace comparecentre_endtoend_test
