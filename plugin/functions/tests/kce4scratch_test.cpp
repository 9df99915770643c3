// Scratch models through the engine the plug-in loads itself: gross-rate templates and their
// cache, quantity details, the small functions beside them, the norm-item hash, and where the
// loader finds its engine.
#include "framework/kce4registration.h"
#include "functions/kce4grossratefunctions.h"
#include "functions/kce4miscfunctions.h"
#include "functions/kce4normitemhashfunctions.h"
#include "kce4normtestmodel.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbproptableinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "model/kce4grossrateutils.h"
#include "model/kce4quantitydetailutils.h"
#include "model/kce4recordaccess.h"
#include "shared/kwrz1normitemhashutils.h"
#include "vasto/vastoerror.h"
#include "vasto/vastointfhash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace kce4scratch_test {

using namespace kce4normtest;

// Runs f and turns an exception derived from std::exception into its ErrorText, so that a test can
// compare messages. A call that succeeds gives the fixed text "(no error)", which the row-count
// test compares literally. An exception of another kind passes through to the caller.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return ErrorText(e);
    }
    return QStringLiteral("(no error)");
}

// Gives a test its own expression engine, with the plug-in's functions registered on it, and a
// freshly opened scratch model. Changes a test makes to template rows or options therefore stay in
// the model it opened itself.
class PluginScratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = kce4test::newExpressionEngine();
        // Registration comes before the model is opened, so the functions are there for the
        // model's own fields, such as GrossRateDetail and QuantityTotal, which the tests read.
        kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
        model = openModel(engine.get(), "scratchmodel.KTB");
    }
    void TearDown() override
    {
        // The model goes first, then the functions, then the engine: unregistering needs a live
        // engine, and the model was opened on that engine with the functions in place.
        model.reset();
        kce4::UnRegisterFunctions(engine.get());
    }

    TIntf<IKTBRecord> record(const char *table, int id) { return recordOf(model.get(), table, id); }
    TIntf<IKXPData> eval(const char *table, int id, const QString &expression)
    {
        // Evaluates the expression on the record, so bare names in it such as GrossRateDetail or
        // Quantity are that record's fields.
        return TIntf<IKXPData>::Adopt(record(table, id)->evalExpr(expression));
    }
    // The bill item's stored detail in a compact form, with a pair of type and rate for an entry:
    // "(1,10)(2,15)" is rate 10 for type 1 and rate 15 for type 2.
    std::string detail(int bqItem) { return shown(record("BQItem", bqItem)->asString(QStringLiteral("GrossRateDetail"))); }
    TIntf<IKTBTable> templateTable(int id)
    {
        return TIntf<IKTBTable>::Adopt(record("GrossRateTemplet", id)->asTable(QStringLiteral("TempletDetail")));
    }

    // Declared before the model, as members are destroyed in reverse order: should the model still
    // be held, it is dropped before the engine.
    TIntf<IKXPEngine> engine;
    TIntf<IKTBModel> model;
};

// A template table of its own, as a template of the project holds it.
struct SourceTable {
    TIntf<IKTBTable> table;
    // Takes pairs of cost code and base expression, one for a row. The columns are defined through
    // the schema first, then the table is switched to operating mode and filled. Description and
    // CostRatio exist as columns but are left unset.
    explicit SourceTable(std::initializer_list<std::pair<const char *, const char *>> rows)
    {
        table = TIntf<IKTBTable>::Adopt(kce4test::dataEngine()->createTempTable(QStringLiteral("S"), nullptr, nullptr));
        TIntf<IKTBTableSchema> schema = TIntf<IKTBTableSchema>::Adopt(table->tableSchema());
        TIntf<IKTBFieldSchemas> fields = TIntf<IKTBFieldSchemas>::Adopt(schema->fieldSchemas());
        const struct {
            const char *name;
            int type;
        } columns[] = {{"GrossRateTypeID", dtLongInt}, {"CostCode", dtString}, {"BaseAmount", dtString},
                       {"Description", dtString},      {"CostRatio", dtDouble}};
        for (const auto &c : columns) {
            TIntf<IKTBFieldSchema> field = TIntf<IKTBFieldSchema>::Adopt(fields->add(fkNormalData));
            field->setFieldName(QString::fromLatin1(c.name));
            field->setDataType(c.type);
        }
        table->setMode(mOperating);
        // Types are numbered by position: in {{"A", "1"}, {"B", "A * 2 + X"}} row A gets type 1
        // and row B type 2.
        int type = 1;
        for (const auto &row : rows) {
            TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(table->newRecord());
            r->setAsInteger(QStringLiteral("GrossRateTypeID"), type++);
            r->setAsString(QStringLiteral("CostCode"), QString::fromLatin1(row.first));
            r->setAsString(QStringLiteral("BaseAmount"), QString::fromLatin1(row.second));
            table->append(r.get());
        }
    }
};

// Lists the variables a gross-rate model asks for, in the order of its VarDict table. The callers
// compare whole lists, so a change in that order fails them as a missing code would.
QStringList varCodes(IKTBModel *model)
{
    TIntf<IKTBTable> vars = TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("Business"), QStringLiteral("VarDict")));
    QStringList codes;
    for (int i = 0; i < vars->recordCount(); ++i)
        codes << TIntf<IKTBRecord>::Adopt(vars->records(i))->asString(QStringLiteral("CostCode"));
    return codes;
}

TEST_F(PluginScratch, GrossRateCases)
{
    // Dependence codes: what the expressions name that no row defines, letter case ignored.
    {
        // A, B and C are rows, so the references to A and B are resolved inside the table. What is
        // left is X in row B and x in row C, which count as one name and give a single entry,
        // spelt as first met.
        SourceTable source({{"A", "1"}, {"B", "A * 2 + X"}, {"C", "x + B"}});
        TIntf<IKTBModel> scratch = CreateGrossRateModel(2);
        FillGrossRateModel(scratch.get(), source.table.get());
        EXPECT_EQ(varCodes(scratch.get()), QStringList{QStringLiteral("X")});
        TIntf<IKTBModel> fromTemplate = CreateGrossRateModel(2);
        FillGrossRateModel(fromTemplate.get(), templateTable(1).get());
        EXPECT_EQ(varCodes(fromTemplate.get()), (QStringList{QStringLiteral("CLF"), QStringLiteral("JXF"), QStringLiteral("RGF")}));
    }
    // The replacer writes integers as float literals and leaves other names alone.
    {
        QString out;
        // The name is given as "x" and the expression has "X", so the match must ignore case. The
        // value "3" has to arrive as "3.0", while A, which is not in the list, stays.
        TKCE4ExprReplacer::ReplaceExprVars(QStringLiteral("A * 2 + X"), {QStringLiteral("x")}, {QStringLiteral("3")}, out);
        EXPECT_TRUE(out.contains(QLatin1String("3.0"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1Char('A'))) << out.toStdString();
        EXPECT_FALSE(out.contains(QLatin1Char('X'))) << out.toStdString();
        // A value that already has a decimal point is taken as it is. The result is trimmed before
        // comparing, so blanks around the literal do not matter.
        TKCE4ExprReplacer::ReplaceExprVars(QStringLiteral("X"), {QStringLiteral("X")}, {QStringLiteral("2.5")}, out);
        EXPECT_EQ(out.trimmed(), QStringLiteral("2.5"));
        // out still holds the 2.5 of the call before, so an empty expression has to clear it
        // rather than leave it alone.
        TKCE4ExprReplacer::ReplaceExprVars(QString(), {}, {}, out);
        EXPECT_EQ(out, QString());
        // One name with no value for it: lists of different lengths are an error, recognised here
        // by the 4616 in its text.
        EXPECT_TRUE(errorOf([&] { TKCE4ExprReplacer(QStringLiteral("X")).Replace({QStringLiteral("X")}, {}, out); })
                        .contains(QLatin1String("4616")));
    }
    // Bill item 1 has quantity 2 and rates 10 and 15 for types 1 and 2; item 2 has quantity 0 and
    // rates 20 and 21. Type 2 by quantity is 15 * 2 + 21 * 0 = 30, which divided by item 1's
    // quantity 2 gives 15 and by 1 for item 2 gives 30. Type 1 by quantity is 10 * 2 + 20 * 0 =
    // 20, and summed without quantities 10 + 20 = 30.
    struct Case {
        const char *what;
        int bqItem;
        const char *expression;
        double expected;
    } cases[] = {
        // Template T1 holds types 2, 1, 2 and an untyped total: two entries, the type-2 rates added.
        {"labour of the template", 1, "KCE4GrossRateByType(1, GrossRateDetail)", 10},
        {"types 2 summed", 1, "KCE4GrossRateByType(2, GrossRateDetail)", 15},
        {"the same template named in small letters", 2, "KCE4GrossRateByType(2, GrossRateDetail)", 21},
        {"an absent type gives 0", 1, "KCE4GrossRateByType(9, GrossRateDetail)", 0},
        {"no template gives an empty detail", 3, "KCE4GrossRateByType(1, GrossRateDetail)", 0},
        {"day-work rate of type 2", 1, "KCE4DayworkGrossRate(DayWorkTempletID, RGF, 0, 2)", 19},
        {"day-work rate of type 1 by default", 2, "KCE4DayworkGrossRate(DayWorkTempletID, RGF)", 30},
        // Bill items 1 and 2 as the norm items of item 2, whose quantity 0 divides by 1.
        {"bill quantity 0 divides by 1", 2,
         "KCE4GrossRateByType(2, KCE4GrossRateDetail(Quantity, BQItem.GrossRateDetail[BQItemID<3], BQItem.Quantity[BQItemID<3]))",
         30},
        {"bill quantity 2", 1,
         "KCE4GrossRateByType(2, KCE4GrossRateDetail(Quantity, BQItem.GrossRateDetail[BQItemID<3], BQItem.Quantity[BQItemID<3]))",
         15},
        {"amounts summed by quantity", 1,
         "KCE4GrossRateByType(1, KCE4GrossAmountSUM(BQItem.GrossRateDetail[BQItemID<3], BQItem.Quantity[BQItemID<3]))", 20},
        {"details summed", 1, "KCE4GrossRateByType(1, KCE4GrossAmountSUM(BQItem.GrossRateDetail[BQItemID<3]))", 30},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(eval("BQItem", c.bqItem, QString::fromLatin1(c.expression))->asFloat(), c.expected) << c.what;
    // The same two rates as in the cases above, now as the whole text: this also shows that the
    // untyped total adds no entry and that the two type-2 rows share one.
    EXPECT_EQ(detail(1), "(1,10)(2,15)");
    EXPECT_EQ(detail(3), "");

    // " rgf " at 100.000001 % keeps the base; a wrong base or another ratio does not; a type
    // without a row does; an unknown type never.
    const struct {
        int type;
        bool expected;
    } ratios[] = {{100, true}, {200, false}, {300, false}, {500, true}, {7, false}};
    for (const auto &r : ratios)
        EXPECT_EQ(eval("GrossRateTemplet", 2, QStringLiteral("KCE4CheckRateNoRatio(Name, %1)").arg(r.type))->asBoolean(),
                  r.expected)
            << r.type;
}

TEST_F(PluginScratch, TheCacheKeepsTwentyTemplatesAndRebuildsAChangedOne)
{
    // The function object is driven directly, not through an expression, so that its counters of
    // kept calculators and built models can be read between calls.
    TIntf<TKCE4GrossRateDetailFunc> f = TIntf<TKCE4GrossRateDetailFunc>::Share(TVastoRefCntIntfObject::New<TKCE4GrossRateDetailFunc>());
    TIntf<IKTBRecord> bill = record("BQItem", 1);
    TIntf<IKTBTable> table = templateTable(1);
    QString text;
    // The 21 names share one table and one bill item, so the name alone tells the cache entries
    // apart.
    for (int i = 1; i <= 21; ++i)
        f->CalcGrossRateDetail(QStringLiteral("T%1").arg(i), table.get(), text, bill.get(), 2);
    EXPECT_EQ(f->CalculatorCount(), 20);
    EXPECT_EQ(f->BuiltModels(), 21);
    // T21 was the last one added and is still kept. Had the small letter made a new key, the count
    // of built models would rise to 22.
    f->CalcGrossRateDetail(QStringLiteral("t21"), table.get(), text, bill.get(), 2);
    EXPECT_EQ(f->BuiltModels(), 21) << "keys ignore case";
    // T1 was the first in and had to make room for T21, so asking for it again costs a build.
    f->CalcGrossRateDetail(QStringLiteral("T1"), table.get(), text, bill.get(), 2);
    EXPECT_EQ(f->BuiltModels(), 22) << "the 21st template evicted the first";
    EXPECT_EQ(shown(text), "(1,10)(2,15)");

    // The template's rows change under the same name: the next call sees the new rows.
    TIntf<IKTBRecord> labour = TIntf<IKTBRecord>::Adopt(table->locate(QStringLiteral("CostCode"), QVariant(QStringLiteral("A"))));
    // Only row A changes. Type 1 goes from 10 to 20, and type 2 rises by the same 10, from 15 to
    // 25, because its rates build on row A.
    labour->setAsString(QStringLiteral("BaseAmount"), QStringLiteral("RGF * 2"));
    f->CalcGrossRateDetail(QStringLiteral("T1"), table.get(), text, bill.get(), 2);
    EXPECT_EQ(shown(text), "(1,20)(2,25)");
    EXPECT_EQ(f->BuiltModels(), 23);
    // The rebuilt model takes the place of the stale one under the same key, so the number kept
    // stays at 20 while the number built grows.
    EXPECT_EQ(f->CalculatorCount(), 20);
    // With the rows unchanged since the last call the kept model is used again. Without this check
    // a cache that rebuilt on every call could pass the lines above.
    f->CalcGrossRateDetail(QStringLiteral("T1"), table.get(), text, bill.get(), 2);
    EXPECT_EQ(f->BuiltModels(), 23);
}

TEST_F(PluginScratch, QuantityDetailAndMiscellaneousCases)
{
    // For item 1 the two cells of 2*(3+4) give 14 + 14 = 28, which leaves 7.5 for L * W in the
    // total of 35.5.
    const struct {
        int bqItem;
        double total;
        const char *what;
    } totals[] = {
        {1, 35.5, "2*(3+4) twice and L * W of the project's variables"},
        {2, 5, "a syntax error and a blank cell count 0"},
        {3, 0, "an empty detail"},
        {4, 0, "no QDL outside the norm items"},
    };
    for (const auto &t : totals)
        EXPECT_DOUBLE_EQ(record("BQItem", t.bqItem)->asFloat(QStringLiteral("QuantityTotal")), t.total) << t.what;

    // One model while "HashKey" stays; a new key builds another.
    TIntf<TKCE4QuantityDetailValueFunc> f =
        TIntf<TKCE4QuantityDetailValueFunc>::Share(TVastoRefCntIntfObject::New<TKCE4QuantityDetailValueFunc>());
    // The second argument is an address that stands for the call site; what it points to does not
    // matter. The fixture's own address serves as the first site.
    EXPECT_DOUBLE_EQ(f->QuantityDetailValue(record("BQItem", 1).get(), this), 35.5);
    EXPECT_DOUBLE_EQ(f->QuantityDetailValue(record("BQItem", 2).get(), this), 5);
    EXPECT_EQ(f->BuiltModels(), 1);
    // The rejected cell of item 2 is told once per call site, however often it is evaluated.
    static QStringList warnings;
    warnings.clear();
    // While this handler is installed, other messages are swallowed, as it does not pass them on
    // to the previous one.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (text.contains(QLatin1String("KCE4QuantityDetailValue")))
            warnings << text;
    });
    // Item 2 was already evaluated for the site "this" above, so its warning may have been given
    // there. A fresh address makes a new site, for which the warning is due once more.
    const int otherSite = 0;
    for (int i = 0; i < 3; ++i) {
        f->QuantityDetailValue(record("BQItem", 2).get(), &otherSite);
        // Item 4 has no norm-item quantities and must stay silent: a warning from it would raise
        // the count above 1.
        f->QuantityDetailValue(record("BQItem", 4).get(), &otherSite);
    }
    // The handler is process-wide, so the previous one is put back before the checks.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    TIntf<IKTBTable> options = tableOf(model.get(), "QuantityDetailOption");
    void *p = nullptr;
    ASSERT_EQ(options->QueryInterface(IID_IKTBPropTable, &p), S_OK);
    // QueryInterface hands out a reference in p, which the smart pointer takes over and releases.
    // The ASSERT before it ends the test if the interface is missing, so p is not used unset.
    TIntf<IKTBPropTable> props = TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(p));
    // This differs from the key in the model by letter case alone, so the model built for the
    // first two items has to serve again.
    props->setAsString(QStringLiteral("HashKey"), QStringLiteral("SCHEMA-1"));
    EXPECT_DOUBLE_EQ(f->QuantityDetailValue(record("BQItem", 1).get(), this), 35.5);
    EXPECT_EQ(f->BuiltModels(), 1) << "keys ignore case";
    // A key that differs in more than case forces a second build. The schema itself is the same,
    // so the value stays 35.5.
    props->setAsString(QStringLiteral("HashKey"), QStringLiteral("schema-2"));
    EXPECT_DOUBLE_EQ(f->QuantityDetailValue(record("BQItem", 1).get(), this), 35.5);
    EXPECT_EQ(f->BuiltModels(), 2);

    // Texts that are no detail: the assertions name their lines; a huge row count makes no more
    // rows than the text has bytes.
    TIntf<IKTBModel> scratch = TKCE4QuantityDetailUtils::BuildQuantityDetailModel(tableOf(model.get(), "QuantityDetailCalcSchema").get());
    // An entry with nullptr as its error is loaded to see that the call comes back, by a normal
    // return or an exception; which of the two it is goes unchecked.
    const struct {
        const char *text;
        const char *error;
    } bad[] = {
        {"<QD><Cells/></QD>", "line 4214"},
        {"<QD><RowCount>1</RowCount></QD>", "line 4236"},
        {"<QD><RowCount>1</RowCount><Cells><C F=\"Qty\" R=\"-1\">1</C></Cells></QD>", "line 4248"},
        {"<QD><RowCount>1</RowCount><Cells><C F=\"Qty\" R=\"x\">1</C></Cells></QD>", "line 4248"},
        {"<QD><RowCount>2000000000</RowCount><Cells><C F=\"Qty\" R=\"1\">3</C><C F=\"Nope\" R=\"0\">1</C></Cells></QD>", nullptr},
        {"<QD", nullptr},
    };
    for (const auto &b : bad) {
        // One scratch model serves the whole list, so what the text before left in it, perhaps
        // from a load broken off halfway, is cleared first.
        TKCE4QuantityDetailUtils::ResetQuantityDetailModel(scratch.get());
        const QString error = errorOf([&] { TKCE4QuantityDetailUtils::LoadQuantityDetailText(scratch.get(), b.text); });
        if (b.error) {
            EXPECT_TRUE(error.contains(QLatin1String(b.error))) << b.text << ": " << error.toStdString();
        }
    }
    TKCE4QuantityDetailUtils::ResetQuantityDetailModel(scratch.get());
    const char *huge = "<QD><RowCount>2000000000</RowCount><Cells><C F=\"Qty\" R=\"1\">3</C></Cells></QD>";
    TKCE4QuantityDetailUtils::LoadQuantityDetailText(scratch.get(), huge);
    TIntf<IKTBTable> rows = TIntf<IKTBTable>::Adopt(scratch->findTable(QStringLiteral("BusinessDB"), QStringLiteral("QuantityDetail")));
    // The text has 4 + 10 + 10 + 11 + 7 + 17 + 1 + 4 + 8 + 5 = 77 bytes, from the opening QD tag
    // to the closing one. The count of 2000000000 is cut to that.
    EXPECT_EQ(rows->recordCount(), 77) << "one row for each byte of the text";
    // The one filled cell is in the second row; the 76 rows without a cell must add nothing to the
    // sum.
    EXPECT_DOUBLE_EQ(TIntf<IKXPData>::Adopt(rows->evalExpr(QStringLiteral("Amount[].Sum")))->asFloat(), 3);

    // The small functions, on any record of the model.
    const struct {
        // Results are compared as the text the language prints, so a boolean is "True" or "False".
        // A negative digit count leaves the figure unrounded: 2.5 stays "2.5".
        const char *expression;
        const char *expected;
    } texts[] = {
        {"KCE4SumProduct(Numbers.V[Kind=1], Numbers.V[Kind=2], 0)", "14"},
        {"KCE4SumProduct(Numbers.V[Kind=3], Numbers.V[Kind=4], 2)", "0.13"},
        {"KCE4FormatFloat(2, 1.005)", "1.01"},
        {"KCE4FormatFloat(-1, 2.5)", "2.5"},
        {"KCE4FRound(1.005, 2)", "1.01"},
        {"KCE4InIntArray(2, '3,2')", "True"},
        {"KCE4InIntArray(2, '')", "False"},
        {"KCE4UniqueIntArray(7)", "7"},
    };
    for (const auto &t : texts) {
        QString got;
        // If the evaluation throws, got stays empty, the comparison fails with the error text
        // beside it, and the loop goes on to the next expression.
        const QString error = errorOf([&] { got = eval("BQItem", 1, QString::fromLatin1(t.expression))->asString(); });
        EXPECT_EQ(got, QString::fromLatin1(t.expected)) << t.expression << ": " << error.toStdString();
    }
    const double zero = KCE4FRoundValue(-0.0001, 2);
    EXPECT_EQ(zero, 0.0);
    // -0.0 == 0.0 is true in floating point, so the comparison above cannot tell them apart; the
    // sign bit can.
    EXPECT_FALSE(std::signbit(zero));
    const QString emptyDigest =
        QString::fromLatin1(QCryptographicHash::hash(QByteArray(4, '\0'), QCryptographicHash::Md5).toHex().toUpper());
    EXPECT_EQ(eval("BQItem", 1, QStringLiteral("KCE4MD5HashStr('')"))->asString(), emptyDigest);
    EXPECT_NEAR(eval("BQItem", 1, QStringLiteral("dtor(180)"))->asFloat(), M_PI, 1e-12);

    // The engine already has "dtor" (the alias of DegToRad): the plug-in adds none of its own.
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    ASSERT_TRUE(center->exists(QStringLiteral("dtor")));
    // The registry is asked by engine key for what the plug-in itself added, as the function
    // center also holds the engine's own functions.
    TIntf<IInterfaceList> mine = TIntf<IInterfaceList>::Adopt(kce4::RegisteredFunctions()->GetIntfList(kce4::EngineKey(engine.get())));
    for (int i = 0; i < mine->Count(); ++i) {
        TIntf<IUnknown> item = TIntf<IUnknown>::Adopt(mine->Get(i));
        // The cast to IKXPFunction relies on the list holding nothing but functions. The
        // dynamic_cast then gives null unless the object really is the plug-in's own dtor.
        EXPECT_EQ(dynamic_cast<TKCE4dtorFunc *>(static_cast<IKXPFunction *>(item.get())), nullptr);
    }

    // Cell texts and templates are model data evaluated as expressions: the language offers no
    // function that reaches files, programs or the environment.
    TIntf<IKXPFunctionList> functions = TIntf<IKXPFunctionList>::Adopt(center->functions());
    // The words match anywhere in a name and in either case, so a new function with, say, "load"
    // or "open" inside a longer word fails this test too, whatever it does.
    const QRegularExpression risky(QStringLiteral("file|folder|directory|exec|shell|command|cmd|process|system|environ|"
                                                  "getenv|spawn|launch|load|save|open|write|http|url|socket"),
                                   QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (int i = 0; i < functions->count(); ++i) {
        TIntf<IKXPFunction> function = TIntf<IKXPFunction>::Adopt(functions->items(i));
        // A function can be called by its alias as well, so both names are tested; an empty alias
        // is skipped.
        for (const QString &name : {function->name(), function->aliasName()})
            if (!name.isEmpty() && risky.match(name).hasMatch())
                found << name;
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char(' ')).toStdString();
}

using PluginQuantityDetailRows = PluginScratch;

// The stored row count makes the rows, up to one row per byte of the text; a cell's row number
// never adds rows, and a cell beyond them is the detail's error.
TEST_F(PluginQuantityDetailRows, TheCountMakesTheRowsAndACellBeyondThemIsRefused)
{
    TIntf<IKTBModel> scratch =
        TKCE4QuantityDetailUtils::BuildQuantityDetailModel(tableOf(model.get(), "QuantityDetailCalcSchema").get());
    // R counts from 0: R="1" is the last row of a count of 2, and R="200" needs 201 rows. The rows
    // made are the smaller of the count and the text's bytes, and a negative count gives none.
    const struct {
        const char *text;
        int rows;          // -1: refused
    } cases[] = {
        // Rows without cells are rows of the detail too.
        {"<QD><RowCount>3</RowCount><Cells><C F=\"Qty\" R=\"0\">2</C></Cells></QD>", 3},
        {"<QD><RowCount>2</RowCount><Cells><C F=\"Qty\" R=\"1\">2</C></Cells></QD>", 2},
        // 79 bytes cannot hold 201 rows.
        {"<QD><RowCount>2000000000</RowCount><Cells><C F=\"Qty\" R=\"200\">1</C></Cells></QD>", -1},
        {"<QD><RowCount>2000000000</RowCount><Cells><C F=\"Qty\" R=\"5000000\">1</C></Cells></QD>", -1},
        {"<QD><RowCount>0</RowCount><Cells><C F=\"Qty\" R=\"0\">1</C></Cells></QD>", -1},
        {"<QD><RowCount>-4</RowCount><Cells/></QD>", 0},
        // 4 + 10 + 7 + 11 + 8 + 5 = 45 bytes.
        {"<QD><RowCount>1000000</RowCount><Cells/></QD>", 45},
    };
    // Both tables are fetched once and read again after the resets, so a reset has to empty them
    // in place rather than put new ones in the model.
    TIntf<IKTBTable> detail = tableOf(scratch.get(), "QuantityDetail"), check = tableOf(scratch.get(), "Check");
    ASSERT_TRUE(detail && check);
    for (const auto &c : cases) {
        TKCE4QuantityDetailUtils::ResetQuantityDetailModel(scratch.get());
        const QString error = errorOf([&] { TKCE4QuantityDetailUtils::LoadQuantityDetailText(scratch.get(), c.text); });
        if (c.rows < 0) {
            EXPECT_TRUE(error.contains(QLatin1String("line 4248"))) << c.text << ": " << error.toStdString();
            // After a refusal the number of rows left behind is not tested; the reset at the top
            // of the loop clears them.
            continue;
        }
        EXPECT_EQ(error, QStringLiteral("(no error)")) << c.text;
        EXPECT_EQ(detail->recordCount(), c.rows) << c.text;
        // The Check table must keep one row for each row of the detail, also for rows that have no
        // cell.
        EXPECT_EQ(check->recordCount(), c.rows) << c.text;
    }
}

TEST_F(PluginScratch, NormHashCases)
{
    const auto hash = [&](int id) { return record("FBFX:NormItem", id)->asString(QStringLiteral("NormHash")); };
    // Many of the checks below compare two hashes. Two empty texts would be equal as well, so the
    // test stops here if there is no hash at all.
    ASSERT_FALSE(hash(1).isEmpty());
    // SHA-1 gives 20 bytes, and a byte in decimal has one to three digits, hence 20 groups with an
    // underscore before each.
    EXPECT_TRUE(hash(1).contains(QRegularExpression(QStringLiteral("^(_[0-9]{1,3}){20}$")))) << hash(1).toStdString();
    EXPECT_EQ(hash(2), hash(1)) << "permuted rows";
    EXPECT_EQ(hash(3), hash(1)) << "C001@2 enters as C001";
    EXPECT_EQ(hash(4), QString()) << "a resource row";
    EXPECT_EQ(hash(8), hash(5)) << "children equal in item and usage, in either order";
    EXPECT_EQ(hash(12), hash(11)) << "lines equal but for their rate, in either order";
    // A counterweight to the equalities: items with different content must get different hashes.
    EXPECT_NE(hash(11), hash(5));
    EXPECT_EQ(record("FBFX:NormItem", 1)->asString(QStringLiteral("NormHash2")), hash(1));

    // The golden text of item 1: its lines are distinct in the keys of the first sort, so the
    // keys added last change nothing.
    QFile golden(QStringLiteral(KCE4_FIXTURE_DIR "/normitemhash-golden.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The first line of the file is the XML that goes into the hash, the second the hash text.
    // value() gives an empty array for a missing line, so a short file fails the comparison
    // instead of reading past the end.
    const QList<QByteArray> lines = golden.readAll().split('\n');
    TNormItemEntity entity;
    // Built outside the field's expression, with the rate field named here, so that the XML can be
    // compared and not just its digest. If the hash differs, this shows whether the text or the
    // hashing changed.
    TKCE4NormHashUtils::BuildNormItemEntity(entity, record("FBFX:NormItem", 1).get(), nullptr, nullptr,
                                            QStringLiteral("BudgetRate"), true);
    EXPECT_EQ(TKWRZ1NormItemHashHandler::HashXML(entity), lines.value(0));
    EXPECT_EQ(hash(1).toLatin1(), lines.value(1));

    // A locked quantity replaces the usage (24 / (2 x 4)); a markup of 0 leaves it as computed.
    const auto xmlOf = [&](int id) {
        TNormItemEntity e;
        TKCE4NormHashUtils::BuildNormItemEntity(e, record("FBFX:NormItem", id).get(), nullptr, nullptr,
                                                QStringLiteral("BudgetRate"), true);
        return TKWRZ1NormItemHashHandler::HashXML(e);
    };
    // 24 / (2 * 4) = 3 is what the locked quantity gives as usage, and it has to reach the XML as
    // a whole number without decimals.
    EXPECT_TRUE(xmlOf(13).contains("Usage=\"3\"")) << xmlOf(13).constData();
    EXPECT_TRUE(xmlOf(14).contains("Usage=\"1\"")) << xmlOf(14).constData();

    // VAT models 1 and 2 price the lines at "_BudgetRate".
    TIntf<IKTBTable> options = TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
    void *p = nullptr;
    ASSERT_EQ(options->QueryInterface(IID_IKTBPropTable, &p), S_OK);
    TIntf<IKTBPropTable> props = TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(p));
    QString atBudget, atVat;
    // Computed before VATModel is changed, so it is the baseline at the ordinary rate; the second
    // call differs from it in that option alone.
    CalcNormItemHash(record("FBFX:NormItem", 1).get(), atBudget, nullptr, nullptr);
    props->setAsInteger(QStringLiteral("VATModel"), 2);
    CalcNormItemHash(record("FBFX:NormItem", 1).get(), atVat, nullptr, nullptr);
    EXPECT_EQ(atBudget, hash(1));
    EXPECT_NE(atVat, atBudget);
}

TEST(PluginScratchSort, ChildrenWithEqualKeysAreOrderedByTheirContent)
{
    // Two children agree in DBItemID and Usage and differ in the code of their one line. The order
    // is A, B, or B, A when reversed, so a sort by the first keys alone would leave them in the
    // order they were added.
    const auto build = [](bool reversed) {
        auto entity = std::make_unique<TNormItemEntity>();
        for (int k = 0; k < 2; ++k) {
            auto child = std::make_unique<TNormItemEntity>();
            child->DBItemID = 7;
            child->Usage = 1;
            auto line = std::make_unique<TLMMDetailEntity>();
            // Not reversed, k = 0 gives true != false, so "A", and k = 1 gives "B". Reversed, k =
            // 0 gives true != true, so "B", and k = 1 gives "A".
            line->RootCode = (k == 0) != reversed ? "A" : "B";
            line->Usage = 1;
            child->LMMDetails.push_back(std::move(line));
            entity->Children.push_back(std::move(child));
        }
        return entity;
    };
    auto a = build(false), b = build(true);
    EXPECT_EQ(TKWRZ1NormItemHashHandler::HashXML(*a), TKWRZ1NormItemHashHandler::HashXML(*b));
    TNormItemEntity empty;
    // An entity without content gives an empty text rather than the digest of an empty XML, as for
    // the resource row of item 4 above.
    EXPECT_EQ(TKWRZ1NormItemHashHandler::CalcHashCode(empty), QString());
    // The text is each byte of the XML's SHA-1 in decimal behind an underscore.
    QString expected;
    // The cast to quint8 matters where char is signed: byte 0xFF would otherwise become 4294967295
    // instead of 255.
    for (const char byte : QCryptographicHash::hash(TKWRZ1NormItemHashHandler::HashXML(*a), QCryptographicHash::Sha1))
        expected += QStringLiteral("_%1").arg(uint(quint8(byte)));
    EXPECT_EQ(TKWRZ1NormItemHashHandler::CalcHashCode(*a), expected);
}

// The loader of the scratch models: the "KTBEngine" variable names a copy of the engine when
// neither the stored path nor the plug-in's folder has one; a missing file is named.
TEST(PluginScratchLoader, TheVariableNamesACopyOrAMissingFile)
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restoring code tells the two apart by isNull().
    const QByteArray saved = qgetenv("KTBEngine");
    // The engine, its preset path and the environment variable are shared by the whole process.
    // Restoring them in a destructor covers an early return from a failed ASSERT too.
    struct Restore {
        QByteArray saved;
        ~Restore()
        {
            // The engine loaded by this test is let go before the settings return, so a later test
            // loads its own by the restored ones.
            ReleaseProcessEngine();
            SetKTBEnginePresetPath(QString());
            if (saved.isNull())
                unsetenv("KTBEngine");
            else
                setenv("KTBEngine", saved.constData(), 1);
        }
    } restore{saved};
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/libKTBEngine.so");
    // A copy under a path of its own lets the test tell by path which file the loader took.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KTB_ENGINE_LIBRARY), copy));
    // An engine loaded by an earlier test would simply be used again, and the paths set below
    // would not be consulted.
    ReleaseProcessEngine();
    SetKTBEnginePresetPath(QStringLiteral("/no/such/folder/KTBEngine.dll"));
    setenv("KTBEngine", QFile::encodeName(copy).constData(), 1);
    {
        // The inner block makes the tables and the model, which belong to the loaded engine, go
        // away before the engine is released after it.
        SourceTable source({{"A", "1"}, {"B", "A * 2 + X"}});
        TIntf<IKTBModel> scratch = CreateGrossRateModel(2);
        FillGrossRateModel(scratch.get(), source.table.get());
        EXPECT_EQ(varCodes(scratch.get()), QStringList{QStringLiteral("X")});
        // RTLD_NOLOAD loads nothing: it gives a handle if the library is already in the process
        // and null if not. The handle counts as a reference, so it is closed again.
        void *loaded = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(loaded, nullptr) << "the copy serves the scratch models";
        if (loaded)
            dlclose(loaded);
    }
    // Released once more, so that the next model has to look for an engine again and meets the
    // changed variable.
    ReleaseProcessEngine();
    const QString missing = dir.path() + QStringLiteral("/gone/libKTBEngine.so");
    setenv("KTBEngine", QFile::encodeName(missing).constData(), 1);
    // The folder "gone" was not created, so the file cannot exist. The whole message is compared,
    // including the full path that was tried.
    EXPECT_EQ(errorOf([] { CreateGrossRateModel(2); }), QStringLiteral("平台引擎文件 %1 不存在").arg(missing));
}

} // namespace kce4scratch_test
