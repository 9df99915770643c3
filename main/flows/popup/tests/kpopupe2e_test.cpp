// The pop-up pricing flow end to end: the pricing program's start ("KMXMain KCE <file> ...
// <facts>") in a process of its own, with the real job opener, pricing processor, calculator and
// engine, against the stand-in on 127.0.0.1. The started process reports what its window shows
// on its standard output; this test reads that and what the stand-in received. Where the user
// logged in once before through the program's normal start with "记住密码", that start is a
// process of its own too, and the two share a keyring: a file standing in for the desktop's.
#include "flows/popup/kmxkce5progressbar.h"
#include "flows/popup/kmxkce5valuaconfirmframe.h"
#include "flows/popup/kmxkce5valuawidget.h"
#include "flows/popup/kmxkce5widgets.h"
#include "kmxaccountdialogs.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kmxuserloadwidget.h"
#include "kpasswordstore.h"
#include "kpricingfixtures.h"
#include "kshellwindows.h"
#include "ktestsupport.h"
#include "readconfigfile.h"
#include "shellprogramrun.h"
#include "web/kce5webframe.h"
#include "widgets/kmxiconlineedit.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QCheckBox>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>

#include <cstdio>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpopupe2e_test {

namespace {

using shelltest::say;
using shelltest::visibleTopLevel;

KMXKCE5ValuaWidget *flowWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<KMXKCE5ValuaWidget *>(w))
            return window;
    }
    return nullptr;
}

// Types into the field as the keyboard would.
void typeInto(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(target, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The user on the confirmation page: name and area typed, the category picked, next pressed.
void completeTheConfirmation(KMXKCE5ValuaWidget *window)
{
    KMXKCE5ValuaConfirmFrame *page = window->m_pConfirmFrame;
    QLineEdit *name = page->m_pNameEdit->editor();
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    typeInto(name, QStringLiteral("一号住宅楼"));
    QLineEdit *area = page->m_pAreaEdit->editor();
    QTest::mouseClick(area, Qt::LeftButton);
    area->selectAll();
    typeInto(area, QStringLiteral("880.5"));
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The chooser's list: a click opens it, the pick travels through the centre.
    QTest::mouseClick(page->m_pCategoryFrame->m_headerFrame, Qt::LeftButton);
    Q_EMIT g_pNoticeBoard->slot_selectProName(window->uuid(), QStringLiteral("住宅"), QStringLiteral("居住建筑"));
    say(QStringLiteral("confirm %1").arg(page->m_pCategoryFrame->selectedText()));
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
}

// The desktop keyring as the two starts of one user see it: entries kept in a JSON file.
class KFileKeyring : public KPasswordStore {
public:
    explicit KFileKeyring(QString path) : m_path(std::move(path)) {}
    Result store(const QString &user, const QString &password) override
    {
        QJsonObject all = read();
        all.insert(user, password);
        return write(all) ? Result::Ok : Result::Unavailable;
    }
    Result read(const QString &user, QString *password) override
    {
        const QJsonObject all = read();
        if (!all.contains(user))
            return Result::NotFound;
        if (password)
            *password = all.value(user).toString();
        return Result::Ok;
    }
    Result remove(const QString &user) override
    {
        QJsonObject all = read();
        if (!all.contains(user))
            return Result::NotFound;
        all.remove(user);
        return write(all) ? Result::Ok : Result::Unavailable;
    }

private:
    QJsonObject read() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    bool write(const QJsonObject &all) const
    {
        QFile file(m_path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(all).toJson()) > 0;
    }
    QString m_path;
};

void useTheSharedKeyring()
{
    static KFileKeyring keyring(qEnvironmentVariable("KMX_POPUP_E2E_KEYRING"));
    KPasswordStore::setInstance(&keyring);
}

// The normal start: the user logs in with "记住密码" ticked, then closes the main window. In the
// role "session" the service is away at first: the login window says so, and once the file
// $KMX_POPUP_E2E_BACK exists the user logs in again; then 退出登录 and the login window closed.
void logInOnceAndQuit()
{
    kshell::setModalAnswerer([](QWidget *w) {
        say(QStringLiteral("modal %1").arg(QLatin1String(w->metaObject()->className())));
        return 0;
    });
    auto *watch = new QTimer(qApp);
    auto loggingIn = std::make_shared<bool>(false);
    auto loggedOut = std::make_shared<bool>(false);
    auto refused = std::make_shared<bool>(false);
    QObject::connect(watch, &QTimer::timeout, qApp, [watch, loggingIn, loggedOut, refused] {
        const bool session = qgetenv("KMX_POPUP_E2E_ROLE") == "session";
        if (session && *loggingIn && !*refused) {
            KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
            if (!login || !login->isMessageVisible())
                return;
            say(QStringLiteral("login refused: ") + login->messageText());
            *refused = true;
            *loggingIn = false;
            return;
        }
        if (session && *refused && !*loggingIn && !QFile::exists(qEnvironmentVariable("KMX_POPUP_E2E_BACK")))
            return;
        if (*loggedOut) {
            KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
            if (!login || visibleTopLevel<KMXMain>())
                return;
            say(QStringLiteral("login shown again"));
            watch->stop();
            QTest::mouseClick(login->m_closeButton, Qt::LeftButton);
            return;
        }
        if (!*loggingIn) {
            KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
            if (!login)
                return;
            const QStringList account = qEnvironmentVariable("KMX_POPUP_E2E_ACCOUNT").split(QLatin1Char('\n'));
            shelltest::typeInto(login->m_userNameEdit, account.value(0));
            shelltest::typeInto(login->m_passwordEdit, account.value(1));
            login->m_rememberPass->setChecked(true);
            QTest::mouseClick(login->m_loadBtn, Qt::LeftButton);
            *loggingIn = true;
            return;
        }
        if (KMXMain *window = visibleTopLevel<KMXMain>()) {
            say(QStringLiteral("logged in"));
            if (session) {
                auto *popup = qobject_cast<KMXUserInfoDialog *>(window->accountPopup());
                if (!popup) {
                    say(QStringLiteral("no account pop-up"));
                    watch->stop();
                    QCoreApplication::quit();
                    return;
                }
                *loggedOut = true;
                popup->show();
                QTest::mouseClick(popup->quitButton(), Qt::LeftButton);
                say(QStringLiteral("logged out"));
                return;
            }
            watch->stop();
            QTest::mouseClick(window->m_closeButton, Qt::LeftButton);
        }
    });
    watch->start(20);
}

} // namespace

// The normal start of the program (only with KMX_POPUP_E2E_ROLE=login).
TEST(FlowsPopupPricingChild, RunsTheNormalStart)
{
    const QByteArray role = qgetenv("KMX_POPUP_E2E_ROLE");
    if (role != "login" && role != "session")
        GTEST_SKIP() << "started by FlowsPopupPricingEndToEnd";
    useTheSharedKeyring();
    shelltest::startWithTheNextApplication<&logInOnceAndQuit>();
    static char arg0[] = "KMXMain";
    static char *argv[] = {arg0, nullptr};
    say(QStringLiteral("exit %1").arg(shelltest::runProgramHere(1, argv)));
}

// The started process (only with KMX_POPUP_E2E_ARGS set).
TEST(FlowsPopupPricingChild, RunsThePricingProgramsStart)
{
    const QByteArray handed = qgetenv("KMX_POPUP_E2E_ARGS");
    if (handed.isEmpty() || !qEnvironmentVariableIsEmpty("KMX_POPUP_E2E_ROLE"))
        GTEST_SKIP() << "started by FlowsPopupPricingEndToEnd";
    useTheSharedKeyring();
    static int argc = 1;
    static char arg0[] = "KMXMain";
    static char *argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    getPathOrFileName();
    ReadConfigFile::getInstance();
    g_strLogPathFileName = kglobal::programLogFile();
    // As the program's entry does before it picks the pricing program's start.
    g_strVersion = getVersion();
    const QStringList arguments = QString::fromUtf8(handed).split(QLatin1Char('\n'));

    QString lastSeen;
    auto *watch = new QTimer(&app);
    QTimer::singleShot(0, &app, [&] {
        NoticeBoard *board = g_pNoticeBoard;
        QObject::connect(board, QOverload<const QString &, int, int>::of(&NoticeBoard::sig_sendCalStepNum), &app,
                         [](const QString &uuid, int step, int percent) { say(QStringLiteral("step %1 %2 %3").arg(uuid).arg(step).arg(percent)); });
        QObject::connect(board, &NoticeBoard::sig_popOpenKCE5FileError, &app,
                         [](const QString &uuid, const QString &, int type) { say(QStringLiteral("error %1 %2").arg(uuid).arg(type)); });
        QObject::connect(board, &NoticeBoard::sig_openKCE5FileOk, &app, [&app](const QString &uuid) {
            say(QStringLiteral("opened %1").arg(uuid));
            // The calculation page makes the window on the same signal; every value its bar
            // takes from then on is reported as it is set.
            QTimer::singleShot(0, &app, [] {
                KMXKCE5ValuaWidget *window = flowWindow();
                QProgressBar *bar = window ? window->m_pProgressBar->findChild<QProgressBar *>() : nullptr;
                if (!bar)
                    return;
                say(QStringLiteral("bar %1").arg(bar->value()));
                QObject::connect(bar, &QProgressBar::valueChanged, bar, [](int value) { say(QStringLiteral("bar %1").arg(value)); });
            });
        });
        QObject::connect(board, &NoticeBoard::sig_getFileDataOK, &app, [](const QString &uuid) { say(QStringLiteral("filedata %1").arg(uuid)); });
        QObject::connect(board, &NoticeBoard::sig_popOpenActionError, &app, [](int code) { say(QStringLiteral("action error %1").arg(code)); });
        QObject::connect(board, QOverload<const QString &>::of(&NoticeBoard::sig_updateWebView), &app,
                         [](const QString &uuid) { say(QStringLiteral("result %1").arg(uuid)); });
        QObject::connect(watch, &QTimer::timeout, &app, [&] {
            KMXKCE5ValuaWidget *window = flowWindow();
            if (!window)
                return;
            const QString seen = QStringLiteral("window %1 %2 %3 page %4").arg(window->windowTitle(), window->uuid()).arg(window->isVisible()).arg(window->currentPage());
            if (seen != lastSeen) {
                lastSeen = seen;
                say(seen);
                if (window->currentPage() == 2)
                    completeTheConfirmation(window);
                if (window->currentPage() == 3) {
                    say(QStringLiteral("examination %1").arg(window->m_pWebFrame->view()->url().toString()));
                    QTimer::singleShot(500, &app, &QCoreApplication::quit);
                }
            }
        });
        watch->start(20);
    });
    kshell::setModalAnswerer([&app](QWidget *window) {
        if (auto *box = qobject_cast<KMXKCE5BrokenNetWidget *>(window)) {
            say(QStringLiteral("box %1|%2").arg(box->m_popTitleLabel->text(), box->textList().join(QLatin1Char('|'))));
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
        }
        return 0;
    });
    QTimer::singleShot(40000, &app, [] {
        say(QStringLiteral("timeout"));
        QCoreApplication::quit();
    });
    kshell::startBesidePricingProgram(app, arguments);
    say(QStringLiteral("end"));
}

namespace {

struct ChildRun {
    QStringList lines;
    QString uuid;
    bool has(const QString &prefix) const
    {
        for (const QString &l : lines)
            if (l.startsWith(prefix))
                return true;
        return false;
    }
};

class FlowsPopupPricingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ktest::application<QCoreApplication>("flowspopup_tests");
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(standin.start(&error)) << qPrintable(error);
        // The sample's region is a known area of the service.
        QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-init.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
        QJsonObject body = fixture.value(QLatin1String("body")).toObject();
        QJsonArray areas = body.value(QLatin1String("kmxarealist")).toArray();
        areas.append(QJsonObject{{"areakey", QString::fromUtf8(kpricing::kRegion)}, {"areaname", QString::fromUtf8(kpricing::kProvince)}});
        body.insert(QStringLiteral("kmxarealist"), areas);
        fixture.insert(QStringLiteral("body"), body);
        ASSERT_TRUE(standin.addReply(fixture, &error)) << qPrintable(error);
        pricing = dir.filePath(QStringLiteral("一号楼.KCE5"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), pricing));
        ASSERT_TRUE(shelltest::writeStandinConfig(dir.filePath(QStringLiteral("config.ini")), standin));
    }

    // The pricing program's start with the facts text; with an empty one the normal start, in
    // which the demo account logs in with "记住密码" and closes the main window.
    ChildRun run(const QString &facts, bool normalStart = false, const QString &role = QStringLiteral("login"),
                 const std::function<void(const QByteArray &)> &seen = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        shelltest::usePrivateFolders(env, dir.path(), dir.filePath(QStringLiteral("config.ini")), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KMX_POPUP_E2E_KEYRING"), dir.filePath(QStringLiteral("keyring.json")));
        env.insert(QStringLiteral("KMX_POPUP_E2E_BACK"), dir.filePath(QStringLiteral("service-back")));
        if (normalStart) {
            env.insert(QStringLiteral("KMX_POPUP_E2E_ROLE"), role);
            env.insert(QStringLiteral("KMX_POPUP_E2E_ACCOUNT"), standin.demoAccount().user + QLatin1Char('\n') + standin.demoAccount().password);
        }
        env.insert(QStringLiteral("KMX_POPUP_E2E_ARGS"),
                   QStringList{QStringLiteral("KMXMain"), QStringLiteral("KCE"), pricing, QString(), QString(), facts}.join(QLatin1Char('\n')));
        ChildRun out;
        // The stand-in serves on its own thread; the run only collects.
        out.lines = shelltest::runChildTests(env, QStringLiteral("FlowsPopupPricingChild.*"), 120000, 200, seen).lines();
        for (const QString &line : out.lines)
            if (line.startsWith(QLatin1String("window ")))
                out.uuid = line.section(QLatin1Char(' '), 2, 2);
        return out;
    }

    QTemporaryDir dir;
    KWebServiceStandin standin;
    QString pricing;
};

} // namespace

TEST_F(FlowsPopupPricingEndToEnd, ARememberedAccountReachesTheResultPageWithTheIndicesUploaded)
{
    const ChildRun login = run(QString(), true);
    ASSERT_TRUE(login.lines.contains(QStringLiteral("logged in"))) << qPrintable(login.lines.join(QLatin1Char('\n')));
    ASSERT_TRUE(login.lines.contains(QStringLiteral("exit 0"))) << qPrintable(login.lines.join(QLatin1Char('\n')));
    // The name went into the configuration, enciphered; the password only into the keyring.
    QFile config(dir.filePath(QStringLiteral("config.ini")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray ini = config.readAll();
    EXPECT_TRUE(ini.contains("RememberPassword=1")) << ini.constData();
    EXPECT_FALSE(ini.contains(standin.demoAccount().password.toUtf8()));
    standin.clearRequests();

    const ChildRun r = run(QStringLiteral("BuildArea:880.5|@|ProjType:居住建筑|#|住宅|@|StructType:框架|@|KCECategory:住宅"));
    const QString log = r.lines.join(QLatin1Char('\n'));
    if (qEnvironmentVariableIsSet("KMX_POPUP_E2E_SHOW"))
        std::fprintf(stderr, "%s\n", qPrintable(log));
    ASSERT_FALSE(r.uuid.isEmpty()) << qPrintable(log);
    // The remembered account logged in before the file was checked.
    EXPECT_FALSE(standin.requests(QStringLiteral("oauth/token"), KWsService::Account).isEmpty());
    EXPECT_TRUE(r.has(QStringLiteral("window KCECalculateWindow ") + r.uuid + QStringLiteral(" 1 page 0"))) << qPrintable(log);
    EXPECT_FALSE(r.has(QStringLiteral("window KCECalculateWindow ") + r.uuid + QStringLiteral(" 1 page 2"))) << qPrintable(log);
    EXPECT_TRUE(r.has(QStringLiteral("bar 5"))) << qPrintable(log);
    EXPECT_FALSE(r.has(QStringLiteral("error "))) << qPrintable(log);
    EXPECT_FALSE(r.has(QStringLiteral("box "))) << qPrintable(log);
    EXPECT_TRUE(r.has(QStringLiteral("window KCECalculateWindow ") + r.uuid + QStringLiteral(" 1 page 3"))) << qPrintable(log);
    EXPECT_TRUE(r.has(QStringLiteral("examination "))) << qPrintable(log);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("result %1").arg(r.uuid))) << qPrintable(log);
    EXPECT_FALSE(standin.rows(r.uuid).isEmpty()) << qPrintable(log);
    // The page was skipped: the project went up under the name its window shows, the file's.
    QStringList names;
    for (const kws::UploadedRow &row : standin.rows(r.uuid, QStringLiteral("tb_mcisingleproj")))
        names << row.row.value(QLatin1String("name")).toString();
    EXPECT_FALSE(names.isEmpty()) << qPrintable(log);
    for (const QString &name : names)
        EXPECT_EQ(name, QStringLiteral("一号楼")) << qPrintable(log);
}

TEST_F(FlowsPopupPricingEndToEnd, WithoutAStoredAccountTheIndicesArriveButTheExaminationFindsNoTenant)
{
    const ChildRun r = run(QStringLiteral("BuildArea:880.5|@|ProjType:居住建筑|#|住宅|@|StructType:框架|@|KCECategory:住宅"));
    const QString log = r.lines.join(QLatin1Char('\n'));
    if (qEnvironmentVariableIsSet("KMX_POPUP_E2E_SHOW"))
        std::fprintf(stderr, "%s\n", qPrintable(log));
    ASSERT_FALSE(r.uuid.isEmpty()) << qPrintable(log);
    EXPECT_TRUE(r.has(QStringLiteral("window KCECalculateWindow ") + r.uuid + QStringLiteral(" 1 page 0"))) << qPrintable(log);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("step %1 1 18").arg(r.uuid))) << qPrintable(log);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("step %1 2 15").arg(r.uuid))) << qPrintable(log);
    EXPECT_FALSE(r.has(QStringLiteral("window KCECalculateWindow ") + r.uuid + QStringLiteral(" 1 page 2"))) << qPrintable(log);
    EXPECT_TRUE(r.has(QStringLiteral("bar 5"))) << qPrintable(log);
    EXPECT_FALSE(standin.rows(r.uuid).isEmpty()) << qPrintable(log);
    // No account was stored, so nothing logs in and the examination has no tenant: error 10.
    EXPECT_TRUE(r.lines.contains(QStringLiteral("error %1 10").arg(r.uuid))) << qPrintable(log);
    EXPECT_TRUE(r.has(QStringLiteral("box 科尔万造价罗盘|抱歉，无法进行计算"))) << qPrintable(log);
}

TEST_F(FlowsPopupPricingEndToEnd, IncompleteFactsShowTheConfirmationWhichTheUserCompletes)
{
    const ChildRun r = run(QStringLiteral("BuildArea:0|@|ProjType:居住建筑|#||@|StructType:框架|@|KCECategory:住宅"));
    const QString log = r.lines.join(QLatin1Char('\n'));
    if (qEnvironmentVariableIsSet("KMX_POPUP_E2E_SHOW"))
        std::fprintf(stderr, "%s\n", qPrintable(log));
    ASSERT_FALSE(r.uuid.isEmpty()) << qPrintable(log);
    EXPECT_TRUE(r.has(QStringLiteral("window KCECalculateWindow ") + r.uuid + QStringLiteral(" 1 page 2"))) << qPrintable(log);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("confirm 居住建筑-住宅"))) << qPrintable(log);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("step %1 2 5").arg(r.uuid))) << qPrintable(log);
    EXPECT_FALSE(standin.rows(r.uuid).isEmpty()) << qPrintable(log);
    // The project went up with the area the user typed, which its indices per unit are worked
    // out on.
    QList<double> areas;
    for (const kws::UploadedRow &row : standin.rows(r.uuid))
        if (row.row.contains(QLatin1String("floorarea")))
            areas << row.row.value(QLatin1String("floorarea")).toVariant().toDouble();
    EXPECT_EQ(areas, QList<double>{880.5}) << qPrintable(log);
    // ... and under the name the user typed, not the file's (一号楼) nor the bid node's.
    QStringList names;
    for (const kws::UploadedRow &row : standin.rows(r.uuid, QStringLiteral("tb_mcisingleproj")))
        names << row.row.value(QLatin1String("name")).toString();
    EXPECT_FALSE(names.isEmpty()) << qPrintable(log);
    for (const QString &name : names)
        EXPECT_EQ(name, QStringLiteral("一号住宅楼")) << qPrintable(log);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("error %1 10").arg(r.uuid))) << qPrintable(log);
}

// A user's day with every secret of it: the login window with 记住密码, the pricing program's
// start that logs in with the remembered account and uploads the indices, a login while the
// service is away and again once it is back, and 退出登录. Then neither the program's log, the
// usage log, any other file the walk wrote nor the stand-in's log holds the password, the
// client's secret or any token the service issued or the program sent.
class SecretsHiddenInEveryFormEndToEnd : public FlowsPopupPricingEndToEnd {
protected:
    // Every credential the program sent: the Authorization headers' and the named fields' values.
    void collectSent()
    {
        for (const KWsRecordedRequest &r : standin.requests()) {
            const QByteArray authorization = r.header("Authorization");
            if (authorization.contains(' '))
                secrets << QString::fromLatin1(authorization.mid(authorization.indexOf(' ') + 1).trimmed());
            for (const auto &item : r.queryItems + r.body.form) {
                const QString name = item.first.toLower();
                if (name.contains(QLatin1String("token")) || name.contains(QLatin1String("password")) ||
                    name.contains(QLatin1String("secret")) || name.contains(QLatin1String("pwd")))
                    secrets << item.second;
            }
        }
    }

    QStringList secrets;
};

TEST_F(SecretsHiddenInEveryFormEndToEnd, NoPasswordOrTokenReachesTheLogsOfLoginUploadServiceAwayAndLogout)
{
    const ChildRun login = run(QString(), true);
    ASSERT_TRUE(login.lines.contains(QStringLiteral("exit 0"))) << qPrintable(login.lines.join(QLatin1Char('\n')));

    const ChildRun upload = run(QStringLiteral("BuildArea:880.5|@|ProjType:居住建筑|#|住宅|@|StructType:框架|@|KCECategory:住宅"));
    const QString uploadLog = upload.lines.join(QLatin1Char('\n'));
    ASSERT_TRUE(upload.lines.contains(QStringLiteral("result %1").arg(upload.uuid))) << qPrintable(uploadLog);
    EXPECT_FALSE(standin.rows(upload.uuid).isEmpty()) << qPrintable(uploadLog);
    collectSent();
    standin.clearRequests();

    // The service away at the login; back (where it listened, with what it held) once the login
    // window has said so.
    standin.stop();
    bool back = false;
    const ChildRun session = run(QString(), true, QStringLiteral("session"), [&](const QByteArray &output) {
        if (back || !output.contains("login refused: "))
            return;
        back = true;
        QString error;
        EXPECT_TRUE(standin.start(&error)) << qPrintable(error);
        QFile flag(dir.filePath(QStringLiteral("service-back")));
        EXPECT_TRUE(flag.open(QIODevice::WriteOnly));
    });
    const QString sessionLog = session.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(back) << qPrintable(sessionLog);
    EXPECT_TRUE(session.lines.contains(QStringLiteral("logged out"))) << qPrintable(sessionLog);
    EXPECT_TRUE(session.lines.contains(QStringLiteral("login shown again"))) << qPrintable(sessionLog);
    EXPECT_TRUE(session.lines.contains(QStringLiteral("exit 0"))) << qPrintable(sessionLog);
    EXPECT_FALSE(standin.requests(QStringLiteral("login!clientLogin.do")).isEmpty());
    collectSent();

    secrets << standin.demoAccount().password << standin.clientSecret() << standin.issuedTokens();
    secrets.removeAll(QString());
    secrets.removeDuplicates();
    // At least the typed password, the client's secret and an access and a refresh token of
    // each of the three logins.
    EXPECT_GE(secrets.size(), 8) << qPrintable(secrets.join(QLatin1Char(' ')));

    const auto contents = [this](const char *name) {
        QFile file(dir.filePath(QStringLiteral("config/KMXMain/")) + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString log = contents("log.txt");
    const QString usage = contents("usage.log");
    if (qEnvironmentVariableIsSet("KMX_POPUP_E2E_SHOW"))
        std::fprintf(stderr, "session:\n%s\nlog:\n%s\nusage:\n%s\n", qPrintable(sessionLog), qPrintable(log), qPrintable(usage));
    // Both logs hold the walk's lines: what is checked is no empty file.
    EXPECT_TRUE(log.contains(QStringLiteral("EneNetwork : http://127.0.0.1:"))) << qPrintable(log);
    EXPECT_TRUE(usage.contains(QStringLiteral("\"event\":\"loginout\""))) << qPrintable(usage);
    for (const QString &secret : secrets) {
        EXPECT_FALSE(log.contains(secret)) << qPrintable(secret) << "\n" << qPrintable(log);
        EXPECT_FALSE(usage.contains(secret)) << qPrintable(secret) << "\n" << qPrintable(usage);
    }

    // Every other file the walk wrote holds none either, but the keyring (the desktop's store,
    // where a remembered password belongs) and the configuration (which names the client's
    // secret, as an installation's does: no password or token of a session).
    QStringList read;
    for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        const QString name = QDir(dir.path()).relativeFilePath(path);
        if (name == QLatin1String("keyring.json"))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        const QByteArray bytes = file.readAll();
        read << name;
        for (const QString &secret : secrets)
            if (name != QLatin1String("config.ini") || secret != standin.clientSecret())
                EXPECT_FALSE(bytes.contains(secret.toUtf8())) << qPrintable(secret) << " in " << qPrintable(name);
    }
    EXPECT_TRUE(read.contains(QStringLiteral("config/KMXMain/log.txt"))) << qPrintable(read.join(QLatin1Char(' ')));
    EXPECT_TRUE(read.contains(QStringLiteral("config/KMXMain/usage.log"))) << qPrintable(read.join(QLatin1Char(' ')));
    // The stand-in's log, of every request of the walk: the sign-ons, the uploads, the logins
    // after the service came back.
    const QString standinLog = standin.logLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(standinLog.contains(QStringLiteral("/oauth/token"))) << qPrintable(standinLog);
    EXPECT_TRUE(standinLog.contains(QStringLiteral("login!clientLogin.do"))) << qPrintable(standinLog);
    for (const QString &secret : secrets)
        EXPECT_FALSE(standinLog.contains(secret)) << qPrintable(secret) << "\n" << qPrintable(standinLog);
}

} // namespace kpopupe2e_test
