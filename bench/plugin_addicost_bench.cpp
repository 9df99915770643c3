// The additional-cost chain through the real engine with the pricing plug-in loaded: a full
// recalculation of a model whose norm items match a rule to each of 50 dictionary entries from
// their title, calculate each rule's amounts, and 50 sums by rule that each scan every norm
// item. Beside it one pass over the same records reading the fields the chain reads: the
// memory-bound floor. Both run at 1,000, 5,000 and 20,000 norm items to show the sums' growth.
// After the run the first norm item must hold a cost for every rule, and both sides' models the
// same figures in the fields the peer reads. The peer only reads: it computes none of the chain.
#include "benchratio.h"
#include "kfixturedescription.h"
#include "ktb/ktb.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kRules = 50;

QString description(bool priced, int normItems)
{
    const auto calc = [priced](const char *name, const char *type, const char *expression) {
        return priced ? QString::fromLatin1(R"J({"name": "%1", "kind": "calculated", "type": "%2", "trimSpace": false, "expression": "%3"})J")
                            .arg(QLatin1String(name), QLatin1String(type), QLatin1String(expression))
                      : QString::fromLatin1(R"J({"name": "%1", "type": "%2"})J").arg(QLatin1String(name), QLatin1String(type));
    };
    QString text = QString::fromUtf8(R"J({"models": {"m": {%1 "databases": [{"name": "Project", "tables": [
      {"name": "Option", "fields": [{"name": "OptionID", "kind": "key"}, {"name": "AddiCostOnMarketRate", "type": "boolean"},
        {"name": "LoadAddiCostRule", "type": "boolean"}, {"name": "NormAddiFee", "type": "integer"},
        {"name": "BQAddiCostStyle", "type": "integer"}], "rows": [[1, false, false, 0, 1]]},
      {"name": "AddiCostDict", "fields": [{"name": "AddiCostDictID", "kind": "key"}, {"name": "Priority", "type": "integer"},
        {"name": "Selected", "type": "boolean"}, {"name": "AttachType", "type": "integer"}],
       "generate": {"count": %5, "values": {"AddiCostDictID": "%d", "Priority": {"cycle": [1, 2, 3, 4, 5]}, "Selected": true, "AttachType": 2}}},
      {"name": "AddiCostRuleDict", "fields": [{"name": "AddiCostRuleDictID", "kind": "key"},
        {"name": "AddiCostRuleID", "type": "integer"}, {"name": "AddiCostID", "kind": "foreign", "master": "AddiCostDict"},
        {"name": "CostRuleType", "type": "integer"}, {"name": "BaseAmountTypeID", "type": "integer"},
        {"name": "CostRatio", "type": "double"}, {"name": "LaborPercent", "type": "double"},
        {"name": "MaterialPercent", "type": "double"}, {"name": "MachinePercent", "type": "double"}],
       "generate": {"count": %5, "values": {"AddiCostRuleDictID": "%d", "AddiCostRuleID": "%d", "AddiCostID": "%d",
         "CostRuleType": {"cycle": [1, 2]}, "BaseAmountTypeID": 123, "CostRatio": 10, "LaborPercent": 50,
         "MaterialPercent": 30, "MachinePercent": 20}}},
      {"name": "FBFX:NormItemTitle", "fields": [{"name": "NormItemTitleID", "kind": "key"},
        {"name": "PID", "kind": "foreign", "master": "FBFX:NormItemTitle"}], "rows": [[1, null]]},
      {"name": "FBFX:NormItem", "fields": [{"name": "NormItemID", "kind": "key"},
        {"name": "PID", "kind": "foreign", "master": "FBFX:NormItem"}, {"name": "NormItemType", "type": "integer"},
        {"name": "DBID", "type": "integer"}, {"name": "Code", "type": "string"}, {"name": "TradeID", "type": "integer"},
        {"name": "SectionID", "type": "integer"}, {"name": "AddiCostTradeID", "type": "integer"},
        {"name": "AddiCostSectionID", "type": "integer"},
        {"name": "NormItemTitleID", "kind": "foreign", "master": "FBFX:NormItemTitle"},
        {"name": "NormBudgetLaborAmount", "type": "double"}, {"name": "NormBudgetMaterialAmount", "type": "double"},
        {"name": "NormBudgetMachineAmount", "type": "double"}, %2, %3],
       "generate": {"count": %6, "values": {"NormItemID": "%d", "NormItemType": 1, "DBID": 1, "Code": "A%d", "TradeID": 1,
         "SectionID": 10, "NormItemTitleID": 1, "NormBudgetLaborAmount": {"from": 100, "step": 1, "every": 7},
         "NormBudgetMaterialAmount": 50, "NormBudgetMachineAmount": 25}}},
      {"name": "FBFX:NormItemAddiCost", "fields": [{"name": "NormItemAddiCostID", "kind": "key"},
        {"name": "NormItemID", "kind": "foreign", "master": "FBFX:NormItem"}, {"name": "AddiCostID", "type": "integer"},
        {"name": "AddiCostRuleID", "type": "integer"}], "rows": []},
      {"name": "FBFX:NormItemTitleAddiCost", "fields": [{"name": "NormItemTitleAddiCostID", "kind": "key"},
        {"name": "NormItemTitleID", "kind": "foreign", "master": "FBFX:NormItemTitle"}, {"name": "AddiCostID", "type": "integer"},
        {"name": "AddiCostRuleID", "type": "integer"}],
       "generate": {"count": %5, "values": {"NormItemTitleAddiCostID": "%d", "NormItemTitleID": 1, "AddiCostID": "%d", "AddiCostRuleID": "%d"}}},
      {"name": "TradeAddiCost", "fields": [{"name": "TradeAddiCostID", "kind": "key"}, {"name": "TradeID", "type": "integer"},
        {"name": "AddiCostID", "kind": "foreign", "master": "AddiCostDict"}, {"name": "SectionScope", "type": "string"},
        {"name": "AddiCostRuleID", "type": "integer"}], "rows": []},
      {"name": "AddiCostSum", "fields": [{"name": "AddiCostSumID", "kind": "key"}, {"name": "RuleID", "type": "integer"},
        {"name": "NormItemID", "kind": "foreign", "master": "FBFX:NormItem"}, %4],
       "generate": {"count": %5, "values": {"AddiCostSumID": "%d", "RuleID": "%d", "NormItemID": 1}}}
    ]}, {"name": "BusinessDB", "tables": [
      {"name": "Option", "kind": "property", "fields": [{"name": "EstiType", "type": "integer"}], "rows": [[2]]}]}]}}})J");
    return text
        .arg(priced ? QStringLiteral(R"J("functionLibraries": ["libKCE4.CustomFunctions.so"],)J") : QString(),
             calc("MatchedAddiCostRuleIDs", "string",
                  "KCE4MatchAddiCostRule(NormItemType, NormItemID, PID, TradeID, SectionID, Abs(NormItemID))"),
             calc("AddiCost", "string", "KCE4CalcAddiCost(NormItemID, MatchedAddiCostRuleIDs, Abs(NormItemID))"),
             calc("Labor", "double", "KCE4GetAddiCostByRuleID(RuleID, NormItemID, Abs(RuleID), 1)"))
        .arg(kRules)
        .arg(normItems);
}

KTBModel buildModel(bool priced, int normItems)
{
    QString error;
    KTBModel model = kfixture::modelFromText(description(priced, normItems), QStringLiteral("m"), &error);
    if (!model)
        std::fprintf(stderr, "model: %s\n", qPrintable(error));
    return model;
}

IKTBTable *tableOf(const KTBModel &model, const char *name)
{
    return model.intf()->findTable(QStringLiteral("Project"), QString::fromLatin1(name));
}

const char *const kNumberFields[] = {"NormItemType", "TradeID", "SectionID", "NormItemTitleID",
                                     "NormBudgetLaborAmount", "NormBudgetMaterialAmount", "NormBudgetMachineAmount"};

// The figures both sides read of the norm items and rules, in table order.
std::string inputsDigest(const KTBModel &model)
{
    benchratio::Digest digest;
    IKTBTable *norms = tableOf(model, "FBFX:NormItem");
    IKTBTable *rules = tableOf(model, "AddiCostRuleDict");
    digest.integer(norms->recordCount()).integer(rules->recordCount());
    for (int i = 0, n = norms->recordCount(); i < n; ++i) {
        IKTBRecord *item = norms->records(i);
        digest.integer(item->isNull(QStringLiteral("PID")) ? 0 : 1);
        for (const char *name : kNumberFields)
            digest.number(item->asFloat(QString::fromLatin1(name)));
        item->Release();
    }
    for (int i = 0, n = rules->recordCount(); i < n; ++i) {
        IKTBRecord *rule = rules->records(i);
        digest.number(rule->asFloat(QStringLiteral("LaborPercent")));
        rule->Release();
    }
    rules->Release();
    norms->Release();
    return digest.hex();
}

// A full recalculation: the model leaves operation and starts running again, which computes
// every calculated field.
void BM_engine_addicost(benchmark::State &state)
{
    const int normItems = int(state.range(0));
    const KTBModel model = buildModel(true, normItems);
    if (!model) {
        state.SkipWithError("the model could not be built");
        return;
    }
    for (auto _ : state) {
        model.setMode(mDesign);
        model.setMode(mOperating);
    }
    IKTBTable *norms = tableOf(model, "FBFX:NormItem");
    IKTBRecord *first = norms->records(0);
    TKCE4AddiCostRecArray recs;
    TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(first->asString(QStringLiteral("AddiCost"))), recs);
    first->Release();
    norms->Release();
    if (recs.size() != size_t(kRules))
        state.SkipWithError("the first norm item holds no cost for every rule");
    // Each sum row's labour is its rule's labour over every norm item's costs.
    std::map<int, double> labour;
    norms = tableOf(model, "FBFX:NormItem");
    for (int i = 0, n = norms->recordCount(); i < n; ++i) {
        IKTBRecord *item = norms->records(i);
        TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(item->asString(QStringLiteral("AddiCost"))), recs);
        for (const TKCE4AddiCostRec &rec : recs)
            labour[rec.RuleID] += rec.LaborAmount;
        item->Release();
    }
    norms->Release();
    IKTBTable *sums = tableOf(model, "AddiCostSum");
    for (int i = 0, n = sums->recordCount(); i < n; ++i) {
        IKTBRecord *sum = sums->records(i);
        const int rule = sum->asInteger(QStringLiteral("RuleID"));
        benchratio::requireNear(("addicost/" + std::to_string(normItems) + ": labour of rule " + std::to_string(rule)).c_str(),
                                sum->asFloat(QStringLiteral("Labor")), labour[rule], "its norm items");
        sum->Release();
    }
    sums->Release();
    benchratio::agree("engine", "addicost/" + std::to_string(normItems), inputsDigest(model));
    state.counters["items"] = normItems;
}

// The same records read once: every field the chain reads of a norm item, a rule and a sum row.
void BM_fields_addicost(benchmark::State &state)
{
    const int normItems = int(state.range(0));
    const KTBModel model = buildModel(false, normItems);
    if (!model) {
        state.SkipWithError("the model could not be built");
        return;
    }
    IKTBTable *norms = tableOf(model, "FBFX:NormItem");
    IKTBTable *rules = tableOf(model, "AddiCostRuleDict");
    const char *const textFields[] = {"MatchedAddiCostRuleIDs", "AddiCost"};
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0, n = norms->recordCount(); i < n; ++i) {
            IKTBRecord *item = norms->records(i);
            sum += item->isNull(QStringLiteral("PID")) ? 0 : 1;
            for (const char *name : kNumberFields)
                sum += item->asFloat(QString::fromLatin1(name));
            for (const char *name : textFields)
                sum += item->asString(QString::fromLatin1(name)).size();
            item->Release();
        }
        for (int i = 0, n = rules->recordCount(); i < n; ++i) {
            IKTBRecord *rule = rules->records(i);
            sum += rule->asFloat(QStringLiteral("LaborPercent"));
            rule->Release();
        }
    }
    benchmark::DoNotOptimize(sum);
    rules->Release();
    norms->Release();
    benchratio::agree("fields", "addicost/" + std::to_string(normItems), inputsDigest(model));
    state.counters["items"] = normItems;
}

BENCHMARK(BM_engine_addicost)->Name("engine:addicost")->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_fields_addicost)->Name("fields:addicost")->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
