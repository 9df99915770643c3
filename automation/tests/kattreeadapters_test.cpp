// The Qt tree adapters: which node a path names, the position commands over the pre-order list,
// the check-box clicks, and the refusals.
#include "katexceptions.h"
#include "kattestapp.h"
#include "kattreeadapters.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

namespace kattreeadapters_test {

namespace {

QString run(const std::function<QString()> &command)
{
    kat::clearErrorMessages();
    try {
        return command();
    } catch (const QException &) {
        return QStringLiteral("error: ") + kat::popLastErrorMessage();
    }
}

// Adds the node named by the levels, making the missing parents on the way.
QStandardItem *addNode(QStandardItemModel &model, std::initializer_list<const char *> levels)
{
    QStandardItem *parent = model.invisibleRootItem();
    for (const char *level : levels) {
        const QString text = QString::fromUtf8(level);
        QStandardItem *next = nullptr;
        for (int r = 0; r < parent->rowCount() && !next; ++r)
            if (parent->child(r)->text() == text)
                next = parent->child(r);
        if (!next) {
            next = new QStandardItem(text);
            parent->appendRow(next);
        }
        parent = next;
    }
    return parent;
}

struct Application {
    Application() { kattest::initApplication(); }
};

struct Tree : Application {
    Tree()
    {
        view.setGeometry(100, 50, 300, 400);
        view.setModel(&model);
    }
    void show()
    {
        view.expandAll();
        view.show();
    }
    QModelIndex find(const QString &path)
    {
        QModelIndex index;
        return adapter.findNode(path, index) ? index : QModelIndex();
    }
    QStandardItemModel model;
    QTreeView view;
    KATQTreeViewAdapter adapter{&view};
};

} // namespace

TEST(KatTreeAdapters, PathsNameTheNodeTheUserMeans)
{
    using Build = std::function<void(QStandardItemModel &)>;
    struct Case {
        const char *what;
        Build build;
        QString path;
        QString expected; // the found node's path, "" when not found
    };
    const Case cases[] = {
        {"unique leaf under other parents", [](QStandardItemModel &m) { addNode(m, {"A", "B", "C"}); addNode(m, {"X"}); },
         QStringLiteral("X/Y/C"), QStringLiteral("A/B/C")},
        {"unique child containing the leaf", [](QStandardItemModel &m) { addNode(m, {"A", "ABC"}); },
         QStringLiteral("C"), QStringLiteral("A/ABC")},
        {"second of two by its full path",
         [](QStandardItemModel &m) { addNode(m, {"A", "B", "C"}); addNode(m, {"D", "B", "C"}); },
         QStringLiteral("D/B/C"), QStringLiteral("D/B/C")},
        {"first of two by a suffix",
         [](QStandardItemModel &m) { addNode(m, {"A", "B", "C"}); addNode(m, {"D", "B", "C"}); },
         QStringLiteral("B/C"), QStringLiteral("A/B/C")},
        {"escaped slash in a level", [](QStandardItemModel &m) { addNode(m, {"a/b", "c"}); addNode(m, {"x", "c"}); },
         QStringLiteral("a\\/b/c"), QStringLiteral("a/b/c")},
        {"top level only by equality", [](QStandardItemModel &m) { addNode(m, {"XC"}); addNode(m, {"A", "C"}); },
         QStringLiteral("C"), QStringLiteral("A/C")},
        {"absent", [](QStandardItemModel &m) { addNode(m, {"A", "B"}); }, QStringLiteral("Q"), QString()},
        {"trailing backslash", [](QStandardItemModel &m) { addNode(m, {"A", "B"}); }, QStringLiteral("A\\"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        c.build(t.model);
        const QModelIndex found = t.find(c.path);
        EXPECT_EQ(found.isValid() ? t.adapter.nodePath(found) : QString(), c.expected);
    }
}

TEST(KatTreeAdapters, PathSplitterKeepsEscapedSlashes)
{
    EXPECT_EQ(kat::splitTreePath(QStringLiteral("a\\/b/c")), (QStringList{QStringLiteral("a/b"), QStringLiteral("c")}));
    EXPECT_EQ(kat::splitTreePath(QStringLiteral("a//")), (QStringList{QStringLiteral("a"), QString(), QString()}));
    EXPECT_EQ(kat::splitTreePath(QStringLiteral("a\\")), (QStringList{QStringLiteral("a/")}));
}

TEST(KatTreeAdapters, CommandsAnswerOverVisibleNodesAndPositions)
{
    Tree t;
    addNode(t.model, {"A", "B", "C"});
    addNode(t.model, {"D", "B", "C"});
    addNode(t.model, {"Hidden", "H1"});
    t.show();
    t.view.setRowHidden(2, QModelIndex(), true);
    KATQTreeViewAdapter &a = t.adapter;
    struct Case {
        const char *what;
        std::function<QString()> command;
        QString expected;
    };
    const Case cases[] = {
        {"count leaves the hidden row out", [&] { return QString::number(a.getCount()); }, QStringLiteral("6")},
        {"position 0", [&] { return a.getTextbyIndex(0); }, QStringLiteral("error: Index 0 illegal")},
        {"position past the end", [&] { return a.getTextbyIndex(9); }, QStringLiteral("error: Index 9 illegal")},
        {"first position", [&] { return a.getTextbyIndex(1); }, QStringLiteral("A")},
        {"hidden top-level row keeps its position", [&] { return a.getTextbyIndex(7); }, QStringLiteral("Hidden")},
        {"position of a text", [&] { return QString::number(a.getIndexbyText(QStringLiteral("D"))); }, QStringLiteral("4")},
        {"position of an absent text", [&] { return QString::number(a.getIndexbyText(QStringLiteral("Q"))); },
         QStringLiteral("-1")},
        {"top level", [&] { return QString::number(a.getLevel(QStringLiteral("A"))); }, QStringLiteral("1")},
        {"child level", [&] { return QString::number(a.getLevel(QStringLiteral("A/B"))); }, QStringLiteral("2")},
        {"missing node", [&] { return QString::number(a.getLevel(QStringLiteral("Z/Q"))); },
         QStringLiteral("error: Can not find treenode Z/Q")},
        {"checked of a missing node", [&] { return QString::number(a.getchecked(QStringLiteral("Z/Q"))); },
         QStringLiteral("error: Can not find treeNode Z/Q")},
        {"checked right of a missing node",
         [&] { return QString::number(a.getchecked(QStringLiteral("Z/Q"), QStringLiteral(">"))); }, QStringLiteral("0")},
        {"node without a check box", [&] { return QString::number(a.getchecked(QStringLiteral("A"))); },
         QStringLiteral("error: This TreeNode does not have checked attribute")},
        {"leaf", [&] { return QString::number(a.isLeaf(QStringLiteral("A/B/C"))); }, QStringLiteral("1")},
        {"drag of a missing node", [&] { a.mouseDrag(QStringLiteral("Q")); return QString(); },
         QStringLiteral("error: Can not find Qin Treeview")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.command), c.expected);
    }
}

TEST(KatTreeAdapters, ClicksReachTheNodeAndItsCheckBox)
{
    Tree t;
    addNode(t.model, {"A", "B", "C"})->setCheckable(true);
    QStandardItem *partly = addNode(t.model, {"D", "B", "C"});
    partly->setCheckable(true);
    partly->setCheckState(Qt::PartiallyChecked);
    t.show();
    KATQTreeViewAdapter &a = t.adapter;

    EXPECT_EQ(run([&] { a.click(QStringLiteral("D/B/C")); return QString(); }), QString());
    EXPECT_EQ(t.view.currentIndex(), partly->index());
    EXPECT_EQ(a.selected(), QStringLiteral("D/B/C"));

    EXPECT_EQ(run([&] { a.setChecked(QStringLiteral("A/B/C"), true); return QString(); }), QString());
    EXPECT_EQ(t.model.itemFromIndex(t.find(QStringLiteral("A/B/C")))->checkState(), Qt::Checked);
    EXPECT_TRUE(a.getchecked(QStringLiteral("A/B/C")));
    // A partly checked node needs two clicks to reach unchecked.
    EXPECT_EQ(run([&] { a.setChecked(QStringLiteral("D/B/C"), false); return QString(); }), QString());
    EXPECT_EQ(partly->checkState(), Qt::Unchecked);
    EXPECT_EQ(run([&] { a.setChecked(QStringLiteral("D/B/C"), false); return QString(); }), QString());
    EXPECT_EQ(partly->checkState(), Qt::Unchecked);
}

TEST(KatTreeAdapters, NodeValuesWithAHiddenHeaderAreOneLine)
{
    Tree t;
    t.model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Cost")});
    t.model.appendRow({new QStandardItem(QStringLiteral("A")), new QStandardItem(QStringLiteral("12"))});
    t.show();
    EXPECT_EQ(t.adapter.getText(QStringLiteral("A")), QStringLiteral("12"));
    const QString shown = t.adapter.getNodeValues(QStringLiteral("A"));
    EXPECT_TRUE(shown == QStringLiteral("---\r\nName: A\r\nCost: 12") || shown == QStringLiteral("---\r\nCost: 12\r\nName: A"))
        << shown.toStdString();
    t.view.setHeaderHidden(true);
    EXPECT_EQ(t.adapter.getNodeValues(QStringLiteral("A")), QStringLiteral("---\r\n: 12"));
}

} // namespace kattreeadapters_test
