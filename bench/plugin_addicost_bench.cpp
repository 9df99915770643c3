// The additional-cost chain through the real engine with the pricing plug-in loaded: a full
// recalculation of a model whose norm items match a rule to each of 50 dictionary entries from
// their title, calculate each rule's amounts, and 50 sums by rule that each scan every norm
// item. Beside it one pass over the same records reading the fields the chain reads: the
// memory-bound floor. Both run at 1,000, 5,000 and 20,000 norm items to show the sums' growth.
// Outside the timing every norm item's cost of every rule and every sum row's labour the engine's
// last timed recalculation left are compared with the chain worked out by hand, and every figure
// the peer's last timed pass read with the fields as described. The peer only reads: it computes
// none of the chain.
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
#include <string>
#include <vector>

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

// The chain by hand. Norm item n (from 1) has labour 100 + n / 7 (whole), materials 50 and
// machines 25. Rule r (1..50) belongs to dictionary entry r of priority (r - 1) % 5 + 1, is of
// type 1 for odd r and 2 for even r, on the base 123 (all three) at 10 %, split 50 / 30 / 20. The
// rules are taken by priority; a rule's labour, materials and machines each add the amounts of
// every rule of a lower priority. Type 1: b = the three added, a = b x 10 / 100, and the parts
// 50 a / 100, 30 a / 100, 20 a / 100; type 2: 50 % of the labour, 30 % of the materials, 20 % of the
// machines. Figures to a millionth of a yuan.
struct RuleCost {
    int rule;
    double labour, materials, machines;
};

std::vector<RuleCost> costsOf(int n)
{
    const double labour = 100 + n / 7, materials = 50, machines = 25;
    std::vector<RuleCost> costs;
    double x = 0, y = 0, z = 0;
    for (int priority = 1; priority <= 5; ++priority) {
        double dx = 0, dy = 0, dz = 0;
        for (int r = priority; r <= kRules; r += 5) {
            RuleCost c{r, 0, 0, 0};
            const double l = labour + x, m = materials + y, k = machines + z;
            if (r % 2 == 1) {
                const double a = (l + m + k) * 10 / 100;
                c.labour = 50 * a / 100, c.materials = 30 * a / 100, c.machines = 20 * a / 100;
            } else {
                c.labour = 50 * l / 100, c.materials = 30 * m / 100, c.machines = 20 * k / 100;
            }
            dx += c.labour, dy += c.materials, dz += c.machines;
            costs.push_back(c);
        }
        x += dx, y += dy, z += dz;
    }
    return costs;
}

std::string costsDigest(const std::vector<std::vector<RuleCost>> &items, const std::map<int, double> &sums)
{
    benchratio::Digest d;
    d.integer(static_cast<long long>(items.size()));
    for (const auto &item : items) {
        d.integer(static_cast<long long>(item.size()));
        for (const RuleCost &c : item)
            d.integer(c.rule).fixed(c.labour, 6).fixed(c.materials, 6).fixed(c.machines, 6);
    }
    d.integer(static_cast<long long>(sums.size()));
    for (const auto &s : sums)
        d.integer(s.first).fixed(s.second, 6);
    return d.hex();
}

std::string expectedCosts(int normItems)
{
    std::vector<std::vector<RuleCost>> items;
    // Added in long doubles: 20,000 items' figures of ten decimals, summed to a millionth.
    std::map<int, long double> exact;
    for (int n = 1; n <= normItems; ++n) {
        items.push_back(costsOf(n));
        for (const RuleCost &c : items.back())
            exact[c.rule] += c.labour;
    }
    std::map<int, double> sums;
    for (const auto &s : exact)
        sums[s.first] = double(s.second);
    return costsDigest(items, sums);
}

// The figures the peer reads, as described: each norm item's top-level mark, type, trade,
// section, title and its three amounts; each rule's labour share.
std::vector<double> expectedInputs(int normItems)
{
    std::vector<double> inputs;
    for (int n = 1; n <= normItems; ++n)
        for (double v : {0.0, 1.0, 1.0, 10.0, 1.0, double(100 + n / 7), 50.0, 25.0})
            inputs.push_back(v);
    for (int r = 1; r <= kRules; ++r)
        inputs.push_back(50);
    return inputs;
}

std::string inputsDigest(const std::vector<double> &inputs, const std::vector<int> &lengths)
{
    benchratio::Digest d;
    d.integer(static_cast<long long>(inputs.size()));
    for (double v : inputs)
        d.exact(v);
    for (int l : lengths)
        d.integer(l);
    return d.hex();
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
    // Every norm item's costs and every sum row as the last timed run left them.
    std::vector<std::vector<RuleCost>> items;
    IKTBTable *norms = tableOf(model, "FBFX:NormItem");
    for (int i = 0, n = norms->recordCount(); i < n; ++i) {
        IKTBRecord *item = norms->records(i);
        TKCE4AddiCostRecArray recs;
        TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(item->asString(QStringLiteral("AddiCost"))), recs);
        items.emplace_back();
        for (const TKCE4AddiCostRec &rec : recs)
            items.back().push_back({rec.RuleID, rec.LaborAmount, rec.MaterialAmount, rec.MachineAmount});
        item->Release();
    }
    norms->Release();
    std::map<int, double> sums;
    IKTBTable *sumRows = tableOf(model, "AddiCostSum");
    for (int i = 0, n = sumRows->recordCount(); i < n; ++i) {
        IKTBRecord *sum = sumRows->records(i);
        sums[sum->asInteger(QStringLiteral("RuleID"))] = sum->asFloat(QStringLiteral("Labor"));
        sum->Release();
    }
    sumRows->Release();
    benchratio::agree("engine", "addicost/" + std::to_string(normItems) + ": costs", costsDigest(items, sums));
    state.counters["items"] = normItems;
}

// The same records read once: every field the chain reads of a norm item, a rule and a sum row,
// each figure kept in its slot for the check (the texts, empty here, by their lengths).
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
    std::vector<double> inputs;
    std::vector<int> lengths;
    for (auto _ : state) {
        size_t at = 0, text = 0;
        const auto keep = [&](double v) {
            if (at == inputs.size())
                inputs.emplace_back();
            inputs[at++] = v;
        };
        for (int i = 0, n = norms->recordCount(); i < n; ++i) {
            IKTBRecord *item = norms->records(i);
            keep(item->isNull(QStringLiteral("PID")) ? 0 : 1);
            for (const char *name : kNumberFields)
                keep(item->asFloat(QString::fromLatin1(name)));
            for (const char *name : textFields) {
                if (text == lengths.size())
                    lengths.emplace_back();
                lengths[text++] = item->asString(QString::fromLatin1(name)).size();
            }
            item->Release();
        }
        for (int i = 0, n = rules->recordCount(); i < n; ++i) {
            IKTBRecord *rule = rules->records(i);
            keep(rule->asFloat(QStringLiteral("LaborPercent")));
            rule->Release();
        }
        inputs.resize(at), lengths.resize(text);
        benchmark::DoNotOptimize(inputs.data());
    }
    rules->Release();
    norms->Release();
    benchratio::agree("fields", "addicost/" + std::to_string(normItems) + ": inputs", inputsDigest(inputs, lengths));
    state.counters["items"] = normItems;
}

BENCHMARK(BM_engine_addicost)->Name("engine:addicost")->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_fields_addicost)->Name("fields:addicost")->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    for (int normItems : {1000, 5000, 20000}) {
        benchratio::expect("addicost/" + std::to_string(normItems) + ": costs", expectedCosts(normItems));
        benchratio::expect("addicost/" + std::to_string(normItems) + ": inputs",
                           inputsDigest(expectedInputs(normItems), std::vector<int>(size_t(normItems) * 2, 0)));
    }
    return benchratio::main(argc, argv);
}
