// The tree model of the table views: a source tree shown as its visible rows with their draw
// information, expanded and collapsed through the model or the tree table view.
#include "kvntableview/korvantableview.h"
#include "ktestsupport.h"
#include "kvntableview/korvantreemodel.h"

#include "kvntestapp.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <type_traits>

namespace kvntreemodel_test {

// The levels the automation reads are 16-bit.
static_assert(std::is_same<decltype(KTreeViewItem::level), quint16>::value, "16-bit levels");

// A: A1 (A1a), A2; B. Two columns: the name and a quantity.
struct Tree {
    QStandardItemModel source{0, 2};
    KorvanTreeModel model;
    Tree()
    {
        source.setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Qty")});
        auto row = [](const char *name, const char *qty) {
            return QList<QStandardItem *>{new QStandardItem(QLatin1String(name)), new QStandardItem(QLatin1String(qty))};
        };
        QList<QStandardItem *> a = row("A", "10"), a1 = row("A1", "4"), b = row("B", "7");
        a1.first()->appendRow(row("A1a", "1"));
        a.first()->appendRow(a1);
        a.first()->appendRow(row("A2", "6"));
        source.appendRow(a);
        source.appendRow(b);
        model.setSourceModel(&source);
    }
    // "name:level:children:expanded:more siblings:parent" per visible row.
    QStringList rows() const
    {
        QStringList out;
        const QVector<KTreeViewItem> &items = model.drawInfo().viewItems;
        EXPECT_EQ(items.size(), model.rowCount());
        for (int r = 0; r < items.size(); ++r) {
            const KTreeViewItem &i = items[r];
            out << QStringLiteral("%1:%2:%3%4%5:%6")
                       .arg(model.index(r, 0).data().toString())
                       .arg(i.level)
                       .arg(i.hasChildren ? QLatin1Char('c') : QLatin1Char('-'))
                       .arg(i.expanded ? QLatin1Char('e') : QLatin1Char('-'))
                       .arg(i.hasMoreSiblings ? QLatin1Char('s') : QLatin1Char('-'))
                       .arg(i.parentItem);
        }
        return out;
    }
};

TEST(KorvanTreeModelRows, VisibleRowsFollowExpandAndCollapse)
{
    Tree t;
    EXPECT_EQ(t.rows(), QStringList({"A:0:ces:-1", "A1:1:ces:0", "A1a:2:---:1", "A2:1:---:0", "B:0:---:-1"}));
    EXPECT_EQ(t.model.columnCount(), 2);
    EXPECT_EQ(t.model.index(3, 1).data().toString(), QStringLiteral("6"));
    EXPECT_EQ(t.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Qty"));
    EXPECT_EQ(t.model.mapToSource(t.model.index(2, 1)), t.source.index(0, 1, t.source.index(0, 0, t.source.index(0, 0))));

    QSignalSpy removed(&t.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&t.model, &QAbstractItemModel::rowsInserted);
    const struct {
        const char *step;
        bool done;
        QStringList rows;
    } steps[] = {
        {"collapse 1", true, {"A:0:ces:-1", "A1:1:c-s:0", "A2:1:---:0", "B:0:---:-1"}},
        {"collapse 0", true, {"A:0:c-s:-1", "B:0:---:-1"}},
        {"collapse 1", false, {"A:0:c-s:-1", "B:0:---:-1"}},
        // A1 comes back collapsed, as it was left.
        {"expand 0", true, {"A:0:ces:-1", "A1:1:c-s:0", "A2:1:---:0", "B:0:---:-1"}},
        {"expand 2", false, {"A:0:ces:-1", "A1:1:c-s:0", "A2:1:---:0", "B:0:---:-1"}},
        {"expand 1", true, {"A:0:ces:-1", "A1:1:ces:0", "A1a:2:---:1", "A2:1:---:0", "B:0:---:-1"}},
        {"expand 9", false, {"A:0:ces:-1", "A1:1:ces:0", "A1a:2:---:1", "A2:1:---:0", "B:0:---:-1"}},
    };
    for (const auto &s : steps) {
        const QStringList words = QString::fromLatin1(s.step).split(QLatin1Char(' '));
        const int row = words[1].toInt();
        EXPECT_EQ(words[0] == QLatin1String("expand") ? t.model.expand(row) : t.model.collapse(row), s.done) << s.step;
        EXPECT_EQ(t.rows(), s.rows) << s.step;
    }
    // Each change told the views only the rows it hid or showed.
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[0].mid(1), QVariantList({2, 2}));
    EXPECT_EQ(removed[1].mid(1), QVariantList({1, 2}));
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[0].mid(1), QVariantList({1, 2}));
    EXPECT_EQ(inserted[1].mid(1), QVariantList({2, 2}));

    t.model.collapseAll();
    EXPECT_EQ(t.rows(), QStringList({"A:0:c-s:-1", "B:0:---:-1"}));
    t.model.expandAll();
    EXPECT_EQ(t.rows().size(), 5);
}

TEST(KorvanTreeModelRows, SourceChangesReachTheVisibleRows)
{
    Tree t;
    t.model.collapse(1);
    QSignalSpy changed(&t.model, &QAbstractItemModel::dataChanged);
    // A hidden row's change tells nobody; a visible one's maps to its row.
    QStandardItem *a = t.source.item(0);
    a->child(0)->child(0)->setText(QStringLiteral("A1a'"));
    EXPECT_EQ(changed.size(), 0);
    a->child(1, 1)->setText(QStringLiteral("8"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), t.model.index(2, 1));

    // New rows rebuild the list; A1 stays collapsed, B now has a child.
    t.source.item(1)->appendRow(new QStandardItem(QStringLiteral("B1")));
    EXPECT_EQ(t.rows(), QStringList({"A:0:ces:-1", "A1:1:c-s:0", "A2:1:---:0", "B:0:ce-:-1", "B1:1:---:3"}));
    t.source.removeRow(0);
    EXPECT_EQ(t.rows(), QStringList({"B:0:ce-:-1", "B1:1:---:0"}));
    t.model.setSourceModel(nullptr);
    EXPECT_EQ(t.model.rowCount(), 0);
    EXPECT_TRUE(t.model.drawInfo().viewItems.isEmpty());
}

TEST(KorvanTreeModelRows, TreeTableViewDrawsAndTogglesTheModelsRows)
{
    kvntestapp::app();
    Tree t;
    KorvanTableView view;
    view.setModel(&t.model);
    view.setIsTree(true);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, ktest::kEventWaitMs));
    KorvanTableViewPrivate *p = view.privatePart();
    EXPECT_EQ(p->level(2), 2);
    EXPECT_TRUE(p->hasChildren(1));
    EXPECT_TRUE(p->expanded(1));
    EXPECT_EQ(p->findParent(3), 0);
    EXPECT_TRUE(p->hasBrother(1, 0));
    EXPECT_FALSE(p->hasBrother(3, 0));
    EXPECT_EQ(p->viewItems().size(), 5);

    // A click on the row's box collapses it through the model.
    QSignalSpy collapsed(&view, &KorvanTableView::collapsed);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, p->itemDecorationRect(0).center());
    ASSERT_EQ(collapsed.size(), 1);
    EXPECT_EQ(collapsed[0][0].toInt(), 0);
    EXPECT_EQ(t.model.rowCount(), 2);
    EXPECT_EQ(view.model()->index(1, 0).data().toString(), QStringLiteral("B"));
    view.expandAll();
    EXPECT_EQ(t.model.rowCount(), 5);

    // The data index of a visible row is its row in the source tree.
    const QModelIndex a2 = view.dataIndex(t.model.index(3, 1));
    EXPECT_EQ(a2.model(), &t.source);
    EXPECT_EQ(a2.data().toString(), QStringLiteral("6"));
    EXPECT_EQ(a2.parent().data().toString(), QStringLiteral("A"));
    view.collapseAll();
    EXPECT_EQ(t.model.rowCount(), 2);

    // Over a flat model the data index is the index itself.
    QStandardItemModel flat(3, 2);
    view.setModel(&flat);
    EXPECT_EQ(view.dataIndex(flat.index(2, 1)), flat.index(2, 1));
    EXPECT_EQ(p->level(0), -1);
}

} // namespace kvntreemodel_test
