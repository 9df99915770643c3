// The comparison controller running generated pricing files against the stand-in, with its
// real step objects on its worker thread.
#include "kservicetest.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"
#include "compare/kcompareopen.h"
#include "compare/kcompareprogress.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparecontroller_test {

namespace {

QString fixture(const char *relative)
{
    return QStringLiteral(KMX_FIXTURE_DIR "/pricing/") + QString::fromUtf8(relative);
}

class Observer : public ICompareProgressObserver {
public:
    void onProgressValueChanged(const QString &id, int value) override
    {
        ids << id;
        values << value;
    }
    QStringList ids;
    QList<int> values;
};

struct Steps {
    explicit Steps(KCompareController &c)
    {
        QObject::connect(&c, &KCompareController::sig_stepChanged, [this](int s) { seen << s; });
        QObject::connect(&c, &KCompareController::sig_openFinished, [this](int e) { opened << e; });
        QObject::connect(&c, &KCompareController::sig_workFinished, [this](int e) { worked << e; });
    }
    QList<int> seen, opened, worked;
};

} // namespace

TEST(ServiceCompareController, RunsAndFailures)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    QTemporaryDir root;
    kcompareopen::setWorkRoot(root.path());
    g_mapProjCity.insert("sd", "山东");
    g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
    {
        // A whole run with both observers.
        KCompareController controller;
        EXPECT_EQ(controller.curStepName(), 0);
        Observer open, calc;
        controller.setOpenObserver(&open);
        controller.setCalcObserver(&calc);
        Steps steps(controller);
        controller.openCompareFile(fixture("sample.KCE5"));
        ASSERT_TRUE(kst::waitFor([&] { return !steps.opened.isEmpty(); }, ktest::kEventWaitMs));
        EXPECT_EQ(steps.opened.front(), 0);
        EXPECT_EQ(controller.curStepName(), 3);
        EXPECT_EQ(controller.dataSource()->getFileData()->projectName, "示例工程");
        // The user ticks the units before the view asks for the query.
        for (KBidNodeData *node : qAsConst(controller.dataSource()->getFileData()->bidNodes))
            node->checked = true;
        controller.queryData();
        ASSERT_TRUE(kst::waitFor([&] { return !steps.worked.isEmpty() || steps.opened.size() > 1; }, ktest::kEventWaitMs));
        ASSERT_EQ(steps.opened.size(), 1) << "query error " << steps.opened.value(1);
        EXPECT_EQ(steps.worked.front(), 0);
        EXPECT_EQ(steps.seen, (QList<int>{1, 3, 2, 4, 5, 7}));
        EXPECT_EQ(controller.curStepName(), 7);
        EXPECT_EQ(controller.error(), 0);
        EXPECT_EQ(controller.dataSource()->templateKeys().size(), 5);
        EXPECT_FALSE(controller.dataSource()->getMatchResult()->results.isEmpty());
        // The open observer: the open step as it is, then the query at a tenth.
        ASSERT_FALSE(open.values.isEmpty());
        EXPECT_EQ(open.values.front(), 0);
        EXPECT_TRUE(open.values.contains(100));
        EXPECT_EQ(open.values.last(), 10);
        // The calculation observer: the template 30, 60, 100 as 19, 28, 40, then the calculation
        // from 40 on.
        ASSERT_GE(calc.values.size(), 4);
        EXPECT_EQ(calc.values.mid(0, 3), (QList<int>{19, 28, 40}));
        EXPECT_EQ(calc.values.last(), 100);
        for (int i = 3; i < calc.values.size(); ++i)
            EXPECT_GE(calc.values.at(i), 40);
        for (const QString &id : open.ids + calc.ids)
            EXPECT_EQ(id, controller.dataSource()->getProjID());

        // After a cancel nothing runs any more.
        controller.cancel();
        EXPECT_EQ(controller.curStepName(), 8);
        controller.openCompareFile(fixture("sample.KCE5"));
        kst::spin(300); // no time bound: shows that nothing runs after the cancel
        EXPECT_EQ(steps.opened.size(), 1);
    }
    {
        // No observers, and a template failure: the work ends at step 7 without a calculation.
        service->scriptFault("api/ndb!commonpbsdata.do", KWsFault::Http404);
        KCompareController controller;
        Steps steps(controller);
        controller.openCompareFile(fixture("sample.KCE5"));
        ASSERT_TRUE(kst::waitFor([&] { return !steps.opened.isEmpty(); }, ktest::kEventWaitMs));
        controller.queryData();
        ASSERT_TRUE(kst::waitFor([&] { return !steps.worked.isEmpty(); }, ktest::kEventWaitMs));
        EXPECT_EQ(steps.worked.front(), 12);
        EXPECT_EQ(steps.seen, (QList<int>{1, 3, 2, 4, 7}));
        EXPECT_TRUE(controller.dataSource()->getMatchResult()->results.isEmpty());
    }
    {
        // An open that fails reports through sig_openFinished.
        KCompareController controller;
        Steps steps(controller);
        controller.openCompareFile(fixture("no-ktbfiles.KCE5"));
        ASSERT_TRUE(kst::waitFor([&] { return !steps.opened.isEmpty(); }, ktest::kEventWaitMs));
        EXPECT_EQ(steps.opened.front(), 2);
        EXPECT_EQ(controller.error(), 2);
    }
    g_mapProjCity.clear();
    g_pUserInfo->clear();
}

TEST(ServiceCompareController, UploadAfterCalculationWhenAsked)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    QTemporaryDir root;
    kcompareopen::setWorkRoot(root.path());
    g_mapProjCity.insert("sd", "山东");
    g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
    for (const bool refused : {false, true}) {
        service->clearRequests();
        if (refused)
            service->scriptFault("api/ndb!insertSingleProj.do", KWsFault::Http500);
        KCompareController controller;
        EXPECT_FALSE(controller.uploadAfterCalc());
        controller.setUploadAfterCalc(true);
        Observer calc;
        controller.setCalcObserver(&calc);
        Steps steps(controller);
        controller.openCompareFile(fixture("sample.KCE5"));
        ASSERT_TRUE(kst::waitFor([&] { return !steps.opened.isEmpty(); }, ktest::kEventWaitMs));
        for (KBidNodeData *node : qAsConst(controller.dataSource()->getFileData()->bidNodes))
            node->checked = true;
        controller.dataSource()->getMatchResult()->name = QStringLiteral("楼 A");
        controller.queryData();
        ASSERT_TRUE(kst::waitFor([&] { return !steps.worked.isEmpty(); }, ktest::kEventWaitMs));
        EXPECT_EQ(steps.seen, (QList<int>{1, 3, 2, 4, 5, 6, 7})) << refused;
        EXPECT_EQ(steps.worked, QList<int>{refused ? 12 : 0}) << refused;
        const QList<KWsRecordedRequest> sent = service->requests("api/ndb!insertSingleProj.do");
        ASSERT_EQ(sent.size(), 1) << refused;
        const QJsonObject project = QJsonDocument::fromJson(sent.front().body.formValue("UpdateContent").toUtf8())
                                        .object()
                                        .value("Data")
                                        .toArray()
                                        .at(0)
                                        .toObject();
        EXPECT_EQ(project.value("mcisingleprojid").toString(), controller.dataSource()->getProjID());
        EXPECT_FALSE(project.value("pbsarray").toObject().value("Data").toArray().isEmpty());
        // The upload's own progress comes last, unchanged.
        EXPECT_EQ(calc.values.mid(calc.values.size() - 2), (QList<int>{50, 100}));
    }
    g_mapProjCity.clear();
    g_pUserInfo->clear();
}

} // namespace comparecontroller_test
