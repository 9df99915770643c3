// The titles the window manager shows: the program's own start (kshell::runMain) in a process of
// its own on the display, once per mode, and every top-level window it shows read back from the
// X server (_NET_WM_NAME, what a title bar or task list shows). Each reads the title its window
// gives, once; a window without a title of its own reads the program's name. The normal start is
// walked through the login to the main window and the tax-reform tile's window. Pictures of each
// window with the title the server holds above it go to build/screens/ShellWindowTitlesScreens.
#include "shellprogramrun.h"
#include "ktestsupport.h"
#include "shelltestsupport.h"

#include "flows/taxreform/kmxygzmainwidget.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kmxuserloadwidget.h"
#include "kshellwindows.h"
#include "pages/kmxcalculationmainwidget.h"
#include "pages/kyjcenterwidget.h"
#include "widgets/kmxiconlineedit.h"

#include "kwebservicestandin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace windowtitles_test {

namespace {

using shelltest::say;
using shelltest::typeInto;

// The title the X server holds for the window, as the window manager reads it.
QString serverTitle(QWidget *w)
{
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(ktest::kEventWaitMs))
        return QStringLiteral("<no answer>");
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const int first = out.indexOf(QLatin1Char('"')), last = out.lastIndexOf(QLatin1Char('"'));
    return first >= 0 && last > first ? out.mid(first + 1, last - first - 1) : QStringLiteral("<none>");
}

// The window with a strip above it holding what the server shows as its title.
void picture(QWidget *w, const QString &title, const QString &file)
{
    const QImage shown = w->grab().toImage();
    QImage out(qMax(shown.width(), 420), shown.height() + 34, QImage::Format_ARGB32);
    out.fill(QColor(64, 64, 64));
    QPainter painter(&out);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 11));
    painter.drawText(QRect(10, 0, out.width() - 20, 34), Qt::AlignVCenter | Qt::AlignLeft, title);
    painter.drawImage(0, 34, shown);
    painter.end();
    out.save(file);
}

// Reports every top-level window once it is on the screen, walks the normal start on to the main
// window and the tax-reform tile, and ends the program once the window it waits for was shown.
void watchTheWindows()
{
    const QString until = qEnvironmentVariable("KMX_TITLES_UNTIL");
    const QString shots = qEnvironmentVariable("KMX_TITLES_SHOTS");
    const QString mode = qEnvironmentVariable("KMX_TITLES_MODE");
    const QString tile = qEnvironmentVariable("KMX_TITLES_FILE");
    const QStringList account = qEnvironmentVariable("KMX_TITLES_ACCOUNT").split(QLatin1Char('\n'));
    kshell::setModalAnswerer([tile](QWidget *w) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(tile);
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
            return dialog->result();
        }
        return 0;
    });
    auto reported = std::make_shared<QSet<QWidget *>>();
    auto *watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, qApp, [=] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (reported->contains(w) || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
                continue;
            reported->insert(w);
            const QString className = QLatin1String(w->metaObject()->className());
            const QString title = serverTitle(w);
            say(QStringLiteral("window\t%1\t%2\t%3").arg(className, w->windowTitle(), title));
            if (!shots.isEmpty())
                picture(w, title, QStringLiteral("%1/%2-%3.png").arg(shots, mode, className));
            if (auto *login = qobject_cast<KMXUserLoadWidget *>(w)) {
                typeInto(login->m_userNameEdit, account.value(0));
                typeInto(login->m_passwordEdit, account.value(1));
                QTest::mouseClick(login->m_loadBtn, Qt::LeftButton);
            } else if (auto *main = qobject_cast<KMXMain *>(w)) {
                if (auto *centre = qobject_cast<KYJCenterWidget *>(main->centreWidget()))
                    QTimer::singleShot(0, centre, [centre] {
                        QTest::mouseClick(centre->m_calculationPage->m_ygzLabel, Qt::LeftButton);
                    });
            }
            if (className == until) {
                watch->stop();
                say(QStringLiteral("done"));
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
                return;
            }
        }
    });
    watch->start(50);
}

struct Shown {
    QString className, ownTitle, serverTitle;
};

struct ProgramRun {
    QList<Shown> windows;
    QStringList lines;
    bool done = false;
};

ProgramRun runTheProgram(const QTemporaryDir &dir, const QString &mode, const QStringList &arguments, const QString &until,
                  const QString &shots, const QString &tile, const KWebServiceStandin::Account &account)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    shelltest::usePrivateFolders(env, dir.filePath(mode.isEmpty() ? QStringLiteral("normal") : mode),
                                 dir.filePath(QStringLiteral("config.ini")), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KMX_TITLES_ARGS"), arguments.join(QLatin1Char('\n')));
    env.insert(QStringLiteral("KMX_TITLES_UNTIL"), until);
    env.insert(QStringLiteral("KMX_TITLES_SHOTS"), shots);
    env.insert(QStringLiteral("KMX_TITLES_MODE"), mode.isEmpty() ? QStringLiteral("normal") : mode.mid(1));
    env.insert(QStringLiteral("KMX_TITLES_FILE"), tile);
    env.insert(QStringLiteral("KMX_TITLES_ACCOUNT"), account.user + QLatin1Char('\n') + account.password);
    ProgramRun run;
    for (const QString &line : shelltest::runChildTests(env, QStringLiteral("ShellTitlesChild.*"), 90000, 50).lines()) {
        run.lines << line;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() == 4 && cells[0] == QLatin1String("window"))
            run.windows << Shown{cells[1], cells[2], cells[3]};
        run.done = run.done || line == QLatin1String("done");
    }
    return run;
}

} // namespace

// The started program (only with KMX_TITLES_UNTIL set).
TEST(ShellTitlesChild, RunsTheProgram)
{
    if (qEnvironmentVariableIsEmpty("KMX_TITLES_UNTIL"))
        GTEST_SKIP() << "started by ShellWindowTitlesScreens";
    shelltest::startWithTheNextApplication<&watchTheWindows>();
    static QList<QByteArray> texts;
    static std::vector<char *> argv;
    texts = {QByteArrayLiteral("KMXMain")};
    for (const QString &a : qEnvironmentVariable("KMX_TITLES_ARGS").split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        texts << a.toLocal8Bit();
    for (QByteArray &t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    const int code = kshell::runMain(int(texts.size()), argv.data());
    say(QStringLiteral("exit %1").arg(code));
}

TEST(ShellWindowTitlesScreens, EveryWindowOfEveryModeShowsItsOwnTitleOnce)
{
    const QString shots = shelltest::emptiedScreensFolder();
    if (shots.isEmpty())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    shelltest::init();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(shelltest::startStandin(standin, dir.filePath(QStringLiteral("config.ini"))));
    // The tax reform's demonstration folder, as make run lays it out, and its Beijing sample.
    const QString demo = dir.filePath(QStringLiteral("taxreform-demo"));
    ASSERT_TRUE(shelltest::layOutTaxReformDemo(demo, QStringLiteral(KMX_MAIN_PROGRAM)));
    qputenv("KTR_APPLICATION_FOLDER", QFile::encodeName(demo));
    const QString beijing = QFileInfo(QStringLiteral(KMX_PRICING_FIXTURES "/../taxreform/beijing.KCE5")).absoluteFilePath();
    ASSERT_TRUE(QFileInfo::exists(beijing));

    // The titles the windows' descriptions give them; a window without one shows the program's name.
    const QString product = QStringLiteral("科尔万造价罗盘");
    const QString taxReform = QStringLiteral("科尔万造价罗盘—营改增对比");
    struct Case {
        QString mode;
        QStringList arguments;
        QString until;
        QList<QPair<QString, QString>> expected; // window class, title
    };
    const QList<Case> cases = {
        {QString(), {}, QStringLiteral("KMXYGZMainWidget"),
         {{"KMXUserLoadWidget", "UserLogin"}, {"KMXMain", product}, {"KMXYGZMainWidget", taxReform}}},
        {"-kce", {"-kce"}, "KKCEMainView", {{"KKCEMainView", "KKCEMainView"}}},
        {"-ygz", {"-ygz", beijing}, "ViewYGZMain", {{"ViewYGZMain", taxReform}}},
        {"-rate", {"-rate"}, "YGZRateManager", {}},
        {"-form", {"-form"}, "YGZFormulaEditor", {}},
        {"-w", {"-w"}, "YGZWorkbench", {{"YGZWorkbench", "YGZWorkbench"}}},
        {"-diff", {"-diff"}, "KDiffViewTest", {{"KDiffViewTest", "KDiffViewTest"}}},
        {"-ad", {"-ad"}, "KAdWindow", {{"KAdWindow", "KAdWindow"}}},
    };
    KWebServiceStandin::Account firm;
    for (const KWebServiceStandin::Account &a : standin.accounts())
        if (a.user == QLatin1String("firm"))
            firm = a;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.isEmpty() ? "normal start" : c.mode.toStdString());
        const ProgramRun run = runTheProgram(dir, c.mode, c.arguments, c.until, shots, beijing, firm);
        const QString log = run.lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(run.done) << qPrintable(log);
        EXPECT_FALSE(run.windows.isEmpty()) << qPrintable(log);
        for (const auto &want : c.expected) {
            bool seen = false;
            for (const Shown &w : run.windows)
                if (w.className == want.first) {
                    seen = true;
                    EXPECT_EQ(w.serverTitle.toStdString(), want.second.toStdString()) << qPrintable(want.first);
                }
            EXPECT_TRUE(seen) << qPrintable(want.first) << " was not shown\n" << qPrintable(log);
        }
        // Every window: its own title as it gives it, once, or the program's name.
        for (const Shown &w : run.windows) {
            EXPECT_EQ(w.serverTitle.toStdString(), (w.ownTitle.isEmpty() ? QStringLiteral("KMXMain") : w.ownTitle).toStdString())
                << qPrintable(w.className);
            EXPECT_FALSE(w.serverTitle.endsWith(QStringLiteral(" — ") + product)) << qPrintable(w.className);
        }
    }
    qunsetenv("KTR_APPLICATION_FOLDER");
}

} // namespace windowtitles_test
