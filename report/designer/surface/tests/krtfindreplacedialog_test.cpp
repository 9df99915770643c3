// The find-and-replace and report-name dialogs driven with typing and clicks.
#include "krtfindandreplacedialog.h"
#include "ktestsupport.h"
#include "krtsurfacetestkit.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace krtfindreplacedialog_test {

// Made before the dialog, which is a widget.
struct Application {
    Application() { krtsurfacetestkit::app(); }
};

// The dialog is shown and waited for before a test types or clicks. The base class is constructed
// before the member d, which puts the application ahead of the widget.
struct Dialog : Application {
    Dialog()
    {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d, ktest::kEventWaitMs));
    }
    // The four buttons that depend on a search text, taken from both pages.
    QList<QPushButton *> actions() const
    {
        return {d.findButton(), d.replaceFindButton(), d.replaceButton(), d.replaceAllButton()};
    }
    // True only if all four buttons are in the wanted state: allEnabled(false) means that each one
    // is disabled, not merely that some are.
    bool allEnabled(bool on) const
    {
        for (QPushButton *b : actions())
            if (b->isEnabled() != on)
                return false;
        return true;
    }
    KRTFindAndReplaceDialog d;
};

TEST(KrtFindReplaceDialog, TypingEnablesTheButtonsAndKeepsBothPagesOnOneText)
{
    Dialog t;
    EXPECT_TRUE(t.allEnabled(false));
    EXPECT_EQ(t.d.windowTitle(), QStringLiteral("Find and Replace"));
    EXPECT_EQ(t.d.findAndReplaceTabWidget()->count(), 2);
    struct Case {
        QLineEdit *typedIn, *other;
    };
    // The two cases run the same steps in both directions, from the find page to the replace page
    // and back.
    for (const Case &c : {Case{t.d.findEdit(), t.d.replaceFindEdit()}, Case{t.d.replaceFindEdit(), t.d.findEdit()}}) {
        // A widget on a hidden tab cannot take the focus, so its page is brought up first. This
        // relies on the page being the direct parent of the edit.
        t.d.findAndReplaceTabWidget()->setCurrentWidget(c.typedIn->parentWidget());
        c.typedIn->setFocus();
        QTest::keyClick(c.typedIn, Qt::Key_A);
        EXPECT_TRUE(t.allEnabled(true));
        EXPECT_EQ(c.other->text(), QStringLiteral("a"));
        // Emptying one field must disable the buttons and empty the other field too. It also
        // restores the starting state for the second case.
        QTest::keyClick(c.typedIn, Qt::Key_Backspace);
        EXPECT_TRUE(t.allEnabled(false));
        EXPECT_EQ(c.other->text(), QString());
    }
}

TEST(KrtFindReplaceDialog, SignalsCarryCaseFromCaseSensitiveAndWholeCellFromMatchCase)
{
    Dialog t;
    // findNext carries the text, the case sensitivity and the whole-cell flag, in that order;
    // replace and replaceAll add the replacement text as a fourth argument.
    QSignalSpy finds(&t.d, &KRTFindAndReplaceDialog::findNext);
    QSignalSpy replaces(&t.d, &KRTFindAndReplaceDialog::replace);
    QSignalSpy replaceAlls(&t.d, &KRTFindAndReplaceDialog::replaceAll);
    QTest::keyClicks(t.d.findEdit(), QStringLiteral("Ab"));
    struct Case {
        bool whole, caseSensitive;
    };
    // At most one flag is set in a round, so two boxes that were mixed up would show as a wrong
    // argument.
    for (const Case &c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        // Each page has its own pair of boxes. Both pairs are set alike, so the buttons of either
        // page must report the same values.
        t.d.findWholeBox()->setChecked(c.whole);
        t.d.findCaseBox()->setChecked(c.caseSensitive);
        t.d.replaceWholeBox()->setChecked(c.whole);
        t.d.replaceCaseBox()->setChecked(c.caseSensitive);
        const Qt::CaseSensitivity cs = c.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        QTest::mouseClick(t.d.findButton(), Qt::LeftButton);
        ASSERT_EQ(finds.size(), 1);
        EXPECT_EQ(finds.first().at(0).toString(), QStringLiteral("Ab"));
        EXPECT_EQ(finds.first().at(1).value<Qt::CaseSensitivity>(), cs);
        EXPECT_EQ(finds.first().at(2).toBool(), c.whole);
        // The spy is emptied after each click, so that first() is the signal of the next one.
        finds.clear();
        t.d.findAndReplaceTabWidget()->setCurrentWidget(t.d.tabReplaceWidget());
        // The replace page's find button emits the same findNext signal as the find page's, but
        // takes its flags from its own page.
        QTest::mouseClick(t.d.replaceFindButton(), Qt::LeftButton);
        ASSERT_EQ(finds.size(), 1);
        EXPECT_EQ(finds.first().at(1).value<Qt::CaseSensitivity>(), cs);
        finds.clear();
        // An empty replace-with field still emits.
        QTest::mouseClick(t.d.replaceButton(), Qt::LeftButton);
        ASSERT_EQ(replaces.size(), 1);
        EXPECT_EQ(replaces.first().at(1).value<Qt::CaseSensitivity>(), cs);
        EXPECT_EQ(replaces.first().at(2).toBool(), c.whole);
        EXPECT_EQ(replaces.first().at(3).toString(), QString());
        replaces.clear();
        // The next round starts with the find page's button, so that page has to be in front
        // again.
        t.d.findAndReplaceTabWidget()->setCurrentWidget(t.d.tabFindWidget());
    }
    t.d.findAndReplaceTabWidget()->setCurrentWidget(t.d.tabReplaceWidget());
    QTest::keyClicks(t.d.replaceWithEdit(), QStringLiteral("x"));
    QTest::mouseClick(t.d.replaceAllButton(), Qt::LeftButton);
    ASSERT_EQ(replaceAlls.size(), 1);
    EXPECT_EQ(replaceAlls.first().at(3).toString(), QStringLiteral("x"));
    EXPECT_TRUE(t.d.replaceAllButton()->isDefault());
}

TEST(KrtFindReplaceDialog, EscapeClosesAndTheSearchStateStartsFresh)
{
    Dialog t;
    EXPECT_TRUE(t.d.isIteratorModel());
    EXPECT_EQ(t.d.resultCount(), 0);
    EXPECT_TRUE(t.d.findContentVector()->isEmpty());
    // The key goes to the dialog itself, where QDialog treats Escape as a rejection and hides the
    // window.
    QTest::keyClick(&t.d, Qt::Key_Escape);
    EXPECT_FALSE(t.d.isVisible());
}

TEST(KrtFindReplaceDialog, NameDialogAcceptedEmptyLeavesTheNameEmptyAndTypedGivesIt)
{
    krtsurfacetestkit::app();
    struct Case {
        const char *typed;
        bool yes;
        const char *name;
        int result;
    };
    // "Orders" is typed in two rounds, and only the yes button copies it to reportName; closing
    // leaves the name empty and gives Rejected. An empty name is accepted, not refused.
    for (const Case &c : {Case{"", true, "", QDialog::Accepted}, Case{"Orders", true, "Orders", QDialog::Accepted},
                          Case{"Orders", false, "", QDialog::Rejected}}) {
        KRTSetReportNameDialog d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Report name"));
        d.show();
        QTest::keyClicks(d.nameEdit(), QString::fromLatin1(c.typed));
        // *c.typed is the terminating zero for an empty string, so only the round with a typed and
        // accepted name saves a picture.
        if (c.yes && *c.typed)
            krtsurfacetestkit::saveShot(&d, "krt-report-name.png");
        QTest::mouseClick(c.yes ? d.yesButton() : d.closeButton(), Qt::LeftButton);
        EXPECT_EQ(d.reportName, QString::fromLatin1(c.name));
        // The dialog was opened with show() and not exec(), so there is no return value and the
        // outcome is read from result().
        EXPECT_EQ(d.result(), c.result);
        EXPECT_FALSE(d.isVisible());
    }
}

} // namespace krtfindreplacedialog_test
