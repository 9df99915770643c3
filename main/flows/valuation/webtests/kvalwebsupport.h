#pragma once
// What the window tests of the pricing flow share: the program's globals pointed at the stand-in,
// the stand-in's reference data with the sample's region, loaded as the program loads it, and
// sample.KCE5 opened and run through the window's pages as a user does.
#include "flows/kopenprojfile.h"
#include "ktestsupport.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluatree.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kpricingfixtures.h"
#include "kpricingwindowuser.h"
#include "kservicepagestestsupport.h"
#include "kuserinput.h"
#include "kvaltestapp.h"
#include "kwebservicestandin.h"
#include "pages/kflowwindows.h"
#include "service/kactionservice.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxtreeframe.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace kvalweb {

inline void clickCheck(QTreeWidget *tree, QTreeWidgetItem *it)
{
    ASSERT_TRUE(it);
    ktest::clickCheck(tree, it);
}

// The reference data the job needs, with the sample's region in the area list.
inline void serveSampleRegion(KWebServiceStandin &standin)
{
    QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-init.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject body = fixture.value(QLatin1String("body")).toObject();
    QJsonArray areas = body.value(QLatin1String("kmxarealist")).toArray();
    areas.append(QJsonObject{{"areakey", QString::fromUtf8(kpricing::kRegion)}, {"areaname", QString::fromUtf8(kpricing::kProvince)}});
    body.insert(QStringLiteral("kmxarealist"), areas);
    fixture.insert(QStringLiteral("body"), body);
    QString error;
    ASSERT_TRUE(standin.addReply(fixture, &error)) << qPrintable(error);
    g_mapProjCity.clear();
    KActionService::getInstance()->loadMergeData();
    ASSERT_TRUE(ktest::waitFor([] { return g_mapProjCity.contains(QString::fromUtf8(kpricing::kRegion)); }));
}

// The globals a pricing job reads, as the start-up and the login leave them: the stand-in's
// addresses, the program's folder, the version the calculation reports, and the account's
// category known to the reference data (`code2` under `code1`). With the object the address and
// the version are as they were again, and the reference data, the deleted jobs and the account
// are cleared, so that the next test meets none of it.
class JobGlobals {
public:
    JobGlobals(KWebServiceStandin &standin, const QString &code1, const QString &name1, const QString &code2,
               const QString &name2)
        : m_url(g_strServerUrl), m_version(g_strVersion)
    {
        g_strServerUrl = standin.productUrl();
        g_strCheckNetUrl = standin.address();
        kglobal::checkNetNow();
        g_strAppPath = QStringLiteral(KMX_BIN);
        g_strVersion = QStringLiteral("1.0.0.1");
        g_pUserInfo->m_strKCECategory = code2;
        g_pUserInfo->m_bAutoSave = false;
        g_mapProjCategoryLevel1.insert(code1, name1);
        g_mapProjCategoryLevel2.insert(code2, name2);
        g_mapProjCategory.insert(QStringLiteral("0-") + name1, {name2});
    }
    ~JobGlobals()
    {
        g_mapProjCategoryLevel1.clear();
        g_mapProjCategoryLevel2.clear();
        g_mapProjCategory.clear();
        g_mapProjCity.clear();
        g_lstDelThreadID.clear();
        g_pUserInfo->m_strKCECategory.clear();
        g_pUserInfo->m_strTenantId.clear();
        g_pUserInfo->m_strAccessToken.clear();
        g_pUserInfo->m_strRefreshToken.clear();
        g_pUserInfo->m_strUserName.clear();
        g_pUserInfo->m_strGlobalId.clear();
        g_pUserInfo->m_bLoginSuccess = false;
        g_strServerUrl = m_url;
        g_strVersion = m_version;
    }
    JobGlobals(const JobGlobals &) = delete;
    JobGlobals &operator=(const JobGlobals &) = delete;

private:
    QString m_url, m_version;
};

// The account the tests price the samples with: the category 居住建筑-住宅 and a tenant with its
// tokens, as the login leaves them.
class SampleAccount : public JobGlobals {
public:
    explicit SampleAccount(KWebServiceStandin &standin)
        : JobGlobals(standin, QStringLiteral("101"), QStringLiteral("居住建筑"), QStringLiteral("101001"), QStringLiteral("住宅"))
    {
        // Logged in as demo: the service answers a project's pages to its account alone.
        g_pUserInfo->m_strTenantId = QStringLiteral("t-2001");
        g_pUserInfo->m_strAccessToken = kservicepages::accessToken(standin);
        g_pUserInfo->m_strRefreshToken = QStringLiteral("refresh-token-7");
        g_pUserInfo->m_bLoginSuccess = true;
    }
};

// Opens sample.KCE5 (or another file of the pricing fixtures) as the calculation page does: the
// job's window is made and shown when the job is opened. The caller disconnects the connection
// returned.
inline QMetaObject::Connection openSample(KOpenProjFile &opener, std::unique_ptr<KMXValuaWidget> &window,
                                          const QString &file = QStringLiteral("sample.KCE5"))
{
    kflows::registerPricingFlowWindow();
    const QMetaObject::Connection made = QObject::connect(&opener, &KOpenProjFile::sig_openKCE5FileOk, [&window](const QString &uuid) {
        window.reset(qobject_cast<KMXValuaWidget *>(kshell::createFlowWindow(kshell::FlowKind::Pricing, {uuid})));
        kshell::showFlowWindow(window.get());
    });
    opener.openKCE5File(QStringLiteral(KMX_PRICING_FIXTURES) + QLatin1Char('/') + file);
    return made;
}

// The user on the tree page: clears the ticks, ticks both units, and goes on.
inline void tickBothUnits(KMXValuaWidget *window)
{
    KMXTreeFrame *frame = window->treePage()->tree()->trees().value(0);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(kpricing::tickBothUnits(frame->treeWidget()));
    QTest::mouseClick(window->treePage()->nextButton(), Qt::LeftButton);
}

// The user on the confirmation page: types the area over the one shown, clicks off the field and
// goes on.
inline void confirmWithArea(KMXValuaWidget *window, const QString &area)
{
    kpricing::typeTheArea(window, area);
    QTest::mouseClick(window->confirmPage()->nextButton(), Qt::LeftButton);
}

// From the tree page to the result page: both units, the area 1200.
inline void runToResults(KMXValuaWidget *window)
{
    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->treePage(); }));
    ASSERT_NO_FATAL_FAILURE(tickBothUnits(window));
    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->confirmPage(); }));
    confirmWithArea(window, QStringLiteral("1200"));
    ASSERT_TRUE(ktest::waitFor([&] { return window->resultsShown(); }));
}

// Once the window is closed: the job's thread ends and the finished job is cleared away.
inline void endTheJob(KOpenProjFile &opener, const QString &uuid)
{
    ASSERT_TRUE(ktest::waitFor([&] { QThread *t = g_mapThread.value(uuid); return !t || t->isFinished(); }));
    opener.deleteFinishedJobs();
}

// The window of an unsaved result closed as the user closes it, declining to save; then its job
// ended and the window freed.
inline void closeWithoutSaving(KOpenProjFile &opener, std::unique_ptr<KMXValuaWidget> &window, const QString &uuid)
{
    kvaltest::setModalHook([](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w))
            box->m_secondBtn->click();
        return 0;
    });
    QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
    kvaltest::setModalHook(nullptr);
    ASSERT_NO_FATAL_FAILURE(endTheJob(opener, uuid));
    window.reset();
}

} // namespace kvalweb
