// A full recalculation of a pricing model of 2,000 norm items with 20,000 LMM lines through the
// real engine with the pricing plug-in loaded: each line's amounts, each norm item's unit price,
// content amount and total come from the plug-in's functions. Beside it the same model whose
// array fields are plain data: the engine's own cost of the recalculation. Outside the timing every
// record of each side's model after its last timed recalculation is compared with the model
// described, and the engine's every priced array (each line's amounts, each norm item's unit
// price, content amount and total) with the figures worked out by hand below.
#include "benchcostitems.h"
#include "benchratio.h"
#include "kfixturedescription.h"
#include "ktb/ktb.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"

#include <benchmark/benchmark.h>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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

// The figures by hand. Every norm item has the same ten lines, each of the five resources twice
// (line j takes resource j % 5 + 1 at the usage [0.5, 1.25, 2, 0.125, 3][j % 5]); budget pricing
// (EstiByMarketRate off, SupplyCalcStyle 0); a line's amounts to three decimals, half away from
// zero. Per line, code: value.
//   R1 labour 工日, 0.5 x 80 / 100:   100 40, 200 50; its rates changed: 1022 40, 1023 0, 2022 50, 2023 0
//   R2 material t, 1.25 x 10.5 / 12.25, balance 1.5, first supply at 9 / 11:
//       100 13.125, 200 15.3125 -> 15.313, 400 1.875, 600 11.25 (budget), 610 11.25, 620 13.75,
//       1022 13.125, 1023 0, 2022 15.313, 2023 0
//   R3 machine 台班, 2 x 7 / 7.5:     100 14, 200 15, 1022 14, 1023 0, 2022 15, 2023 0
//   R4 material m3, 0.125 x 4 / 4, provisional 2, a library rate unchanged:
//       100 0.5, 200 0.5, 800 0.25, 1022 0, 1023 0.5, 2022 0, 2023 0.5
//   R5 type 5 kg, 3 x 3.3333 / 3.5, balance 0.5, first specified at 3:
//       100 9.9999 -> 10, 200 10.5, 400 1.5, 1000 9, 1022 10, 1023 0, 2022 10.5, 2023 0
using Items = std::vector<std::pair<int, QString>>;

const Items &lineItems(int kind)
{
    static const Items lines[5] = {
        {{100, "40"}, {200, "50"}, {1022, "40"}, {1023, "0"}, {2022, "50"}, {2023, "0"}},
        {{100, "13.125"}, {200, "15.313"}, {400, "1.875"}, {600, "11.25"}, {610, "11.25"}, {620, "13.75"}, {1022, "13.125"},
         {1023, "0"}, {2022, "15.313"}, {2023, "0"}},
        {{100, "14"}, {200, "15"}, {1022, "14"}, {1023, "0"}, {2022, "15"}, {2023, "0"}},
        {{100, "0.5"}, {200, "0.5"}, {800, "0.25"}, {1022, "0"}, {1023, "0.5"}, {2022, "0"}, {2023, "0.5"}},
        {{100, "10"}, {200, "10.5"}, {400, "1.5"}, {1000, "9"}, {1022, "10"}, {1023, "0"}, {2022, "10.5"}, {2023, "0"}}};
    return lines[kind];
}

// A norm item's unit price: each line's amounts by cost type (twice each line): 101 = 2 x 40,
// 102 = 2 x (13.125 + 0.5), 103 = 2 x 14, 105 = 2 x 10; 201 = 100, 202 = 2 x (15.313 + 0.5) = 31.626
// -> 31.63, 203 = 30, 205 = 21; the totals 100 = 101 + 102 + 103 = 135.25 and 200 = 161.63 (type 5 in
// neither); the materials' changed and unchanged rates 122 = 26.25, 123 = 1, 222 = 30.626 -> 30.63,
// 223 = 1; balances 402 = 3.75, 405 = 3, 400 = 402 + 405 = 6.75; first supply 702 = 722 = 22.5,
// 742 = 27.5; provisional 802 = 0.5; first specified 1005 = 18; the labour's days 901 = 2 x 0.5.
const Items &rateItems()
{
    static const Items items{{100, "135.25"}, {101, "80"}, {102, "27.25"}, {103, "28"}, {105, "20"}, {122, "26.25"},
                             {123, "1"}, {200, "161.63"}, {201, "100"}, {202, "31.63"}, {203, "30"}, {205, "21"},
                             {222, "30.63"}, {223, "1"}, {400, "6.75"}, {402, "3.75"}, {405, "3"}, {702, "22.5"},
                             {722, "22.5"}, {742, "27.5"}, {802, "0.5"}, {901, "1"}, {1005, "18"}};
    return items;
}

// A decimal text in ten-thousandths, exactly.
long long tenThousandths(const QString &text)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    fraction = (fraction + QStringLiteral("0000")).left(4);
    return whole.toLongLong() * 10000 + fraction.toLongLong();
}

// A norm item's total at its quantity q (a half's multiple): each unit figure times q, to two
// decimals half away from zero (the days and the balance total 400 to the usage's four), the
// first supply worked out again from the lines (2 x 11.25 q, 2 x 11.25 q, 2 x 13.75 q).
Items amountItems(double quantity)
{
    const long long halves = std::llround(quantity * 2);
    Items items;
    for (const auto &item : rateItems()) {
        const long long scaled = tenThousandths(item.second) * halves; // in twenty-thousandths
        const int digits = item.first == 901 || item.first == 400 ? 4 : 2;
        const long long unit = digits == 4 ? 2 : 200; // twenty-thousandths per last place
        const long long places = (scaled + unit / 2) / unit;
        const long long scale = digits == 4 ? 10000 : 100;
        QString text = QString::number(places / scale);
        if (places % scale)
            text += QLatin1Char('.') + QStringLiteral("%1").arg(places % scale, digits, 10, QLatin1Char('0')).remove(QRegularExpression(QStringLiteral("0+$")));
        items.emplace_back(item.first, text);
    }
    return items;
}

// A cost text's items read by their layout (apart from the plug-in's reader), each value to four
// decimals.
std::string itemsDigest(const QString &text)
{
    const benchcostitems::Items items = benchcostitems::items(CostTextBytes(text));
    benchratio::Digest d;
    d.integer(static_cast<long long>(items.size()));
    for (const auto &item : items)
        d.integer(item.first).fixed(item.second, 4);
    return d.hex();
}

std::string itemsDigest(const Items &items)
{
    benchratio::Digest d;
    d.integer(static_cast<long long>(items.size()));
    for (const auto &item : items)
        d.integer(item.first).fixed(item.second.toDouble(), 4);
    return d.hex();
}

// Each norm item's and line's stored values as described: item n (from 1) has usage 1 and the
// quantity 1 + n / 3 halves (whole), line j (from 0) belongs to item j / 10 + 1, takes resource
// j % 5 + 1 at its usage.
const double kUsages[] = {0.5, 1.25, 2, 0.125, 3};
double quantityOf(int n) { return 1 + 0.5 * (n / 3); }

std::string recordsDigest(IKTBModel *model)
{
    benchratio::Digest d;
    IKTBTable *norms = model->findTable(QStringLiteral("Project"), QStringLiteral("FBFX:NormItem"));
    d.integer(norms->recordCount());
    for (int i = 0; i < norms->recordCount(); ++i) {
        IKTBRecord *r = norms->records(i);
        d.integer(r->asInteger(QStringLiteral("NormItemID"))).exact(r->asFloat(QStringLiteral("Usage"))).exact(r->asFloat(QStringLiteral("Quantity")));
        r->Release();
    }
    norms->Release();
    IKTBTable *lines = model->findTable(QStringLiteral("Project"), QStringLiteral("FBFX:LMMDetail"));
    d.integer(lines->recordCount());
    for (int i = 0; i < lines->recordCount(); ++i) {
        IKTBRecord *r = lines->records(i);
        d.integer(r->asInteger(QStringLiteral("NormItemID"))).integer(r->asInteger(QStringLiteral("ResID"))).exact(r->asFloat(QStringLiteral("Usage")));
        r->Release();
    }
    lines->Release();
    return d.hex();
}

std::string expectedRecords()
{
    benchratio::Digest d;
    d.integer(kNormItems);
    for (int n = 1; n <= kNormItems; ++n)
        d.integer(n).exact(1.0).exact(quantityOf(n));
    d.integer(kNormItems * kLinesPerItem);
    for (int j = 0; j < kNormItems * kLinesPerItem; ++j)
        d.integer(j / kLinesPerItem + 1).integer(j % 5 + 1).exact(kUsages[j % 5]);
    return d.hex();
}

// Every priced array of the model: each line's usage amounts, each norm item's unit price,
// content amount and total.
std::string arraysDigest(IKTBModel *model)
{
    benchratio::Digest d;
    IKTBTable *lines = model->findTable(QStringLiteral("Project"), QStringLiteral("FBFX:LMMDetail"));
    for (int i = 0; i < lines->recordCount(); ++i) {
        IKTBRecord *r = lines->records(i);
        d.text(itemsDigest(r->asString(QStringLiteral("UsageAmountArray"))));
        r->Release();
    }
    lines->Release();
    IKTBTable *norms = model->findTable(QStringLiteral("Project"), QStringLiteral("FBFX:NormItem"));
    for (int i = 0; i < norms->recordCount(); ++i) {
        IKTBRecord *r = norms->records(i);
        for (const char *field : {"NormRateArray", "NormUsageAmountArray", "NormAmountArray"})
            d.text(itemsDigest(r->asString(QString::fromLatin1(field))));
        r->Release();
    }
    norms->Release();
    return d.hex();
}

std::string expectedArrays()
{
    benchratio::Digest d;
    for (int j = 0; j < kNormItems * kLinesPerItem; ++j)
        d.text(itemsDigest(lineItems(j % 5)));
    for (int n = 1; n <= kNormItems; ++n)
        d.text(itemsDigest(rateItems())).text(itemsDigest(rateItems())).text(itemsDigest(amountItems(quantityOf(n))));
    return d.hex();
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
    // What the last timed recalculation left.
    benchratio::agree(priced ? "engine" : "plain", "recalc: records", recordsDigest(model.intf()));
    if (priced)
        benchratio::agree("engine", "recalc: priced arrays", arraysDigest(model.intf()));
    state.counters["lines"] = kNormItems * kLinesPerItem;
}

void BM_engine_recalc(benchmark::State &state) { recalc(state, true); }
void BM_plain_recalc(benchmark::State &state) { recalc(state, false); }

BENCHMARK(BM_engine_recalc)->Name("engine:recalc")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_plain_recalc)->Name("plain:recalc")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("recalc: records", expectedRecords());
    benchratio::expect("recalc: priced arrays", expectedArrays());
    return benchratio::main(argc, argv);
}
