// The pop-up pricing flow end to end: the pricing program's start ("KMXMain KCE <file> ...
// <facts>") in a process of its own, with the real job opener, pricing processor, calculator and
// engine, against the stand-in on 127.0.0.1. The started process reports what its window shows
// on its standard output; this test reads that and what the stand-in received.
#include "flows/popup/kmxkce5progressbar.h"
#include "flows/popup/kmxkce5valuaconfirmframe.h"
#include "flows/popup/kmxkce5valuawidget.h"
#include "flows/popup/kmxkce5widgets.h"
#include "kmxstartup.h"
#include "kpricingfixtures.h"
#include "kshellwindows.h"
#include "readconfigfile.h"
#include "web/kce5webframe.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpopupe2e_test {

namespace {

void say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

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

} // namespace

// The started process (only with KMX_POPUP_E2E_ARGS set).
TEST(FlowsPopupPricingChild, RunsThePricingProgramsStart)
{
    const QByteArray handed = qgetenv("KMX_POPUP_E2E_ARGS");
    if (handed.isEmpty())
        GTEST_SKIP() << "started by FlowsPopupPricingEndToEnd";
    static int argc = 1;
    static char arg0[] = "KMXMain";
    static char *argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    getPathOrFileName();
    ReadConfigFile::getInstance();
    g_strLogPathFileName = kglobal::programLogFile();
    const QStringList arguments = QString::fromUtf8(handed).split(QLatin1Char('\n'));

    QString lastSeen;
    int lastValue = -1;
    auto *watch = new QTimer(&app);
    QTimer::singleShot(0, &app, [&] {
        NoticeBoard *board = g_pNoticeBoard;
        QObject::connect(board, QOverload<const QString &, int, int>::of(&NoticeBoard::sig_sendCalStepNum), &app,
                         [](const QString &uuid, int step, int percent) { say(QStringLiteral("step %1 %2 %3").arg(uuid).arg(step).arg(percent)); });
        QObject::connect(board, &NoticeBoard::sig_popOpenKCE5FileError, &app,
                         [](const QString &uuid, const QString &, int type) { say(QStringLiteral("error %1 %2").arg(uuid).arg(type)); });
        QObject::connect(board, &NoticeBoard::sig_openKCE5FileOk, &app, [](const QString &uuid) { say(QStringLiteral("opened %1").arg(uuid)); });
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
            if (window->m_pProgressBar->value() != lastValue) {
                lastValue = window->m_pProgressBar->value();
                say(QStringLiteral("bar %1").arg(lastValue));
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
        static int argc = 1;
        static char arg0[] = "flowspopup_tests";
        static char *argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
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
        QFile config(dir.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        const QUrl product(standin.productUrl());
        config.write(QStringLiteral("[Url]\nKMXUrl=%1\nKQRSUrl=%1\nNetCheckUrl=127.0.0.1:%2\n[Account]\nServiceUrl=%3\n")
                         .arg(standin.productUrl())
                         .arg(product.port())
                         .arg(standin.accountUrl())
                         .toUtf8());
    }

    ChildRun run(const QString &facts)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *sub : {"run", "config", "data", "home"})
            QDir().mkpath(dir.filePath(QLatin1String(sub)));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("KMX_CONFIG_FILE"), dir.filePath(QStringLiteral("config.ini")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KMX_POPUP_E2E_ARGS"),
                   QStringList{QStringLiteral("KMXMain"), QStringLiteral("KCE"), pricing, QString(), QString(), facts}.join(QLatin1Char('\n')));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FlowsPopupPricingChild.*")});
        ChildRun out;
        EXPECT_TRUE(child.waitForStarted(10000));
        QByteArray all;
        QElapsedTimer clock;
        clock.start();
        while (child.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
            // The stand-in serves on its own thread; this loop only collects.
            child.waitForReadyRead(200);
            all += child.readAllStandardOutput();
        }
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        all += child.readAllStandardOutput();
        for (const QString &line : QString::fromUtf8(all).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("window ")))
                out.uuid = line.section(QLatin1Char(' '), 2, 2);
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('[')))
                out.lines << line;
        }
        return out;
    }

    QTemporaryDir dir;
    KWebServiceStandin standin;
    QString pricing;
};

} // namespace

TEST_F(FlowsPopupPricingEndToEnd, CompleteFactsSkipTheConfirmationAndTheIndicesArrive)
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
    // Nothing logs in in this start, so the examination has no tenant: error 10.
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
    EXPECT_TRUE(r.lines.contains(QStringLiteral("error %1 10").arg(r.uuid))) << qPrintable(log);
}

} // namespace kpopupe2e_test
