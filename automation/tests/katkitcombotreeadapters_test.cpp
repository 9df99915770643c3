// The kit's combo boxes, edits, containers and file trees: what each lists as its children, what
// its commands write and read, and how the trees address their nodes.
#include "katexceptions.h"
#include "katfailure_test.h"
#include "katkitadapters.h"
#include "katlocator.h"
#include "katregistry.h"
#include "kattestapp.h"

#include "kvntableview/kvnpaperwidget.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvnwidget/kvnkitcontainers.h"
#include "kvnwidget/kvnkitwidgets.h"
#include "kvnwidget/kvnpickers.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Classes of other programs, known to the engine by name only.
class KCustomCommentFrame : public QFrame {
    Q_OBJECT
};

class KImageEditor : public QWidget {
    Q_OBJECT
public:
    int images = 0;
public Q_SLOTS:
    void setImage(const QImage &) { ++images; }
};

namespace katkitcombotreeadapters_test {

namespace {

struct Children {
    explicit Children(QObject *object)
    {
        std::unique_ptr<IFindAdapter> finder(kat::createFindAdapter(object));
        finderClass = finder->metaObject()->className();
        finder->children(&list);
    }
    ~Children() { list.deleteAll(); }
    QByteArray finderClass;
    KATCommonLocator list;
};

} // namespace

TEST(KatKitComboTreeAdapters, WindowComboBoxesListTheirEditAndTheArrowWhenTheyHaveOne)
{
    kattest::initApplication();
    KVNWindowComboBox box;
    box.setButtonType(0);
    {
        Children kids(&box);
        EXPECT_EQ(kids.finderClass, "KATKVNWindowComboBoxFindAdapter");
        ASSERT_EQ(kids.list.count(), 1);
        EXPECT_EQ(kids.list.at(0)->object(), box.getLineEdit());
    }
    box.setButtonType(1);
    {
        Children kids(&box);
        ASSERT_EQ(kids.list.count(), 2);
        EXPECT_EQ(kids.list.at(1)->caption(), QStringLiteral("ComboBoxButton"));
        // The arrow is clicked through the adapter the registry picks for it.
        std::unique_ptr<IControlAdapter> arrow(kat::createControlAdapter(kids.list.at(1)->control()));
        EXPECT_STREQ(arrow->metaObject()->className(), "KATKVNWindowComboBoxButtonAdapter");
        EXPECT_TRUE(arrow->enabled());
    }
    KVNWindowComboBoxEx ex;
    {
        Children kids(&ex);
        EXPECT_EQ(kids.finderClass, "KATKVNWindowComboBoxExFindAdapter");
        EXPECT_EQ(kids.list.count(), 2);
    }
    KVNDateTimeEditEx date;
    {
        Children kids(&date);
        ASSERT_EQ(kids.list.count(), 1);
        EXPECT_EQ(kids.list.at(0)->caption(), QStringLiteral("DateTimeEditExButton"));
        EXPECT_STREQ(kids.list.at(0)->metaObject()->className(), "KATKVNDateTimeEditExButtonFindAdapter");
    }
}

TEST(KatKitComboTreeAdapters, WindowComboBoxesWriteTheirEditAndRefuseListCommands)
{
    kattest::initApplication();
    KVNWindowComboBox box;
    box.addItems({QStringLiteral("a"), QStringLiteral("b")});
    box.setCurrentIndex(1);
    KATKVNWindowComboBoxAdapter adapter(&box);
    adapter.setText(QStringLiteral("a"));
    EXPECT_EQ(box.currentIndex(), 1) << "no item is selected by the write";
    EXPECT_EQ(adapter.getText(), QStringLiteral("a"));
    EXPECT_EQ(adapter.selected(), QStringLiteral("a"));
    EXPECT_FALSE(adapter.readOnly());
    EXPECT_EQ(kattest::failure([&] { adapter.select(QStringLiteral("a")); }), QStringLiteral("KVNWindowComboBox can't support select"));
    EXPECT_EQ(kattest::failure([&] { adapter.selectbyIndex(1); }), QStringLiteral("KVNWindowComboBox can't support selectbyIndex"));
    EXPECT_EQ(kattest::failure([&] { adapter.getCount(); }), QStringLiteral("KVNWindowComboBox can't support getCount"));

    KVNWindowComboBoxEx ex;
    ex.addItems({QStringLiteral("x"), QStringLiteral("y")});
    std::unique_ptr<IControlAdapter> exAdapter(kat::createControlAdapter(&ex));
    ASSERT_STREQ(exAdapter->metaObject()->className(), "KATKVNWindowComboBoxExAdapter");
    static_cast<IComboBox *>(exAdapter.get())->setText(QStringLiteral("typed"));
    EXPECT_EQ(ex.text(), QStringLiteral("typed"));
    EXPECT_EQ(ex.currentIndex(), 0);
}

TEST(KatKitComboTreeAdapters, ButtonEditsImageEditorsFramesAndPapers)
{
    kattest::initApplication();
    KVNLineButtonEdit line;
    KVNPlainButtonEdit plain;
    for (QWidget *edit : {static_cast<QWidget *>(&line), static_cast<QWidget *>(&plain)}) {
        std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(edit));
        auto *asEdit = static_cast<IEdit *>(adapter.get());
        asEdit->setText(QStringLiteral("text"), true);
        EXPECT_EQ(asEdit->getText(), QStringLiteral("text"));
        EXPECT_FALSE(asEdit->readOnly());
    }
    plain.setReadOnly(true);
    EXPECT_TRUE(KATKVNPlainButtonEditAdapter(&plain).readOnly());

    KImageEditor image;
    KATKImageEditorAdapter imageAdapter(&image);
    EXPECT_EQ(kattest::failure([&] { imageAdapter.getText(); }), QStringLiteral("KImageEditor do not support getText"));
    // Client paths outside the automation folders are not read.
    EXPECT_EQ(kattest::failure([&] { imageAdapter.setText(QStringLiteral("/etc/passwd")); }),
              QStringLiteral("The image file must lie below the automation folders: /etc/passwd"));
    EXPECT_EQ(image.images, 0);
    QTemporaryDir folder;
    const QString inside = folder.filePath(QStringLiteral("missing.png"));
    imageAdapter.setText(inside);
    EXPECT_EQ(image.images, 1) << "a file that does not load gives a null image, passed on";

    KCustomCommentFrame frame;
    frame.show();
    std::unique_ptr<IControlAdapter> frameAdapter(kat::createControlAdapter(&frame));
    ASSERT_STREQ(frameAdapter->metaObject()->className(), "KATKCommentFrameAdapter");
    static_cast<IForm *>(frameAdapter.get())->close();
    EXPECT_TRUE(frame.isVisible());
    std::unique_ptr<IFindAdapter> frameFinder(kat::createFindAdapter(&frame));
    EXPECT_EQ(frameFinder->name(), QStringLiteral("KCustomCommentFrame"));

    KVNPaperWidget paper;
    paper.setPageCount(3);
    std::unique_ptr<IFindAdapter> paperFinder(kat::createFindAdapter(&paper));
    EXPECT_EQ(paperFinder->caption(), QStringLiteral("1"));
    paper.setCurPageNo(2);
    EXPECT_EQ(paperFinder->caption(), QStringLiteral("3"));
    std::unique_ptr<IControlAdapter> paperAdapter(kat::createControlAdapter(&paper));
    EXPECT_STREQ(paperAdapter->interfaceMetaObject().className(), "IPaper");
}

TEST(KatKitComboTreeAdapters, TheShellTreeHidesItsFolderRowAndLooksPathsUpInItsModel)
{
    kattest::initApplication();
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("plans"));
    QFile(folder.filePath(QStringLiteral("plans/level1.txt"))).open(QIODevice::WriteOnly);
    QFile(folder.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    KVNShellTreeView tree;
    tree.setRootFolder(folder.path());
    tree.expandAll();
    std::unique_ptr<IControlAdapter> made(kat::createControlAdapter(&tree));
    ASSERT_STREQ(made->metaObject()->className(), "KATKVNShellTreeViewAdapter");
    auto *adapter = static_cast<KATKVNShellTreeViewAdapter *>(made.get());
    KATQTreeViewAdapter base(&tree);
    EXPECT_EQ(base.getCount(), 4);
    EXPECT_EQ(adapter->getCount(), 3);
    EXPECT_EQ(adapter->getTextbyIndex(1), QStringLiteral("plans"));
    EXPECT_EQ(adapter->getIndexbyText(QStringLiteral("plans")), 2);

    QModelIndex node;
    EXPECT_TRUE(adapter->findNode(QStringLiteral("plans/level1.txt"), node));
    EXPECT_EQ(node.data().toString(), QStringLiteral("level1.txt"));
    EXPECT_TRUE(adapter->findNode(folder.filePath(QStringLiteral("notes.txt")), node));
    EXPECT_FALSE(adapter->findNode(QStringLiteral("plans/none.txt"), node));
    EXPECT_FALSE(adapter->findNode(QStringLiteral("/etc"), node));
    EXPECT_EQ(adapter->getTextbyIndex(3), QStringLiteral("notes.txt"));
    EXPECT_EQ(kattest::failure([&] { adapter->getTextbyIndex(4); }), QStringLiteral("Index 5 illegal"));
}

TEST(KatKitComboTreeAdapters, TheInnerTreeClicksTheNthCandidateAndNamesMissingNodes)
{
    kattest::initApplication();
    QStandardItemModel model;
    auto *a = new QStandardItem(QStringLiteral("a"));
    auto *b = new QStandardItem(QStringLiteral("b"));
    a->appendRow(new QStandardItem(QStringLiteral("dup")));
    b->appendRow(new QStandardItem(QStringLiteral("dup")));
    b->appendRow(new QStandardItem(QStringLiteral("x/y")));
    model.appendRow(a);
    model.appendRow(b);
    innerKVN::innerShellTreeView tree;
    tree.setModel(&model);
    tree.resize(200, 200);
    tree.show();
    std::unique_ptr<IControlAdapter> made(kat::createControlAdapter(&tree));
    ASSERT_STREQ(made->metaObject()->className(), "KATInnerShellTreeViewAdapter");
    auto *adapter = static_cast<ITreeView *>(made.get());

    adapter->click(QStringLiteral("dup:2"), false);
    EXPECT_EQ(tree.currentIndex(), b->child(0)->index());
    adapter->click(QStringLiteral("a/dup"), false);
    EXPECT_EQ(tree.currentIndex(), a->child(0)->index());
    adapter->click(QStringLiteral("b/x\\/y"), false);
    EXPECT_EQ(tree.currentIndex(), b->child(1)->index());
    EXPECT_EQ(adapter->getText(QString()), QStringLiteral("x/y"));
    EXPECT_EQ(kattest::failure([&] { adapter->click(QStringLiteral("b/none:3"), false); }),
              QStringLiteral("Can not find treenode b/none"));
    EXPECT_EQ(kattest::failure([&] { adapter->click(QStringLiteral("dup:2147483647"), false); }),
              QStringLiteral("Can not find treenode dup"));
    // A number that is none counts as no number: the path decides.
    adapter->click(QStringLiteral("a/dup:99999999999"), false);
    EXPECT_EQ(tree.currentIndex(), a->child(0)->index());
}

} // namespace katkitcombotreeadapters_test

#include "katkitcombotreeadapters_test.moc"
