// The expression editor's completion on a real X server, where focus and the floating list
// behave as on a user's desktop.
#include "krtengineloader.h"
#include "ktestsupport.h"
#include "krtexprdesignwindow.h"
#include "krtmemorydatasource.h"
#include "krtwidgettestapp.h"
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

namespace krtexpreditorxvfb_test {

// A real X server: the platform is never the offscreen default.
QApplication &app()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return krtwidgettestapp::app("krt_expreditor_xvfb");
}

KRTDataStore orders()
{
    KRTDataStore store = krtEngine().createDataStore();
    auto *source = new KRTMemoryDataSource(QStringLiteral("Orders"));
    source->addField(QStringLiteral("Qty"), rfkData, rdtInteger);
    source->addField(QStringLiteral("Price"), rfkData, rdtInteger);
    store.add(KRTDataSource(source), QStringLiteral("Orders"), QString());
    return store;
}

TEST(KrtExprEditorXvfb, CompletionOpensFiltersAndCompletesWithFocusKept)
{
    app();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QStringListModel target(QStringList{QString()});
    KRTExprDesignWindow w;
    w.initialize(QString(), orders(), krtEngine().createParameters(), target.index(0));
    w.resize(780, 560);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, ktest::kEventWaitMs));
    KTextEdit *edit = w.editor();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Orders."));
    QListWidget *list = edit->completionList();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list, ktest::kEventWaitMs));
    // Below the caret, and the editor keeps the focus.
    const QRect caret = edit->cursorRect();
    EXPECT_EQ(list->pos(), edit->viewport()->mapToGlobal(QPoint(caret.left(), caret.top() + 20)));
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Q);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Field Qty"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w.editText(), QStringLiteral("Orders.Qty"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    // Backspace over a new dot closes the list again.
    QTest::keyClick(edit, Qt::Key_Period);
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_FALSE(list->isVisible());
    QTest::mouseClick(w.okButton(), Qt::LeftButton);
    EXPECT_EQ(target.stringList(), QStringList{QStringLiteral("Orders.Qty")});
}

} // namespace krtexpreditorxvfb_test
