#include "kservicetest.h"

#include "ktestsupport.h"
#include "service/kservicesettings.h"

#include "global/kglobalvars.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace kst {

void app() { ktest::application<QCoreApplication>("kce5_service_tests"); }

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Deletions asked for outside any event loop, as a running loop would handle them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

Service::Service()
    : m_standin(std::make_unique<KWebServiceStandin>())
{
    app();
    m_ok = m_standin->start(&m_error);
    if (!m_ok)
        return;
    g_strServerUrl = m_standin->productUrl();
    g_strAccountServiceUrl = m_standin->accountUrl();
    g_strSSOBaseUrl = m_standin->signOnTokenUrl();
    g_strUserAuthorizedLocationURL = m_standin->locationUrl();
    g_strdelUserAuthorizedLocationURL = m_standin->locationRemovalUrl();
    g_strgetLoginToken = m_standin->loginTokenUrl();
    g_strClientKey = m_standin->clientKey();
    g_strClientSecret = m_standin->clientSecret();
    kce5settings::setAccountServiceUrl(m_standin->accountUrl());
}

Service::~Service()
{
    m_standin->stop();
}

void clearReferenceTables()
{
    g_mapProjTypeUint.clear();
    g_mapProjCity.clear();
    g_mapProjSpecialBQItem.clear();
    g_mapUnitConversion.clear();
    g_mapProjCategory.clear();
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
    g_mapProjKeyword.clear();
    g_nAdSystemVertion = 0;
}

} // namespace kst

namespace kst {

Centre::Centre() { g_pNoticeBoard = &m_board; }

Centre::~Centre()
{
    if (g_pNoticeBoard == &m_board)
        g_pNoticeBoard = nullptr;
}

} // namespace kst
