// The expression editor as a user drives it: insertions from its lists and buttons, the dot's
// completion list, the function categories, highlighting, and OK and cancel.
#include "krtexprdesignwindow.h"
#include "ktestsupport.h"
#include "krtsurfacetestkit.h"
#include "kvnwidget/kvnpickers.h"
#include <QAbstractTextDocumentLayout>
#include <QListView>
#include <QListWidget>
#include <QStringListModel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace krtexpreditor_test {

// Base classes are constructed before members, so deriving from this makes the application exist
// before a widget member does.
struct AppFirst {
    AppFirst() { krtsurfacetestkit::app(); }
};

// A shown expression window over the Orders and Lines data sets, one integer parameter and a
// one-row target model. The target starts as "old", so a write can be told from none, and it is
// declared before the window so that it outlives it.
struct Editor : AppFirst {
    Editor()
    {
        parameters = krtEngine().createParameters();
        parameters.add(QStringLiteral("Year"), rdtInteger);
        // The window starts with an empty text, and target.index(0) is the place that OK writes
        // to.
        w.initialize(QString(), krtsurfacetestkit::ordersAndLines(), parameters, target.index(0));
        w.resize(780, 560);
        w.show();
        // ASSERT macros return from the function and cannot be used in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, ktest::kEventWaitMs));
    }
    // Finds the first entry that starts with the text, ignoring case, because an entry may show
    // more than its name: "Orders[" finds the data set whose label goes on after the bracket. With
    // no match, value(0) of the empty list is an invalid index.
    QModelIndex row(QListView *view, const QString &text)
    {
        const QModelIndexList found =
            view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchStartsWith);
        return found.value(0);
    }
    void doubleClick(QListView *view, const QString &text)
    {
        const QModelIndex at = row(view, text);
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(at.isValid()) << text.toStdString();
        const QPoint p = view->visualRect(at).center();
        // A plain click goes first, as a user's double click begins with one.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, p);
    }
    void button(const QString &text)
    {
        // Looks through the window's tool bars for an action with exactly this text and clicks the
        // widget its bar made for it, so the click takes the same path as a user's. A text that no
        // action bears is reported as a failure.
        for (QToolBar *bar : w.findChildren<QToolBar *>())
            for (QAction *action : bar->actions())
                if (action->text() == text) {
                    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
                    return;
                }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    void clear() { w.editor()->clear(); }
    QStringListModel target{QStringList{QStringLiteral("old")}};
    KRTParameters parameters;
    KRTExprDesignWindow w;
};

TEST(KrtExprEditor, ListsAndButtonsInsertTheirTextForms)
{
    Editor e;
    e.doubleClick(e.w.dataSetView(), QStringLiteral("Orders["));
    // A data set is inserted with a dot behind it, ready for a field to follow, while a field is
    // inserted with a blank behind it.
    EXPECT_EQ(e.w.editText(), QStringLiteral("Orders."));
    // The field goes in at the caret, which has to stand after the dot for "Orders." to become
    // "Orders.Qty ".
    e.w.editor()->moveCursor(QTextCursor::End);
    e.doubleClick(e.w.fieldView(), QStringLiteral("Qty"));
    EXPECT_EQ(e.w.editText(), QStringLiteral("Orders.Qty "));

    // kind chooses the list or button to use, item is the entry to pick there, and inserted is the
    // whole text expected afterwards.
    struct Step {
        const char *kind;
        QString item;
        QString inserted;
    };
    // A colour is inserted as a decimal number with red in the high byte: #ff0000 is 255 * 65536 =
    // 16711680. A parameter gets a '%' in front and, unlike the others here, no blank behind it.
    const Step steps[] = {
        {"macro", QString::fromUtf8("页码"), QStringLiteral("@PageIndex ")},
        {"macro", QString::fromUtf8("主格行级别"), QStringLiteral("@MasterRowLevel ")},
        {"button", QStringLiteral("&&&"), QStringLiteral("& ")},
        {"button", QStringLiteral("Group"), QStringLiteral("Group ")},
        {"button", QStringLiteral("Mod"), QStringLiteral("Mod ")},
        {"colour", QStringLiteral("#ff0000"), QStringLiteral("16711680 ")},
        {"colour", QStringLiteral("#000000"), QStringLiteral("0 ")},
        {"parameter", QStringLiteral("Year"), QStringLiteral("%Year")},
    };
    for (const Step &s : steps) {
        // The editor is emptied for each step, so the text compared is that of one insertion only.
        e.clear();
        const std::string kind = s.kind;
        if (kind == "macro")
            e.doubleClick(e.w.macroView(), s.item);
        else if (kind == "button")
            e.button(s.item);
        else if (kind == "parameter")
            e.doubleClick(e.w.parameterView(), s.item);
        else {
            // The colour is not clicked: it is selected in code, and activated is then emitted by
            // hand to stand for the user's choice.
            e.w.colorList()->selectColor(QColor(s.item));
            Q_EMIT e.w.colorList()->activated(e.w.colorList()->currentIndex());
        }
        EXPECT_EQ(e.w.editText(), s.inserted) << s.item.toStdString();
    }
    // Insertion goes in at the caret.
    e.w.editor()->setPlainText(QStringLiteral("ab"));
    // textCursor() returns a copy, so moving it does nothing until it is set back on the editor.
    QTextCursor c = e.w.editor()->textCursor();
    c.setPosition(1);
    e.w.editor()->setTextCursor(c);
    // Despite its name, setEditText keeps the text already there: "ab" with the caret at 1 becomes
    // "aXb".
    e.w.setEditText(QStringLiteral("X"));
    EXPECT_EQ(e.w.editText(), QStringLiteral("aXb"));
}

// The completion list hides the entries that do not match and keeps them in the list, so count()
// includes them. This collects the shown ones only, in list order.
QStringList visibleEntries(QListWidget *list)
{
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden())
            shown << list->item(i)->text();
    return shown;
}

TEST(KrtExprEditor, DotOpensTheCompletionListAndEnterCompletes)
{
    Editor e;
    KTextEdit *edit = e.w.editor();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Orders."));
    EXPECT_TRUE(edit->isListShown());
    EXPECT_TRUE(edit->completionList()->isVisible());
    // The key goes to the text edit and not to the list: it is typed as usual and narrows the list
    // as well.
    QTest::keyClick(edit, Qt::Key_Q);
    const QStringList shown = visibleEntries(edit->completionList());
    EXPECT_TRUE(shown.contains(QStringLiteral("Field Qty")));
    // An entry may match by its whole text or by its name alone. "Field Qty" starts with an f, so
    // it is shown because namePart gives "Qty".
    for (const QString &entry : shown)
        EXPECT_TRUE(entry.toLower().startsWith('q') || KTextEdit::namePart(entry).toLower().startsWith('q'))
            << entry.toStdString();
    EXPECT_EQ(edit->completionList()->currentItem()->text(), QStringLiteral("Field Qty"));
    // Return completes the half-typed name, "Orders.Q" to "Orders.Qty", and closes the list. It
    // adds no line break while the list is shown.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(e.w.editText(), QStringLiteral("Orders.Qty"));
    EXPECT_FALSE(edit->isListShown());
}

TEST(KrtExprEditor, DotWhileListIsShownCompletesFirst)
{
    Editor e;
    KTextEdit *edit = e.w.editor();
    QTest::keyClicks(edit, QStringLiteral("Orders.Q"));
    ASSERT_TRUE(edit->isListShown());
    // The dot does two things in order: it accepts the current entry, making "Orders.Q" into
    // "Orders.Qty", and is then typed itself, which leaves a list shown for the new dot.
    QTest::keyClick(edit, Qt::Key_Period);
    EXPECT_EQ(e.w.editText(), QStringLiteral("Orders.Qty."));
    EXPECT_TRUE(edit->isListShown());
}

TEST(KrtExprEditor, BackspaceOverTheDotOrHomeClosesTheList)
{
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Home}) {
        // Each key gets a new editor, since the first one closes the list that the second needs
        // open.
        Editor e;
        KTextEdit *edit = e.w.editor();
        QTest::keyClicks(edit, QStringLiteral("Orders."));
        ASSERT_TRUE(edit->isListShown());
        // Backspace removes the dot that opened the list, and Home takes the caret away from it,
        // so in both cases there is nothing left to complete.
        QTest::keyClick(edit, key);
        EXPECT_FALSE(edit->isListShown()) << int(key);
        EXPECT_FALSE(edit->completionList()->isVisible());
    }
}

TEST(KrtExprEditor, UpAndDownStopAtTheVisibleEnds)
{
    Editor e;
    KTextEdit *edit = e.w.editor();
    QTest::keyClicks(edit, QStringLiteral("Orders."));
    QListWidget *list = edit->completionList();
    ASSERT_EQ(list->currentRow(), 0);
    // Up on the first row stays there and does not wrap round to the last.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    // Nothing has been typed after the dot to narrow the list, so its last row is also the last
    // visible one.
    list->setCurrentRow(list->count() - 1);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), list->count() - 1);
    // Moving through the list inserts nothing; the text changes only when an entry is accepted.
    EXPECT_EQ(e.w.editText(), QStringLiteral("Orders."));
}

TEST(KrtExprEditor, AllListsEachOrdinaryFunctionOnceSorted)
{
    Editor e;
    // The cast is not checked at run time, so it relies on the function view keeping a
    // QStringListModel.
    const QStringList all = static_cast<QStringListModel *>(e.w.functionView()->model())->stringList();
    ASSERT_FALSE(all.isEmpty());
    // Comparing with a sorted copy that has no duplicates checks order and uniqueness at once. The
    // sort is case-sensitive, so capitals come before small letters.
    QStringList sorted = all;
    sorted.sort(Qt::CaseSensitive);
    sorted.removeDuplicates();
    EXPECT_EQ(all, sorted);
    // A category no function carries lists nothing; each other category is part of "All".
    int listed = 0;
    // Index 0 is "All", so the walk over the single categories starts at 1.
    for (int i = 1; i < e.w.categoryBox()->count(); ++i) {
        e.w.categoryBox()->setCurrentIndex(i);
        const QStringList some = static_cast<QStringListModel *>(e.w.functionView()->model())->stringList();
        listed += some.size();
        for (const QString &name : some)
            EXPECT_TRUE(all.contains(name)) << name.toStdString();
    }
    // A made-up category has no functions, so the view must become empty and not keep the names of
    // the category before it.
    e.w.categoryBox()->addItem(QStringLiteral("No such catalog"));
    e.w.categoryBox()->setCurrentIndex(e.w.categoryBox()->count() - 1);
    EXPECT_EQ(e.w.functionView()->model()->rowCount(), 0);
    e.w.categoryBox()->setCurrentIndex(0);
    EXPECT_EQ(e.w.functionView()->model()->rowCount(), all.size());
}

// Turns the highlighting of a text into a string with one letter per character: r for red, b for
// blue, m for magenta, '?' for another colour and '.' where no format applies. A case can then
// give its colours letter by letter. Only the first block is read, so the text must be a single
// line.
QString colours(const QString &text)
{
    krtsurfacetestkit::app();
    QTextDocument doc;
    KHighLighter highlighter(&doc);
    doc.setPlainText(text);
    // Highlights at once, without waiting for the event loop, so that the formats are there to be
    // read.
    highlighter.rehighlight();
    QString out(text.size(), QLatin1Char('.'));
    // A syntax highlighter puts its formats into the block's layout and leaves the document's own
    // character formats alone, so the layout is the place to look.
    for (const QTextLayout::FormatRange &r : doc.firstBlock().layout()->formats()) {
        const QColor c = r.format.foreground().color();
        const QChar mark = c == QColor(Qt::red) ? 'r' : c == QColor(Qt::blue) ? 'b' : c == QColor(Qt::magenta) ? 'm' : '?';
        for (int i = r.start; i < r.start + r.length; ++i)
            out[i] = mark;
    }
    return out;
}

TEST(KrtExprEditor, HighlightingColoursByRule)
{
    struct Case {
        const char *text;
        const char *colours;
    };
    // A digit inside a name is blue like the name, while a number of its own is red: "x1+2" gives
    // bbbr. Between quotes everything is red, even the '+'. Blanks and '=' come out blue, so "12 =
    // x" gives rrbbbb, and only '&' is magenta.
    const Case cases[] = {
        {"'a+b'", "rrrrr"},
        {"x1+2", "bbbr"},
        {"abc123", "bbbbbb"},
        {"a&b", "bmb"},
        {"12 = x", "rrbbbb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colours(QString::fromLatin1(c.text)), QString::fromLatin1(c.colours)) << c.text;
}

TEST(KrtExprEditor, OkWritesThePlainTextCancelAndEscapeWriteNothing)
{
    {
        Editor e;
        e.w.editor()->setPlainText(QStringLiteral("=Orders.Qty"));
        QTest::mouseClick(e.w.okButton(), Qt::LeftButton);
        // The target gets the text exactly as typed, with its '='.
        EXPECT_EQ(e.target.stringList(), QStringList{QStringLiteral("=Orders.Qty")});
        EXPECT_FALSE(e.w.isVisible());
    }
    // Round 0 uses the cancel button and round 1 the Escape key. Both must close the window and
    // leave "old" in the target.
    for (int how = 0; how < 2; ++how) {
        Editor e;
        e.w.editor()->setPlainText(QStringLiteral("=1"));
        if (how == 0)
            QTest::mouseClick(e.w.cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(&e.w, Qt::Key_Escape);
        EXPECT_EQ(e.target.stringList(), QStringList{QStringLiteral("old")});
        EXPECT_FALSE(e.w.isVisible());
    }
    // Never initialised: OK only closes.
    krtsurfacetestkit::app();
    // This window was given no target index, so OK has nowhere to write and must still close it.
    KRTExprDesignWindow bare;
    bare.show();
    QTest::mouseClick(bare.okButton(), Qt::LeftButton);
    EXPECT_FALSE(bare.isVisible());
}

} // namespace krtexpreditor_test
