// The pricing road on the large generated file (20 unit projects, 50,000 bill items) against the
// engine loading the same 21 model files: unpacking and the project tree, the query of every
// unit, the template reply of thousands of elements read, the bill calculator and the zipped
// upload bodies, without network. Fixture: make bench writes build/fixtures/pricing/large.KCE5
// and its two replies.
//   engine:large           the reply as a real template is: each bill element's keys select a
//                          bounded share of the items (220 of 50,000), some ten thousand relations.
//   engine:large-allitems  every bill element's keys also select every item (the key "0"), so
//                          millions of relations and about a gigabyte of upload text.
//   compressor:large-allitems  the chosen compressor alone on the all-items case's body texts.
//   growth:allitems/N      the all-items case with the first 1/N of each kind's elements (N = 4,
//                          2, 1), one run each: the time per relation shows whether it stays linear.
// The first iteration of each case also checks, outside the timing, every figure the road
// computed (each result's value, unit index and share, the labour's cost, the bill relations of
// every element and the project's unit price) against the same figures worked out apart from the
// rows of the 21 models and the reply (kce5roadreference.h), and that its zipped bodies inflate
// to its body texts; and that the bodies are the job's documents as QJsonDocument writes them
// (only the relations' fresh ids differ): for the all-items case at a quarter of its elements
// (growth:allitems/4), and in whole only when KCE5_ROAD_CHECK_ALL is set, as that reference takes
// minutes; the first and the last run's upload body also by a scan of its relations, each the
// job's relation in its place, in every case. The realistic case's first iteration also keeps what the road read from the models
// (the project tree, and each unit's bill items, resources and norms), which must be what the
// peer's last timed run loaded.
#include "benchratio.h"
#include "kce5roadreference.h"

#include "calc/kcalculator.h"
#include "process/kdokce5file.h"
#include "process/kworkfolders.h"
#include "service/ktemplatefetch.h"
#include "service/kjsontext.h"
#include "service/kuploads.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "ktb/ktbhandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const QString kLarge = QStringLiteral(KMX_FIXTURE_DIR "/pricing/large.KCE5");
const QString kReply = QStringLiteral(KMX_FIXTURE_DIR "/pricing/large-reply.json");
const QString kReplyAllItems = QStringLiteral(KMX_FIXTURE_DIR "/pricing/large-reply-allitems.json");


QByteArray withoutFreshIds(const QByteArray &text)
{
    static const QRegularExpression id(QStringLiteral("\"bqindexid\":\"[0-9a-f-]{36}\""));
    return QString::fromUtf8(text).replace(id, QStringLiteral("\"bqindexid\":\"\"")).toUtf8();
}

// The same with each relation's id blanked in place, byte by byte: cheap on a gigabyte of text.
QByteArray &maskFreshIds(QByteArray &text)
{
    static const QByteArray key = QByteArrayLiteral("\"bqindexid\":\"");
    for (int at = text.indexOf(key); at >= 0; at = text.indexOf(key, at)) {
        at += key.size();
        for (int i = 0; i < 36 && at < text.size() && text[at] != '"'; ++i)
            text[at++] = '-';
    }
    return text;
}

// The body texts of the last road that kept them, for the compressor alone.
std::vector<QByteArray> &bodyTexts()
{
    static std::vector<QByteArray> texts;
    return texts;
}

// The bytes of the bodies that road uploaded.
qint64 &roadBodyBytes()
{
    static qint64 bytes = 0;
    return bytes;
}

// The rows of the models as both sides hold them, each unit's row led by the unit's id: a side
// that reads fewer models, one twice, or another value does not agree.
struct ModelRows {
    benchratio::Bag nodes, bills, resources, norms;

    void node(const QString &id, const QString &name, int type, double floorArea)
    {
        benchratio::Digest d;
        d.text(id.toStdString()).text(name.toStdString()).integer(type).exact(floorArea);
        nodes.add(d);
    }
    void bill(const QString &unit, const QString &code, const QString &measure, double quantity, double amount)
    {
        benchratio::Digest d;
        d.text(unit.toStdString()).text(code.toStdString()).text(measure.toStdString()).exact(quantity).exact(amount);
        bills.add(d);
    }
    void resource(const QString &unit, const QString &code, const QString &measure, double quantity, double rate)
    {
        benchratio::Digest d;
        d.text(unit.toStdString()).text(code.toStdString()).text(measure.toStdString()).exact(quantity).exact(rate);
        resources.add(d);
    }
    void norm(const QString &unit, int ownerKind, const QString &code, const QString &measure, double quantity)
    {
        benchratio::Digest d;
        d.text(unit.toStdString()).integer(ownerKind).text(code.toStdString()).text(measure.toStdString()).exact(quantity);
        norms.add(d);
    }
    void agree(const char *side) const
    {
        benchratio::agree(side, "models: project tree", nodes.hex());
        benchratio::agree(side, "models: bill items", bills.hex());
        benchratio::agree(side, "models: resources", resources.hex());
        benchratio::agree(side, "models: norms", norms.hex());
    }
};

// What the road read from the models into the job.
void addJobRows(const KThreadData &job, ModelRows &rows)
{
    for (const KKCEFileData *file : job.fileDatas)
        for (const KBidNodeData *node : file->bidNodes)
            rows.node(node->bidNodeId, node->nodeName, node->nodeType, node->floorArea);
    const KQueryKCEData &query = *job.queryData;
    const auto unitOf = [&query](const QString &uuid) {
        const KBidnodeRecord *unit = query.bidNodeRecords.value(uuid);
        return unit ? unit->bidNodeId : QStringLiteral("?");
    };
    for (const KBQItemRecord *b : query.billItems)
        rows.bill(unitOf(b->bidNodeUuid), b->code, b->unit, b->quantity, b->amount);
    for (const KResourceRecord *r : query.resources)
        rows.resource(unitOf(r->bidNodeUuid), r->code, r->unit, r->quantity, r->marketRate);
    for (const KNormalItemRecord *n : query.normItems)
        rows.norm(unitOf(n->bidNodeUuid), n->ownerKind, n->code, n->unit, n->quantity);
}

// What one loaded model holds of those rows: the bid model's project tree, or the unit's tables
// (a unit model is named by its node's id, KCE_<id>.KTB). Invalid numbers read as 0, as the
// road reads them.
void addModelRows(const QString &file, const KTBModel &model, ModelRows &rows)
{
    const QString db = QStringLiteral("BusinessDB");
    const auto number = [](const KTBRecord &r, int field) { return r.isInvalidOf(field) ? 0.0 : r.asFloatOf(field); };
    if (file.compare(QLatin1String("Bid.KTB"), Qt::CaseInsensitive) == 0) {
        const KTBTable t = model.findTable(db, QStringLiteral("BidNode"));
        const int id = t.fieldIndex(QStringLiteral("BidNodeID")), name = t.fieldIndex(QStringLiteral("NodeName")),
                  type = t.fieldIndex(QStringLiteral("NodeType")), area = t.fieldIndex(QStringLiteral("FloorArea"));
        for (int i = 0; i < t.recordCount(); ++i) {
            const KTBRecord r = t.records(i);
            rows.node(r.asStringOf(id), r.asStringOf(name), int(r.asInt64Of(type)), number(r, area));
        }
        return;
    }
    const QString unit = file.mid(4, file.size() - 8);
    const KTBTable bills = model.findTable(db, QStringLiteral("FBFX:BQItem"));
    const int code = bills.fieldIndex(QStringLiteral("Code")), addiCode = bills.fieldIndex(QStringLiteral("AddiCode")),
              measure = bills.fieldIndex(QStringLiteral("Unit")), quantity = bills.fieldIndex(QStringLiteral("Quantity")),
              amount = bills.fieldIndex(QStringLiteral("Amount"));
    for (int i = 0; i < bills.recordCount(); ++i) {
        const KTBRecord r = bills.records(i);
        // A bill's additional code leads its code.
        const QString prefix = addiCode >= 0 && !r.isNullOf(addiCode) ? r.asStringOf(addiCode) : QString();
        rows.bill(unit, prefix + r.asStringOf(code), r.asStringOf(measure), r.asFloatOf(quantity), r.asFloatOf(amount));
    }
    const KTBTable resources = model.findTable(db, QStringLiteral("Resource"));
    const int resCode = resources.fieldIndex(QStringLiteral("Code")), resUnit = resources.fieldIndex(QStringLiteral("Unit")),
              resQuantity = resources.fieldIndex(QStringLiteral("Quantity")),
              rate = resources.fieldIndex(QStringLiteral("MarketRate"));
    for (int i = 0; i < resources.recordCount(); ++i) {
        const KTBRecord r = resources.records(i);
        rows.resource(unit, r.asStringOf(resCode), r.asStringOf(resUnit), number(r, resQuantity), number(r, rate));
    }
    for (const auto &kind : {std::make_pair("FBFX:NormItem", 1), std::make_pair("CSXM:NormItem", 2)}) {
        const KTBTable norms = model.findTable(db, QString::fromLatin1(kind.first));
        const int normCode = norms.fieldIndex(QStringLiteral("Code")), normUnit = norms.fieldIndex(QStringLiteral("Unit")),
                  normQuantity = norms.fieldIndex(QStringLiteral("Quantity"));
        for (int i = 0; i < norms.recordCount(); ++i) {
            const KTBRecord r = norms.records(i);
            rows.norm(unit, kind.second, r.asStringOf(normCode), r.asStringOf(normUnit), number(r, normQuantity));
        }
    }
}

// The 21 models of the large file, unpacked once, outside any timing, for the peer and the
// reference.
const QString &unpackedModels()
{
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/kce5-road-bench-models");
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
        KDoKCE5File worker({kLarge});
        worker.slot_openKCE5File();
        QDir(path).removeRecursively();
        QDir().rename(kce5::fileWorkFolder(worker.tempDir(), 0), path);
        return path;
    }();
    return folder;
}

const roadref::Rows &referenceRows()
{
    static const roadref::Rows rows = roadref::readModels(unpackedModels());
    return rows;
}

// The road's figures in the reference's terms: its results, its relations by element, its unit
// price and bill versions.
roadref::Figures roadFigures(const KThreadData &job)
{
    roadref::Figures f;
    const KMatchResult &m = *job.matchResult;
    for (const KMatchResultChildRecord *r : m.results) {
        const auto slot = f.results.emplace(roadref::resultKey(r->modeltype, r->pbselementcode, r->pbselementname, r->measurecode),
                                            roadref::resultFigures(r->measurevalue, r->unitindex, r->percent, r->othervalue1,
                                                                   r->othervalue2));
        if (!slot.second)
            slot.first->second = "<twice>";
    }
    QHash<QString, std::pair<long long, unsigned long long> *> elementOf;
    for (auto kind = job.templates.cbegin(); kind != job.templates.cend(); ++kind)
        for (const KSingleTemplateData *t : kind.value())
            for (const KPbElementRecord *e : t->elements)
                elementOf.insert(e->pbselementid,
                                 &f.relations.byElement[std::to_string(kind.key()) + " " + e->pbselementcode.toStdString()]);
    const KQueryKCEData &q = *job.queryData;
    QHash<QString, unsigned long long> itemOf;
    for (const KBQItemRecord *b : q.billItems) {
        const KBidnodeRecord *unit = q.bidNodeRecords.value(b->bidNodeUuid);
        itemOf.insert(b->uuid, roadref::itemDigest(unit ? unit->bidNodeId : QStringLiteral("?"), b->code));
    }
    for (const KMatchBQRelationRecord *r : m.bqRelations) {
        auto *slot = elementOf.value(r->mciprojpbselementid);
        f.relations.add(slot ? *slot : f.relations.byElement["<no element>"], itemOf.value(r->bqItemUuid, 0));
    }
    f.unitPrice = m.unitprice;
    f.versions = m.bqversion.toStdString();
    return f;
}

// "" when each zipped body inflates to its text, byte for byte (with freshIds, but for the
// relations' ids, made afresh by every writing), else which does not.
std::string inflateFaults(const std::vector<QByteArray> &zipped, const std::vector<QByteArray> &texts, bool freshIds = false)
{
    for (size_t i = 0; i < zipped.size(); ++i) {
        // qUncompress takes the size first.
        const int size = texts[i].size();
        QByteArray framed(4, '\0');
        for (int b = 0; b < 4; ++b)
            framed[b] = char((size >> (24 - 8 * b)) & 0xff);
        QByteArray inflated = qUncompress(framed + zipped[i]);
        bool same;
        if (freshIds) {
            QByteArray text = texts[i];
            same = maskFreshIds(inflated) == maskFreshIds(text);
        } else {
            same = inflated == texts[i];
        }
        if (!same)
            return "the compressed body " + std::to_string(i) + " does not inflate to its text";
    }
    return std::string();
}

// "" when the body's table of relations holds the job's relations, each in its place: a fresh id
// of its own, its item and its element; else the first that is not. A scan of the text, cheap
// enough for every body of millions of relations, the last as the first.
std::string relationFaults(const QByteArray &text, const QList<KMatchBQRelationRecord *> &relations)
{
    const QByteArray idKey = "{\"bqindexid\":\"", itemKey = "\",\"bqitemid\":\"", elementKey = "\",\"mciprojpbselementid\":\"";
    int at = text.indexOf(idKey);
    QByteArray previous;
    int row = 0;
    for (const KMatchBQRelationRecord *r : relations) {
        if (!r)
            continue;
        const std::string which = "relation " + std::to_string(row) + " of the body";
        if (at < 0)
            return which + " is missing";
        at += idKey.size();
        const int idEnd = text.indexOf('"', at);
        const QByteArray id = text.mid(at, idEnd - at);
        if (id.size() != 36 || id == previous)
            return which + " has no fresh id of its own";
        previous = id;
        const QByteArray item = itemKey + r->bqItemUuid.toUtf8() + elementKey + r->mciprojpbselementid.toUtf8() + "\"}";
        if (text.mid(idEnd, item.size()) != item)
            return which + " is not its item and element";
        at = text.indexOf(idKey, idEnd + item.size());
        ++row;
    }
    return at < 0 ? std::string() : "the body holds a relation more than the job";
}

// False when a body is not its document's text.
bool sameAsDocuments(KMatchingCalcResults &results, KUploadDatas &project)
{
    return withoutFreshIds(results.body(false)) ==
               withoutFreshIds(QJsonDocument(results.document()).toJson(QJsonDocument::Compact)) &&
           project.body(false) == QJsonDocument(project.document()).toJson(QJsonDocument::Compact);
}

// The reply with the first 1/share of each kind's elements (the total element first).
QJsonObject shareOf(const QJsonObject &reply, int share)
{
    if (share <= 1)
        return reply;
    QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    for (const QString &kind : data.keys()) {
        QJsonObject models = data.value(kind).toObject();
        for (const QString &id : models.keys()) {
            QJsonObject model = models.value(id).toObject();
            const QJsonArray all = model.value(QStringLiteral("pbselement")).toArray();
            QJsonArray kept;
            for (int i = 0; i < (all.size() + share - 1) / share; ++i)
                kept.append(all.at(i));
            model.insert(QStringLiteral("pbselement"), kept);
            models.insert(id, model);
        }
        data.insert(kind, models);
    }
    QJsonObject out = reply;
    out.insert(QStringLiteral("Data"), data);
    return out;
}

// Every case's first iteration checks the road's figures against the reference's for the same
// reply (named by the case); checkDocuments also checks its bodies against its documents.
void road(benchmark::State &state, const QString &replyPath, const char *name, bool checkDocuments, bool keepTexts,
          int share = 1, bool checkRows = false)
{
    const std::string caseName = std::string(name) + ": figures";
    // No request leaves the process: the upload-flag check goes to a closed port and its reply
    // is never waited for.
    g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
    QFile replyFile(replyPath);
    if (!replyFile.open(QIODevice::ReadOnly)) {
        state.SkipWithError("make bench writes the large fixture");
        return;
    }
    const QJsonObject reply = shareOf(QJsonDocument::fromJson(replyFile.readAll()).object(), share);
    qint64 bodyBytes = 0, results = 0, relations = 0;
    bool checkFigures = true, checkRelations = true;
    benchmark::IterationCount runsLeft = state.max_iterations;
    // The timed share of the runs, for the time per relation.
    using Clock = std::chrono::steady_clock;
    Clock::duration timed{};
    for (auto _ : state) {
        Clock::time_point since = Clock::now();
        auto worker = std::make_unique<KDoKCE5File>(QStringList{kLarge});
        const QString uuid = worker->uuid();
        KThreadData *job = g_pMapThreadData->value(uuid);
        worker->slot_openKCE5File();
        for (KKCEFileData *file : job->fileDatas)
            for (KBidNodeData *node : file->bidNodes)
                node->checked = node->nodeType == 2;
        worker->slot_nextGetQueryData(uuid);
        if (checkRows) {
            timed += Clock::now() - since;
            state.PauseTiming();
            ModelRows rows;
            addJobRows(*job, rows);
            rows.agree("engine");
            checkRows = false;
            state.ResumeTiming();
            since = Clock::now();
        }
        QList<KBidnodeRecord *> nodes = job->queryData->bidNodeRecords.values();
        ktemplate::applyMatch(reply, nodes, 1);
        for (const auto &kind : ktemplate::readData(reply, true)) {
            for (auto t = kind.second->cbegin(); t != kind.second->cend(); ++t)
                job->templates[kind.first].insert(t.key(), t.value());
            delete kind.second;
        }
        job->matchResult->floorarea = 50000;
        std::unique_ptr<KCalculator>(createCalculator(uuid))->run();
        KMatchingCalcResults matched(uuid);
        KUploadDatas project(uuid, kwebreq::NoRequest());
        std::vector<QByteArray> zipped{matched.body(), project.body()};
        bodyBytes = zipped[0].size() + zipped[1].size();
        results = job->matchResult->results.size();
        relations = job->matchResult->bqRelations.size();
        if (checkFigures) {
            timed += Clock::now() - since;
            state.PauseTiming();
            const roadref::Figures reference(roadref::Work(referenceRows(), roadref::readReply(reply), 50000).figures());
            benchratio::agree("engine", caseName, roadref::compare(roadFigures(*job), reference));
            benchratio::expect(caseName, roadref::agreed(reference));
            const std::string inflated = inflateFaults(zipped, {matched.body(false), project.body(false)}, true);
            if (!inflated.empty()) {
                state.SkipWithError(inflated.c_str());
                return;
            }
            if (checkDocuments && !sameAsDocuments(matched, project)) {
                state.SkipWithError("an upload body is not its document");
                return;
            }
            checkFigures = false;
            state.ResumeTiming();
            since = Clock::now();
        }
        // The first and the last timed run's relations in the body, every one.
        const bool lastRun = --runsLeft == 0;
        if (checkRelations || lastRun) {
            timed += Clock::now() - since;
            state.PauseTiming();
            const std::string wrong = relationFaults(matched.body(false), job->matchResult->bqRelations);
            checkRelations = false;
            state.ResumeTiming();
            since = Clock::now();
            if (!wrong.empty()) {
                state.SkipWithError(wrong.c_str());
                return;
            }
        }
        zipped.clear();
        if (keepTexts) {
            timed += Clock::now() - since;
            state.PauseTiming();
            bodyTexts() = {matched.body(false), project.body(false)};
            roadBodyBytes() = bodyBytes;
            keepTexts = false;
            state.ResumeTiming();
            since = Clock::now();
        }
        const QString folder = worker->tempDir();
        worker.reset();
        QCoreApplication::processEvents();
        g_pMapThreadData->remove(uuid);
        delete job;
        DeleteTempDir(folder);
        g_lstBQNormal.clear();
        timed += Clock::now() - since;
    }
    state.counters["upload_bytes"] = double(bodyBytes);
    state.counters["results"] = double(results);
    state.counters["relations"] = double(relations);
    if (relations > 0 && state.iterations() > 0)
        state.counters["us_per_relation"] =
            std::chrono::duration<double, std::micro>(timed).count() / double(state.iterations()) / double(relations);
}

void load(benchmark::State &state)
{
    const QString &folder = unpackedModels();
    const QStringList models = QDir(folder).entryList({QStringLiteral("*.KTB")}, QDir::Files);
    if (models.size() != 21) {
        state.SkipWithError("the large fixture has not 21 models");
        return;
    }
    // The last timed run's models are what the check compares, each looked at with the timing
    // paused before it is freed as in every run.
    ModelRows rows;
    benchmark::IterationCount left = state.max_iterations;
    for (auto _ : state) {
        const bool last = --left == 0;
        for (const QString &name : models) {
            KTBModel model;
            getKTBModel(model, QDir(folder).filePath(name));
            benchmark::DoNotOptimize(model.intf());
            if (last) {
                state.PauseTiming();
                addModelRows(name, model, rows);
                state.ResumeTiming();
            }
        }
    }
    rows.agree("loadfiles");
}

void compressAlone(benchmark::State &state)
{
    if (bodyTexts().empty()) {
        state.SkipWithError("the all-items road kept no texts");
        return;
    }
    qint64 bytes = 0;
    // Each body's stream of the last timed run, kept in its slot.
    std::vector<QByteArray> zipped(bodyTexts().size());
    for (auto _ : state) {
        bytes = 0;
        for (size_t i = 0; i < zipped.size(); ++i) {
            zipped[i] = kce5::zipText(bodyTexts()[i]);
            bytes += zipped[i].size();
        }
    }
    state.counters["upload_bytes"] = double(bytes);
    const std::string inflated = inflateFaults(zipped, bodyTexts());
    if (!inflated.empty()) {
        state.SkipWithError(inflated.c_str());
        return;
    }
    // Only the relations' fresh ids differ from the road's texts: the sizes stay close.
    if (std::abs(bytes - roadBodyBytes()) > roadBodyBytes() / 100)
        state.SkipWithError("the compressed texts are not the size of the road's bodies");
}

} // namespace

BENCHMARK_CAPTURE(road, realistic, kReply, "large", true, false, 1, true)->Name("engine:large")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(load)->Name("loadfiles:models")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(road, allitems, kReplyAllItems, "large-allitems", qEnvironmentVariableIsSet("KCE5_ROAD_CHECK_ALL"), true)
    ->Name("engine:large-allitems")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(compressAlone)->Name("compressor:large-allitems")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(road, quarter, kReplyAllItems, "growth:allitems/4", true, false, 4)->Name("growth:allitems/4")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(road, half, kReplyAllItems, "growth:allitems/2", false, false, 2)->Name("growth:allitems/2")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(road, whole, kReplyAllItems, "growth:allitems/1", false, false, 1)->Name("growth:allitems/1")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // The application ends with main, before the static objects: a function's static one would
    // outlive Qt's per-thread storage (the collator of locale-aware comparisons) and finish the
    // main thread's data after that storage is gone.
    int qtArgc = 1;
    char name[] = "bench_kce5_road";
    char *qtArgv[] = {name, nullptr};
    QCoreApplication application(qtArgc, qtArgv);
    benchratio::pairAlso("models", "large");
    benchratio::pairAlso("models", "large-allitems");
    return benchratio::main(argc, argv);
}
