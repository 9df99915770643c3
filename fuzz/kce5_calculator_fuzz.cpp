// The bill and norm calculators over a job like the generated sample (two units with bill items,
// titles, norms, labour rows, resources, summaries and index rows) with a template reply made
// from arbitrary bytes, read by the template step's reply reader; then the comparison norm
// calculation and the comparison index calculator over the same records.
#include "calc/kbillcalculator.h"
#include "calc/kcalnormal.h"
#include "calc/kcompareindexcalculator.h"
#include "calc/knormcalculator.h"
#include "service/ktemplatefetch.h"

#include "compare/kcomparedatasource.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace {

// Builds a synthetic job, applies the template reply parsed from the input, and runs the
// calculators over it. The first byte chooses the norm or bill calculator and whether the floor
// area is zero; the rest must parse as a JSON object. The records are built twice with fresh ids,
// once for the job and once for the comparison source, and the reply is read anew for each. Both
// builds append title ids to the global g_lstBQNormal, which has to be emptied before the next
// input.
template <class Hash>
auto *add(Hash &hash, const QString &bidNodeUuid)
{
    // The record type is taken from the hash's pointer value type; the value() call stands inside
    // decltype and is never executed. The hash key is the record's own uuid, which is what the
    // cross references between records hold.
    auto *r = new std::remove_pointer_t<decltype(hash.value(QString()))>;
    r->uuid = setCommonUuid();
    r->bidNodeUuid = bidNodeUuid;
    hash.insert(r->uuid, r);
    return r;
}

// Gives each of the two units a parent title with one child title, and hangs three bill items
// under the child. Each item brings one norm, one resource and one labour row, linked by uuid, so
// a record must exist before another can refer to it.
void fillQuery(KQueryKCEData *q, int estiType)
{
    for (int u = 0; u < 2; ++u) {
        auto *node = new KBidnodeRecord;
        node->uuid = setCommonUuid();
        node->normDbId = 12;
        node->bqEstiStyle = 3;
        node->estiType = estiType;
        node->tradeId = node->bqTradeId = 1;
        node->amount = 1000 * (u + 1);
        q->bidNodeRecords.insert(node->uuid, node);
        KBQItemTitleRecord *top = add(q->billItemTitles, node->uuid);
        top->rootSeq = u + 1;
        top->amount = node->amount;
        // Title ids go in parent before child, two per unit, so one call adds four.
        g_lstBQNormal.append(top->uuid);
        KBQItemTitleRecord *child = add(q->billItemTitles, node->uuid);
        child->parentTitleId = 1;
        child->parentTitleUuid = top->uuid;
        // The second unit's child title has amount 0 although its items carry amounts, which takes
        // the calculators through a zero total.
        child->amount = u ? 0 : 500;
        g_lstBQNormal.append(child->uuid);
        const char *codes[] = {"010101001001", "B040101001001", "01"};
        for (const char *code : codes) {
            KBQItemRecord *item = add(q->billItems, node->uuid);
            item->code = QString::fromLatin1(code);
            // Gives "010101001" for the first code and "B04010100" for the second, where the
            // letter takes one of the nine places. "01" is shorter than nine and stays whole.
            item->code9 = item->code.left(9);
            item->unit = u ? QStringLiteral("t") : QStringLiteral("m3");
            item->quantity = 10;
            item->amount = 100;
            q->bqItemsOfTitle[child->uuid].append(item->uuid);
            KNormalItemRecord *norm = add(q->normItems, node->uuid);
            norm->ownerKind = 1;
            norm->parentUuid = item->uuid;
            norm->dbId = QStringLiteral("12");
            norm->dbItemId = QStringLiteral("101");
            // Written in capitals while the first unit's items use "m3", so the units match only
            // if letter case is ignored.
            norm->unit = QStringLiteral("M3");
            norm->quantity = 2;
            norm->amount = 50;
            KResourceRecord *res = add(q->resources, node->uuid);
            res->dbId = QStringLiteral("12");
            res->code = QStringLiteral("04130001@1");
            res->unit = QStringLiteral("千块");
            res->detailQuantity = 3;
            KLMMDetailRecord *d = add(q->lmmDetails, node->uuid);
            d->normItemUuid = norm->uuid;
            d->resourceUuid = res->uuid;
            d->isLabour = true;
            d->quantity = 1;
            d->labourRate = 120;
        }
        KSummaryRecord *s = add(q->summaries, node->uuid);
        s->grossRateTypeId = QStringLiteral("1");
        s->amount = node->amount;
        KIndexInfo *info = add(q->indexInfos, node->uuid);
        info->indexInfoId = 1;
        // The thousands separator is deliberate input: a plain number conversion in the C locale
        // refuses this text.
        info->value = QStringLiteral("1,200.00");
        auto *title = new KNormalItemTitleRecord;
        title->uuid = setCommonUuid();
        title->bidNodeUuid = node->uuid;
        title->normItemTitleId = QStringLiteral("1");
        title->bidNodeId = QString::number(u);
        title->normAmount = node->amount;
        q->normItemTitles.insert(title->uuid, title);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)));
    // Returns before any record is allocated or any id reaches the global list, so the early exit
    // has nothing to undo.
    if (!doc.isObject())
        return 0;
    const bool norm = data[0] & 1;
    KThreadData job;
    job.uuid = QStringLiteral("fuzz-job");
    auto *file = new KKCEFileData;
    file->valuationType = norm ? 1 : 0;
    file->estiType = norm ? 2 : 1;
    job.fileDatas.insert(QStringLiteral("a"), file);
    fillQuery(job.queryData, file->estiType);
    // A zero floor area makes figures per square metre meet a zero divisor. A first byte of 3, for
    // example, gives the norm calculator with area 0.
    job.matchResult->floorarea = (data[0] & 2) ? 0 : 1200;
    QList<KBidnodeRecord *> nodes = job.queryData->bidNodeRecords.values();
    ktemplate::applyMatch(doc.object(), nodes, file->estiType);
    for (const auto &kind : ktemplate::readData(doc.object(), true)) {
        // "5" and "05" name one kind: the later template of an id replaces the earlier.
        auto &into = job.templates[kind.first];
        for (auto t = kind.second->cbegin(); t != kind.second->cend(); ++t) {
            // insert() would only overwrite the pointer, so the earlier template is deleted first.
            // For a new id value() gives null, and deleting null does nothing.
            delete into.value(t.key());
            into.insert(t.key(), t.value());
        }
        // Frees only the container; the templates it pointed to now belong to the job's table.
        delete kind.second;
    }
    // The casts give both branches one common type, which the conditional operator needs.
    std::unique_ptr<KCalculator> calc(norm ? static_cast<KCalculator *>(new KNormCalculator)
                                           : static_cast<KCalculator *>(new KBillCalculator));
    calc->setJob(job.uuid, &job);
    calc->run();
    // The comparison forms over the same records and reply.
    KCalNormal normal(job.uuid, &job);
    normal.calculate();
    {
        KCompareDataSource source;
        fillQuery(source.getQueryData(), file->estiType);
        source.getMatchResult()->floorarea = job.matchResult->floorarea;
        QList<KBidnodeRecord *> sourceNodes = source.getQueryData()->bidNodeRecords.values();
        ktemplate::applyMatch(doc.object(), sourceNodes, file->estiType);
        // The reply is parsed again because the templates of the first reading are already held by
        // the job; sharing them would give the same pointers two holders.
        for (const auto &kind : ktemplate::readData(doc.object(), true))
            source.addTemplate(kind.first, kind.second);
        KCompareIndexCalculator step(&source);
        step.getData();
    }
    // Left in place, the eight ids added by the two fills would pile up with each input and name
    // records of finished jobs.
    g_lstBQNormal.clear();
    return 0;
}
