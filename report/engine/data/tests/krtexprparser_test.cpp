// Report expressions over the Orders/Lines store and a parameter list: binding, the error texts
// of bad tokens, evaluation into the reader, system macros and the parameter list's file form.
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtmemorydatasource.h"
#include "krtparameters.h"
#include "krtrecorddata.h"
#include "krtsysmacros.h"
#include "krttestcells.h"
#include "krttestmatrices.h"
#include "krtvars.h"
#include <QDomDocument>
#include <functional>
#include <gtest/gtest.h>

namespace krtexprparser_test {

// Turns the outcome of a call into text, so that one string comparison covers both whether it
// raised and what it said. A KVNException message gets a prefix and therefore can't pass for a
// bare KRTException message. Standard exceptions are not translated, which is why index checks
// elsewhere use EXPECT_THROW with std::out_of_range.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    } catch (const KVNException &e) {
        return QStringLiteral("<engine> ") + e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// A compile error names its cell once, before the message.
QString compiled(const QString &inner) { return QStringLiteral("Cell B2:") + inner; }

// A design cell with a name and optional masters.
class NamedCell : public KRTTestDesignCell {
public:
    // Masters are borrowed as raw pointers: a test must keep the master cells alive for as long as
    // this cell is used.
    explicit NamedCell(const QString &name, NamedCell *left = nullptr, NamedCell *top = nullptr)
        : KRTTestDesignCell(rdtFloat), m_name(name), m_left(left), m_top(top)
    {
    }
    QString notation() override { return m_name; }
    IKRTDesignCell *leftMasterCell() override { return m_left; }
    IKRTDesignCell *topMasterCell() override { return m_top; }

private:
    QString m_name;
    NamedCell *m_left;
    NamedCell *m_top;
};

// An extended cell generated from one record.
class RecordCell : public KRTTestExtendCell, public IKRTRecordContextCell {
public:
    explicit RecordCell(CKRTDataWithRecord *record) : m_record(record) {}
    // With no group supplied here, the record is the only data context such a cell gives to an
    // expression.
    CKRTGroup *contextGroup() override { return nullptr; }
    CKRTDataWithRecord *contextRecord() override { return m_record; }

private:
    // Holding the record through a counted pointer lets tests pass one straight from new without
    // keeping a pointer of their own.
    KComPtr<CKRTDataWithRecord> m_record;
};

// A design grid whose A1 (column 1, row 1) is a design cell.
class OneCellGrid : public KRTTestDesignMatrix {
public:
    IKRTDesignCell *cells(int32_t col, int32_t row) override { return col == 1 && row == 1 ? &a1 : nullptr; }
    // Knows exactly one name, so an expression that mentions another cell, such as B2, gets null
    // from this grid.
    IKRTDesignCell *cellsByNotation(const QString &name) override { return name == QLatin1String("A1") ? &a1 : nullptr; }
    NamedCell a1{QStringLiteral("A1")};
};

// Orders (with a fifth order of Amount 4) and Lines in a store, a parameter list, a design cell
// B2 and a parser bound to all of them.
struct Fixture {
    Fixture()
    {
        KRTMemoryDataSource *orders = krtfixture::orders();
        // The fifth order has record index 4. Its Amount 4 differs from the first order's 120.5,
        // so a test can tell by the result which record was read.
        orders->addRecord({5, QVariant(), QVariant(), 4.0, QStringLiteral("Wuhan")});
        KRTMemoryDataSource *lines = krtfixture::lines();
        store->add(orders, QString(), QString());
        store->add(lines, QString(), QString());
        // The local references are dropped only after the store has been given both sources; from
        // here on the tests reach them through the store's tables.
        orders->Release();
        lines->Release();
        parser = newParser();
    }
    // Each parser made here shares the store, the parameter list and the design cell, so two
    // parsers of one fixture differ only in their text and in what a test sets on them afterwards.
    KComPtr<CKRTExprParser> newParser()
    {
        KComPtr<CKRTExprParser> p(new CKRTExprParser);
        p->setDataStore(store);
        p->setParameters(parameters);
        p->setDesignCell(&cell);
        return p;
    }
    // Binds a text on the shared parser and gives its error, or the "<nothing raised>" marker when
    // it compiles. Nothing is evaluated, so errors that appear only on evaluation don't show up
    // here.
    QString compileError(const QString &text)
    {
        parser->setDesignExpr(text);
        return raised([&] { parser->compile(); });
    }
    // Compiles before evaluating, and lets exceptions out, so a failing expression fails the
    // calling test. Callers use the reader at once and don't release it; the next run replaces the
    // text behind it.
    CKRTDataReader *run(const QString &text)
    {
        parser->setDesignExpr(text);
        parser->compile();
        return parser->evaluateText(QString());
    }
    CKRTTable *orders() { return store->tableByName(QStringLiteral("Orders")); }

    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    NamedCell cell{QStringLiteral("B2")};
    // Members are destroyed in reverse order of declaration. Being last, the parser goes first,
    // while the store, the parameter list and the design cell it was bound to still exist.
    KComPtr<CKRTExprParser> parser;
};

TEST(ReportExprParser, BindingErrorsCarryTheCellAndTheTexts)
{
    Fixture f;
    KComPtr<OneCellGrid> grid(new OneCellGrid);
    // Without a matrix the A1 cases would have no cell to bind to. The grid answers null for B2,
    // yet "A1:B2{1}" still reports the rule on cell areas.
    f.parser->setDesignMatrix(grid);
    struct Case {
        const char *text;
        const char *message;
    };
    // Several refusals have an accepted twin in the loop further down: {01} after a field is
    // refused while {00} is accepted, and a field list may be followed by an index as in [][1] but
    // not by braces as in []{1}.
    const Case cases[] = {
        {"abc", "不支持变量 abc,如果是字符串需要添加单引号"},
        {"Orders.Amount{01}", "字段的坐标表达式必须为00"},
        {"Orders.Amount[]{1}", "集合列表表达式后面只能是数组表达式"},
        {"Nope.Amount", "数据源[Nope]不存在"},
        {"Orders.Nope", "不存在字段Orders.Nope"},
        {"@Unknown", "不支持的表达式：Unknown"},
        {"A1{1}{2}", "单元格后面表达式必须是位移坐标或者集合"},
        {"&A1[1]", "地址表达式必须独立存在"},
        {"A1:B2{1}", "单元格区域表达式必须独立存在"},
    };
    // One parser takes the cases in turn, so this also checks that a failed compile leaves nothing
    // behind that would change the error of the next text.
    for (const Case &c : cases)
        EXPECT_EQ(f.compileError(QString::fromUtf8(c.text)), compiled(QString::fromUtf8(c.message))) << c.text;
    // Accepted as written: the first-record coordinate, and braces after a cell list.
    for (const char *text : {"Orders.Amount{00}", "A1[@Row>0]{1}", "A1[@Row>0]{1}[2]", "Orders.Amount[][1]"})
        EXPECT_EQ(f.compileError(QString::fromUtf8(text)), QStringLiteral("<nothing raised>")) << text << " " << qPrintable(f.compileError(QString::fromUtf8(text)));
}

TEST(ReportExprParser, EmptyTextDoesNothingAndAnswersNull)
{
    Fixture f;
    // No design text has been set yet. Compiling must return quietly with no variables rather than
    // raise a syntax error.
    f.parser->compile();
    EXPECT_EQ(f.parser->tryEvaluate(true), nullptr);
    EXPECT_EQ(f.parser->expression(), QString());
    EXPECT_EQ(f.parser->varCount(), 0);
    // A text that fails to bind answers null as well; a sound one its reader.
    f.parser->setDesignExpr(QStringLiteral("abc"));
    EXPECT_EQ(f.parser->tryEvaluate(true), nullptr);
    // No compile() call precedes tryEvaluate here, so it has to bind the new text itself before it
    // can answer 3. The failure just before must not stick to the parser.
    f.parser->setDesignExpr(QStringLiteral("1+2"));
    IKRTDataReader *reader = f.parser->tryEvaluate(true);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->asInteger(), 3);
}

TEST(ReportExprParser, FieldParameterAndMacroExpressionsEvaluate)
{
    Fixture f;
    CKRTTable *orders = f.orders();
    // Index 4 is the added order, so Orders.Amount reads 4 and the doubled value is 8. Had the
    // cell's record been ignored, the first order would give 241.
    RecordCell current(new CKRTDataWithRecord(orders, orders->rootGroupObj()->recordAt(4), nullptr));
    current.setRow(5);
    f.parser->setCurrentCell(&current);
    EXPECT_DOUBLE_EQ(f.run(QStringLiteral("Orders.Amount*2"))->asFloat(), 8.0);
    EXPECT_EQ(f.run(QStringLiteral("@Row*2"))->asInteger(), 10);
    // The text was entered as @Row, but expression() writes the macro back under its Chinese
    // alias. A comparison with the entered text would therefore fail.
    EXPECT_TRUE(f.parser->expression().contains(QString::fromUtf8("@行号"))) << qPrintable(f.parser->expression());
    // Without a record in the cell the first record of the current group is read.
    f.parser->setCurrentCell(nullptr);
    EXPECT_DOUBLE_EQ(f.run(QStringLiteral("Orders.Amount*2"))->asFloat(), 241.0);
    // The coordinate {00} addresses the first record explicitly, so the result is the plain 120.5,
    // where the line before doubles the same value to 241.
    EXPECT_DOUBLE_EQ(f.run(QStringLiteral("Orders.Amount{00}"))->asFloat(), 120.5);

    // The parameter is added after the parser was given the list, so its name must be looked up in
    // the live list when the text is compiled, not in a snapshot taken by setParameters.
    f.parameters->add(QStringLiteral("Rate"), rdtInteger)->setAsInteger(7);
    EXPECT_EQ(f.run(QStringLiteral("%Rate"))->asInteger(), 7);
    EXPECT_EQ(f.parser->calcPhase(), 2);
}

TEST(ReportExprParser, OneVariablePerTextAndPhaseFollowsPaging)
{
    Fixture f;
    f.run(QStringLiteral("Orders.Amount+Orders.Amount"));
    // Both mentions of the field have the same text and must share one variable.
    EXPECT_EQ(f.parser->varCount(), 1);

    // An ordinary parameter that merely carries the name PageIndex is enough to move the
    // expression to phase 3; the parameter Rate in the test above stayed at 2.
    f.parameters->add(QStringLiteral("PageIndex"), rdtInteger);
    f.parser->setDesignExpr(QStringLiteral("%PageIndex"));
    f.parser->compile();
    EXPECT_EQ(f.parser->calcPhase(), 3);
    // The phase belongs to the current text. Recompiling with a constant must bring it back from 3
    // to 2 instead of keeping the highest value reached so far.
    f.parser->setDesignExpr(QStringLiteral("1+2"));
    f.parser->compile();
    EXPECT_EQ(f.parser->calcPhase(), 2);
}

TEST(ReportExprParser, SystemParameterIgnoresBrackets)
{
    Fixture f;
    // The bracket part is accepted but leaves no trace: there is still one variable, of the system
    // parameter kind, and its written form has no [1].
    f.parser->setDesignExpr(QStringLiteral("@Row[1]"));
    f.parser->compile();
    ASSERT_EQ(f.parser->varCount(), 1);
    EXPECT_NE(dynamic_cast<CKRTSysParamVar *>(f.parser->varObj(0)), nullptr);
    // Written back under the alias.
    EXPECT_EQ(f.parser->varObj(0)->varExpr(), QString::fromUtf8("@行号"));
}

TEST(ReportExprParser, DestroyingAParserWithBoundVariablesRaisesNothing)
{
    Fixture f;
    {
        // The inner block ends this parser's life while the fixture still holds the store and the
        // list. No design matrix is set, so the text compiles although no grid could supply a cell
        // C3.
        KComPtr<CKRTExprParser> p = f.newParser();
        p->setDesignExpr(QStringLiteral("@TreeTotal_C3+Orders.Amount"));
        p->compile();
        EXPECT_EQ(p->varCount(), 2);
    }
    // Reaching this line is the actual check. Destructors are noexcept by default, so an exception
    // leaving one would end the process instead of failing a single test.
    SUCCEED();
}

TEST(ReportExprParser, DeepNestingIsRefusedWithAClearError)
{
    Fixture f;
    // Two hundred pairs of brackets around a 1 must give an ordinary compile error with the cell
    // prefix, not exhaust the stack. The test fixes only that 200 levels are too many, not where
    // the limit lies.
    const QString text = QString(200, QLatin1Char('(')) + QStringLiteral("1") + QString(200, QLatin1Char(')'));
    EXPECT_EQ(f.compileError(text), compiled(QString::fromUtf8("表达式嵌套过深")));
}

// A grid of one row whose cells A1 and B1 carry value parsers and note what is written back.
class RefreshGrid : public KRTTestDesignMatrix {
public:
    class Cell : public NamedCell {
    public:
        using NamedCell::NamedCell;
        // A non-null parser is handed out with an added reference, which the caller must release.
        // A cell without a parser answers null and adds nothing.
        IKRTExprParser *valueParser() override
        {
            if (parser)
                parser->AddRef();
            return parser;
        }
        void setValueExpr(const QString &text) override { written = text; }
        void rename(const QString &name) { m_renamed = name; }
        // A rename replaces the reported name while the cell object stays the same, which is what
        // lets a bound reference follow it. An empty new name brings the original back.
        QString notation() override { return m_renamed.isEmpty() ? NamedCell::notation() : m_renamed; }
        // Borrowed, not counted: the test that sets it must also clear it.
        CKRTExprParser *parser = nullptr;
        QString written;

    private:
        QString m_renamed;
    };
    // The counts are one above the highest occupied index, since cells sit at row 1, columns 1 and
    // 2. cells() gives null for index 0 and for other rows, so a walk over the grid has to allow
    // for null.
    int32_t rowCount() override { return 2; }
    int32_t colCount() override { return 3; }
    IKRTDesignCell *cells(int32_t col, int32_t row) override
    {
        if (row != 1)
            return nullptr;
        return col == 1 ? &a1 : col == 2 ? &b1 : nullptr;
    }
    Cell a1{QStringLiteral("A1")};
    Cell b1{QStringLiteral("B1")};
};

TEST(ReportExprParser, RefreshWritesCellReferencesUnderTheirNewNames)
{
    Fixture f;
    KComPtr<RefreshGrid> grid(new RefreshGrid);
    f.parser->setDesignMatrix(grid);
    f.parser->setDesignCell(&grid->b1);
    f.parser->setDesignExpr(QStringLiteral("A1*2"));
    f.parser->compile();
    // Attached after compiling, because the refresh works on the variables already bound: A1 was
    // resolved to the cell object, and its new name is asked for only when the text is written.
    grid->b1.parser = f.parser;
    // A row inserted above moves A1 to A2.
    grid->a1.rename(QStringLiteral("A2"));
    refreshDesignCellExprs(grid);
    // Blanks are removed before comparing, so the test doesn't depend on how the writer spaces
    // operators.
    EXPECT_EQ(grid->b1.written.remove(QLatin1Char(' ')), "A2*2");
    // A null string, not just an empty one, shows that setValueExpr was never called on A1, the
    // cell without a parser.
    EXPECT_TRUE(grid->a1.written.isNull());
    // The cell holds a plain pointer, so it is cleared before the grid and the fixture are torn
    // down.
    grid->b1.parser = nullptr;
}

TEST(ReportExprParser, RestrictCellListsBoundsTheFilter)
{
    Fixture f;
    KComPtr<OneCellGrid> grid(new OneCellGrid);
    f.parser->setDesignMatrix(grid);
    f.parser->setDesignExpr(QStringLiteral("A1[@Row>0]"));
    f.parser->compile();
    auto *list = dynamic_cast<CKRTCellListVar *>(f.parser->varObj(0));
    ASSERT_NE(list, nullptr);
    // With no rows listed and all four bounds at zero, no restriction is added and the filter
    // stays as it was written.
    f.parser->restrictCellLists({}, 0, 0, 0, 0, 0);
    EXPECT_EQ(list->filterText(), "@Row>0");
    // The last four arguments are first row, last row, first column and last column, here rows 1
    // to 5 and columns 1 to 3. Rows 7 and 9 are let in whatever their column. The written filter
    // goes into its own brackets, so an "or" inside it could not widen the combined condition. The
    // leading -1 keeps the "in" list from being empty when no rows are passed.
    f.parser->restrictCellLists({7, 9}, 0, 1, 5, 1, 3);
    EXPECT_EQ(list->filterText(), "(@Row>0) and(((@Row >= 1) and (@Row <= 5) and (@Col >= 1) and (@Col <= 3))  or (@Row in [-1,7,9]) )");
    // The next page's range replaces this one rather than narrowing it.
    f.parser->restrictCellLists({}, 0, 6, 9, 1, 3);
    EXPECT_EQ(list->filterText(), "(@Row>0) and(((@Row >= 6) and (@Row <= 9) and (@Col >= 1) and (@Col <= 3))  or (@Row in [-1]) )");
    // Zero bounds take the restriction off again, which works only because the written filter is
    // kept apart from the generated part.
    f.parser->restrictCellLists({}, 0, 0, 0, 0, 0);
    EXPECT_EQ(list->filterText(), "@Row>0");
}

TEST(ReportVariables, FieldListsCollectInRecordOrderOrSorted)
{
    Fixture f;
    CKRTDataReader *reader = f.run(QStringLiteral("Orders.Amount[]"));
    ASSERT_NE(reader->dataObj(), nullptr);
    EXPECT_EQ(int(reader->dataObj()->dataType()), 106);
    EXPECT_NE(krtRecordListDataOf(reader->dataObj()), nullptr);
    // Five entries means that the order without an Amount keeps its place in the list instead of
    // being skipped.
    ASSERT_EQ(reader->count(), 5);
    EXPECT_DOUBLE_EQ(reader->floatValues(0), 120.5);
    EXPECT_DOUBLE_EQ(reader->floatValues(4), 4.0);
    // The part after the bar is the sort key. Sorting moves the added 4.0 from index 4 to index 1,
    // behind the null, and the 120.5 of the first order to the end.
    reader = f.run(QStringLiteral("Orders.Amount[|Amount]"));
    ASSERT_EQ(reader->count(), 5);
    // The null amount sorts first, then ascending.
    EXPECT_DOUBLE_EQ(reader->floatValues(1), 4.0);
    EXPECT_DOUBLE_EQ(reader->floatValues(4), 120.5);
}

TEST(ReportVariables, MasterRecordFollowsTheDetailRecord)
{
    Fixture f;
    KComPtr<IKRTDataSourceRelation> relation(
        f.store->addRelation(QStringLiteral("Orders"), QStringLiteral("Lines"), QStringLiteral("ID"), QStringLiteral("OrderID")), true);
    CKRTTable *lines = f.store->tableByName(QStringLiteral("Lines"));
    // The third line belongs to order 2.
    RecordCell line(new CKRTDataWithRecord(lines, lines->rootGroupObj()->recordAt(2), nullptr));
    f.parser->setCurrentCell(&line);
    EXPECT_EQ(f.run(QStringLiteral("Orders.City"))->asString(), "Shanghai");

    // A key name that is no single name token never reaches the generated condition.
    Fixture g;
    KComPtr<IKRTDataSourceRelation> bad(
        g.store->addRelation(QStringLiteral("Orders"), QStringLiteral("Lines"), QStringLiteral("ID"), QStringLiteral("ID) or (1")), true);
    CKRTTable *otherLines = g.store->tableByName(QStringLiteral("Lines"));
    RecordCell other(new CKRTDataWithRecord(otherLines, otherLines->rootGroupObj()->recordAt(2), nullptr));
    g.parser->setCurrentCell(&other);
    g.parser->setDesignExpr(QStringLiteral("Orders.City"));
    // Adding the relation and compiling both pass with the malformed key name. It is refused on
    // evaluation, when the condition for the master record is needed, and the message then carries
    // the relation error in brackets inside the evaluation error.
    g.parser->compile();
    EXPECT_EQ(raised([&] { g.parser->evaluateText(QString()); }),
              QString::fromUtf8("Extend Cell , Design Cell B2:单元格表达式 Orders.City 计算失败[Cell B2:关联字段Lines.ID) or (1不是单个名称，不能生成关联条件]"));
}

TEST(ReportVariables, ParameterErrors)
{
    Fixture f;
    // An unknown parameter already fails on compiling, unlike the length error below, which
    // depends on the value and appears only on evaluation.
    EXPECT_EQ(f.compileError(QStringLiteral("%P")), compiled(QString::fromUtf8("参数[P]没有定义")));
    IKRTParameter *name = f.parameters->add(QStringLiteral("Name"), rdtString);
    name->setDataLength(3);
    // Setting four characters against a data length of 3 is accepted here; the limit is checked
    // when an expression reads the parameter.
    name->setAsString(QStringLiteral("abcd"));
    f.parser->setDesignExpr(QStringLiteral("%Name"));
    f.parser->compile();
    EXPECT_EQ(raised([&] { f.parser->evaluateText(QString()); }),
              QString::fromUtf8("Extend Cell , Design Cell B2:单元格表达式 %Name 计算失败[参数Name越界]"));
    // Exactly three characters fit. The parser is not compiled again, so the bound variable must
    // read the parameter's current value and must have survived the failed evaluation.
    name->setAsString(QStringLiteral("abc"));
    EXPECT_EQ(f.parser->evaluateText(QString())->asString(), "abc");
}

TEST(ReportVariables, TreeTotalGetsItsParameterText)
{
    Fixture f;
    f.parser->setDesignExpr(QStringLiteral("@TreeTotal_A1"));
    f.parser->compile();
    auto *var = dynamic_cast<CKRTSysParamVar *>(f.parser->varObj(0));
    ASSERT_NE(var, nullptr);
    // What follows the underscore in the macro's name becomes its parameter list.
    EXPECT_EQ(var->macro()->paramList(), QStringList{QStringLiteral("A1")});
}

TEST(ReportVariables, UnassignedParameterReadsItsDefault)
{
    Fixture f;
    // Loaded defaults are stored unevaluated; the variable's default parser has the store.
    f.parameters->setXML(QStringLiteral("<Parameter><Parameter Name=\"Base\" DataType=\"3\" DefaultValue=\"Orders.Amount{00}\"/></Parameter>"));
    EXPECT_DOUBLE_EQ(f.run(QStringLiteral("%Base"))->asFloat(), 120.5);
}

TEST(ReportVariables, CellParameterNeedsACellConditionAndAText)
{
    // Only a parser that calls itself a cell condition parser may own such a variable; this
    // stand-alone one meets that requirement without a real cell list.
    struct CondParser : CKRTExprParser {
        bool isCellCondParser() const override { return true; }
    };
    Fixture f;
    KComPtr<CondParser> cond(new CondParser);
    // The constructor itself does the checking. The owner is valid here and the text missing; in
    // the next check the text is given and the owner is an ordinary parser. Neither message has a
    // cell prefix, since no compile() wraps it.
    EXPECT_EQ(raised([&] { CKRTCellParamVar var(cond, QString()); }), QString::fromUtf8("?表达式后必须有表达式"));
    EXPECT_EQ(raised([&] { CKRTCellParamVar var(f.parser, QStringLiteral("B1")); }),
              QString::fromUtf8("单元格参数变量只能出现在单元格列表条件表达式中"));
}

TEST(ReportSysMacro, NamesAndAliasesIgnoreCase)
{
    CKRTSysMacros &macros = sysMacros();
    // Adding or removing a system macro means changing this number.
    EXPECT_EQ(macros.count(), 17);
    const int row = macros.indexOf(QStringLiteral("Row"));
    EXPECT_EQ(macros.indexOf(QString::fromUtf8("行号")), row);
    EXPECT_EQ(macros.indexOf(QStringLiteral("row")), row);
    // Two ways of reporting an unknown name: indexOf answers -1, macroByName raises.
    EXPECT_EQ(macros.indexOf(QStringLiteral("nothing")), -1);
    EXPECT_EQ(raised([&] { macros.macroByName(QStringLiteral("nothing")); }), QString::fromUtf8("没有找到MacroVar:nothing"));
}

TEST(ReportSysMacro, TreeTotalConditionAndParameterCount)
{
    // For TreeTotal the lookup gives an object that the caller owns, hence the unique_ptr.
    // PageIndex below is taken as a plain pointer and must not be deleted.
    std::unique_ptr<CKRTSysMacro> macro(sysMacros().macroByName(QStringLiteral("TreeTotal")));
    auto *tree = dynamic_cast<CKRTSysVarMacroTreeTotal *>(macro.get());
    ASSERT_NE(tree, nullptr);
    // The text is split at commas into a cell and an optional condition. "C3" alone gives the
    // condition True, "C3,@Row>1" gives @Row>1, and a third part is refused.
    tree->setParams(QStringLiteral("C3"));
    EXPECT_EQ(tree->condition(), "True");
    tree->setParams(QStringLiteral("C3,@Row>1"));
    EXPECT_EQ(tree->condition(), "@Row>1");
    EXPECT_EQ(raised([&] { tree->setParams(QStringLiteral("C3,a,b")); }), QString::fromUtf8("树形汇总最多有两个参数"));
}

TEST(ReportSysMacro, PageIndexKeepsWhatIsSet)
{
    CKRTSysMacro *page = sysMacros().macroByName(QStringLiteral("PageIndex"));
    EXPECT_EQ(page->calcPhase(), 3);
    // The macro object is shared within the process, so this holds only as long as no earlier test
    // has set a page index. The test of the variable macros further down does set one.
    EXPECT_FALSE(page->valueObj()->isAssign());
    page->setAsInteger(3);
    EXPECT_EQ(page->asVariant().toInt(), 3);
}

TEST(ReportSysMacro, TreeTotalsAreOwnAndRowsShared)
{
    Fixture f;
    // Four mentions make three variables, because @Row and its alias are the same macro. Index 0
    // is the total of A1, 1 the total of B1 and 2 the row.
    f.parser->setDesignExpr(QStringLiteral("@TreeTotal_A1+@TreeTotal_B1+@Row+@行号"));
    f.parser->compile();
    ASSERT_EQ(f.parser->varCount(), 3);
    auto macroOf = [&](int i) { return static_cast<CKRTSysParamVar *>(f.parser->varObj(i))->macro(); };
    // Each tree total carries its own parameters, so sharing one object would let the second text
    // overwrite the cell of the first. A row macro has no parameters and is shared even between
    // parsers.
    EXPECT_NE(macroOf(0), macroOf(1));
    KComPtr<CKRTExprParser> other = f.newParser();
    other->setDesignExpr(QStringLiteral("@Row"));
    other->compile();
    EXPECT_EQ(static_cast<CKRTSysParamVar *>(other->varObj(0))->macro(), macroOf(2));
}

TEST(ReportSysMacro, TreeTotalSumsBelowTheCommonTopMaster)
{
    Fixture f;
    KComPtr<OneCellGrid> grid(new OneCellGrid);
    // This cell takes the place of the fixture's B2 for the test and has A1 as its top master,
    // which the generated text needs.
    NamedCell cell(QStringLiteral("B2"), nullptr, &grid->a1);
    f.parser->setDesignMatrix(grid);
    f.parser->setDesignCell(&cell);
    f.parser->setDesignExpr(QStringLiteral("@TreeTotal_A1"));
    f.parser->compile();
    auto *tree = dynamic_cast<CKRTSysVarMacroTreeTotal *>(static_cast<CKRTSysParamVar *>(f.parser->varObj(0))->macro());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->referencedCell(), &grid->a1);
    // The referenced cell is known after compiling, but the generated text also depends on the
    // masters of the design cell, which the macro finds through this context.
    tree->setContext(f.parser->parserContextObj());
    // The half of the coordinate after the semicolon is the top master A1, and True is the
    // condition used when none was given.
    EXPECT_EQ(tree->exprText(), "Sum(A1{00;A1}[@Row In ChildRows(?@Row, True)])");
    EXPECT_EQ(f.parser->varObj(0)->varExpr(), QString::fromUtf8("@树型汇总_A1"));
    QStringList cells;
    // A cell named only inside a macro's parameter must be reported as a reference too, though the
    // expression has no cell variable.
    f.parser->collectReferencedCells(cells);
    EXPECT_EQ(cells, QStringList{QStringLiteral("A1")});
}

// An extended grid whose rows 5 is visible and column 3 is not; row levels are the row
// numbers plus 4, visible row numbers the row minus 1, automatic levels 2.
class RowsGrid : public KRTTestExtendMatrix, public IKRTExtendRowObjects {
public:
    bool rowVisibles(int32_t row) override { return row == 5; }
    bool colVisibles(int32_t col) override { return col != 3; }
    // For the current row 5 this gives 9 and for the master's row 3 it gives 7, so the result
    // shows which cell's row was asked for.
    int32_t rowLevels(int32_t row) override { return row + 4; }
    int32_t visibleRowNumber(int32_t row) override { return row - 1; }
    int32_t autoRowLevel(int32_t) override { return 2; }
};

TEST(ReportSysMacro, VariableMacrosReadTheCurrentCellAndItsGrid)
{
    Fixture f;
    KComPtr<RowsGrid> grid(new RowsGrid);
    KRTTestExtendCell master(&f.cell), sameRow(&f.cell), current(&f.cell);
    master.setRow(3);
    sameRow.setRow(5);
    sameRow.setLeftMasterCell(&master);
    current.setRow(5);
    current.setCol(3);
    // The chain runs from row 5 over another cell in row 5 to a master in row 3. The master row
    // level is expected to be 7, that is 3 + 4, so a master in the current cell's own row is
    // passed over; stopping there would give 9.
    current.setLeftMasterCell(&sameRow);
    f.parser->setExtendMatrix(grid);
    f.parser->setCurrentCell(&current);
    struct Case {
        const char *text;
        QVariant value;
    };
    const Case cases[] = {
        {"@Row", 5}, {"@列号", 3}, {"@可见行号", 4}, {"@RowVisible", true}, {"@列可见", false},
        {"@AutoRowLevel", 2}, {"@TableNumber", 5}, {"@主格行级别", 7}, {"@DCol", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.run(QString::fromUtf8(c.text))->asVariant(), c.value) << c.text;

    // The value is set on the shared macro, outside the parser, and the expression must read it
    // from there.
    sysMacros().macroByName(QStringLiteral("PageIndex"))->setAsInteger(3);
    EXPECT_EQ(f.run(QString::fromUtf8("@页码"))->asInteger(), 3);
    EXPECT_EQ(f.parser->calcPhase(), 3);
}

TEST(ReportSysMacro, NumberFallsBackToTheTopMaster)
{
    NamedCell corner(QStringLiteral("00"));
    NamedCell topTop(QStringLiteral("A1"));
    NamedCell top(QStringLiteral("A2"), nullptr, &topTop);
    // The left master is the corner cell named 00, which doesn't count as a real master, so the
    // numbering goes by the top master A2 and, through it, A1.
    NamedCell cell(QStringLiteral("B3"), &corner, &top);
    CKRTParserContext context;
    context.setDesignCell(&cell);
    std::unique_ptr<CKRTSysMacro> owned;
    CKRTSysMacro *number = sysMacros().macroByName(QStringLiteral("Number"));
    number->setContext(&context);
    // The text takes the address of A2 and subtracts the A2 cells under A1 that are hidden and lie
    // left of the current column, so hidden columns don't use up numbers.
    EXPECT_EQ(number->exprText(), QString::fromUtf8("&A2-Count(A2{;A1}[(Not @列可见) And (@Col < ?@Col)])"));
    NamedCell lone(QStringLiteral("C3"));
    // Only the context changes, not the macro's pointer to it, so the text must be worked out anew
    // on each call. A cell with neither master raises at that point.
    context.setDesignCell(&lone);
    EXPECT_EQ(raised([&] { number->exprText(); }), QString::fromUtf8("序号单元格必须有主格"));
    // The macro outlives this test while the context is a local variable, so it is detached before
    // the context goes out of scope.
    number->setContext(nullptr);
}

TEST(ReportParameters, NamesAreUniqueIgnoringCase)
{
    KComPtr<CKRTParameters> list(new CKRTParameters);
    list->add(QStringLiteral("P"), rdtInteger);
    EXPECT_EQ(raised([&] { list->add(QStringLiteral("p"), rdtString); }), QString::fromUtf8("不允许添加已经存在的参数名称: p"));
    // The refused duplicate must leave the list as it was. The message repeats the new spelling,
    // "p", not the stored "P".
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemByName(QStringLiteral("p")), list->item(0));
    EXPECT_EQ(list->indexOf(QStringLiteral("absent")), -1);
    // Index 1 lies past the single entry. Delete reports this as an engine error with a text,
    // whereas item() throws std::out_of_range.
    EXPECT_EQ(raised([&] { list->Delete(1); }), QString::fromUtf8("不允许删除系统参数"));
    EXPECT_THROW(list->item(3), std::out_of_range);
}

TEST(ReportParameters, ValueIsWrittenOnlyWhenAssignedAndScalar)
{
    KComPtr<CKRTParameters> list(new CKRTParameters);
    list->add(QStringLiteral("L"), rdtIntegerList);
    list->add(QStringLiteral("U"), rdtString);
    list->add(QStringLiteral("I"), rdtInteger)->setAsString(QStringLiteral("42"));
    const QString xml = list->xML();
    // The leading blank keeps DefaultValue= from being counted. Only the assigned integer may
    // write a value; the list and the unassigned string may not.
    EXPECT_EQ(xml.count(QStringLiteral(" Value=")), 1);
    EXPECT_TRUE(xml.contains(QStringLiteral("Value=\"42\"")));

    KComPtr<CKRTParameters> back(new CKRTParameters);
    back->setXML(xml);
    ASSERT_EQ(back->count(), 3);
    EXPECT_EQ(back->item(2)->asInteger(), 42);
    EXPECT_TRUE(back->item(2)->isAssign());
    // An unassigned string must come back unassigned and not as an assigned empty text, or its
    // default would no longer apply after loading.
    EXPECT_FALSE(back->item(1)->isAssign());
}

TEST(ReportParameters, DefaultValuesEvaluateExceptOnLists)
{
    KComPtr<CKRTParameters> list(new CKRTParameters);
    IKRTParameter *number = list->add(QStringLiteral("N"), rdtInteger);
    // Nobody assigns a value, so reading the parameter evaluates its default text: "1+2" gives 3,
    // even in a list that belongs to no parser.
    number->setDefaultValue(QStringLiteral("1+2"));
    EXPECT_EQ(number->asInteger(), 3);
    IKRTParameter *many = list->add(QStringLiteral("M"), rdtIntegerList);
    many->setDefaultValue(QStringLiteral("1+2"));
    // For a list type the same text is only kept; setting it must not count as assigning a value.
    EXPECT_FALSE(many->isAssign());
    EXPECT_EQ(many->defaultValue(), "1+2");
}

TEST(ReportParameters, LoadingTypesEmptiesAndRefusesBadText)
{
    KComPtr<CKRTParameters> list(new CKRTParameters);
    // Child elements are loaded whatever their tag, so X counts as a parameter as well, and a
    // missing DataType gives type 0 instead of an error.
    list->setXML(QStringLiteral("<Parameter><Parameter Name=\"A\"/><X Name=\"B\"/></Parameter>"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->dataType(), KRTDataType(0));

    for (const char *bad : {"not xml", "<Parameter><Parameter Name=\"A\""}) {
        EXPECT_FALSE(raised([&] { list->setXML(QString::fromUtf8(bad)); }).isEmpty()) << bad;
        // Text that can't be parsed must leave the two loaded parameters in place, so parsing has
        // to succeed before the old content is dropped.
        EXPECT_EQ(list->count(), 2) << bad;
    }
    // An empty text changes nothing, while the well-formed document without children loaded at the
    // end empties the list.
    list->setXML(QString());
    EXPECT_EQ(list->count(), 2);

    KComPtr<CKRTParameters> empty(new CKRTParameters);
    const QString xml = empty->xML();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(xml));
    EXPECT_EQ(document.documentElement().tagName(), "Parameter");
    EXPECT_FALSE(document.documentElement().hasChildNodes());
    list->setXML(xml);
    EXPECT_EQ(list->count(), 0);
}

} // namespace krtexprparser_test
