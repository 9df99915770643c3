#pragma once
// What the walkthroughs that play a user through the whole program on a display share: the log of
// steps, the pictures of the screen, the user's typing, clicks and file choices, and the step
// machine that fails a step that does not come within its wait, with a picture of the screen.
#include "kadwindow.h"
#include "kmxmain.h"
#include "kuserinput.h"
#include "kwebservicestandin.h"
#include "pages/kyjcenterwidget.h"
#include "shellprogramrun.h"
#include "widgets/kmxbrokennetwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace shellwalk {

struct State {
    QString shots;
    QStringList steps;
    // Run before the process ends at a step that did not come (a stand-in to stop).
    std::function<void()> onStuck;
};

inline State &state()
{
    static State s;
    return s;
}

inline void say(const QString &line)
{
    state().steps << line;
    std::fprintf(stderr, "walkthrough: %s\n", qPrintable(line));
}

// A window on the screen, painted: the display has shown it.
inline bool ready(QWidget *w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

inline void shot(const QString &name)
{
    // Paint what is pending, so that the picture shows the step, not the one before.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (ready(w))
            w->repaint();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(state().shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    say(QStringLiteral("shot ") + name);
}

// On a display the keys go to the focus of the active window.
inline void typeInto(QLineEdit *field, const QString &text) { ktest::typeWithFocus(field, text); }

inline void chooseFiles(QFileDialog *dialog, const QStringList &paths)
{
    QStringList quoted;
    for (const QString &p : paths)
        quoted << QLatin1Char('"') + p + QLatin1Char('"');
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
        ->setText(paths.size() == 1 ? paths.first() : quoted.join(QLatin1Char(' ')));
}

// The file dialog that is the modal window, once it is on the screen, answered with paths (its
// picture taken first when one is named); false while there is none.
inline bool answerFileDialog(QWidget *modal, const QStringList &paths, const QString &picture = QString())
{
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    if (!ready(dialog))
        return false;
    chooseFiles(dialog, paths);
    if (!picture.isEmpty())
        shot(picture);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    return true;
}

using ktest::clickCheck;
using ktest::treeItem;

// An action that may run a modal loop runs outside the watch's own call, which a timer never
// re-enters.
inline void later(std::function<void()> action)
{
    QTimer::singleShot(0, qApp, std::move(action));
}

// The class names of the windows on the screen.
inline QString shownWindows()
{
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << QLatin1String(w->metaObject()->className());
    return shown.join(QLatin1Char(','));
}

// Longest a step may wait for its window, in milliseconds: what a slow machine needs, no more.
constexpr int kStepWait = 60000;

// The walkthrough ends where it stands: the picture shows where the road ended, the log what came
// before and then the line.
[[noreturn]] inline void endHere(const QString &picture, const QString &line)
{
    shot(picture);
    say(line);
    ADD_FAILURE() << qPrintable(state().steps.join(QLatin1Char('\n')));
    if (state().onStuck)
        state().onStuck();
    std::fflush(nullptr);
    // The program's windows and their event loops are left as they are: the process ends here.
    std::_Exit(1);
}

// A step did not come.
[[noreturn]] inline void stuck(int step, const QString &why = QString())
{
    endHere(QStringLiteral("stuck-at-step-%1").arg(step),
            QStringLiteral("step %1 did not come within %2 ms%3; shown: %4")
                .arg(step)
                .arg(kStepWait)
                .arg(why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'))
                .arg(shownWindows()));
}

// Calls road(step) every 50 ms; road moves *step on when its window came. A step that stays
// longer than its wait ends the test.
inline void watchSteps(std::function<void(int &step)> road)
{
    auto *watch = new QTimer(qApp);
    auto step = std::make_shared<int>(0);
    auto last = std::make_shared<int>(-1);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(watch, &QTimer::timeout, qApp, [road, step, last, since] {
        if (*step != *last) {
            *last = *step;
            since->restart();
        } else if (since->elapsed() > kStepWait) {
            stuck(*step);
        }
        road(*step);
    });
    watch->start(50);
}

// The floor areas the stand-in received in a project's rows, as their texts.
inline QStringList uploadedFloorAreas(const KWebServiceStandin &standin, const QString &uuid)
{
    QStringList areas;
    for (const kws::UploadedRow &r : standin.rows(uuid))
        if (r.row.contains(QStringLiteral("floorarea")))
            areas << r.row.value(QStringLiteral("floorarea")).toVariant().toString();
    return areas;
}

// The main window and the program's message box as the roads after a login find them; apart, as
// some walkthroughs read their boxes their own way.
namespace mainwin {

// A message box of the program, once it is on the screen.
inline KMXBrokenNetWidget *shownBox()
{
    auto *box = qobject_cast<KMXBrokenNetWidget *>(QApplication::activeModalWidget());
    if (!box)
        box = shelltest::visibleTopLevel<KMXBrokenNetWidget>();
    return ready(box) ? box : nullptr;
}

inline QString boxText(KMXBrokenNetWidget *box)
{
    return box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().join(QLatin1Char('|'));
}

inline KYJCenterWidget *homePages(KMXMain *main) { return main ? qobject_cast<KYJCenterWidget *>(main->centreWidget()) : nullptr; }

// The main window on the screen with nothing over it; the advertisement that rises at its lower
// right is closed first, once it is up.
inline KMXMain *mainWindowAlone()
{
    KMXMain *main = shelltest::visibleTopLevel<KMXMain>();
    if (!ready(main) || QApplication::activeModalWidget())
        return nullptr;
    if (auto *ad = shelltest::visibleTopLevel<KAdWindow>()) {
        if (ad->timer() && ad->timer()->interval() == 5000)
            ad->slot_onExit();
        return nullptr;
    }
    return main;
}

} // namespace mainwin

} // namespace shellwalk
