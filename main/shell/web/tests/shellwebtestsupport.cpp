#include "shellwebtestsupport.h"
#include "ktestsupport.h"

#include "kshellwindows.h"
#include "readconfigfile.h"
#include "kstandinsignon.h"
#include "shelltestsupport.h"
#include "web/webframe.h"
#include "web/webview.h"

#include "global/kglobalvars.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>

namespace shellwebtest {

BrowserRecorder::BrowserRecorder()
{
    // After the set-up, which answers every browser open itself.
    shelltest::init();
    kshell::setUrlOpener({});
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

BrowserRecorder::~BrowserRecorder()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // An opener that reports success without opening anything, so later tests start no real
    // browser.
    kshell::setUrlOpener([](const QUrl &) { return true; });
}

std::unique_ptr<KWebServiceStandin> startService()
{
    shelltest::init();
    // The configuration is read once, before the addresses are pointed at the stand-in.
    ReadConfigFile::getInstance();
    auto standin = std::make_unique<KWebServiceStandin>();
    if (!standin->start())
        return nullptr;
    g_strServerUrl = g_strZbUrl = standin->productUrl();
    g_strAccountServiceUrl = standin->accountUrl();
    g_strgetLoginToken = standin->loginTokenUrl();
    return standin;
}

QString demoAccessToken(const KWebServiceStandin &standin) { return ksignon::accessToken(standin); }

bool waitForLoad(WebFrame &frame)
{
    QEventLoop loop;
    bool ok = false;
    auto connection = QObject::connect(&frame, &WebFrame::sig_loadwebfinished, &loop, [&](bool done) {
        ok = done;
        loop.quit();
    });
    // Ends the wait if the signal never comes; ok is then still false. With the loop as its
    // context the timer does nothing once the loop is gone.
    QTimer::singleShot(ktest::kEventWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return ok;
}

bool load(WebFrame &frame, const QString &url)
{
    // Posted and not called here, because a load that ended inside loadUrl() would send its signal
    // before waitForLoad() has connected to it.
    QTimer::singleShot(0, &frame, [&frame, url] { frame.loadUrl(url); });
    return waitForLoad(frame);
}

void clickElement(WebFrame &frame, const QString &selector)
{
    QTest::qWaitForWindowExposed(frame.window(), ktest::kEventWaitMs);
    const QWebElement element = frame.view()->page()->mainFrame()->findFirstElement(selector);
    const QPoint at = element.geometry().center();
    // The page learns where the pointer is before the press, as from a real mouse.
    QTest::mouseMove(frame.view(), at);
    QTest::mouseClick(frame.view(), Qt::LeftButton, Qt::NoModifier, at);
}

QString evaluate(WebFrame &frame, const QString &script)
{
    return frame.view()->page()->mainFrame()->evaluateJavaScript(script).toString();
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    return ktest::waitFor(done, timeoutMs);
}

ModalLog::ModalLog(std::function<int(QWidget *)> answer)
{
    kshell::setModalAnswerer([this, answer](QWidget *window) {
        windows.append(window);
        classes.append(QString::fromLatin1(window->metaObject()->className()));
        // Without an answer function the window counts as rejected, since 0 is QDialog::Rejected.
        return answer ? answer(window) : 0;
    });
}

ModalLog::~ModalLog() { kshell::setModalAnswerer({}); }

} // namespace shellwebtest
