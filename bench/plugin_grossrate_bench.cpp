// Scratch models of the pricing plug-in through the real engine. Gross rates: a full
// recalculation of 2,000 bill items over 20 gross-rate templates, whose details come from the
// function's cache of scratch models, beside the same recalculation with every bill item naming
// its template differently, so that each call builds its model anew. Norm hashes: the hash texts
// of 5,000 norm items with three resource lines each, beside SHA-1 alone over the XML bytes the
// hash digests. Outside the timing every bill item's detail and every norm item's hash of each
// side's last timed run is compared with the figures and hashes worked out apart.
#include "benchcostitems.h"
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
#include <QCryptographicHash>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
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

// Each bill item's detail by hand: bill item n names template t = (n - 1) % 20 + 1 at
// RGF = 1 + n / 3 (whole), CLF 4 and JXF 3: A = RGF * t; B = (A * 2 + CLF) at 50 %, A + 2;
// C = JXF; D = A + B + C at 10 %; summed by rate type: 1 holds A, 2 holds B + C = A + 5, 3 holds D.
std::string expectedGrossRates()
{
    benchratio::Digest digest;
    digest.integer(kBillItems);
    for (int n = 1; n <= kBillItems; ++n) {
        const long long a = (1 + n / 3) * ((n - 1) % kTemplates + 1);
        digest.integer(3).integer(1).fixed(double(a), 6).integer(2).fixed(double(a + 5), 6).integer(3).fixed(double(2 * a + 5) / 10, 6);
    }
    return digest.hex();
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
    // Every bill item's detail as the last timed recalculation left it.
    IKTBTable *items = tableOf(model, "BQItem");
    benchratio::Digest digest;
    digest.integer(items->recordCount());
    for (int i = 0; i < items->recordCount(); ++i) {
        IKTBRecord *item = items->records(i);
        // Read by the text's layout, apart from the plug-in's reader.
        const benchcostitems::Items detail = benchcostitems::items(CostTextBytes(item->asString(QStringLiteral("GrossRateDetail"))));
        item->Release();
        digest.integer(static_cast<long long>(detail.size()));
        for (const auto &part : detail)
            digest.integer(part.first).fixed(part.second, 6);
    }
    items->Release();
    benchratio::agree(sharedNames ? "engine" : "rebuilt", "grossrate", digest.hex());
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

std::string hashesDigest(const std::vector<QString> &hashes)
{
    benchratio::Digest digest;
    digest.integer(static_cast<long long>(hashes.size()));
    for (const QString &h : hashes)
        digest.text(h.toStdString());
    return digest.hex();
}

// Each norm item's hash worked out apart: its lines (line j, from 0, belongs to item
// 1 + (j + 1) / 3 and takes resource [1, 5, 9, 13, 17, 2, 6, 10, 14, 18, 3][j % 11] at the usage
// [0.5, 1.25, 3][j % 3] with 2 % wastage, to two decimals) written as the hash writes them, in
// the order of their root codes, and SHA-1 of that text by Qt's own digest.
std::string expectedHashes()
{
    static const int kResources[] = {1, 5, 9, 13, 17, 2, 6, 10, 14, 18, 3};
    static const char *const kUsages[] = {"0.51", "1.28", "3.06"}; // 0.51, 1.275 and 3.06 to cents
    std::vector<std::vector<std::string>> lines(size_t(kNormItems) + 1);
    for (int j = 0; j < kNormItems * 3 - 1; ++j) {
        const int r = kResources[j % 11];
        char text[160];
        // The resource's budget rate is 1 + r / 2; its cost type cycles 1, 2, 3.
        std::snprintf(text, sizeof text, "<LMMDetail RootCode=\"R%03d\" Usage=\"%s\" CostType=\"%d\" BudgetRate=\"%s\"/>", r,
                      kUsages[j % 3], (r - 1) % 3 + 1, QString::number(1 + r / 2.0).toLatin1().constData());
        lines[size_t(1 + (j + 1) / 3)].push_back(text);
    }
    std::vector<QString> hashes;
    for (int n = 1; n <= kNormItems; ++n) {
        std::vector<std::string> &item = lines[size_t(n)];
        std::sort(item.begin(), item.end());
        QByteArray xml = "<NormItem>";
        for (const std::string &line : item)
            xml += line.c_str();
        xml += "</NormItem>";
        QString text;
        for (const char b : QCryptographicHash::hash(xml, QCryptographicHash::Sha1))
            text += QLatin1Char('_') + QString::number(quint8(b));
        hashes.push_back(text);
    }
    return hashesDigest(hashes);
}

void BM_engine_normhash(benchmark::State &state)
{
    NormModel m;
    if (m.items.size() != size_t(kNormItems)) {
        state.SkipWithError("the model could not be built");
        return;
    }
    // Each item's hash text, kept in its slot by the timed loop for the check.
    std::vector<QString> hashes(m.items.size());
    for (auto _ : state)
        for (size_t i = 0; i < m.items.size(); ++i)
            CalcNormItemHash(m.items[i], hashes[i], nullptr, nullptr);
    benchratio::agree("engine", "normhash", hashesDigest(hashes));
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
    std::vector<QString> hashes(texts.size());
    for (auto _ : state)
        for (size_t i = 0; i < texts.size(); ++i)
            hashes[i] = digestText(texts[i]);
    benchratio::agree("sha1", "normhash", hashesDigest(hashes));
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
    benchratio::expect("grossrate", expectedGrossRates());
    benchratio::expect("normhash", expectedHashes());
    return benchratio::main(argc, argv);
}
