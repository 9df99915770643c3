// Design cells on a real design grid: their file form, designed masters and the cycle rule,
// compile-time data types, images, edit styles, and the cell-reference variables of the report
// expression language bound to this grid.
#include "krtcelleditstyle.h"
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtdatastore.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtimage.h"
#include "krtmemorydatasource.h"
#include "krtsysmacros.h"
#include "krtvars.h"
#include "krttestextendgrid.h"
#include "kvnxml/kvnxml.h"
#include <QBuffer>
#include <QDomDocument>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace krtdesigncell_test {

// Checks design cells on a real matrix, from their XML form and master links to images, edit
// styles and the references their expressions make. Refusals are compared by message: a helper
// runs a call and returns the text of the KVNException, or a marker if none came. The reference
// tests share a fixture that gives a parser its data store, matrix and cell before compiling.
// Evaluation also needs an extended grid and a current cell, because an address resolves through
// the masters of that cell.
QString raised(const std::function<void()> &call)
{
    try {
        // Other kinds of exception are not caught here and reach the test framework, which fails
        // the test.
        call();
    } catch (const KVNException &e) {
        return e.message();
    }
    // The marker differs from the expected messages, so a call that should have raised fails its
    // comparison.
    return QStringLiteral("<nothing raised>");
}

QString u8(const char *text) { return QString::fromUtf8(text); }

struct Grid {
    KComPtr<CKRTDesignMatrix> matrix{new CKRTDesignMatrix};
    // Row and column 0 are the fixed ones, so A1 is column 1, row 1, and B2 is column 2, row 2.
    CKRTDesignCell *at(const char *address) { return matrix->designCellByNotation(QString::fromLatin1(address)); }
};

// A small picture as the cell image text.
QString pngText()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The text has a class name, a file name and, after the equals sign, the data in base64. The
    // extension in the file name matters: saving a cell picks the encoding by it.
    return QStringLiteral("TPngImage;logo.png=") + QString::fromLatin1(bytes.toBase64());
}

TEST(ReportDesignCell, ANewCellWritesOnlyItsDataTypeAndTypeZeroSurvivesTheFile)
{
    Grid g;
    CKRTDesignCell *cell = g.at("B2");
    EXPECT_EQ(cell->designDataType(), rdtDefault);
    EXPECT_EQ(int(cell->dataType()), 0);
    EXPECT_EQ(cell->editStyle(), cesReadOnly);
    EXPECT_TRUE(cell->backImage().isEmpty());
    QDomDocument doc;
    QDomElement e = doc.createElement("Cell");
    cell->saveToXML(e);
    EXPECT_EQ(e.attributes().count(), 1);
    // The data type is written even at its default, which is number 1. That keeps it distinct from
    // type 0, which must come back as 0 and not as the default.
    EXPECT_EQ(e.attribute("DataType"), "1");
    EXPECT_EQ(e.firstChildElement().tagName(), "ExtProps");

    cell->setDesignDataType(KRTDataType(0));
    QDomElement zero = doc.createElement("Cell");
    cell->saveToXML(zero);
    // Loading into another cell shows that the 0 comes from the element and not from the cell that
    // was saved.
    CKRTDesignCell *other = g.at("C2");
    other->loadFromXML(zero);
    EXPECT_EQ(int(other->designDataType()), 0);
}

TEST(ReportDesignCell, MastersRefuseTheCellItselfAndAnyCycle)
{
    Grid g;
    CKRTDesignCell *b2 = g.at("B2");
    b2->setDesignLeftMasterCell("A2");
    EXPECT_EQ(b2->leftMasterCell(), g.at("A2"));
    EXPECT_EQ(raised([&] { b2->setDesignLeftMasterCell("B2"); }), u8("Cell B2:主格不能为单元格自身"));
    // The refused text leaves the earlier master in place.
    EXPECT_EQ(b2->designLeftMasterCell(), "A2");
    // Linking directly reports a cell as its own master as a cycle, while setting it by address
    // has a message of its own.
    EXPECT_EQ(raised([&] { b2->linkTopMasterCell(b2); }), u8("Cell B2:上主格循环引用"));

    // A2 under B2 would close the chain B2 -> A2 -> B2.
    EXPECT_EQ(raised([&] { g.at("A2")->setLeftMasterCell(b2); }), u8("Cell A2:左主格循环引用 (B2)"));
    // The refused link leaves A2 without a master, so the chain stays open.
    EXPECT_EQ(g.at("A2")->leftMasterCell(), nullptr);
    // Linking again keeps one child entry.
    b2->setLeftMasterCell(g.at("A2"));
    // B2 was linked to A2 twice, by address and by cell, and is still listed once.
    EXPECT_EQ(g.at("A2")->leftChildCells().count(), 1);
}

TEST(ReportDesignCell, CompileTimeDataTypes)
{
    KComPtr<CKRTDataStore> store(new CKRTDataStore);
    KRTMemoryDataSource *orders = krtfixture::orders();
    store->add(orders, QString(), QString());
    // This gives up the test's own reference; the store keeps the source for the cases below.
    orders->Release();
    struct Case {
        const char *value;
        int designType;
        KRTExtendType extend;
        int expected;
    };
    // Type 1 is the default and lets the expression decide: 1 + 2 is an integer. Another design
    // type wins over the expression, so 'x' with type 2 stays 2. The two Orders.Amount[] cases
    // differ just in how the cell extends, and that alone turns 106 into a string type.
    const Case cases[] = {
        {"", 1, etDefault, 115},
        {"", 3, etDefault, 3},
        {"1 + 2", 1, etDefault, int(rdtInteger)},
        {"Orders.Amount[]", 1, etDefault, 106},
        {"Orders.Amount[]", 1, etNone, int(rdtString)},
        {"'x'", 2, etDefault, 2},
    };
    for (const Case &c : cases) {
        Grid g;
        CKRTDesignCell *cell = g.at("B2");
        cell->valueParserObj()->setDataStore(store);
        cell->setValueExpr(c.value);
        cell->setDesignDataType(KRTDataType(c.designType));
        cell->setDesignExtendType(c.extend);
        // The reset has to come before the type is determined. A cell already determined since the
        // last reset is taken for part of a circular reference.
        g.matrix->resetDesignState();
        cell->determineDataType();
        EXPECT_EQ(int(cell->dataType()), c.expected) << c.value;
        // A second run before a reset is a reference back to the cell.
        EXPECT_EQ(raised([&] { cell->determineDataType(); }),
                  u8("Cell B2:表达式%1编译错误,可能表达式错误或者表达式循环引用,对于{-1}表达式请指定数据类型").arg(c.value))
            << c.value;
    }
}

TEST(ReportDesignCell, AnAliasIsSavedUnderTheMacroName)
{
    Grid g;
    CKRTDesignCell *cell = g.at("B2");
    cell->setValueExpr(u8("@序号 + 1"));
    cell->setDisplayValueExpr(u8("@Row"));
    QDomDocument doc;
    QDomElement e = doc.createElement("Cell");
    cell->saveToXML(e);
    // The alias is replaced by its macro name while saving; a text that already uses a macro name,
    // such as @Row, goes out unchanged.
    EXPECT_EQ(e.attribute("Value"), "@Number + 1");
    EXPECT_EQ(e.attribute("DisplayValue"), "@Row");
    // Loading applies no conversion; the cell keeps what it was given.
    EXPECT_EQ(cell->valueExpr(), u8("@序号 + 1"));
}

TEST(ReportDesignCell, ImagesComeAndGoByTheirText)
{
    Grid g;
    CKRTDesignCell *cell = g.at("B2");
    cell->setBackImage(pngText());
    ASSERT_NE(cell->backImageObj(), nullptr);
    EXPECT_EQ(cell->backImageObj()->width(), 3);
    EXPECT_TRUE(cell->backImage().startsWith("TPngImage;logo.png="));
    // A bad text leaves no half-made image behind.
    CKRTDesignCell *other = g.at("C2");
    EXPECT_EQ(raised([&] { other->setBackImage("abc"); }), u8("图形的存储格式非法"));
    EXPECT_EQ(other->backImageObj(), nullptr);
    cell->setBackImage("");
    EXPECT_EQ(cell->backImageObj(), nullptr);
    EXPECT_TRUE(cell->backImage().isEmpty());

    // A text with no data gives an image without a picture, which saves as no image.
    cell->setBackImage("TPngImage;logo.png=");
    // The object exists although it holds no picture, so a non-null image object does not mean
    // there is something to save.
    ASSERT_NE(cell->backImageObj(), nullptr);
    QDomDocument doc;
    QDomElement e = doc.createElement("Cell");
    cell->saveToXML(e);
    EXPECT_TRUE(e.firstChildElement("CellImage").isNull());
    // Nor does a picture whose path names no kind to encode it in.
    cell->setBackImage(pngText().replace("logo.png", "logo"));
    // Reading the picture works without an extension in the path; the extension is needed for
    // writing it.
    EXPECT_EQ(cell->backImageObj()->width(), 3);
    QDomElement bare = doc.createElement("Cell");
    cell->saveToXML(bare);
    EXPECT_TRUE(bare.firstChildElement("CellImage").isNull());
}

TEST(ReportDesignCell, EditStylesByTheFactoryAndTheirAttributes)
{
    struct Case {
        int style;
        bool dropDown;
        bool simple;
    };
    // Styles 2 and 5 share the simple class and 3 has the drop-down class. For 1, 7 and 0 no info
    // is made.
    for (const Case &c : {Case{3, true, false}, Case{5, false, true}, Case{2, false, true}, Case{1, false, false},
                          Case{7, false, false}, Case{0, false, false}}) {
        KComPtr<CKRTCellEditStyleInfo> info(createCellEditStyleInfo(c.style));
        // A dynamic_cast of a null pointer gives null, so styles without an info pass both checks
        // as false.
        EXPECT_EQ(dynamic_cast<CKRTDropDownListCESInfo *>(info.operator->()) != nullptr, c.dropDown) << c.style;
        EXPECT_EQ(dynamic_cast<CKRTSimpleCESInfo *>(info.operator->()) != nullptr, c.simple) << c.style;
        if (info)
            EXPECT_EQ(int(info->cellEditStyle()), c.style);
    }
    QDomDocument doc;
    QDomElement e = doc.createElement("CellEditStyle");
    KComPtr<CKRTCellEditStyleInfo> simple(createCellEditStyleInfo(5));
    simple->saveToXMLNode(e);
    EXPECT_EQ(e.attributes().count(), 1);
    EXPECT_EQ(e.attribute("CellEditStyle"), "5");

    ASSERT_TRUE(doc.setContent(QByteArray("<CellEditStyle CellEditStyle=\"3\" ValueExpr=\"Orders.ID[]\" "
                                          "DisplayExpr=\"Orders.City[]\" SavedTable=\"T\"/>")));
    // The CellEditStyle attribute picks the class, which then reads its own attributes. An element
    // without that attribute gives null.
    KComPtr<CKRTCellEditStyleInfo> list(loadCellEditStyleInfo(doc.documentElement()));
    auto *drop = dynamic_cast<CKRTDropDownListCESInfo *>(list.operator->());
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->valueExpr(), "Orders.ID[]");
    EXPECT_EQ(drop->displayExpr(), "Orders.City[]");
    EXPECT_EQ(drop->savedTable(), "T");
    EXPECT_EQ(loadCellEditStyleInfo(doc.createElement("CellEditStyle")), nullptr);

    // The cell keeps its info while the style stays, and drops it for a style without one.
    Grid g;
    CKRTDesignCell *cell = g.at("B2");
    cell->setEditStyle(cesDropDownList);
    cell->setSavedField("Amount");
    cell->setDropDownValueExpr("1");
    CKRTCellEditStyleInfo *kept = cell->editStyleInfoObj();
    cell->setEditStyle(cesDropDownList);
    // Setting the same style again must not make a new info, or the saved field and the drop-down
    // expression would be lost.
    EXPECT_EQ(cell->editStyleInfoObj(), kept);
    EXPECT_EQ(cell->savedField(), "Amount");
    EXPECT_EQ(cell->dropDownValueExpr(), "1");
    cell->setEditStyle(KRTCellEditStyle(7));
    EXPECT_EQ(cell->editStyleInfoObj(), nullptr);
    // With no info left the cell reads as read-only and does not return the 7 it was given.
    EXPECT_EQ(cell->editStyle(), cesReadOnly);
}

// A parser of cell B2's kind, bound to the grid and to the Orders store.
struct Bound {
    // The parser is declared last and so released first, while the grid and the store it is bound
    // to are still there.
    Grid g;
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTExprParser> parser{new CKRTExprParser};
    Bound()
    {
        KRTMemoryDataSource *orders = krtfixture::orders();
        store->add(orders, QString(), QString());
        orders->Release();
        parser->setDataStore(store);
        parser->setDesignMatrix(g.matrix);
        parser->setDesignCell(g.at("B2"));
        // Types in effect, as before a report run.
        g.matrix->resetDesignState();
    }
    QString compileError(const char *text)
    {
        // The text is set outside the guarded call, so the message returned can only come from
        // compiling.
        parser->setDesignExpr(QString::fromUtf8(text));
        return raised([&] { parser->compile(); });
    }
};

TEST(ReportDesignCell, CellReferencesBindToTheGridsCells)
{
    Bound b;
    b.parser->setDesignExpr("A1+A1");
    b.parser->compile();
    // Both mentions of A1 share one variable.
    EXPECT_EQ(b.parser->varCount(), 1);
    auto *var = dynamic_cast<CKRTCellVar *>(b.parser->varObj(0));
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->designCell(), static_cast<IKRTDesignCell *>(b.g.at("A1")));

    // Binding errors come back from compile naming the cell once.
    struct Case {
        const char *text;
        const char *message;
    };
    // The messages say, in order: what follows a cell must be an offset or a set, an address must
    // stand alone, a cell range must stand alone, and a filter must be Boolean. The filter 1+1 is
    // a number and Amount a plain field.
    const Case cases[] = {
        {"A1{1}{2}", "单元格后面表达式必须是位移坐标或者集合"},
        {"&A1[1]", "地址表达式必须独立存在"},
        {"A1:B2{1}", "单元格区域表达式必须独立存在"},
        {"A1[1+1]", "过滤表达式1+1必须为Boolean类型"},
        {"Orders.Amount[Amount]", "过滤表达式Amount必须为Boolean类型"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(b.compileError(c.text), QStringLiteral("Cell B2:") + u8(c.message))
            << c.text;
}

TEST(ReportDesignCell, AnAddressMustNameAMasterOfTheCurrentCell)
{
    Bound b;
    CKRTDesignCell *a1 = b.g.at("A1");
    CKRTDesignCell *b2 = b.g.at("B2");
    KComPtr<KRTTestExtendGrid> extend(new KRTTestExtendGrid);
    // A1 occurs three times in the extended grid, so its address is ambiguous until a current cell
    // with a master picks one.
    KRTTestExtendCell *master = extend->add(a1, nullptr, nullptr, 1);
    extend->add(a1, nullptr, nullptr, 2);
    KRTTestExtendCell *second = extend->add(a1, nullptr, nullptr, 3);
    KRTTestExtendCell *under = extend->add(b2, second, nullptr, 4);
    KRTTestExtendCell *alone = extend->add(b2, nullptr, nullptr, 5);
    b.parser->setExtendMatrix(extend);
    b.parser->setDesignExpr("&A1");
    b.parser->compile();
    b.parser->setCurrentCell(under);
    // The current cell hangs under the A1 added with number 3, and that number is what the address
    // gives.
    EXPECT_EQ(b.parser->evaluateText(QString())->asInteger(), 3);
    // The compiled expression is reused; just the current cell changes. This one has no master, so
    // A1 cannot be resolved.
    b.parser->setCurrentCell(alone);
    EXPECT_TRUE(raised([&] { b.parser->evaluateText(QString()); })
                    .contains(u8("[Cell B2:地址后面表达式必须是当前单元格的主格]")));
    (void)master;
}

TEST(ReportExprFormat, AFailedEvaluationLeavesItsPropertyAsItWas)
{
    Bound b;
    CKRTDesignCell *b2 = b.g.at("B2");
    KComPtr<KRTTestExtendGrid> extend(new KRTTestExtendGrid);
    b.parser->setExtendMatrix(extend);
    b.parser->setCurrentCell(extend->add(b2, nullptr, nullptr, 1));
    CKRTCellFormatPool pool;
    CKRTCellFormat target(&pool);
    CKRTCellExprFormat *format = b2->exprFormatObj();
    // A1 is no master of the current cell, so its address fails while it is evaluated.
    format->setExpr(ftLeftMargin, "&A1");
    format->setExpr(ftTopMargin, "5");
    // The failure on the left margin does not leave this call or stop the other property: the
    // margin stays at its default 2 and the top margin becomes 5.
    format->tryEvaluate(b.parser->parserContext(), &target, true);
    EXPECT_EQ(target.leftMargin(), 2);
    EXPECT_EQ(target.topMargin(), 5);
}

TEST(ReportDesignCell, NumberUnderAMasterChainCountsTheVisibleRowsAbove)
{
    Grid g;
    CKRTDesignCell *c2 = g.at("C2");
    g.at("B2")->setDesignLeftMasterCell("A2");
    c2->setDesignLeftMasterCell("B2");
    CKRTParserContext context;
    context.setDesignCell(c2);
    CKRTSysMacro *number = sysMacros().macroByName(QStringLiteral("Number"));
    number->setContext(&context);
    // The number is the address of master B2 less the count of hidden B2 cells above it under the
    // same A2. With B2 at 5 and two hidden ones above, that gives 5 - 2 = 3.
    EXPECT_EQ(number->exprText(), u8("&B2-Count(B2{A2}[(Not @行可见) And (@Row < ?@Row)])"));
    // The macro belongs to the shared set and outlives this local context, so the pointer is taken
    // back. The check above is an EXPECT, which lets the test reach this line even when it fails.
    number->setContext(nullptr);
}

} // namespace krtdesigncell_test
