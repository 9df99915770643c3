// The maker's table view driven through its grid primitives: cell texts of every kind, the rules
// of editability, writes through a cell's widget, header counts, selection, click points and the
// children that float over the view.
#include "katexceptions.h"
#include "katkittableadapters.h"
#include "katlocator.h"
#include "katnamedwidgets_test.h"
#include "katregistry.h"
#include "kattestapp.h"

#include "kvntableview/korvanitemdelegate.h"
#include "kvntableview/korvantableview.h"
#include "kvntableview/korvantreemodel.h"

#include <QComboBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>

namespace katkittableviewadapters_test {

namespace {

// Editable in the model's eyes; the style and the delegate's verdict are the test's.
class RuleDelegate : public KorvanDefaultItemDelegate {
public:
    bool callsEditable = true;
    int style = esNormal;
    bool editable(const QModelIndex &) const override { return callsEditable; }
    int editStyle(const QModelIndex &, bool &flag) const override
    {
        flag = true;
        return style;
    }
};

struct PressRecorder : QObject {
    QPoint lastPress{-1, -1};
    int returns = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            lastPress = static_cast<QMouseEvent *>(event)->pos();
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return)
            ++returns;
        return false;
    }
};

class KatKitTableViewAdapters : public ::testing::Test {
protected:
    void SetUp() override
    {
        kattest::initApplication();
        owned = std::make_unique<KorvanTableView>();
        model.setRowCount(40);
        model.setColumnCount(4);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 4; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        view().setModel(&model);
        view().resize(360, 220);
        view().show();
        adapter = std::make_unique<KATKorvanTableViewAdapter>(owned.get());
        kat::clearErrorMessages();
    }

    QStandardItem *blank(int row, int column)
    {
        auto *item = new QStandardItem;
        model.setItem(row, column, item);
        return item;
    }

    QStandardItemModel model;
    // Made once the application exists.
    std::unique_ptr<KorvanTableView> owned;
    KorvanTableView &view() { return *owned; }
    std::unique_ptr<KATKorvanTableViewAdapter> adapter;
};

} // namespace

TEST_F(KatKitTableViewAdapters, CellTextsOfSpansImagesChecksAndBackgrounds)
{
    view().setSpan(0, 0, 1, 2);
    EXPECT_EQ(adapter->cellText(1, 0), QStringLiteral("r0c0"));

    QImage plain(4, 4, QImage::Format_RGB32);
    blank(1, 0)->setData(plain, Qt::DisplayRole);
    EXPECT_EQ(adapter->cellText(0, 1), QStringLiteral("Image"));
    QImage named = plain;
    named.setText(QStringLiteral("Image"), QStringLiteral("C:plan"));
    blank(1, 1)->setData(named, Qt::DisplayRole);
    EXPECT_EQ(adapter->cellText(1, 1), QStringLiteral("C..plan"));

    blank(2, 0)->setData(Qt::Checked, Qt::CheckStateRole);
    blank(2, 1)->setData(Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(adapter->cellText(0, 2), QStringLiteral("TRUE"));
    EXPECT_EQ(adapter->cellText(1, 2), QStringLiteral("FALSE"));

    blank(3, 0)->setData(QStringLiteral("#FF0000"), Qt::BackgroundRole);
    blank(3, 1)->setData(QStringLiteral("red"), Qt::BackgroundRole);
    EXPECT_EQ(adapter->cellText(0, 3), QString());
    EXPECT_EQ(adapter->cellText(1, 3), QStringLiteral("red"));
    EXPECT_EQ(adapter->cellAttribute(1, 3, QStringLiteral("BackColor")), QStringLiteral("red"));
    EXPECT_EQ(adapter->cellAttribute(2, 3, QStringLiteral("backcolor")), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(adapter->cellAttribute(2, 3, QStringLiteral("font")), QString());
}

TEST_F(KatKitTableViewAdapters, NoEditTriggersMakeEveryCellReadOnlyAndRefuseWrites)
{
    view().setEditTriggers(QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(adapter->isCellReadOnly(0, 0));
    EXPECT_THROW(adapter->setCellText(0, 0, QStringLiteral("x")), EKATException);
    EXPECT_EQ(kat::popLastErrorMessage(), QStringLiteral("the cell is readonly"));
    EXPECT_EQ(model.item(0, 0)->text(), QStringLiteral("r0c0"));
}

TEST_F(KatKitTableViewAdapters, TheDelegateDecidesEditability)
{
    view().setEditTriggers(QAbstractItemView::DoubleClicked);
    RuleDelegate delegate;
    view().setItemDelegate(&delegate);
    struct Case {
        bool callsEditable;
        int style;
        QVariant display;
        bool readOnly;
    };
    const Case cases[] = {
        {true, esNone, QStringLiteral("t"), true},
        {true, esNormal, QStringLiteral("t"), false},
        {false, esNormal, true, true},
        {false, esNormal, false, false},
        {false, esNormal, QStringLiteral("t"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.display.toString().toStdString() + " " + std::to_string(c.style));
        delegate.callsEditable = c.callsEditable;
        delegate.style = c.style;
        model.item(5, 1)->setData(c.display, Qt::DisplayRole);
        EXPECT_EQ(adapter->isCellReadOnly(1, 5), c.readOnly);
    }
    model.item(5, 1)->setEditable(false);
    delegate.callsEditable = true;
    delegate.style = esNormal;
    EXPECT_TRUE(adapter->isCellReadOnly(1, 5));
    view().setItemDelegate(nullptr);
}

TEST_F(KatKitTableViewAdapters, AWriteToAComboCellGoesThroughItsAdapterAndEndsWithReturn)
{
    auto *box = new QComboBox;
    box->setEditable(true);
    box->addItems({QStringLiteral("one"), QStringLiteral("two")});
    view().setIndexWidget(model.index(2, 2), box);
    PressRecorder recorder;
    box->installEventFilter(&recorder);
    adapter->setCellText(2, 2, QStringLiteral("two"));
    EXPECT_EQ(box->currentText(), QStringLiteral("two"));
    EXPECT_EQ(recorder.returns, 1);
    // Without a widget the model takes the text.
    adapter->setCellText(3, 4, QStringLiteral("new"));
    EXPECT_EQ(model.item(4, 3)->text(), QStringLiteral("new"));
}

TEST_F(KatKitTableViewAdapters, HeaderCountsFollowTheHeadersShownSize)
{
    EXPECT_EQ(adapter->headerRowCount(), 1);
    EXPECT_EQ(adapter->headerColumnCount(), 1);
    view().horizontalHeader()->setFixedHeight(0);
    view().verticalHeader()->hide();
    EXPECT_EQ(adapter->headerRowCount(), 0);
    EXPECT_EQ(adapter->headerColumnCount(), 0);
    EXPECT_THROW(adapter->selectHeaderRow(2), EAdapterException);
    EXPECT_EQ(kat::popLastErrorMessage(), QStringLiteral("Can not Select Header row: 2"));
}

TEST_F(KatKitTableViewAdapters, ARangeSelectionStartsAtItsFirstCell)
{
    adapter->selectCellRegion(1, 2, 2, 4);
    EXPECT_EQ(view().currentIndex(), model.index(2, 1));
    EXPECT_EQ(view().selectionModel()->selectedIndexes().size(), 6);
    adapter->selectRows(10, 11, true);
    adapter->selectRows(20, 20, false);
    EXPECT_TRUE(view().selectionModel()->isSelected(model.index(10, 3)));
    EXPECT_TRUE(view().selectionModel()->isSelected(model.index(20, 0)));
    EXPECT_FALSE(view().selectionModel()->isSelected(model.index(2, 1)));
}

TEST_F(KatKitTableViewAdapters, ClicksLandOnTheCellsPixelsAndScrollFirst)
{
    PressRecorder recorder;
    view().viewport()->installEventFilter(&recorder);
    adapter->clickCellAt(1, 1, 0, 0, false);
    EXPECT_EQ(recorder.lastPress, view().visualRect(model.index(1, 1)).topLeft());
    adapter->clickCellAt(1, 1, 50, 50, false);
    EXPECT_EQ(recorder.lastPress, view().visualRect(model.index(1, 1)).center());

    ASSERT_EQ(view().verticalScrollBar()->value(), 0);
    adapter->clickCellAt(2, 35, 50, 50, false);
    EXPECT_GT(view().verticalScrollBar()->value(), 0);
    EXPECT_EQ(view().indexAt(recorder.lastPress), model.index(35, 2));
}

// The mended operations: a flat model has level 0, visible columns are asked through the header,
// and reading a cell's list leaves its choice alone.
TEST_F(KatKitTableViewAdapters, FlatModelsVisualColumnsAndDropDownListsAreReadSafely)
{
    EXPECT_EQ(adapter->rowLevel(3), 0);

    view().horizontalHeader()->moveSection(2, 0);
    view().setColumnWidth(0, 0);
    EXPECT_TRUE(adapter->isColumnShown(0)) << "position 0 holds column 2, which is shown";
    EXPECT_FALSE(adapter->isColumnShown(1)) << "position 1 holds column 0, of width 0";
    view().setColumnHidden(2, true);
    EXPECT_FALSE(adapter->isColumnShown(0));

    auto *box = new QComboBox;
    box->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    box->setCurrentIndex(1);
    view().setIndexWidget(model.index(6, 1), box);
    QSignalSpy changes(box, qOverload<int>(&QComboBox::currentIndexChanged));
    EXPECT_EQ(adapter->cellDropdownList(1, 6), QStringLiteral("---\r\n- a\r\n- b\r\n- c"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(adapter->cellDropdownList(3, 6), QString());
}

TEST_F(KatKitTableViewAdapters, TreeRowsHaveTheirLevelsAndTheDelegateSeesTheDataIndex)
{
    QStandardItemModel source;
    auto *top = new QStandardItem(QStringLiteral("top"));
    auto *child = new QStandardItem(QStringLiteral("child"));
    child->appendRow(new QStandardItem(QStringLiteral("leaf")));
    top->appendRow(child);
    source.appendRow(top);
    source.appendRow(new QStandardItem(QStringLiteral("second")));
    KorvanTreeModel tree;
    tree.setSourceModel(&source);
    view().setModel(&tree);
    // Rows past the tree's items are flat.
    const std::pair<int, int> rowLevels[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 0}, {-1, 0}, {1000, 0}};
    for (const auto &[row, level] : rowLevels)
        EXPECT_EQ(adapter->rowLevel(row), level) << row;

    struct Recording : KorvanDefaultItemDelegate {
        mutable QModelIndex asked;
        bool editable(const QModelIndex &index) const override
        {
            asked = index;
            return true;
        }
    } delegate;
    view().setEditTriggers(QAbstractItemView::DoubleClicked);
    view().setItemDelegate(&delegate);
    adapter->isCellReadOnly(0, 2);
    EXPECT_EQ(delegate.asked.model(), &source);
    EXPECT_EQ(delegate.asked.data().toString(), QStringLiteral("leaf"));
    view().setItemDelegate(nullptr);
}

TEST_F(KatKitTableViewAdapters, FoldButtonsAndLabelsFloatOverTheView)
{
    auto *fold = new KorvanPushButton(QStringLiteral(">>"), owned.get());
    auto *other = new KorvanPushButton(QStringLiteral("Go"), owned.get());
    auto *subclass = new FancyKorvanPushButton(QStringLiteral("<<"), owned.get());
    fold->show();
    other->show();
    subclass->show();
    std::unique_ptr<IFindAdapter> finder(kat::createFindAdapter(owned.get()));
    ASSERT_STREQ(finder->metaObject()->className(), "KATKorvanTableViewFindAdapter");
    KATCommonLocator list;
    finder->children(&list);
    QStringList names;
    QList<QObject *> objects;
    for (int i = 0; i < list.count(); ++i) {
        objects << list.at(i)->object();
        if (list.at(i)->object() == fold)
            names << list.at(i)->name();
    }
    list.deleteAll();
    EXPECT_EQ(names, QStringList{QStringLiteral("foldButton")});
    EXPECT_TRUE(objects.contains(other));
    EXPECT_FALSE(objects.contains(subclass));
}

TEST_F(KatKitTableViewAdapters, CellsAreNamedByTheirHeadersAndListTheirWidgets)
{
    model.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B|B"), QStringLiteral("C")});
    auto *box = new QComboBox;
    view().setIndexWidget(model.index(0, 1), box);
    KATKorvanTableViewCell *cell = new KATKorvanTableViewCell(owned.get(), 0, 1);
    std::unique_ptr<IFindAdapter> finder(kat::createFindAdapter(cell));
    ASSERT_STREQ(finder->metaObject()->className(), "KATKorvanTableViewCellFindAdapter");
    finder->setOwnsObject(true);
    EXPECT_EQ(finder->name(), QStringLiteral("B|B,1"));
    EXPECT_EQ(adapter->columnHeaderText(1, 0), QStringLiteral("B"));
    KATCommonLocator list;
    // The widget first, named after the cell, then what its own adapter lists.
    ASSERT_GE(finder->children(&list), 1);
    EXPECT_EQ(list.at(0)->object(), box);
    EXPECT_EQ(list.at(0)->name(), QStringLiteral("B|B,1"));
    list.deleteAll();
}

} // namespace katkittableviewadapters_test
