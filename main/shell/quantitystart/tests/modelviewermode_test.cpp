// The debug switch "-kce" runs the model-table viewer until its quit button ends the loop.
#include "shelltestsupport.h"

#include "flows/modelviewer/kkcemainview.h"
#include "kmxstartup.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace modelviewermode_test {

TEST(ShellModelViewerMode, TheDebugSwitchShowsTheViewerUntilItsQuitButton)
{
    shelltest::init();
    const kshell::ModeEntry *mode = kshell::findMode(QStringLiteral("-KCE"));
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(mode->run, nullptr);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *view = qobject_cast<KKCEMainView *>(w);
            if (!view || !view->isVisible())
                continue;
            shown = true;
            QTest::mouseClick(view->m_quitButton, Qt::LeftButton);
            return;
        }
        QCoreApplication::exit(99);
    });
    QApplication &app = *static_cast<QApplication *>(QCoreApplication::instance());
    EXPECT_EQ(mode->run(app, {QStringLiteral("KMXMain"), QStringLiteral("-kce")}), 0);
    EXPECT_TRUE(shown);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<KKCEMainView *>(w), nullptr);
}

} // namespace modelviewermode_test
