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
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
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

const QString kRetry = QStringLiteral("请确认网络连接正常后重新对比\n仍然失败请联系客服");

struct Seen {
    QString title, description; // the box
    QString file, row;          // the failed project's file and its row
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

// Two copies of the sample compared: opened, named apart, a category chosen and started, with
// `beforeStart` (and `withIds`, given the two jobs' ids) setting the fault up; what the page
// shows once the box has come.
Seen compareWithFault(KWebServiceStandin &standin, const std::function<void()> &beforeStart,
                      const std::function<void(const QStringList &)> &withIds = {})
{
    Seen seen;
    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    KOpenProjFile opener;
    g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    QTemporaryDir files;
    const QStringList names{QStringLiteral("a.KCE5"), QStringLiteral("b.KCE5")};
    for (const QString &n : names)
        EXPECT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), files.filePath(n)));
    kflows::setStoredFolder(0, files.path());

    std::unique_ptr<KMXCompareCenterWidget> centre;
    QObject page;
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_openCompareFileOk, &page,
                     [&](const QString &win, const QString &job, const QString &file, int count) {
                         centre = std::make_unique<KMXCompareCenterWidget>(win, nullptr);
                         centre->resize(990, 574);
                         centre->show();
                         Q_EMIT g_pNoticeBoard->sig_startCompareProjThread(win, job, file, count);
                     });
    int boxes = 0;
    kdiff::setAnswerHook([&](QDialog *d) {
        if (auto *dlg = qobject_cast<KMXHXDBConfirmDlg *>(d)) {
            ++boxes;
            seen.title = dlg->askTitle()->text();
            seen.description = dlg->askDesc()->text();
        }
        return 1;
    });
    answerFileDialog(names);
    opener.slot_openCompareFile();
    if (!centre) {
        ADD_FAILURE() << "no centre";
        kdiff::setAnswerHook({});
        return seen;
    }
    const QString win = centre->compareWinId();
    KMXFirstPanelWidget *first = centre->firstPanel();
    auto allOpened = [&] {
        const auto s = first->states();
        return s.size() == 2 && std::all_of(s.cbegin(), s.cend(), [](int v) { return v == KMXFirstPanelWidget::Opened; });
    };
    EXPECT_TRUE(waitFor(allOpened));
    const QStringList ids = first->states().keys();
    if (ids.size() == 2)
        first->panel()->item(ids.at(1))->nameField()->editor()->setText(QStringLiteral("二号工程"));
    kpricing::chooseCategory(centre->categorySelector(), QStringLiteral("住宅"));
    EXPECT_TRUE(centre->startButton()->isEnabled());
    beforeStart();
    if (withIds)
        withIds(ids);
    centre->startButton()->click();
    EXPECT_TRUE(waitFor([&] { return boxes > 0; }, ktest::kEventWaitMs));
    EXPECT_EQ(boxes, 1);
    for (const QString &id : ids) {
        KMXProcessItem *row = centre->calculateFrame()->panel()->item(id);
        if (row && row->hasError()) {
            seen.row = row->errorMessageLabel()->text();
            seen.file = g_mapCompareFullFileNames.value(win).value(id);
        }
    }
    Q_EMIT g_pNoticeBoard->sig_quitCompareThread(win);
    const QHash<QString, QThread *> threads = g_mapCompareThread.value(win);
    EXPECT_TRUE(waitFor([&] { return std::all_of(threads.cbegin(), threads.cend(), [](QThread *t) { return !t || t->isFinished(); }); }));
    centre.reset();
    kdiff::setAnswerHook({});
    opener.deleteFinishedComparisons();
    g_lstDelThreadID.clear();
    return seen;
}

} // namespace

TEST(EveryFaultNamedTrulyCompareCalculationEndToEnd, EachFailedStepNamesTheFileAndSaysWhatTheServiceAnsweredOrThatItDidNot)
{
    centreapptest::startApplication();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(centreapptest::startStandin(standin, centreapptest::StandinConfig::Pages));
    ASSERT_TRUE(kglobal::checkNetNow());
    g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
    // Loaded once in the process, as the program does.
    if (!g_mapProjCategoryLevel2.contains(QStringLiteral("101001")))
        KActionService::getInstance()->loadCategory();
    ASSERT_TRUE(waitFor([] { return g_mapProjCategoryLevel2.contains(QStringLiteral("101001")); }, ktest::kEventWaitMs));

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
        ASSERT_TRUE(seen.file == QLatin1String("a.KCE5") || seen.file == QLatin1String("b.KCE5")) << seen.file.toStdString();
        EXPECT_EQ(seen.row.toStdString(), (c.row + QStringLiteral("：") + c.why).toStdString());
        EXPECT_EQ(seen.title.toStdString(), c.title.toStdString());
        EXPECT_EQ(seen.description.toStdString(), (seen.file + QStringLiteral("：") + c.why + QLatin1Char('\n') + kRetry).toStdString());
        EXPECT_FALSE(seen.title.contains(QStringLiteral("网络中断")));
    }
    g_pUserInfo->clear();
}

} // namespace comparecalculationfaults_endtoend_test
