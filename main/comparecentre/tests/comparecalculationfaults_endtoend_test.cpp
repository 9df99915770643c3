// The comparison centre's calculation page when a step fails, through the pricing library's real
// comparison jobs on generated files against the stand-in: the template service answering 500, a
// web page or closing the connection, the upload refused with the service's words or because
// another account holds the project, and the service gone. The failing project's row and the box
// name the file and say what failed and why; nothing says the network is down when the service
// answered.
#include "comparecentreapptestsupport.h"
#include "kmxcharttestsupport.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "flows/kopenprojfile.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kdiffdialoganswer.h"
#include "kuserinput.h"

#include "service/kactionservice.h"

#include "kpricingcomparetab.h"
#include "kpricingfixtures.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparecalculationfaults_endtoend_test {

namespace {

using centreapptest::waitFor;
using ktest::answerFileDialog;

const QString kRetry = QStringLiteral("请确认网络连接正常后重试\n仍然失败请联系客服");

struct Seen {
    QString title, description; // the box
    bool retry = false;         // it offers 重试 and 关闭
    QStringList files, rows;    // each failed project's file and its row, in the order started
};

// Another account's project under the id, as that account uploaded it: the stand-in then refuses
// anyone else's upload of it.
void uploadAsAnotherAccount(KWebServiceStandin &standin, const QString &id)
{
    const QJsonObject single{{"Data", QJsonArray{QJsonObject{{"mcisingleprojid", id}, {"tenantid", "t-other"}, {"name", "别人的工程"}}}}};
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(standin.productUrl() + QStringLiteral("api/ndb!insertSingleProj.do")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(
        manager.post(request, "UpdateContent=" + QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(single).toJson(QJsonDocument::Compact)))));
    EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(standin.ownerOf(id), QStringLiteral("t-other"));
}

// Two copies of the sample in a centre, as 横向对比 opens them: opened, the second named apart, a
// category chosen, the start button ready. The answers to its boxes and the jobs' threads end with
// it.
struct OpenedPair {
    std::unique_ptr<KOpenProjFile> opener;
    QTemporaryDir files;
    std::unique_ptr<KMXCompareCenterWidget> centre;
    QObject page;
    QString win;
    QStringList ids;

    void open()
    {
        g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
        opener = std::make_unique<KOpenProjFile>();
        g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
        const QStringList names{QStringLiteral("a.KCE5"), QStringLiteral("b.KCE5")};
        for (const QString &n : names)
            ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), files.filePath(n)));
        kflows::setStoredFolder(0, files.path());
        QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_openCompareFileOk, &page,
                         [this](const QString &window, const QString &job, const QString &file, int count) {
                             centre = std::make_unique<KMXCompareCenterWidget>(window, nullptr);
                             centre->resize(990, 574);
                             centre->show();
                             Q_EMIT g_pNoticeBoard->sig_startCompareProjThread(window, job, file, count);
                         });
        answerFileDialog(names);
        opener->slot_openCompareFile();
        ASSERT_TRUE(centre) << "no centre";
        win = centre->compareWinId();
        KMXFirstPanelWidget *first = centre->firstPanel();
        auto allOpened = [&] {
            const auto s = first->states();
            return s.size() == 2 && std::all_of(s.cbegin(), s.cend(), [](int v) { return v == KMXFirstPanelWidget::Opened; });
        };
        ASSERT_TRUE(waitFor(allOpened));
        ids = first->states().keys();
        first->panel()->item(ids.at(1))->nameField()->editor()->setText(QStringLiteral("二号工程"));
        kpricing::chooseCategory(centre->categorySelector(), QStringLiteral("住宅"));
        ASSERT_TRUE(centre->startButton()->isEnabled());
    }

    ~OpenedPair()
    {
        if (centre) {
            Q_EMIT g_pNoticeBoard->sig_quitCompareThread(win);
            const QHash<QString, QThread *> threads = g_mapCompareThread.value(win);
            EXPECT_TRUE(waitFor([&] { return std::all_of(threads.cbegin(), threads.cend(), [](QThread *t) { return !t || t->isFinished(); }); }));
        }
        centre.reset();
        kdiff::setAnswerHook({});
        if (opener)
            opener->deleteFinishedComparisons();
        g_lstDelThreadID.clear();
    }
};

// Two copies of the sample compared, started with `beforeStart` (and `withIds`, given the two
// jobs' ids) setting the fault up; what the page shows once the box has come.
Seen compareWithFault(KWebServiceStandin &standin, const std::function<void()> &beforeStart,
                      const std::function<void(const QStringList &)> &withIds = {})
{
    Q_UNUSED(standin);
    Seen seen;
    int boxes = 0;
    OpenedPair pair;
    kdiff::setAnswerHook([&](QDialog *d) {
        if (auto *dlg = qobject_cast<KMXHXDBConfirmDlg *>(d)) {
            ++boxes;
            seen.title = dlg->askTitle()->text();
            seen.description = dlg->askDesc()->text();
            seen.retry = dlg->okButton()->objectName() == QLatin1String("retryButton") && !dlg->cancelButton()->isHidden();
        }
        // 关闭: the rows stay as the failure left them.
        return 0;
    });
    pair.open();
    if (::testing::Test::HasFatalFailure())
        return seen;
    beforeStart();
    if (withIds)
        withIds(pair.ids);
    pair.centre->startButton()->click();
    EXPECT_TRUE(waitFor([&] { return boxes > 0; }, ktest::kEventWaitMs));
    EXPECT_EQ(boxes, 1);
    for (const QString &id : pair.ids) {
        KMXProcessItem *row = pair.centre->calculateFrame()->panel()->item(id);
        if (row && row->hasError()) {
            seen.rows << row->errorMessageLabel()->text();
            seen.files << g_mapCompareFullFileNames.value(pair.win).value(id);
        }
    }
    return seen;
}

} // namespace

TEST(EveryFaultNamedTrulyCompareCalculationEndToEnd, EachFailedStepNamesTheFileAndSaysWhatTheServiceAnsweredOrThatItDidNot)
{
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(centreapptest::startOnTheStandinsPages(standin));

    const QString templates = QStringLiteral("api/ndb!commonpbsdata.do");
    const QString template500 = QStringLiteral("读取指标模板失败，无法计算");
    const QString upload = QStringLiteral("上传计算结果失败，无法对比");
    const struct {
        const char *what;
        std::function<void()> fault;
        QString title, row, why;
        std::function<void(const QStringList &)> faultOfIds;
    } cases[] = {
        {"the templates answer 500", [&] { standin.scriptFault(templates, KWebServiceStandin::Fault::Http500, 4); }, template500,
         QStringLiteral("读取指标模板失败"), QStringLiteral("服务返回了错误（HTTP 500）")},
        {"the templates answer a web page", [&] { standin.scriptFault(templates, KWebServiceStandin::Fault::Html, 4); }, template500,
         QStringLiteral("读取指标模板失败"), QStringLiteral("服务返回了一个网页，而不是数据")},
        // Qt sends a request again once when the connection closes before the reply.
        {"the connection closes", [&] { standin.scriptFault(templates, KWebServiceStandin::Fault::CloseBeforeReply, 8); },
         template500, QStringLiteral("读取指标模板失败"), QStringLiteral("服务没有回复就中断了连接")},
        // The first file's project id is another account's: its upload alone is refused, in the
        // service's words.
        {"the project is another account's", [] {}, upload, QStringLiteral("上传计算结果失败"),
         QStringLiteral("服务拒绝了请求：这个工程属于另一个账号，不能上传到本账号"),
         [&](const QStringList &ids) { uploadAsAnotherAccount(standin, ids.value(0)); }},
        // Wins over every later case's upload: so it comes last but one.
        {"the upload is refused",
         [&] {
             QString error;
             EXPECT_TRUE(standin.addReply(QJsonObject{{"path", "api/ndb!insertSingleProj.do"},
                                                      {"method", "POST"},
                                                      {"body", QJsonObject{{"result", "fail"}, {"msg", "该工程已被锁定"}}}},
                                          &error))
                 << error.toStdString();
         },
         upload, QStringLiteral("上传计算结果失败"), QStringLiteral("服务拒绝了请求：该工程已被锁定")},
        {"the service has gone", [&] { standin.stop(); }, template500, QStringLiteral("读取指标模板失败"),
         QStringLiteral("服务没有应答（连接被拒绝）")},
    };
    for (const auto &c : cases) {
        const Seen seen = compareWithFault(standin, c.fault, c.faultOfIds);
        // What one case scripted and did not use is no part of the next.
        standin.clearFaults();
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(seen.files.isEmpty());
        QStringList named;
        for (int i = 0; i < seen.files.size(); ++i) {
            EXPECT_TRUE(seen.files.at(i) == QLatin1String("a.KCE5") || seen.files.at(i) == QLatin1String("b.KCE5"))
                << seen.files.at(i).toStdString();
            EXPECT_EQ(seen.rows.at(i).toStdString(), (c.row + QStringLiteral("：") + c.why).toStdString());
            named << seen.files.at(i) + QStringLiteral("：") + c.why;
        }
        EXPECT_EQ(seen.title.toStdString(), c.title.toStdString());
        // Every project the service failed, in one box that offers the step again.
        EXPECT_EQ(seen.description.toStdString(), (named.join(QLatin1Char('\n')) + QLatin1Char('\n') + kRetry).toStdString());
        EXPECT_TRUE(seen.retry);
        EXPECT_FALSE(seen.title.contains(QStringLiteral("网络中断")));
    }
    g_pUserInfo->clear();
}

// The service gone after both copies opened: 开始对比 says that the templates could not be read for
// either, with 重试 and 关闭; 关闭 leaves the centre on its rows with the names and the category
// as entered and 开始对比 to press, which says it again while the service is away; with the
// service back on its address the box's 重试 calculates both and the comparison's result comes.
TEST(NoRoadHangsAfterAFault, TheComparisonCentreSaysTheServiceAwayAgainAfterItsBoxWasClosedAndRetryComparesOnceItIsBack)
{
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(centreapptest::startOnTheStandinsPages(standin));

    struct Box {
        QString text;
        bool retryAndClose = false;
    };
    QList<Box> boxes;
    int answer = 0;
    std::function<void()> beforeAnswer;
    QSignalSpy results(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
    OpenedPair pair;
    kdiff::setAnswerHook([&](QDialog *d) {
        auto *dlg = qobject_cast<KMXHXDBConfirmDlg *>(d);
        if (!dlg)
            return 0;
        boxes << Box{dlg->askTitle()->text() + QLatin1Char('|') + dlg->askDesc()->text(),
                     dlg->okButton()->objectName() == QLatin1String("retryButton") && !dlg->cancelButton()->isHidden()};
        if (beforeAnswer)
            beforeAnswer();
        return answer;
    });
    ASSERT_NO_FATAL_FAILURE(pair.open());
    KMXCompareCenterWidget *centre = pair.centre.get();
    const quint16 port = standin.port();
    standin.stop();

    const QString said = QStringLiteral("读取指标模板失败，无法计算|a.KCE5：服务没有应答（连接被拒绝）\n"
                                        "b.KCE5：服务没有应答（连接被拒绝）\n") + kRetry;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt == 2) {
            // The second box: the service comes back on its address before the user answers 重试.
            beforeAnswer = [&] {
                QString error;
                EXPECT_TRUE(standin.start(&error)) << error.toStdString();
                EXPECT_EQ(standin.port(), port);
            };
            answer = 1;
        }
        QTest::mouseClick(centre->startButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return boxes.size() == attempt; }));
        EXPECT_EQ(boxes.last().text.toStdString(), said.toStdString());
        EXPECT_TRUE(boxes.last().retryAndClose);
        if (attempt == 2)
            break;
        // 关闭: the centre keeps its rows, their names and the category, and offers 开始对比.
        ASSERT_TRUE(ktest::afterPostedEvents());
        EXPECT_EQ(centre->currentPage(), 1);
        EXPECT_FALSE(centre->startButton()->isHidden());
        EXPECT_TRUE(centre->startButton()->isEnabled());
        EXPECT_EQ(centre->startButton()->text(), QStringLiteral("开始对比"));
        KMXProcessPanel *rows = centre->calculateFrame()->panel();
        EXPECT_EQ(rows->item(pair.ids.at(1))->projectName(), QStringLiteral("二号工程"));
        EXPECT_TRUE(rows->item(pair.ids.at(0))->hasError());
        EXPECT_EQ(centre->categorySelector()->selectedText().section(QLatin1Char('-'), -1), QStringLiteral("住宅"));
        EXPECT_EQ(results.count(), 0);
    }
    // 重试 goes once the box has gone: both calculated and compared, with no box more.
    ASSERT_TRUE(waitFor([&] { return results.count() == 1 || boxes.size() > 2; }));
    ASSERT_EQ(boxes.size(), 2) << boxes.last().text.toStdString();
    EXPECT_TRUE(centre->startButton()->isHidden());
    EXPECT_EQ(results.at(0).at(0).toString(), pair.win);
    EXPECT_TRUE(results.at(0).at(1).toString().contains(QStringLiteral("compareResult"))) << results.at(0).at(1).toString().toStdString();
    for (const QString &id : pair.ids)
        EXPECT_EQ(centre->calculateFrame()->states().value(id), KMXHXCalculateFrame::Finished);
    g_pUserInfo->clear();
}

// One upload answered 500: the box names that project with 重试, which sends its results again
// without computing them twice (the two copies' last uploads hold as many rows each), and the
// comparison's result comes.
TEST(NoRoadHangsAfterAFault, AnUploadTheServiceFailedGoesAgainOnRetryWithTheResultsComputedOnce)
{
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(centreapptest::startOnTheStandinsPages(standin));

    QStringList boxes;
    QSignalSpy results(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
    OpenedPair pair;
    kdiff::setAnswerHook([&](QDialog *d) {
        auto *dlg = qobject_cast<KMXHXDBConfirmDlg *>(d);
        if (!dlg)
            return 0;
        boxes << dlg->askTitle()->text() + QLatin1Char('|') + dlg->askDesc()->text();
        return 1;
    });
    ASSERT_NO_FATAL_FAILURE(pair.open());
    const QString upload = QStringLiteral("api/ndb!insertSingleProj.do");
    standin.scriptFault(upload, KWebServiceStandin::Fault::Http500, 1);
    QTest::mouseClick(pair.centre->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return results.count() == 1 || boxes.size() > 1; }));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.at(0).startsWith(QStringLiteral("上传计算结果失败，无法对比|"))) << boxes.at(0).toStdString();
    EXPECT_TRUE(boxes.at(0).contains(QStringLiteral("服务返回了错误（HTTP 500）"))) << boxes.at(0).toStdString();
    ASSERT_EQ(results.count(), 1);
    // Each path's last upload of the one project against the other's: the same rows.
    const auto lastRows = [&](const QString &id) {
        QMap<QString, int> rows;
        for (const KWebServiceStandin::Upload &u : standin.uploads(id))
            rows.insert(u.path, u.rows.size());
        return rows;
    };
    const QMap<QString, int> first = lastRows(pair.ids.at(0));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, lastRows(pair.ids.at(1)));
    g_pUserInfo->clear();
}

} // namespace comparecalculationfaults_endtoend_test
