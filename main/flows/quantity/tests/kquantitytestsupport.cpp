#include "kquantitytestsupport.h"
#include "ktestsupport.h"

#include "flows/civil/kmxcaluawidget.h"
#include "flows/kopenprojfile.h"
#include "flows/quantity/kquantityflow.h"
#include "flows/rebar/kmxsteelwidget.h"
#include "flows/reports/kgetextractormessage.h"
#include "kmxclicklabel.h"
#include "flows/widgets/kmxsteelwarngdlg.h"
#include "kshellwindows.h"
#include "kwebservicestandin.h"
#include "pages/kmxcalculationmainwidget.h"
#include "service/kactionservice.h"
#include "readconfigfile.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace kqtytest {

namespace {
// Created on first use and removed with its contents when the program's statics are destroyed. Its
// own place is settled before TMPDIR is pointed at it.
QTemporaryDir &runtime()
{
    static QTemporaryDir dir;
    return dir;
}
// Guards g_usage alone, in the recorder and in takeUsage(). The modal lists have no lock and
// belong to the main thread.
QMutex g_usageLock;
QStringList g_modalClasses;
QStringList g_usage;
std::function<void(QWidget *)> g_modalShown;
} // namespace

// The callback stays in force until it is replaced, so whatever it captures must live that long.
// An empty function switches it off.
void setModalShown(std::function<void(QWidget *)> shown) { g_modalShown = std::move(shown); }

QString runtimeDir() { return runtime().path(); }

QString logText()
{
    QFile f(g_strLogPathFileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void ensureApp()
{
    // The static's initialiser does the whole set-up, so it runs once and later calls change
    // nothing.
    static QApplication *app = [] {
        QApplication *a = &ktest::application<QApplication>("flowsquantity_tests", [] {
            qputenv("XDG_RUNTIME_DIR", runtime().path().toUtf8());
            qputenv("XDG_CONFIG_HOME", (runtime().path() + QStringLiteral("/config")).toUtf8());
            qputenv("TMPDIR", runtime().path().toUtf8());
            qputenv("KMX_CONFIG_FILE", (runtime().path() + QStringLiteral("/config.ini")).toUtf8());
        });
        g_strAppPath = QStringLiteral(KMX_BIN);
        g_strLogPathFileName = runtime().path() + QStringLiteral("/kmx.log");
        g_strConfigFileName = runtime().path() + QStringLiteral("/config.ini");
        ReadConfigFile::getInstance();
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
        g_pNoticeBoard = new NoticeBoard;
        // As the main window sets it: the library reports the jobs opened here to its title.
        g_strReceiveMsgWindowName = QStringLiteral("科尔万造价罗盘");
        kshell::initResources();
        // The window is shown without a nested event loop and the answer is 0 at once, so the
        // calling code runs on while the window is still open for the test to inspect or click.
        kshell::setModalAnswerer([](QWidget *window) {
            modals().append(window);
            QString name = QString::fromLatin1(window->metaObject()->className());
            if (auto *warning = qobject_cast<KMXSteelWarngDlg *>(window))
                name += QLatin1Char(' ') + warning->textLabel()->text();
            g_modalClasses << name;
            window->show();
            // Called after show(), so the callback gets a window that is already visible.
            if (g_modalShown)
                g_modalShown(window);
            return 0;
        });
        kshell::setUrlOpener([](const QUrl &) { return true; });
        kglobal::setUsageRecorder([](const kglobal::KUsageEvent &event) {
            // Only a cancel keeps its detail: "ProjCancel" with detail "x" is stored as
            // "ProjCancel x", any other event as its bare name.
            QMutexLocker lock(&g_usageLock);
            g_usage << (event.event == QLatin1String("ProjCancel") ? event.event + QLatin1Char(' ') + event.detail : event.event);
        });
        return a;
    }();
    Q_UNUSED(app);
}

// The condition is tested before the clock, so one that already holds succeeds even with a
// time-out of 0. The time-out is checked between rounds, so a slow event handler can overrun it.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() does not carry out a deleteLater() requested outside a running event
        // loop, so deferred deletions are delivered by hand. Without this, conditions that wait
        // for an object to go away would time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The entries are guarded pointers: a window that deletes itself leaves a null entry, so the size
// counts the windows shown since the last clearing, not those still alive.
QList<QPointer<QWidget>> &modals()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

void clearModals()
{
    for (const QPointer<QWidget> &w : modals())
        if (w)
            w->close();
    modals().clear();
    g_modalClasses.clear();
    // Windows that delete themselves on closing go now, not in the middle of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList modalClasses() { return g_modalClasses; }

QList<KMXBrokenNetWidget *> openBoxes()
{
    QList<KMXBrokenNetWidget *> boxes;
    for (const QPointer<QWidget> &w : modals())
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w.data()); box && box->isVisible())
            boxes << box;
    return boxes;
}

KMXBrokenNetWidget *lastBox()
{
    const QList<KMXBrokenNetWidget *> boxes = openBoxes();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

// Title and two lines joined by "|". A missing line counts as empty, so title "T" with the single
// line "A" gives "T|A|"; a null box gives "(none)".
QString boxText(const KMXBrokenNetWidget *box)
{
    if (!box)
        return QStringLiteral("(none)");
    return QStringList{box->m_popTitleLabel->text(), box->textList().value(0), box->textList().value(1)}.join(QLatin1Char('|'));
}

QStringList takeUsage()
{
    QMutexLocker lock(&g_usageLock);
    // Returns and empties the list under one lock, so no event is lost or returned twice.
    return std::exchange(g_usage, QStringList());
}

// The assertion leaves only this helper; the calling test runs on after a failure unless it checks
// for one.
void storeCheck(const QString &uuid, const QString &json)
{
    ASSERT_EQ(setFloorInfos(json), uuid) << json.toStdString();
}

// Level-2 codes begin with their level-1 code, as level2CategoryCode() expects. One name holds a
// "-" itself: from "A-高层-住宅" with level 1 "A", chosenLevel2Name() must return "高层-住宅" whole.
void fillCategories()
{
    g_mapProjCategoryLevel1.insert(QStringLiteral("01"), QStringLiteral("A"));
    g_mapProjCategoryLevel1.insert(QStringLiteral("02"), QStringLiteral("B"));
    g_mapProjCategoryLevel2.insert(QStringLiteral("0101"), QStringLiteral("住宅"));
    g_mapProjCategoryLevel2.insert(QStringLiteral("0102"), QStringLiteral("高层-住宅"));
    g_mapProjCategoryLevel2.insert(QStringLiteral("0201"), QStringLiteral("办公"));
    g_mapProjCategory.insert(QStringLiteral("1-A"), {QStringLiteral("住宅"), QStringLiteral("高层-住宅")});
    g_mapProjCategory.insert(QStringLiteral("2-B"), {QStringLiteral("办公")});
}

// Needs g_pUserInfo to be set. With g_mapProjCategory empty, the next logInAgainst() waits for the
// categories to load again.
void clearCategories()
{
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
    g_mapProjCategory.clear();
    g_pUserInfo->m_strKRBCategory.clear();
    g_pUserInfo->m_strKVQCategory.clear();
    g_pUserInfo->m_strKCECategory.clear();
}

bool logInAgainst(KWebServiceStandin &standin)
{
    ensureApp();
    g_strServerUrl = g_strZbUrl = standin.productUrl();
    g_strAccountServiceUrl = standin.accountUrl();
    g_strgetLoginToken = standin.loginTokenUrl();
    g_strCheckNetUrl = standin.productUrl();
    g_strUserAuthorizedLocationURL = standin.locationUrl();
    g_strdelUserAuthorizedLocationURL = standin.locationRemovalUrl();
    kglobal::checkNetNow();
    // What the login loads after it succeeds: only what is not held yet.
    const bool types = g_mapProjTypeUint.isEmpty();
    const bool categories = g_mapProjCategory.isEmpty();
    const bool keywords = g_mapProjKeyword.isEmpty();
    KActionService::getInstance()->login(standin.demoAccount().user, standin.demoAccount().password);
    if (!spinUntil([] { return isLoginSuccess(); }, ktest::kEventWaitMs))
        return false;
    // The login goes on with the reference data (which replaces what a test fills in after it)
    // and the registration of its location (after removing the old ones): it waits for both. The
    // opens' check of the location belongs to the account tests; here it is skipped.
    const auto settled = [&] {
        // Only a map that was empty at the start is waited for.
        if ((types && g_mapProjTypeUint.isEmpty()) || (categories && g_mapProjCategory.isEmpty())
            || (keywords && g_mapProjKeyword.isEmpty()))
            return false;
        for (const KWsRecordedRequest &r : standin.requests(QStringLiteral("authorizing/location"), KWsService::Account))
            if (r.method == "POST")
                return true;
        return false;
    };
    if (!spinUntil(settled, ktest::kEventWaitMs))
        return false;
    g_pUserInfo->m_strLoginLocation.clear();
    return true;
}

void startAndLogIn(KWebServiceStandin &standin)
{
    ASSERT_TRUE(standin.start());
    ASSERT_TRUE(logInAgainst(standin)) << "login failed";
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
}

namespace {
// Made by the first opening and reused by the later ones.
KMXCalculationMainwidget *g_page = nullptr;
}

// Opens a project as a user would: a click on the page, then a path in the file dialog. Returns
// the new window of the wanted type, or null when none appears in time.
QWidget *openThroughCalculationPage(bool rebar, const QString &path)
{
    ensureApp();
    kflows::installExtractorMessageFilter();
    kflows::registerCivilWorksWindow();
    kflows::registerRebarWindow();
    if (!KOpenProjFile::instance())
        KOpenProjFile::setInstance(new KOpenProjFile);
    // Windows left by earlier openings are remembered, so that only a new one is returned.
    const QSet<QWidget *> before = QSet<QWidget *>::fromList(QApplication::topLevelWidgets());
    QTimer answer;
    // The timer also fires inside a dialog's nested event loop, so it can answer the dialog while
    // mouseClick() has not yet returned.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            answer.stop();
            // This is the object name inside Qt's own file dialog; a native dialog has no such
            // child.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        }
    });
    answer.start(20);
    if (!g_page) {
        g_page = new KMXCalculationMainwidget;
        g_page->resize(990, 563);
    }
    g_page->show();
    QTest::qWaitForWindowExposed(g_page, ktest::kEventWaitMs);
    QTest::mouseClick(rebar ? g_page->m_steelCLabel : g_page->m_calculationCLabel, Qt::LeftButton);
    QWidget *window = nullptr;
    spinUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w) && (rebar ? qobject_cast<KMXSteelWidget *>(w) != nullptr : qobject_cast<KMXCaluaWidget *>(w) != nullptr))
                window = w;
        return window != nullptr;
    }, ktest::kEventWaitMs);
    return window;
}

// Order matters: every thread is asked to quit, then all are waited for, and only then are the
// jobs deleted.
void endJobs()
{
    KOpenProjFile *opener = KOpenProjFile::instance();
    for (const QString &id : g_mapThread.keys()) {
        if (QThread *t = g_mapThread.value(id))
            t->quit();
        g_lstDelThreadID.appendIfAbsent(id);
    }
    // Pumps events while waiting, so work the threads queue for the main thread still runs. A null
    // entry counts as finished.
    spinUntil([] {
        for (QThread *t : g_mapThread.values())
            if (t && !t->isFinished())
                return false;
        return true;
    });
    if (opener)
        opener->deleteFinishedJobs();
    // Cleared even when there was no opener, so no job ID reaches the next test.
    g_lstDelThreadID.clear();
}

// QTest::keyClick() takes a plain char, so other characters go as a press and release carrying the
// text itself. "A1住" becomes two key clicks and one such pair.
void typeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace kqtytest

namespace {
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { kqtytest::ensureApp(); }
};
// Registered during static initialisation, but the application is made only in SetUp(), once gtest
// runs. gtest owns and deletes the environment.
const auto *const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// A window closed without a save leaves its setting post on its way; it ends within its test, or
// its HTTP thread would run on into the next test or into the program's exit.
class SettingPostsEnd : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        // The count is of network managers that are children of the application, and each goes by
        // deleteLater(). spinUntil() delivers those deletions, so the count can reach 0 here.
        if (!kqtytest::spinUntil([] { return kflows::autoSaveSettingPostsInFlight() == 0; }, ktest::kEventWaitMs))
            ADD_FAILURE() << info.name() << " left a setting post that did not finish";
    }
};
// The listener list takes ownership; the pointer exists only so that the registration runs before
// main().
const auto *const g_settingPostsEnd = [] {
    auto *listener = new SettingPostsEnd;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
}();
} // namespace
