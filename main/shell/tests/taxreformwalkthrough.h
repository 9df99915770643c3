#pragma once
// What the tax-reform walkthroughs share: the program started with its switch (-ygz over a pricing
// file, -w for the workbench) against make run's stand-in and demonstration folder, the log and
// pictures of shellwalkthrough.h with the stand-in stopped when a walkthrough is stuck, and the
// conversion's windows, pages and shown rows as the user sees them. The library exports only its
// main view; its other windows are known by their class names.
#include "kbyhand.h"
#include "kmxstartup.h"
#include "shellprogramrun.h"
#include "shellwalkthrough.h"
#include "view/viewygzmain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace taxreformwalk {

using shellwalk::later;
using shellwalk::ready;
using shellwalk::say;

// Longest a step may wait for its window: a conversion on a slow machine.
constexpr int kStepWait = 90000;

inline void shot(const QString &name)
{
    QApplication::processEvents();
    shellwalk::shot(name);
}

[[noreturn]] inline void stuck(const QString &why) { shellwalk::endHere(QStringLiteral("stuck"), why); }

inline QWidget *visibleTopLevel(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className))
            return w;
    return nullptr;
}

inline ViewYGZMain *visibleMainView()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *view = qobject_cast<ViewYGZMain *>(w); view && view->isVisible())
            return view;
    return nullptr;
}

// The page the view shows now.
inline QWidget *visiblePage(ViewYGZMain *view)
{
    QWidget *client = view ? view->findChild<QWidget *>(QStringLiteral("widgetClient")) : nullptr;
    for (QWidget *page : client ? client->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly) : QList<QWidget *>())
        if (page->isVisible())
            return page;
    return nullptr;
}

// The shown rows of the visible tables of a page, each as its cells.
inline QList<QStringList> shownRows(QWidget *page)
{
    QList<QStringList> rows;
    for (QTableView *table : page->findChildren<QTableView *>()) {
        if (!table->isVisible() || !table->model())
            continue;
        const QAbstractItemModel *model = table->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->data(model->index(r, c)).toString();
            rows << cells;
        }
    }
    return rows;
}

inline QStringList rowStarting(const QList<QStringList> &rows, const QString &first)
{
    for (const QStringList &row : rows)
        if (!row.isEmpty() && row.first().trimmed() == first)
            return row;
    return {};
}

// A figure as the result's tabs show it: the exact figure rounded half away from zero to the cent.
// A double has no overload: its binary value is not the figure worked out.
inline QString cents(const kbyhand::Fraction &value) { return kbyhand::rounded(value, 2); }

// A tax factor or a rate as written ("1.0341" is 10341/10000), for exact expectations.
inline kbyhand::Fraction exact(const char *decimal) { return kbyhand::Fraction::of(QString::fromLatin1(decimal)); }

// The folders of a walkthrough: the test's own root, make run's demonstration folder in it and a
// copy of the kit's Beijing sample.
struct Walk {
    QString root;
    QString demo;
    QString sample;
};

// The pictures' folder, emptied; false (the walkthrough is skipped) off a display.
inline bool onADisplay()
{
    shellwalk::state().shots = shelltest::emptiedScreensFolder();
    return !shellwalk::state().shots.isEmpty();
}

// The program's private folders, the sample and the demonstration folder under root. A set-up
// that fails stops the walkthrough: call it as ASSERT_NO_FATAL_FAILURE(prepare(root, walk)).
inline void prepare(QTemporaryDir &root, Walk &walk)
{
    ASSERT_TRUE(root.isValid());
    shelltest::usePrivateFoldersHere(root.path());
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("files"))));
    walk.root = root.path();
    walk.sample = root.filePath(QStringLiteral("files/beijing.KCE5"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/../taxreform/beijing.KCE5"), walk.sample));
    walk.demo = root.filePath(QStringLiteral("taxreform-demo"));
    ASSERT_TRUE(shelltest::layOutTaxReformDemo(walk.demo, QStringLiteral(KMX_MAIN_PROGRAM)));
}

// make run's stand-in, then the program's own start with the switch and the file (none: the
// switch alone), `play` queued once the program has started; back once the program has ended,
// which it must do with 0 after the user closed its window (the log's step "closed").
template <void (*play)()>
void runTheProgram(const Walk &walk, const QByteArray &mode, const QString &file)
{
    qputenv("KTR_APPLICATION_FOLDER", QFile::encodeName(walk.demo));
    const QString config = walk.root + QStringLiteral("/config.ini");
    const qint64 standin = shelltest::startStandinProgram(walk.root, config, QStringLiteral(KMX_MAIN_PROGRAM));
    ASSERT_GT(standin, 0);
    shellwalk::state().onStuck = [standin] { ::kill(pid_t(standin), SIGTERM); };
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(config));
    shelltest::startWithTheNextApplication<play>();
    static QByteArray arg0("KMXMain"), arg1, arg2;
    arg1 = mode;
    arg2 = QFile::encodeName(file);
    static char *argv[4];
    argv[0] = arg0.data();
    argv[1] = arg1.data();
    argv[2] = arg2.data();
    argv[3] = nullptr;
    const int code = shelltest::runProgramHere(file.isEmpty() ? 2 : 3, argv);
    ::kill(pid_t(standin), SIGTERM);
    shellwalk::state().onStuck = nullptr;
    qunsetenv("KTR_APPLICATION_FOLDER");
    qunsetenv("KMX_CONFIG_FILE");
    say(QStringLiteral("exit %1").arg(code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shellwalk::state().steps.contains(QStringLiteral("closed")))
        << qPrintable(shellwalk::state().steps.join(QLatin1Char('\n')));
}

} // namespace taxreformwalk
