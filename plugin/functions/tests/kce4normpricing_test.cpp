// The norm-pricing functions over the generated pricing models, evaluated on their records with
// the plug-in's functions registered: unit prices, content amounts, totals, LMM line amounts, the
// precision and option readers, and what bad models and texts lead to.
#include "framework/kce4registration.h"
#include "functions/kce4lmmusagefunctions.h"
#include "kce4normtestmodel.h"
#include "ktbconstdefinterfaces.h"
#include "kvnexception.h"
#include "ktbproptableinterfaces.h"
#include "model/kce4normpriceinfo.h"
#include "shared/kce4convert.h"

#include <gtest/gtest.h>

#include <functional>

namespace kce4normpricing_test {

using namespace kce4normtest;

class PluginNormPricing : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = kce4test::newExpressionEngine();
        kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
    }
    void TearDown() override
    {
        models.clear();
        kce4::UnRegisterFunctions(engine.get());
    }

    IKTBModel *open(const char *file)
    {
        models.push_back(openModel(engine.get(), file));
        return models.back().get();
    }

    static std::string eval(IKTBModel *model, const char *table, int id, const char *expression)
    {
        TIntf<IKTBRecord> record = recordOf(model, table, id);
        if (!record)
            return "no record";
        TIntf<IKXPData> value = TIntf<IKXPData>::Adopt(record->evalExpr(QString::fromLatin1(expression)));
        return shown(value->asString());
    }

    static void setOption(IKTBModel *model, const char *field, const QVariant &value)
    {
        TIntf<IKTBRecord> option = recordOf(model, "Option", 1);
        option->setValue(QString::fromLatin1(field), value);
    }

    static void setParam(IKTBModel *model, const char *name, const char *value)
    {
        TIntf<IKTBConstDefs> params = TIntf<IKTBConstDefs>::Adopt(model->constDefs());
        TIntf<IKTBConstDef> param = TIntf<IKTBConstDef>::Adopt(params->find(QString::fromLatin1(name)));
        // Parameters are design: the model leaves operation for the change.
        const int mode = model->mode();
        model->setMode(mDesign);
        if (!param) {
            param = TIntf<IKTBConstDef>::Adopt(params->insert(params->count()));
            param->setCode(QString::fromLatin1(name));
        }
        param->setValue(QString::fromLatin1(value));
        if (model->mode() != mode)
            model->setMode(mode);
    }

    TIntf<IKXPEngine> engine;
    std::vector<TIntf<IKTBModel>> models;
};

const char *const kRate = "KCE4NormRateArray(NormItemID)";
const char *const kAmount = "KCE4NormAmountArray(NormItemID)";
const char *const kUsage = "KCE4NormUsageAmountArray(NormItemID)";
const char *const kLine = "KCE4LMMUsageAmount(LMMDetailID)";

TEST_F(PluginNormPricing, NormItemsArePricedFromLinesPartialsAndChildren)
{
    const struct {
        const char *file;
        std::function<void(IKTBModel *)> change;
        const char *table;
        int id;
        const char *expression;
        const char *expected;
    } cases[] = {
        {"normpricing.KTB", nullptr, "FBFX:NormItem", 1, kRate, "(100,40)(101,40)(200,50)(201,50)(901,0.5)"},
        {"normpricing.KTB", nullptr, "FBFX:NormItem", 1, kUsage, "(100,40)(101,40)(200,50)(201,50)(901,0.5)"},
        {"normpricing.KTB", nullptr, "FBFX:NormItem", 2, kRate, "(100,2.01)(101,2.01)(901,2)"},
        // Without the model's word 404 and 405 stay out of 400 but are written.
        {"normpricing.KTB", nullptr, "FBFX:NormItem", 5, kRate,
         "(100,10)(102,10)(122,10)(200,12)(202,12)(222,12)(400,2)(402,2)(404,3)(405,4)"},
        {"normpricing.KTB",
         [](IKTBModel *m) { recordOf(m, "CompatibleOption", 1)->setAsBoolean(QStringLiteral("BalanceIncludePE"), true); },
         "FBFX:NormItem", 5, kRate, "(100,10)(102,10)(122,10)(200,12)(202,12)(222,12)(400,9)(402,2)(404,3)(405,4)"},
        {"normpricing.KTB", nullptr, "FBFX:NormItem", 6, kAmount, ""},
        // Locked by its own quantity: type 3 carries no provisional figure.
        {"normpricing.KTB", nullptr, "FBFX:NormItem", 7, kAmount, "(100,14)(103,14)"},
        {"normpricing.KTB",
         [](IKTBModel *m) { recordOf(m, "CompatibleOption", 1)->setAsBoolean(QStringLiteral("NormAmountByLockedLMMQuantity"), false); },
         "FBFX:NormItem", 7, kAmount, "(100,7)(103,7)(802,5)"},
        // One line and one child: 722 and 742 count each contribution once.
        {"normpricing.KTB", nullptr, "FBFX:NormItem", 8, kAmount,
         "(100,12)(102,12)(122,12)(200,16)(202,16)(222,16)(702,12)(722,12)(742,16)"},
        // An unsummed line is left out of the unit price.
        {"normpricing.KTB",
         [](IKTBModel *m) {
             TIntf<IKTBTable> unsum = tableOf(m, "FBFX:UnSumLMMDetailDict");
             TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(unsum->newRecord());
             r->setAsInteger(QStringLiteral("LMMDetailID"), 4);
             unsum->append(r.get());
         },
         "FBFX:NormItem", 5, kRate, "(404,3)(405,4)"},
        // A line whose resource reference leads nowhere is skipped.
        {"normpricing.KTB", [](IKTBModel *m) { recordOf(m, "FBFX:LMMDetail", 1)->setIsNull(QStringLiteral("ResID"), true); },
         "FBFX:NormItem", 1, kRate, ""},
        {"normpricing.KTB", [](IKTBModel *m) { recordOf(m, "FBFX:LMMDetail", 1)->setIsNull(QStringLiteral("ResID"), true); },
         "FBFX:LMMDetail", 1, kLine, ""},
        {"normpricing.KTB", [](IKTBModel *m) { setOption(m, "SupplyCalcStyle", 1); }, "FBFX:NormItem", 11, kRate,
         "(100,4)(102,4)(123,4)(200,4)(202,4)(223,4)(702,5)(722,3)(742,5)"},
        {"normpricing.KTB", [](IKTBModel *m) { setOption(m, "EstiByMarketRate", true); }, "FBFX:NormItem", 11, kAmount,
         "(100,4)(102,4)(123,4)(200,4)(202,4)(223,4)(702,10)(722,6)(742,10)"},
        {"normpricing.KTB", nullptr, "CSXM:NormItem", 1, kRate, "(100,40)(101,40)(200,50)(201,50)(901,0.5)"},
        // Only the exact name space "FBFX" reads the FBFX tables: "fbfx" reads CSXM's, which hold no
        // lines of item 5.
        {"normpricing-lowercase.KTB", nullptr, "fbfx:NormItem", 5, kRate, ""},
        {"normpricing-lowercase.KTB", nullptr, "fbfx:NormItem", 1, kRate, "(100,40)(101,40)(200,50)(201,50)(901,0.5)"},
    };
    for (const auto &c : cases) {
        IKTBModel *model = open(c.file);
        if (c.change)
            c.change(model);
        EXPECT_EQ(eval(model, c.table, c.id, c.expression), c.expected) << c.file << " " << c.table << " " << c.id
                                                                         << " " << c.expression;
    }
}

TEST_F(PluginNormPricing, LinesArePricedByTheirResourcesRates)
{
    const struct {
        std::function<void(IKTBModel *)> change;
        int line;
        const char *expression;
        const char *expected;
    } cases[] = {
        {nullptr, 11, kLine, "(100,6.667)(1022,6.667)(1023,0)"},
        {nullptr, 12, kLine, "(100,66.666)(1022,66.666)(1023,0)"},
        {nullptr, 13, kLine, "(100,4)(200,4)(1022,0)(1023,4)(2022,0)(2023,4)"},
        {nullptr, 9, kLine, "(100,3)(200,4)(600,3)(610,3)(620,4)(1022,3)(1023,0)(2022,4)(2023,0)"},
        {[](IKTBModel *m) { setOption(m, "EstiByMarketRate", true); }, 9, kLine,
         "(100,3)(200,4)(600,4)(610,3)(620,4)(1022,3)(1023,0)(2022,4)(2023,0)"},
        {[](IKTBModel *m) { setOption(m, "SupplyCalcStyle", 5); }, 9, kLine,
         "(100,3)(200,4)(610,3)(620,4)(1022,3)(1023,0)(2022,4)(2023,0)"},
        {[](IKTBModel *m) { setParam(m, "prcUsageAmount", "1"); }, 11, kLine, "(100,6.7)(1022,6.7)(1023,0)"},
        {nullptr, 14, "KCE4LMMUsageAmountEx(LMMDetailID)", "(403,6)"},
        {[](IKTBModel *m) { recordOf(m, "FBFX:LMMDetail", 14)->setAsFloat(QStringLiteral("Usage"), 0); }, 14,
         "KCE4LMMUsageAmountEx(LMMDetailID)", ""},
    };
    for (const auto &c : cases) {
        IKTBModel *model = open("normpricing.KTB");
        if (c.change)
            c.change(model);
        EXPECT_EQ(eval(model, "FBFX:LMMDetail", c.line, c.expression), c.expected) << c.line << " " << c.expression;
    }
}

// A usage precision outside what rounding can use, as a model may carry it: line 11 uses 2 of a
// resource at 3.3333, so 6.6666; below 0 it rounds as 0 digits (7), from 15 on nothing is cut.
class PluginDigitsOutOfRangeInModels : public PluginNormPricing {};

TEST_F(PluginDigitsOutOfRangeInModels, TheUsagePrecisionOfAModel)
{
    const struct {
        const char *digits;
        const char *expected;
    } cases[] = {
        {"-20", "(100,7)(1022,7)(1023,0)"},          {"-1", "(100,7)(1022,7)(1023,0)"},
        {"0", "(100,7)(1022,7)(1023,0)"},            {"15", "(100,6.6666)(1022,6.6666)(1023,0)"},
        {"16", "(100,6.6666)(1022,6.6666)(1023,0)"}, {"300", "(100,6.6666)(1022,6.6666)(1023,0)"},
        {"400", "(100,6.6666)(1022,6.6666)(1023,0)"},
    };
    for (const auto &c : cases) {
        IKTBModel *model = open("normpricing.KTB");
        setParam(model, "prcUsageAmount", c.digits);
        EXPECT_EQ(eval(model, "FBFX:LMMDetail", 11, kLine), c.expected) << c.digits;
    }
}

TEST_F(PluginNormPricing, PrecisionAndOptionReadersTakeTheModelOrTheirDefaults)
{
    IKTBModel *norms = open("normpricing.KTB");
    TIntf<IKTBRecord> item = recordOf(norms, "FBFX:NormItem", 1);
    // The unit's readers beside the pricing-model utilities' one of the same parameter.
    EXPECT_EQ(GetNormUsagePrecision(item.get()), 4);
    EXPECT_EQ(GetUsagePrecision(norms), 2);
    EXPECT_EQ(GetNormRatePrecision(item.get()), 3);
    EXPECT_EQ(GetNormAmountPrecision(item.get()), 2);
    EXPECT_EQ(GetUsageAmountPrecision(item.get()), 3);
    EXPECT_EQ(GetProvisionalRatePrecision(item.get()), 3);
    EXPECT_EQ(GetBalanceRatePrecision(item.get()), 3);
    setParam(norms, "prcProvisionalRate", "5");
    item = recordOf(norms, "FBFX:NormItem", 1); // a design change makes the records anew
    EXPECT_EQ(GetProvisionalRatePrecision(item.get()), 5);
    EXPECT_FALSE(BalanceIncludesPE(norms));
    EXPECT_FALSE(IsBeiJingFrom4606(norms));

    TIntf<IKTBTable> option = TIntf<IKTBTable>::Adopt(norms->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
    void *p = nullptr;
    ASSERT_EQ(option->QueryInterface(IID_IKTBPropTable, &p), S_OK);
    TIntf<IKTBPropTable> props = TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(p));
    props->setAsString(QStringLiteral("Region"), QStringLiteral("北京"));
    EXPECT_FALSE(IsBeiJingFrom4606(norms));
    props->setAsBoolean(QStringLiteral("IsUpdateFrom4606"), true);
    EXPECT_TRUE(IsBeiJingFrom4606(norms));
    // Beijing figures: a child's content amount is rounded to 2 decimals before it is scaled.
    EXPECT_EQ(eval(norms, "FBFX:NormItem", 3, kUsage), "(100,1.01)(101,1.01)(901,1)");

    // A model without "CompatibleOption", and one whose BusinessDB Option has no "Region".
    IKTBModel *pricing = open("pricingmodel.KTB");
    EXPECT_TRUE(BalanceIncludesPE(pricing));
    EXPECT_FALSE(IsBeiJingFrom4606(pricing));
    TIntf<IKTBTable> norm = TIntf<IKTBTable>::Adopt(pricing->findTable(QStringLiteral("FBFX"), QStringLiteral("NormItem")));
    TIntf<IKTBRecord> first = TIntf<IKTBRecord>::Adopt(norm->records(0));
    EXPECT_EQ(GetNormUsagePrecision(first.get()), 1);
}

bool raises(const std::function<void()> &action, const char *words)
{
    try {
        action();
    } catch (const KVNException &e) {
        return e.message().contains(QString::fromUtf8(words));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).contains(QString::fromUtf8(words));
    } catch (...) {
        return words == nullptr;
    }
    return false;
}

// A precision that is no integer, and a PID cycle, end the call with an error; the figure sets of
// the call are freed on the way out.
TEST_F(PluginNormPricing, BadModelsRaiseClearErrors)
{
    IKTBModel *model = open("normpricing.KTB");
    setParam(model, "prcNormRate", "'two'");
    TIntf<IKTBRecord> item = recordOf(model, "FBFX:NormItem", 1);
    EXPECT_THROW(GetNormRatePrecision(item.get()), EConvertError);
    EXPECT_THROW(eval(model, "FBFX:NormItem", 1, kRate), std::exception);
    EXPECT_THROW(eval(model, "FBFX:NormItem", 1, kAmount), std::exception);

    // A PID that is a plain number may close a cycle.
    model = open("normpricing-lowercase.KTB");
    recordOf(model, "fbfx:NormItem", 2)->setAsInteger(QStringLiteral("PID"), 3);
    EXPECT_TRUE(raises([&] { eval(model, "fbfx:NormItem", 2, kRate); }, "norm item 2 of fbfx:NormItem"));
    EXPECT_TRUE(raises([&] { eval(model, "fbfx:NormItem", 3, kAmount); }, "norm item 3 of fbfx:NormItem"));
    EXPECT_EQ(eval(model, "fbfx:NormItem", 1, kRate), "(100,40)(101,40)(200,50)(201,50)(901,0.5)");
}

TEST_F(PluginNormPricing, QuantitiesAreSummedPerKey)
{
    const struct {
        std::vector<double> values;
        std::vector<int32_t> keys;
        int digits;
        const char *expected;
    } cases[] = {
        {{1.234, 2.0, 0.5}, {7, 3, 7}, 2, "(3,2)(7,1.73)"},
        {{1.0, 2.0, 3.0}, {-1, 5}, 0, "(-1,1)(5,2)"},
        {{}, {1}, 2, ""},
        {{1.0}, {}, 2, ""},
    };
    for (const auto &c : cases) {
        TCostItemArr items;
        SumQuantitiesByKey(c.values, c.keys, c.digits, items);
        EXPECT_EQ(shown(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items))), c.expected) << c.expected;
    }
    // Through the engine: the lines' usages summed per resource.
    IKTBModel *model = open("normpricing.KTB");
    EXPECT_EQ(eval(model, "FBFX:NormItem", 1, "KCE4ResQuantityDetail(FBFX:LMMDetail.Usage[], 1, FBFX:LMMDetail.ResID[])"),
              "(1,1)(2,2)(3,1)(4,1)(5,1)(6,1)(7,1)(8,2)(9,4)(10,3)");
}

} // namespace kce4normpricing_test
