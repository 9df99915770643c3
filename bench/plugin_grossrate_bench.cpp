// Scratch models of the pricing plug-in through the real engine. Gross rates: a full
// recalculation of 2,000 bill items over 20 gross-rate templates, whose details come from the
// function's cache of scratch models, beside the same recalculation with every bill item naming
// its template differently, so that each call builds its model anew. Norm hashes: the hash texts
// of 5,000 norm items with three resource lines each, beside SHA-1 alone over the XML bytes the
// hash digests. Both pairs check that they computed the same results.
#include "benchratio.h"
#include "functions/kce4normitemhashfunctions.h"
#include "kfixturedescription.h"
#include "ktb/ktb.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "shared/kqshash.h"
#include "shared/kwrz1normitemhashutils.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBillItems = 2000;
constexpr int kTemplates = 20;
constexpr int kNormItems = 5000;

QString grossRateDescription(bool sharedNames)
{
    QString templets;
    QStringList names;
    for (int t = 1; t <= kTemplates; ++t) {
        templets += QStringLiteral(R"J(%1[%2, "T%2", [[1, 2, "B", "A * 2 + CLF", "", 50], [2, 1, "A", "RGF * %2", "", null],
            [3, 2, "C", "JXF", "", null], [4, 3, "D", "A + B + C", "", 10]]])J")
                        .arg(t > 1 ? QStringLiteral(",") : QString())
                        .arg(t);
        names << QStringLiteral("\"T%1\"").arg(t);
    }
    const QString templetName =
        sharedNames ? QStringLiteral("{\"cycle\": [%1]}").arg(names.join(QLatin1Char(','))) : QStringLiteral("\"U%d\"");
    return QString::fromUtf8(R"J({"models": {"m": {"functionLibraries": ["libKCE4.CustomFunctions.so"], "databases": [
      {"name": "Project", "tables": [
        {"name": "Option", "fields": [{"name": "OptionID", "kind": "key"}, {"name": "EstiType", "type": "integer"}], "rows": [[1, 0]]},
        {"name": "GrossRateTemplet", "fields": [{"name": "GrossRateTempletID", "kind": "key"}, {"name": "Name", "type": "string"},
          {"name": "TempletDetail", "kind": "nested", "fields": [{"name": "TempletDetailID", "kind": "key"},
            {"name": "GrossRateTypeID", "type": "integer"}, {"name": "CostCode", "type": "string"},
            {"name": "BaseAmount", "type": "string"}, {"name": "Description", "type": "string"}, {"name": "CostRatio", "type": "double"}]}],
         "rows": [%1]},
        {"name": "BQItem", "fields": [{"name": "BQItemID", "kind": "key"},
          {"name": "_GrossRateTempletID", "kind": "foreign", "master": "GrossRateTemplet"}, {"name": "TempletName", "type": "string"},
          {"name": "RGF", "type": "double"}, {"name": "CLF", "type": "double"}, {"name": "JXF", "type": "double"},
          {"name": "GrossRateDetail", "kind": "calculated", "type": "string", "trimSpace": false,
           "expression": "KCE4GrossRateDetail(TempletName, BQItemID)"}],
         "generate": {"count": %2, "values": {"BQItemID": "%d", "_GrossRateTempletID": {"cycle": [%3]},
           "TempletName": %4, "RGF": {"from": 1, "step": 1, "every": 3}, "CLF": 4, "JXF": 3}}}]}]}}})J")
        .arg(templets)
        .arg(kBillItems)
        .arg([] {
            QStringList ids;
            for (int t = 1; t <= kTemplates; ++t)
                ids << QString::number(t);
            return ids.join(QLatin1Char(','));
        }())
        .arg(templetName);
}

QString normDescription()
{
    return QString::fromUtf8(R"J({"models": {"m": {"databases": [{"name": "Project", "tables": [
      {"name": "Resource", "fields": [{"name": "ResID", "kind": "key"}, {"name": "Code", "type": "string"},
        {"name": "CostTypeID", "type": "integer"}, {"name": "BudgetRate", "type": "double"}],
       "generate": {"count": 20, "values": {"ResID": "%d", "Code": "R%03d@1", "CostTypeID": {"cycle": [1, 2, 3]},
         "BudgetRate": {"from": 1, "step": 0.5}}}},
      {"name": "FBFX:NormItem", "fields": [{"name": "NormItemID", "kind": "key"}, {"name": "PID", "kind": "foreign", "master": "FBFX:NormItem"},
        {"name": "DBItemID", "type": "integer"}, {"name": "Usage", "type": "double"}, {"name": "Quantity", "type": "double"}],
       "generate": {"count": %1, "values": {"NormItemID": "%d", "DBItemID": "%d", "Usage": 1, "Quantity": 2}}},
      {"name": "FBFX:LMMDetail", "fields": [{"name": "LMMDetailID", "kind": "key"},
        {"name": "NormItemID", "kind": "foreign", "master": "FBFX:NormItem"}, {"name": "ResID", "kind": "foreign", "master": "Resource"},
        {"name": "WastageRatio", "type": "double"}, {"name": "Factor1", "type": "double"}, {"name": "OriginalUsage", "type": "double"},
        {"name": "MarkupFactor", "type": "double"}],
       "generate": {"count": %2, "values": {"LMMDetailID": "%d", "NormItemID": {"from": 1, "step": 1, "every": 3},
         "ResID": {"cycle": [1, 5, 9, 13, 17, 2, 6, 10, 14, 18, 3]}, "WastageRatio": 2, "Factor1": 1,
         "OriginalUsage": {"cycle": [0.5, 1.25, 3]}, "MarkupFactor": 1}}}]}]}}})J")
        .arg(kNormItems)
        .arg(kNormItems * 3 - 1);
}

KTBModel buildModel(const QString &description)
{
    QString error;
    KTBModel model = kfixture::modelFromText(description, QStringLiteral("m"), &error);
    if (!model)
        std::fprintf(stderr, "model: %s\n", qPrintable(error));
    return model;
}

IKTBTable *tableOf(const KTBModel &model, const char *name)
{
    return model.intf()->findTable(QStringLiteral("Project"), QString::fromLatin1(name));
}

// A full recalculation computes every bill item's detail.
void runGrossRates(benchmark::State &state, bool sharedNames)
{
    const KTBModel model = buildModel(grossRateDescription(sharedNames));
    if (!model) {
        state.SkipWithError("the model could not be built");
        return;
    }
    for (auto _ : state) {
        model.setMode(mDesign);
        model.setMode(mOperating);
    }
    // Bill item 1 names template 1 at RGF 1: A = 1, B = (2 + 4) / 2, C = 3, D = 10 % of 7.
    IKTBTable *items = tableOf(model, "BQItem");
    IKTBRecord *first = items->records(0);
    TCostItemArr detail;
    TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(first->asString(QStringLiteral("GrossRateDetail"))), detail);
    first->Release();
    items->Release();
    if (detail.size() != 3 || detail[0].Value != 1 || detail[1].Value != 6 || detail[2].Value != 0.7)
        state.SkipWithError("bill item 1 has not the detail of its template");
    state.counters["items"] = kBillItems;
}

void BM_engine_grossrate(benchmark::State &state) { runGrossRates(state, true); }
void BM_rebuilt_grossrate(benchmark::State &state) { runGrossRates(state, false); }

struct NormModel {
    KTBModel model = buildModel(normDescription());
    std::vector<IKTBRecord *> items;
    NormModel()
    {
        if (!model)
            return;
        IKTBTable *table = tableOf(model, "FBFX:NormItem");
        for (int i = 0, n = table->recordCount(); i < n; ++i)
            items.push_back(table->records(i));
        table->Release();
    }
    ~NormModel()
    {
        for (IKTBRecord *r : items)
            r->Release();
    }
};

QString digestText(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    quint8 digest[20];
    Sha1OfStream(digest, &buffer);
    QString text;
    for (quint8 b : digest)
        text += QLatin1Char('_') + QString::number(b);
    return text;
}

void BM_engine_normhash(benchmark::State &state)
{
    NormModel m;
    if (m.items.size() != size_t(kNormItems)) {
        state.SkipWithError("the model could not be built");
        return;
    }
    QString last;
    for (auto _ : state)
        for (IKTBRecord *item : m.items)
            CalcNormItemHash(item, last, nullptr, nullptr);
    TNormItemEntity entity;
    TKCE4NormHashUtils::BuildNormItemEntity(entity, m.items.back(), nullptr, nullptr, QStringLiteral("BudgetRate"), true);
    if (last.isEmpty() || last != digestText(TKWRZ1NormItemHashHandler::HashXML(entity)))
        state.SkipWithError("the hash is not the digest of the item's XML");
    state.counters["items"] = kNormItems;
}

// The digests alone, over the XML bytes of the same items.
void BM_sha1_normhash(benchmark::State &state)
{
    NormModel m;
    if (m.items.size() != size_t(kNormItems)) {
        state.SkipWithError("the model could not be built");
        return;
    }
    std::vector<QByteArray> texts;
    for (IKTBRecord *item : m.items) {
        TNormItemEntity entity;
        TKCE4NormHashUtils::BuildNormItemEntity(entity, item, nullptr, nullptr, QStringLiteral("BudgetRate"), true);
        texts.push_back(TKWRZ1NormItemHashHandler::HashXML(entity));
    }
    QString last;
    for (auto _ : state)
        for (const QByteArray &text : texts)
            last = digestText(text);
    QString expected;
    CalcNormItemHash(m.items.back(), expected, nullptr, nullptr);
    if (last != expected)
        state.SkipWithError("the digest differs from the hash text");
    state.counters["items"] = kNormItems;
}

BENCHMARK(BM_engine_grossrate)->Name("engine:grossrate")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_rebuilt_grossrate)->Name("rebuilt:grossrate")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_engine_normhash)->Name("engine:normhash")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_sha1_normhash)->Name("sha1:normhash")->Unit(benchmark::kMillisecond)
    ->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
