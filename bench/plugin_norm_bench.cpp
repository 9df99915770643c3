// A full recalculation of a pricing model of 2,000 norm items with 20,000 LMM lines through the
// real engine with the pricing plug-in loaded: each line's amounts, each norm item's unit price,
// content amount and total come from the plug-in's functions. Beside it the same model whose
// array fields are plain data: the engine's own cost of the recalculation. After the run the
// priced model must hold the expected unit price of its first norm item.
#include "benchratio.h"
#include "kfixturedescription.h"
#include "ktb/ktb.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kNormItems = 2000;
constexpr int kLinesPerItem = 10;

// The description of the model: every norm item has ten lines over five resources.
QString description(bool priced)
{
    const auto array = [priced](const char *name, const char *function, const char *key) {
        return priced ? QString::fromLatin1(R"J({"name": "%1", "kind": "calculated", "type": "string", "expression": "%2(%3)"})J")
                            .arg(QLatin1String(name), QLatin1String(function), QLatin1String(key))
                      : QString::fromLatin1(R"J({"name": "%1", "type": "string"})J").arg(QLatin1String(name));
    };
    QString text = QString::fromUtf8(R"J({"models": {"m": {%1 "databases": [{"name": "Project", "tables": [
      {"name": "Option", "fields": [{"name": "OptionID", "kind": "key"}, {"name": "EstiByMarketRate", "type": "boolean"},
        {"name": "SupplyCalcStyle", "type": "integer"}], "rows": [[1, false, 0]]},
      {"name": "Resource", "fields": [{"name": "ResID", "kind": "key"}, {"name": "CostTypeID", "type": "integer"},
        {"name": "Unit", "type": "string"}, {"name": "BudgetRate", "type": "double"}, {"name": "MarketRate", "type": "double"},
        {"name": "Balance", "type": "double"}, {"name": "ProvisionalRate", "type": "double"},
        {"name": "OSMBudgetRate", "type": "double"}, {"name": "OSMMarketRate", "type": "double"},
        {"name": "IsFirstSupplyRes", "type": "boolean"}, {"name": "FirstSpecifyRate", "type": "double"},
        {"name": "IsFirstSpecifyRes", "type": "boolean"}, {"name": "_BudgetRate", "type": "double"},
        {"name": "DBItemID", "type": "integer"}, {"name": "UnPriceableRes", "type": "integer"}],
       "rows": [[1, 1, "工日", 80, 100, 0, 0, 0, 0, false, 0, false, 80, null, null],
                [2, 2, "t", 10.5, 12.25, 1.5, 0, 9, 11, true, 0, false, 10.5, 7, null],
                [3, 3, "台班", 7, 7.5, 0, 0, 0, 0, false, 0, false, 7, null, null],
                [4, 2, "m3", 4, 4, 0, 2, 0, 0, false, 0, false, 4, 5, null],
                [5, 5, "kg", 3.3333, 3.5, 0.5, 0, 0, 0, false, 3, true, 3.3333, null, null]]},
      {"name": "FBFX:NormItem", "fields": [{"name": "NormItemID", "kind": "key"},
        {"name": "PID", "kind": "foreign", "master": "FBFX:NormItem"}, {"name": "Usage", "type": "double"},
        {"name": "Quantity", "type": "double"}, %2, %3, %4],
       "generate": {"count": %6, "values": {"NormItemID": "%d", "Usage": 1, "Quantity": {"from": 1, "step": 0.5, "every": 3}}}},
      {"name": "FBFX:LMMDetail", "fields": [{"name": "LMMDetailID", "kind": "key"},
        {"name": "NormItemID", "kind": "foreign", "master": "FBFX:NormItem"},
        {"name": "ResID", "kind": "foreign", "master": "Resource"}, {"name": "Usage", "type": "double"},
        {"name": "Quantity", "type": "double"},
        {"name": "BudgetBaseQuantity", "kind": "expression", "type": "double"},
        {"name": "MarketBaseQuantity", "kind": "expression", "type": "double"}, %5],
       "generate": {"count": %7, "first": 0, "values": {"NormItemID": {"from": 1, "step": 1, "every": %8},
         "ResID": {"cycle": [1, 2, 3, 4, 5]}, "Usage": {"cycle": [0.5, 1.25, 2, 0.125, 3]}}}},
      {"name": "FBFX:PartialOSM", "fields": [{"name": "PartialOSMID", "kind": "key"},
        {"name": "NormItemID", "kind": "foreign", "master": "FBFX:NormItem"},
        {"name": "ResID", "kind": "foreign", "master": "Resource"}, {"name": "OSMMarketUsageAmount", "type": "double"},
        {"name": "OSMBudgetUsageAmount", "type": "double"}, {"name": "OSMMarketAmount", "type": "double"},
        {"name": "OSMBudgetAmount", "type": "double"}], "rows": []},
      {"name": "FBFX:LockedLMMDetailDict", "fields": [{"name": "DictID", "kind": "key"}, {"name": "LMMDetailID", "type": "integer"}], "rows": []},
      {"name": "FBFX:UnSumLMMDetailDict", "fields": [{"name": "DictID", "kind": "key"}, {"name": "LMMDetailID", "type": "integer"}], "rows": []}
    ]}]}}})J");
    return text.arg(priced ? QStringLiteral(R"J("functionLibraries": ["libKCE4.CustomFunctions.so"],)J") : QString(),
                    array("NormRateArray", "KCE4NormRateArray", "NormItemID"),
                    array("NormUsageAmountArray", "KCE4NormUsageAmountArray", "NormItemID"),
                    array("NormAmountArray", "KCE4NormAmountArray", "NormItemID"),
                    array("UsageAmountArray", "KCE4LMMUsageAmount", "LMMDetailID"))
        .arg(kNormItems)
        .arg(kNormItems * kLinesPerItem)
        .arg(kLinesPerItem);
}

KTBModel buildModel(bool priced)
{
    QString error;
    KTBModel model = kfixture::modelFromText(description(priced), QStringLiteral("m"), &error);
    if (!model)
        std::fprintf(stderr, "model: %s\n", qPrintable(error));
    return model;
}

// A full recalculation: the model leaves operation and starts running again, which computes
// every calculated field.
void recalc(benchmark::State &state, bool priced)
{
    const KTBModel model = buildModel(priced);
    if (!model) {
        state.SkipWithError("the model could not be built");
        return;
    }
    for (auto _ : state) {
        model.setMode(mDesign);
        model.setMode(mOperating);
    }
    if (priced) {
        IKTBTable *norms = model.intf()->findTable(QStringLiteral("Project"), QStringLiteral("FBFX:NormItem"));
        IKTBRecord *first = norms->records(0);
        TCostItemArr items;
        TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(first->asString(QStringLiteral("NormRateArray"))), items);
        double total = 0.0;
        TKCE4CostItemArrayUtils::TryGetCostItemValue(items, 100, total);
        first->Release();
        norms->Release();
        if (total <= 0.0)
            state.SkipWithError("the priced model holds no unit price");
    }
    state.counters["lines"] = kNormItems * kLinesPerItem;
}

void BM_engine_recalc(benchmark::State &state) { recalc(state, true); }
void BM_plain_recalc(benchmark::State &state) { recalc(state, false); }

BENCHMARK(BM_engine_recalc)->Name("engine:recalc")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_plain_recalc)->Name("plain:recalc")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
