// Formats and options given as expressions: pooling by equal texts, the file form, evaluation
// into a cell's static format and option, and the type checks.
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdesignmatrix.h"
#include "kvnxml/kvnxml.h"
#include <QDomDocument>
#include <gtest/gtest.h>
#include <stdexcept>

namespace krtcellexprformat_test {

// Checks how formats and options given as expressions are pooled, written to XML, read back and
// evaluated. The grid fixture ties three pools to one matrix; saving refills the expression pool
// from the cells and writes it ahead of the grid, because a cell stores just the position of its
// format in that pool. The evaluation tests need no grid: they run constant expressions with a
// null context against a lone format or option and then read the target.
struct Grid {
    // The pools stand before the matrix because members are destroyed in reverse order: the
    // matrix, which is given their addresses, goes first.
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    CKRTCellExprFormatPool exprFormats;
    KComPtr<CKRTDesignMatrix> matrix{new CKRTDesignMatrix(&formats, &options, 5, 3)};
    Grid() { matrix->setExprFormatPool(&exprFormats); }

    // The pool filled afresh from every cell, then the pool and the grid saved, as the template
    // file does it.
    QDomElement save(QDomDocument &doc)
    {
        // Without this, formats that the cells have since dropped would stay in the pool from an
        // earlier save and shift the positions.
        exprFormats.clear();
        for (int r = 0; r < matrix->rowCount(); ++r)
            for (int c = 0; c < matrix->colCount(); ++c)
                exprFormats.findOrAdd(matrix->designCellObj(c, r)->exprFormatObj());
        QDomElement root = doc.createElement("Report");
        doc.appendChild(root);
        QDomElement pool = addChild(root, "CellFormats");
        exprFormats.saveToXMLNode(pool);
        QDomElement grid = addChild(root, "Grid");
        matrix->saveToXMLNode(grid);
        return root;
    }
};

QDomElement cellElement(const QDomElement &root, int col, int row)
{
    const QDomElement cells = root.firstChildElement("Grid").firstChildElement("Cells");
    // A missing Row or Col attribute counts as 0. When no cell matches, the caller gets a null
    // element, on which reading an attribute gives an empty text.
    for (QDomElement e = cells.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.attribute("Row", "0").toInt() == row && e.attribute("Col", "0").toInt() == col)
            return e;
    return QDomElement();
}

TEST(ReportExprFormat, EqualExpressionsShareOnePooledFormatAndLetterCaseMakesAnother)
{
    Grid g;
    g.matrix->designCellObj(1, 1)->exprFormatObj()->setExpr(ftFontIsBold, "True");
    g.matrix->designCellObj(2, 1)->exprFormatObj()->setExpr(ftFontIsBold, "True");
    g.matrix->designCellObj(3, 1)->exprFormatObj()->setExpr(ftFontIsBold, "true");
    QDomDocument doc;
    const QDomElement root = g.save(doc);
    const QDomElement pool = root.firstChildElement("CellFormats");
    // Fifteen cells were offered, but twelve have no expressions and add nothing, and the two
    // texts "True" share an entry. That leaves "True" and "true".
    EXPECT_EQ(pool.childNodes().count(), 2);
    EXPECT_EQ(pool.firstChildElement().attributes().count(), 1);
    // Positions in the file count from 1, so "1" is the first child of CellFormats.
    EXPECT_EQ(cellElement(root, 1, 1).attribute("CellFormat"), "1");
    EXPECT_EQ(cellElement(root, 2, 1).attribute("CellFormat"), "1");
    EXPECT_EQ(cellElement(root, 3, 1).attribute("CellFormat"), "2");
    // A cell without expressions names no pooled format.
    EXPECT_FALSE(cellElement(root, 4, 1).hasAttribute("CellFormat"));

    Grid empty;
    QDomDocument none;
    EXPECT_FALSE(empty.save(none).firstChildElement("CellFormats").hasChildNodes());
}

TEST(ReportExprFormat, TwoEqualChildrenLoadAsOneSoALaterPositionAssignsNothing)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QByteArray("<CellFormats><CellFormat FontIsBold=\"True\"/>"
                                          "<X FontIsBold=\"True\"/><CellFormat FontSize=\"12\"/></CellFormats>")));
    Grid g;
    g.exprFormats.loadFromXMLNode(doc.documentElement());
    // Three children become two entries: the element X repeats the first one's expression, and its
    // different tag name does not set it apart. FontSize therefore moves up to index 1.
    ASSERT_EQ(g.exprFormats.count(), 2);
    EXPECT_EQ(g.exprFormats.formatObj(1)->expr(ftFontSize), "12");
    EXPECT_THROW(g.exprFormats.formatObj(2), std::out_of_range);

    QDomDocument cells;
    ASSERT_TRUE(cells.setContent(QByteArray("<Cell CellFormat=\"2\"/>")));
    CKRTDesignCell *second = g.matrix->designCellObj(1, 1);
    // Position 2 in the file is index 1 in the pool, the FontSize entry, although that was the
    // third child.
    second->loadFromXML(cells.documentElement());
    EXPECT_EQ(second->exprFormatObj()->expr(ftFontSize), "12");
    ASSERT_TRUE(cells.setContent(QByteArray("<Cell CellFormat=\"3\"/>")));
    CKRTDesignCell *third = g.matrix->designCellObj(2, 1);
    // Position 3 is past the two entries left. Loading a cell tolerates this and leaves its format
    // at the default, whereas formatObj raises.
    third->loadFromXML(cells.documentElement());
    EXPECT_TRUE(third->exprFormatObj()->isDefault());
}

TEST(ReportExprFormat, EvaluationWritesOnlyTheGivenPropertiesAndAFailureLeavesOneAsItWas)
{
    CKRTCellFormatPool pool;
    CKRTCellFormat target(&pool);
    const CKRTCellFormatRecord *before = target.record();
    CKRTCellExprFormat format;
    format.setExpr(ftFontName, "'Arial'");
    format.setExpr(ftBackImageOpacity, "50");
    format.tryEvaluate(nullptr, &target, true);
    // Both types count as active although evaluating them leaves the target on its old record. The
    // list does not follow the order of the setExpr calls: the font name was set first.
    EXPECT_EQ(format.activeTypes(), (std::vector<int>{ftBackImageOpacity, ftFontName}));
    EXPECT_EQ(target.record(), before);

    format.setExpr(ftFontIsBold, "1 > 0");
    format.setExpr(ftLeftMargin, "2 + 5");
    format.setExpr(ftFormatString, "'0.00'");
    format.setExpr(ftTopMargin, "3");
    // Passing true compiles before evaluating, so the four expressions set since the last run take
    // part.
    format.tryEvaluate(nullptr, &target, true);
    EXPECT_TRUE(target.fontIsBold());
    EXPECT_EQ(target.leftMargin(), 7);
    EXPECT_EQ(target.formatString(), "0.00");
    EXPECT_EQ(target.topMargin(), 3);
    // 'Arial' was evaluated in both runs, yet the target keeps its default font name.
    EXPECT_EQ(target.fontName(), QString::fromUtf8("宋体"));

    // Set but not compiled: only the types active at the last compile run.
    format.setExpr(ftRightMargin, "9");
    format.tryEvaluate(nullptr, &target, false);
    EXPECT_EQ(target.rightMargin(), 2);
}

TEST(ReportExprFormat, TypesOutsideTheirRangeRaiseAndCompileListsEachTypeOnce)
{
    CKRTCellExprFormat format;
    CKRTCellExprOption option;
    EXPECT_THROW(format.expr(KRTFormatType(28)), std::out_of_range);
    EXPECT_THROW(format.setExpr(KRTFormatType(-1), "1"), std::out_of_range);
    EXPECT_THROW(option.expr(KRTCellOptionType(8)), std::out_of_range);
    EXPECT_THROW(option.parserObj(8), std::out_of_range);

    format.setExpr(ftVertAlignment, "1");
    format.setExpr(ftAllowRePrint, "True");
    format.compile();
    // The second compile has to start the list anew, or each type would show up twice.
    format.compile();
    EXPECT_EQ(format.activeTypes(), (std::vector<int>{ftAllowRePrint, ftVertAlignment}));
    option.setExpr(cotCanSort, "False");
    option.compile();
    option.compile();
    EXPECT_EQ(option.activeTypes(), (std::vector<int>{cotCanSort}));
}

TEST(ReportExprFormat, OptionsEvaluateIntoTheCellOptionAndEmptyOnesWriteNothing)
{
    CKRTCellOptionPool pool;
    CKRTCellOption target(&pool);
    CKRTCellExprOption option;
    option.setExpr(cotVisible, "1 = 2");
    option.setExpr(cotLeastExtendCount, "'0' + '3'");
    option.setExpr(cotContentMergeDirection, "2");
    option.tryEvaluate(nullptr, &target, true);
    EXPECT_FALSE(target.cellVisible());
    // The operands are texts, so + joins them to "03". The count is kept as text, with its leading
    // zero.
    EXPECT_EQ(target.leastExtendCount(), "03");
    EXPECT_EQ(target.contentMergeDirection(), KRTContentMergeDirection(2));

    QDomDocument doc;
    QDomElement e = doc.createElement("Cell");
    CKRTCellExprOption empty;
    // Saving the empty set first into the same element shows that the three attributes counted
    // below come from the filled one.
    empty.saveToXMLNode(e);
    EXPECT_EQ(e.attributes().count(), 0);
    option.saveToXMLNode(e);
    EXPECT_EQ(e.attributes().count(), 3);
    EXPECT_EQ(e.attribute("Visible"), "1 = 2");
    CKRTCellExprOption loaded;
    loaded.loadFromXMLNode(e);
    EXPECT_TRUE(loaded.isEqual(&option));
    // Loading replaces what was there: an element without attributes clears the three expressions
    // loaded before.
    loaded.loadFromXMLNode(doc.createElement("Cell"));
    EXPECT_TRUE(loaded.isDefault());
}

} // namespace krtcellexprformat_test
