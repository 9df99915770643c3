// The kit's trees and table: branch images put into the theme's sheet, the delegates' editor and
// child-row geometry, the table's sheet colours and its model's three colour rules.
#include "uiextendstestsupport.h"
#include "ktestsupport.h"
#include "uiextends/korvancustomtrees.h"
#include "uiextends/kvncustomtableview.h"

#include "themeengine/kvnthemeengine.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace kittablemodelrules_test {

// The declarations of the sheet's rule whose selector starts with the given text.
QString ruleAfter(const QString &sheet, const QString &selector)
{
    const int at = sheet.indexOf(selector);
    // A selector that is not in the sheet gives a null string, so a comparison with an expected
    // rule fails.
    if (at < 0)
        return QString();
    const int open = sheet.indexOf(QLatin1Char('{'), at);
    // The opening brace is kept and the closing one left out: "a { b: c; }" gives "{ b: c; ". That
    // is why the expected rules below end in a blank.
    return sheet.mid(open, sheet.indexOf(QLatin1Char('}'), open) - open);
}

// The tree's own rules for custom icons, for the view's or the widget's class.
void expectIcons(const QString &sheet, const QString &cls, const QString &open, const QString &close)
{
    const QString custom = cls + QStringLiteral("[CustomNodeIcon=\"true\"]::branch");
    // This is a plain text search, so the pseudo-states must stand in the order the sheet has
    // them, which differs between the closed and the open rule.
    EXPECT_EQ(ruleAfter(sheet, custom + QStringLiteral(":has-children:!has-siblings:closed")),
              QStringLiteral("{ image: url(%1); ").arg(close));
    EXPECT_EQ(ruleAfter(sheet, custom + QStringLiteral(":open:has-children:!has-siblings")),
              QStringLiteral("{ image: url(%1); ").arg(open));
    // Both placeholder names end in this text, so one check covers the two of them.
    EXPECT_FALSE(sheet.contains(QLatin1String("IconPath")));
}

TEST(KitTableModelRules, TreeSheetsTakeTheGivenIconsAcrossThemeChanges)
{
    uiextendstestsupport::app();
    KorvanCustomTreeView view;
    KorvanCustomTreeWidget widget;
    for (QWidget *tree : {static_cast<QWidget *>(&view), static_cast<QWidget *>(&widget)}) {
        // Never given icons: the placeholders stay as the theme wrote them.
        EXPECT_TRUE(tree->styleSheet().contains(QLatin1String("url(openIconPath)")));
        EXPECT_TRUE(tree->styleSheet().contains(QLatin1String("url(closeIconPath)")));
        EXPECT_FALSE(tree->property("CustomNodeIcon").toBool());
    }
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(view.hasMouseTracking());
    EXPECT_NE(qobject_cast<KorvanCustomTreeDefaultDelegate *>(view.itemDelegate()), nullptr);
    EXPECT_NE(qobject_cast<KorvanTreeWidgetDelegate *>(widget.itemDelegate()), nullptr);

    // The first path is the open one, the second the closed one.
    view.setIcon(QStringLiteral("/icons/open.png"), QStringLiteral("/icons/close.png"));
    // The widget gets other paths than the view, so icons mixed up between the two trees would
    // show.
    widget.setIcon(QStringLiteral("/icons/wopen.png"), QStringLiteral("/icons/wclose.png"));
    EXPECT_TRUE(view.property("CustomNodeIcon").toBool());
    expectIcons(view.styleSheet(), QStringLiteral("KorvanCustomTreeView"), QStringLiteral("/icons/open.png"),
                QStringLiteral("/icons/close.png"));
    expectIcons(widget.styleSheet(), QStringLiteral("KorvanCustomTreeWidget"), QStringLiteral("/icons/wopen.png"),
                QStringLiteral("/icons/wclose.png"));

    view.setDashLine(true);
    // The theme is shared by the whole program. The test therefore switches back to Blue further
    // down, and recognises each theme's sheet by one of its colours.
    setCurrentTheme(QStringLiteral("Default"));
    // The other theme's sheet, substituted again; the dash selector kept.
    EXPECT_TRUE(view.styleSheet().contains(QLatin1String("#434343")));
    expectIcons(view.styleSheet(), QStringLiteral("KorvanCustomTreeView"), QStringLiteral("/icons/open.png"),
                QStringLiteral("/icons/close.png"));
    expectIcons(widget.styleSheet(), QStringLiteral("KorvanCustomTreeWidget"), QStringLiteral("/icons/wopen.png"),
                QStringLiteral("/icons/wclose.png"));
    EXPECT_TRUE(view.property("DashLine").toBool());
    setCurrentTheme(QStringLiteral("Blue"));
    EXPECT_TRUE(view.styleSheet().contains(QLatin1String("#1f4e9c")));
    expectIcons(view.styleSheet(), QStringLiteral("KorvanCustomTreeView"), QStringLiteral("/icons/open.png"),
                QStringLiteral("/icons/close.png"));

    view.setIsDefault();
    EXPECT_FALSE(view.property("DashLine").toBool());
    // The property is set to false, not removed, so it still reads as valid.
    EXPECT_TRUE(view.property("DashLine").isValid());
}

// A two-column tree with one child row; the child's first cell is red.
struct TwoLevels {
    QStandardItemModel model{0, 2};
    // Plain indexes do not follow changes in the model. They are taken after the last row is in,
    // and the tests must not add or remove rows afterwards.
    QModelIndex top, child, childSecond;
    TwoLevels()
    {
        // The model takes over the items through appendRow and deletes them with itself.
        auto *parent = new QStandardItem(QStringLiteral("Storey 1"));
        auto *item = new QStandardItem(QStringLiteral("Wall"));
        item->setBackground(Qt::red);
        parent->appendRow({item, new QStandardItem(QStringLiteral("12.5"))});
        // The top row is red as well, so that the painting checks can tell an unshifted cell from
        // one that was not painted at all.
        parent->setBackground(Qt::red);
        model.appendRow({parent, new QStandardItem(QStringLiteral("40"))});
        top = model.index(0, 0);
        child = model.index(0, 0, top);
        childSecond = model.index(0, 1, top);
    }
};

TEST(KitTableModelRules, TreeDelegatesEnlargeEditorsAndPullChildRowsLeft)
{
    uiextendstestsupport::app();
    TwoLevels tree;
    KorvanTreeWidgetDelegate shifted(10);
    KorvanTreeWidgetDelegate plain(0);
    KorvanCustomTreeDefaultDelegate viewDelegate;
    QStyleOptionViewItem option;
    // The expected editors follow from this cell. Its left edge goes from 30 to 29 and the width
    // from 100 to 101, so the right edge stays put. With the offset of 10 the left edge is 29 - 10
    // = 19 and the width stays 101, so the whole editor moves.
    option.rect = QRect(30, 40, 100, 20);
    const struct {
        QAbstractItemDelegate *delegate;
        QModelIndex index;
        QRect editor;
    } cases[] = {
        // One pixel wider on the left, two higher and lower: a 20 px row gets a 24 px editor.
        {&plain, tree.child, QRect(29, 38, 101, 24)},
        {&viewDelegate, tree.child, QRect(29, 38, 101, 24)},
        {&shifted, tree.top, QRect(29, 38, 101, 24)},
        {&shifted, tree.childSecond, QRect(29, 38, 101, 24)},
        // Only a child's first column moves by the offset.
        {&shifted, tree.child, QRect(19, 38, 101, 24)},
    };
    for (const auto &c : cases) {
        QLineEdit editor;
        c.delegate->updateEditorGeometry(&editor, option, c.index);
        EXPECT_EQ(editor.geometry(), c.editor) << c.index.row() << "," << c.index.column() << " of "
                                               << c.index.parent().isValid();
    }

    // Painting: the child's background starts ten pixels left of the cell.
    const auto paints = [&](QAbstractItemDelegate *delegate, const QModelIndex &index, int x) {
        QImage image(160, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem cell;
        // The cell covers x from 30 to 89 on a white image, and the probe is taken halfway down
        // the row. Shifted by ten the red starts at 20, so 22 is red and 18 still white; an
        // unshifted cell is white at 22 and red at 32.
        cell.rect = QRect(30, 0, 60, 20);
        cell.state = QStyle::State_Enabled;
        delegate->paint(&painter, cell, index);
        painter.end();
        return image.pixelColor(x, 10) == QColor(Qt::red);
    };
    EXPECT_TRUE(paints(&shifted, tree.child, 22));
    EXPECT_FALSE(paints(&shifted, tree.child, 18));
    EXPECT_FALSE(paints(&shifted, tree.top, 22));
    EXPECT_TRUE(paints(&shifted, tree.top, 32));
    EXPECT_FALSE(paints(&plain, tree.child, 22));
}

TEST(KitTableModelRules, TableSheetTakesTheViewsColours)
{
    uiextendstestsupport::app();
    KVNCustomTableView view;
    // A colour with transparency is written as rgb with four numbers, here alpha 102, and an
    // opaque one as #rrggbb.
    EXPECT_TRUE(view.styleSheet().contains(QLatin1String("background: rgb(51, 153, 255, 102);")));
    EXPECT_TRUE(view.styleSheet().contains(QLatin1String("alternate-background-color: #fcfcfc;")));
    EXPECT_FALSE(view.styleSheet().contains(QLatin1String("headerSelectedColor")));
    // The sheet carries an alternate colour from the start, but the flag that goes with it is off.
    EXPECT_FALSE(view.isAlternateBackColor());
    // Unlike the alternate colour below, this one reaches the sheet at once.
    view.setHeaderSelectedBackColor(QColor(0, 0, 255));
    EXPECT_TRUE(view.styleSheet().contains(QLatin1String("background: #0000ff;")));
    // Stored now, in the sheet the next time it is applied with the flag on.
    view.setAlternateBackColor(QColor(1, 2, 3, 4));
    EXPECT_TRUE(view.styleSheet().contains(QLatin1String("#fcfcfc")));
    view.setIsAlternateBackColor(true);
    EXPECT_TRUE(view.isAlternateBackColor());
    EXPECT_TRUE(view.property("isAlternateBackColor").toBool());
    EXPECT_TRUE(view.styleSheet().contains(QLatin1String("alternate-background-color: rgb(1, 2, 3, 4);")));
    EXPECT_EQ(KVNCustomTableView::colourText(QColor(0x0a, 0x14, 0x1e)), QStringLiteral("#0a141e"));

    // Without the kit's model the forwarding answers nothing.
    EXPECT_FALSE(view.isChangedNotEditableBackColor());
    EXPECT_FALSE(view.notEditableBackColor().isValid());
    EXPECT_FALSE(view.editedTextColor().isValid());
    // There is no model to take the colour, yet the call still switches the alternate background
    // off, which was on until here.
    view.setGridBackColor(Qt::yellow);
    EXPECT_FALSE(view.isAlternateBackColor());
    EXPECT_FALSE(view.property("isAlternateBackColor").toBool());

    // With the model's grid background on, the alternate background stays off.
    KVNCustomTableView grid;
    KVNCustomTableViewModel model;
    grid.setModel(&model);
    // The view passes the colour to its model, and setting a colour also turns the model's grid
    // rule on.
    grid.setGridBackColor(QColor(250, 250, 240));
    EXPECT_TRUE(model.isGridBackColor());
    EXPECT_EQ(grid.gridBackColor(), QColor(250, 250, 240));
    // The request is dropped, and the flag and the property that the sheet can select on stay
    // false together.
    grid.setIsAlternateBackColor(true);
    EXPECT_FALSE(grid.isAlternateBackColor());
    EXPECT_FALSE(grid.property("isAlternateBackColor").toBool());
}

TEST(KitTableModelRules, ModelBackgroundRules)
{
    KVNCustomTableViewModel model;
    model.setColumnCount(2);
    auto *fixed = new QStandardItem(QStringLiteral("Concrete"));
    fixed->setEditable(false);
    model.appendRow({fixed, new QStandardItem(QStringLiteral("5"))});
    const QModelIndex locked = model.index(0, 0), open = model.index(0, 1);
    // An invalid QVariant means that the model gives no background and the view draws its usual
    // one. With both rules on, the grey for cells that cannot be edited wins over the grid colour,
    // so the locked cell is grey and the open one white.
    const struct {
        bool nonEditable, grid;
        QVariant locked, open;
    } cases[] = {
        {false, false, QVariant(), QVariant()},
        {false, true, QColor(Qt::white), QColor(Qt::white)},
        {true, false, QColor(0xEB, 0xEB, 0xEB), QVariant()},
        {true, true, QColor(0xEB, 0xEB, 0xEB), QColor(Qt::white)},
    };
    for (const auto &c : cases) {
        model.setIsChangedNonEditableBackColor(c.nonEditable);
        model.setIsGridBackColor(c.grid);
        EXPECT_EQ(model.data(locked, Qt::BackgroundRole), c.locked) << c.nonEditable << c.grid;
        EXPECT_EQ(model.data(open, Qt::BackgroundRole), c.open) << c.nonEditable << c.grid;
        // The colour rules answer for the background role and must leave the cell's text as it is.
        EXPECT_EQ(model.data(open, Qt::DisplayRole), QVariant(QStringLiteral("5")));
    }
    // The last case left the grid rule on, so the new colour shows in the open cell straight away,
    // in place of the white.
    model.setGridBackColor(QColor(1, 2, 3));
    EXPECT_TRUE(model.isGridBackColor());
    EXPECT_EQ(model.data(open, Qt::BackgroundRole), QVariant(QColor(1, 2, 3)));
}

TEST(KitTableModelRules, EditingACellColoursItsTextOnlyWhenTheValueChanges)
{
    uiextendstestsupport::app();
    KVNCustomTableView view;
    KVNCustomTableViewModel model;
    model.setColumnCount(2);
    // Both cells start at "5": typing 6 into the first is a change, typing 5 into the second is an
    // edit without one.
    model.appendRow({new QStandardItem(QStringLiteral("5")), new QStandardItem(QStringLiteral("5"))});
    view.setModel(&model);
    // Set on the view but kept by the model, so the model has to be attached before this call.
    view.setIsChangedEditedTextColor(true);
    EXPECT_TRUE(model.isChangedEditedTextColor());
    EXPECT_EQ(view.editedTextColor(), QColor(QStringLiteral("#ff0000")));
    view.resize(300, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, ktest::kEventWaitMs));

    // The user opens each cell, types and presses Return.
    const auto type = [&](int column, const QString &text) {
        const QModelIndex index = model.index(0, column);
        view.setCurrentIndex(index);
        view.edit(index);
        auto *editor = qobject_cast<QLineEdit *>(view.currentEditor());
        ASSERT_NE(editor, nullptr);
        // The typed text has to replace the old one; added to it, "5" and "6" would give "56".
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits from the event loop once the editor has seen the key.
        QCoreApplication::processEvents();
    };
    type(0, QStringLiteral("6"));
    type(1, QStringLiteral("5"));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("6"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole), QVariant(QColor(QStringLiteral("#ff0000"))));
    // The second cell was opened and committed too, but with the same value, so it gets no text
    // colour.
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ForegroundRole).isValid());

    // With the rule off an edit leaves the text colour alone.
    model.setIsChangedEditedTextColor(false);
    // This goes straight to the model, without an editor, and uses the cell that is still
    // uncoloured. The value does change, from 5 to 7, so a colour could be kept away by nothing
    // but the rule being off.
    model.setData(model.index(0, 1), QStringLiteral("7"));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
}

} // namespace kittablemodelrules_test
