// The design matrix: its shape, merged blocks across inserts and deletes, masters in effect,
// expressions that follow the cells they name, and a whole grid saved, loaded and saved again.
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtimage.h"
#include "kvnxml/kvnxml.h"
#include <QBuffer>
#include <QDomDocument>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace krtdesignmatrix_test {

// Checks the design matrix as its rows and columns are inserted, deleted, moved and merged. Each
// edit moves the cells, and then the merged blocks, the designed masters and the cell names inside
// expressions have to agree with the new places. The grid fixture owns the pools the matrix works
// with and can write and read the expression pool and the grid as one file. The round-trip test
// combines both sides: it saves, loads into a grid of another size, compares the bytes and goes on
// editing the loaded grid.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

struct Grid {
    // Declared ahead of the matrix, so that the pools outlive it when the fixture is destroyed.
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    CKRTCellExprFormatPool exprFormats;
    KComPtr<CKRTDesignMatrix> matrix;
    explicit Grid(int cols = 6, int rows = 6) : matrix(new CKRTDesignMatrix(&formats, &options, cols, rows))
    {
        matrix->setExprFormatPool(&exprFormats);
    }
    CKRTDesignCell *at(const char *address) { return matrix->designCellByNotation(QString::fromLatin1(address)); }
    // Column comes first, and index 0 is the fixed row or column: at(3, 2) is the cell at("C2").
    CKRTDesignCell *at(int col, int row) { return matrix->designCellObj(col, row); }

    // The expression pool filled from the cells, then the pool and the grid, as one file.
    QByteArray save()
    {
        // The pool is rebuilt for each save, so the positions written into the cells match the
        // entries written here.
        exprFormats.clear();
        for (int r = 0; r < matrix->rowCount(); ++r)
            for (int c = 0; c < matrix->colCount(); ++c)
                exprFormats.findOrAdd(at(c, r)->exprFormatObj());
        QDomDocument doc = createXMLDocument(false, false);
        QDomElement root = doc.createElement("Report");
        doc.appendChild(root);
        QDomElement pool = addChild(root, "CellFormats");
        exprFormats.saveToXMLNode(pool);
        QDomElement grid = addChild(root, "Grid");
        matrix->saveToXMLNode(grid);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        saveXMLDocument(doc, &buffer);
        return buffer.data();
    }
    // A helper that uses ASSERT must return void. A failure ends this function but not the test
    // that called it.
    void load(const QByteArray &file)
    {
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(file));
        // The pool has to be read before the grid, because cells look up their format by position
        // while they load.
        exprFormats.loadFromXMLNode(doc.documentElement().firstChildElement("CellFormats"));
        matrix->loadFromXMLNode(doc.documentElement().firstChildElement("Grid"));
    }
};

TEST(ReportDesignMatrix, ANewMatrixIsFiveByFiveWithOneFixedRowAndColumn)
{
    KComPtr<CKRTDesignMatrix> m(new CKRTDesignMatrix);
    EXPECT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->colCount(), 5);
    EXPECT_EQ(m->fixedRows(), 1);
    EXPECT_EQ(m->fixedCols(), 1);
    EXPECT_NE(m->designCellObj(4, 4), nullptr);
    // The five rows and columns include the fixed ones, so the last cell is D4 and not E5.
    EXPECT_EQ(m->designCellObj(4, 4)->notation(), "D4");
    EXPECT_EQ(m->rowExpandExpr(1), "True");
    IKRTDesignMatrix *intf = nullptr;
    ASSERT_EQ(m->QueryInterface(IID_IKRTDesignMatrix, reinterpret_cast<void **>(&intf)), S_OK);
    EXPECT_EQ(intf->cells(1, 1), static_cast<IKRTDesignCell *>(m->designCellObj(1, 1)));
    // A successful QueryInterface hands over a reference, which is released here.
    intf->Release();
}

TEST(ReportDesignMatrix, InsertedRowsWidenOnlyBlocksThatReachIntoThem)
{
    struct Case {
        int at;
        int count;
        int span;
    };
    // The block covers rows 1 to 3. Inserting at 2 or 3 falls inside it and widens it, to 3 + 2 =
    // 5 and 3 + 1 = 4. Inserting at 0 or at its first row 1 pushes it down whole, and inserting at
    // 4 lands just below it.
    for (const Case &c : {Case{2, 2, 5}, Case{1, 2, 3}, Case{0, 1, 3}, Case{3, 1, 4}, Case{4, 1, 3}}) {
        Grid g(4, 6);
        g.matrix->merge(1, 1, 2, 3);
        CKRTDesignCell *block = g.at(1, 1);
        g.matrix->insertRows(c.at, c.count);
        EXPECT_EQ(block->rowSpan(), c.span) << c.at;
        // Read after the insertion, since the block may have moved: two rows inserted at 1 put its
        // top at 3.
        const int top = block->row();
        for (int r = top; r < top + block->rowSpan(); ++r)
            for (int col = 1; col <= 2; ++col)
                if (r != top || col != 1) {
                    EXPECT_TRUE(g.at(col, r)->isMerged()) << c.at << " " << r;
                    // The inserted cells must point to the block's master too, not just the cells
                    // that were there before.
                    EXPECT_EQ(g.at(col, r)->mergeMasterCell(), block);
                }
    }
}

TEST(ReportDesignMatrix, MergingFlagsTheBlockAndDeletingARowKeepsItConsistent)
{
    Grid g;
    g.matrix->merge(1, 1, 2, 2);
    for (const char *a : {"B1", "A2", "B2"}) {
        EXPECT_TRUE(g.at(a)->isMerged()) << a;
        EXPECT_EQ(g.at(a)->mergeMasterCell(), g.at("A1")) << a;
    }
    g.matrix->deleteRow(1);
    // The cell below took the block over and covers its neighbour.
    EXPECT_FALSE(g.at("A1")->isMerged());
    // The deleted row held the master of the block. Old A2 is now A1 and takes over the width of
    // 2.
    EXPECT_EQ(g.at("A1")->colSpan(), 2);
    EXPECT_EQ(g.at("B1")->mergeMasterCell(), g.at("A1"));
    g.matrix->unMerge(1, 1, 2, 1);
    EXPECT_FALSE(g.at("B1")->isMerged());
}

TEST(ReportDesignMatrix, DeletingARowClearsTheMastersThatPointedIntoIt)
{
    Grid g;
    g.at("C4")->setDesignLeftMasterCell("B3");
    g.at("C5")->setDesignTopMasterCell("C4");
    CKRTDesignCell *c4 = g.at("C4");
    g.matrix->deleteRow(3);
    // The same cell object moves up from C4 to C3; cells keep their identity when rows go.
    EXPECT_EQ(g.at("C3"), c4);
    // B3 was in the deleted row, so both the designed address and the link to the cell are
    // cleared.
    EXPECT_TRUE(c4->designLeftMasterCell().isEmpty());
    EXPECT_EQ(c4->leftMasterCell(), nullptr);
    // A master outside the row follows its cell up.
    EXPECT_EQ(g.at("C4")->designTopMasterCell(), "C3");
    EXPECT_EQ(g.at("C4")->topMasterCell(), c4);
}

TEST(ReportDesignMatrix, TheLeftMasterInEffectIsTheNearestCellThatExtendsDown)
{
    Grid g;
    CKRTDesignCell *cell = g.at(3, 2);
    // With no cell extending down on its left, the corner cell at (0, 0) serves as master.
    EXPECT_EQ(g.matrix->computeLeftMasterCell(cell), g.at(0, 0));
    g.at(1, 2)->setExtendType(etDown);
    EXPECT_EQ(g.matrix->computeLeftMasterCell(cell), g.at(1, 2));
    g.at(2, 2)->setExtendType(etDown);
    // A2 and B2 both extend down now, and B2 is nearer to C2.
    EXPECT_EQ(g.matrix->computeLeftMasterCell(cell), g.at(2, 2));
    g.at(2, 3)->setExtendType(etRight);
    EXPECT_EQ(g.matrix->computeTopMasterCell(g.at(2, 4)), g.at(2, 3));
    // B3 extends to the right but stands in another column, so D4 falls back to the corner cell.
    EXPECT_EQ(g.matrix->computeTopMasterCell(g.at(4, 4)), g.at(0, 0));
    cell->setDesignLeftMasterCell("A1");
    // A designed master goes ahead of the search, even though B2 still extends down and is nearer.
    EXPECT_EQ(g.matrix->computeLeftMasterCell(cell), g.at("A1"));
}

TEST(ReportDesignMatrix, ExpressionsFollowTheCellsTheyName)
{
    Grid g;
    g.at("B2")->setValueExpr("A1*2");
    g.at("C2")->setDisplayValueExpr("C1*2");
    g.at("D2")->exprFormatObj()->setExpr(ftFontIsBold, "B1 > 0");
    g.at("D3")->exprOptionObj()->setExpr(cotVisible, "A2 = 1");
    g.at("D4")->setDesignLeftMasterCell("B2");
    g.matrix->insertRow(1);
    // Spaces are removed before comparing, so the checks do not depend on how a rewritten
    // expression is spaced.
    auto plain = [](QString text) { return text.remove(QLatin1Char(' ')); };
    // The new row 1 pushes everything down by one: the cell B2 is now B3, and the A1 it names is
    // now A2.
    EXPECT_EQ(plain(g.at("B3")->valueExpr()), "A2*2");
    EXPECT_EQ(plain(g.at("C3")->displayValueExpr()), "C2*2");
    EXPECT_EQ(plain(g.at("D3")->exprFormatObj()->expr(ftFontIsBold)), "B2>0");
    EXPECT_EQ(plain(g.at("D4")->exprOptionObj()->expr(cotVisible)), "A3=1");
    EXPECT_EQ(g.at("D5")->designLeftMasterCell(), "B3");

    g.matrix->merge(1, 1, 2, 1);
    // Merging and unmerging move no cell, so the expressions must come through unchanged.
    g.matrix->unMerge(1, 1, 2, 1);
    EXPECT_EQ(plain(g.at("B3")->valueExpr()), "A2*2");

    // After column A goes, C1 is B1: the texts are written after the deletion.
    g.matrix->deleteCol(1);
    // The cell C3 and the C2 it names both moved one column to the left.
    EXPECT_EQ(plain(g.at("B3")->displayValueExpr()), "B2*2");
    EXPECT_EQ(plain(g.at("C3")->exprFormatObj()->expr(ftFontIsBold)), "A2>0");
    // A reference to a deleted cell keeps its last text.
    EXPECT_EQ(plain(g.at("A3")->valueExpr()), "A2*2");
    // The cell was D5 with master B3; both lose one column, giving C5 with master A3.
    EXPECT_EQ(g.at("C5")->designLeftMasterCell(), "A3");

    g.matrix->moveRow(2, 4);
    // Row 2 went to place 4 and row 3 moved up to 2. The cell is therefore B2 now, and the cell it
    // names went from B2 to B4.
    EXPECT_EQ(plain(g.at("B2")->displayValueExpr()), "B4*2");
    // A text edited after the last compile is what the next edit writes back.
    g.at("A1")->setValueExpr("B2+1");
    g.matrix->insertRow(1);
    EXPECT_EQ(plain(g.at("A2")->valueExpr()), "B3+1");
}

TEST(ReportDesignMatrix, CellsMentioningAFieldAreCollectedAndACycleInAFileIsRefused)
{
    Grid g;
    g.at("B1")->setValueExpr("Orders.Amount");
    g.at("C1")->setDisplayValueExpr("Orders.Amount*2");
    QList<CKRTDesignCell *> list{g.at("B1")};
    g.matrix->collectCellsReferencing(list, "Orders.Amount");
    // B1 appears twice because the collection appends to the list without looking for cells
    // already in it. C1 is found through its display expression.
    EXPECT_EQ(list, (QList<CKRTDesignCell *>{g.at("B1"), g.at("B1"), g.at("C1")}));

    g.at("B2")->setDesignLeftMasterCell("C2");
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(g.save()));
    const QDomElement grid = doc.documentElement().firstChildElement("Grid");
    // Row 2, column 3 is C2, the master of B2. Giving it B2 as its own master closes the loop B2,
    // C2, B2 in the file.
    for (QDomElement e = grid.firstChildElement("Cells").firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.attribute("Row") == "2" && e.attribute("Col") == "3")
            e.setAttribute("LeftMaster", "B2");
    Grid other;
    // The setters refuse a cycle, so the file is edited by hand to check that loading refuses it
    // as well.
    EXPECT_TRUE(raised([&] { other.matrix->loadFromXMLNode(grid); })
                    .contains(QString::fromUtf8("左主格循环引用")));
}

// Gives a 4 by 4 blue picture in the cell image form. The png extension in the path is needed for
// the picture to be saved with the grid.
QString redPng()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("TPngImage;c:/pictures/logo.png=") + QString::fromLatin1(bytes.toBase64());
}

TEST(ReportDesignMatrixRoundTrip, AGridWithMergesMastersImagesAndExpressionsSavesLoadsAndSavesAgain)
{
    Grid g(5, 5);
    g.matrix->merge(1, 1, 2, 2);
    g.at("A3")->setValueExpr("Orders.City");
    g.at("A3")->setDesignExtendType(etDown);
    g.at("B3")->setValueExpr("A3 + A1");
    g.at("B3")->setDesignLeftMasterCell("A3");
    g.at("B3")->setDesignDataType(rdtFloat);
    g.at("B3")->exprFormatObj()->setExpr(ftFontIsBold, "A3 > 0");
    // The same text as in B3, so the two cells share one entry; that is why the loaded pool has a
    // count of 1.
    g.at("C3")->exprFormatObj()->setExpr(ftFontIsBold, "A3 > 0");
    g.at("C3")->exprOptionObj()->setExpr(cotVisible, "B3 > 1");
    g.at("C3")->setDisplayValueExpr("B3 * 2");
    g.at("C3")->setBackImage(redPng());
    g.at("D3")->setEditStyle(cesDropDownList);
    g.at("D3")->setDropDownValueExpr("Orders.ID[]");
    g.at("D3")->setDesignTopMasterCell("D1");
    g.matrix->setRowLevelExpr(3, "1");
    g.matrix->setRowExpandExpr(2, "False");
    g.matrix->setRowType(4, rtPageTotal);
    g.matrix->setColIsPageTotals(2, true);
    const QByteArray first = g.save();

    // A grid of one cell, so that its size has to come from the file.
    Grid loaded(1, 1);
    loaded.load(first);
    // Equal bytes show that nothing written was lost or changed by loading. The checks after it
    // look at what the text cannot show, such as masters and merged cells linked to the right
    // objects.
    EXPECT_EQ(loaded.save(), first);
    EXPECT_EQ(loaded.at("B3")->leftMasterCell(), loaded.at("A3"));
    EXPECT_EQ(loaded.at("D3")->topMasterCell(), loaded.at("D1"));
    EXPECT_TRUE(loaded.at("B2")->isMerged());
    EXPECT_EQ(loaded.at("B2")->mergeMasterCell(), loaded.at("A1"));
    ASSERT_NE(loaded.at("C3")->backImageObj(), nullptr);
    EXPECT_EQ(loaded.at("C3")->backImageObj()->width(), 4);
    EXPECT_EQ(loaded.at("C3")->exprFormatObj()->expr(ftFontIsBold), "A3 > 0");
    EXPECT_EQ(loaded.exprFormats.count(), 1);
    EXPECT_EQ(loaded.at("D3")->dropDownValueExpr(), "Orders.ID[]");
    EXPECT_EQ(loaded.matrix->rowType(4), rtPageTotal);
    EXPECT_TRUE(loaded.matrix->colIsPageTotals(2));

    // Edits on the loaded grid: the expressions name the moved cells.
    loaded.matrix->insertRow(1);
    loaded.matrix->insertCol(1);
    auto plain = [](QString text) { return text.remove(QLatin1Char(' ')); };
    // One row and one column were inserted at the front, so B3 is now C4, and the A3 and A1 it
    // names are B4 and B2.
    EXPECT_EQ(plain(loaded.at("C4")->valueExpr()), "B4+B2");
    EXPECT_EQ(loaded.at("C4")->designLeftMasterCell(), "B4");
    EXPECT_EQ(plain(loaded.at("D4")->displayValueExpr()), "C4*2");
    EXPECT_EQ(plain(loaded.at("D4")->exprOptionObj()->expr(cotVisible)), "C4>1");
    // D3 became E4 and its top master D1 became E2.
    EXPECT_EQ(loaded.at("E4")->designTopMasterCell(), "E2");
    // Row 2 holds the old A1 and D1: a reference keeps its last text, a master is cleared.
    loaded.matrix->deleteRow(2);
    // B4 moved up to B3 and is rewritten, while B2 was deleted and keeps its name in the text.
    EXPECT_EQ(plain(loaded.at("C3")->valueExpr()), "B3+B2");
    EXPECT_TRUE(loaded.at("E3")->designTopMasterCell().isEmpty());
    EXPECT_EQ(loaded.at("E3")->topMasterCell(), nullptr);
    // The merged block A1 to B2 had become B2 to C3. Losing its upper row leaves B2 to C2, with C2
    // still covered.
    EXPECT_TRUE(loaded.at("C2")->isMerged());
}

} // namespace krtdesignmatrix_test
