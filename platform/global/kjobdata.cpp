// Job data, index records, match results and templates: constructors, the remark tests and the
// release of everything a job holds, each object once.
#include "kglobalfuncs.h"
#include "kindexrecords.h"
#include "kjobdata.h"
#include "kmatchresult.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// What a release deletes, each object once however often it was listed: each object marks
// itself listed, so the hundreds of thousands of records of a large job need neither a hash set
// nor a sort.
struct Owned {
    // Holds plain pointers, so each listed object must stay alive until release() runs.
    std::vector<KJobObject *> objects;
    // Reads the object's flag, so null must be filtered out by the caller and nothing may be
    // deleted while parts are still being collected.
    void insert(KJobObject *object)
    {
        if (object->releaseListed)
            return;
        // The mark is never reset: an object belongs to the first release that lists it, and a
        // later insert() into another list does nothing.
        object->releaseListed = true;
        objects.push_back(object);
    }
    // Scans the whole list. The object keeps its mark.
    void remove(KJobObject *object) { objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end()); }
};

// Moves the values of a hash of owned pointers into the list and empties the hash.
template <class K, class T>
void collect(QHash<K, T *> &hash, Owned &owned)
{
    for (T *value : qAsConst(hash))
        if (value)
            owned.insert(value);
    // Emptied while the objects still live, so the holder's own destructor later finds nothing
    // here to free.
    hash.clear();
}

template <class K, class T>
void collect(KOrderedHash<K, T *> &hash, Owned &owned)
{
    for (T *value : qAsConst(hash))
        if (value)
            owned.insert(value);
    hash.clear();
}

template <class T>
void collect(QList<T *> &list, Owned &owned)
{
    for (T *value : qAsConst(list))
        if (value)
            owned.insert(value);
    list.clear();
}

// Nodes go in before their file, and release() deletes in that order; the file's destructor then
// meets an empty bidNodes.
void collect(KKCEFileData *file, Owned &owned)
{
    collect(file->bidNodes, owned);
    owned.insert(file);
}

void collect(KQueryKCEData *query, Owned &owned)
{
    collect(query->bidNodeRecords, owned);
    collect(query->billItems, owned);
    collect(query->billItemTitles, owned);
    collect(query->normItems, owned);
    collect(query->normItemTitles, owned);
    collect(query->lmmDetails, owned);
    collect(query->resources, owned);
    // These records were already listed through resources, so insert() skips them and this call in
    // effect only empties the hash.
    collect(query->labourResources, owned);
    collect(query->summaries, owned);
    collect(query->measureItems, owned);
    collect(query->indexInfos, owned);
    // The container lists itself too, which suits the job's release; its own destructor has to
    // take itself out again.
    owned.insert(query);
}

void collect(KSingleTemplateData *tpl, Owned &owned)
{
    collect(tpl->elements, owned);
    collect(tpl->modelDetailList, owned);
    // The values are containers themselves: each inner one is collected and emptied before the
    // outer one is cleared.
    for (auto it = tpl->modelDetails.begin(); it != tpl->modelDetails.end(); ++it)
        collect(it.value(), owned);
    tpl->modelDetails.clear();
    owned.insert(tpl);
}

void collect(KMatchResult *result, Owned &owned)
{
    collect(result->results, owned);
    collect(result->bqRelations, owned);
    owned.insert(result);
}

// Deletes what was collected: the containers are empty by now, so none frees anything twice.
void release(Owned &owned)
{
    // The list is moved out first, so owned is already empty when the destructors start to run.
    std::vector<KJobObject *> all = std::exchange(owned.objects, std::vector<KJobObject *>());
    for (KJobObject *object : all)
        delete object;
}

// "IsTrade:n" / "FBFX:n": the number after the one ":", 0 for any other remark.
int remarkNumber(const QString &remark, const QLatin1String &key)
{
    // "FBFX:3" and "FBFX: 3" give 3. "FBFX" (one part), "FBFX:3:1" (three parts) and "FBFX:x" (no
    // number) give 0. The key must match exactly, including case.
    const QStringList parts = remark.split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[0] != key)
        return 0;
    return parts[1].trimmed().toInt();
}

} // namespace

// release() deletes through KJobObject pointers, so this destructor must stay virtual for the
// derived ones to run.
KJobObject::~KJobObject() = default;

KBidNodeData::KBidNodeData() {}
KBidNodeData::~KBidNodeData() = default;

KKCEFileData::KKCEFileData() {}

QList<KBidNodeData *> KKCEFileData::nodesInFileOrder() const
{
    QList<KBidNodeData *> nodes;
    for (KBidNodeData *node : bidNodes)
        if (node)
            nodes.append(node);
    // With equal record ids, "9" comes before "10" by value, and a numeric id comes before a text
    // id such as "A1". Ids of equal value, such as "07" and "7", fall through to the text
    // comparison.
    std::sort(nodes.begin(), nodes.end(), [](const KBidNodeData *a, const KBidNodeData *b) {
        if (a->recordId != b->recordId)
            return a->recordId < b->recordId;
        bool aNumber = false, bNumber = false;
        const qlonglong x = a->bidNodeId.toLongLong(&aNumber), y = b->bidNodeId.toLongLong(&bNumber);
        if (aNumber && bNumber && x != y)
            return x < y;
        if (aNumber != bNumber)
            return aNumber;
        return a->bidNodeId < b->bidNodeId;
    });
    return nodes;
}

KKCEFileData::~KKCEFileData()
{
    Owned owned;
    collect(bidNodes, owned);
    release(owned);
}

KQueryKCEData::KQueryKCEData() {}

KQueryKCEData::~KQueryKCEData()
{
    Owned owned;
    collect(this, owned);
    // Without this, release() would delete the object whose destructor is running. When a job's
    // release deletes it, the mark is already set, so it was not listed here and nothing is
    // removed.
    owned.remove(this);
    release(owned);
}

KThreadData::KThreadData() : queryData(new KQueryKCEData), matchResult(new KMatchResult)
{
}

// Everything is collected first and deleted in one release at the end, so a part reachable by two
// ways is recognised by its mark while it is still alive.
KThreadData::~KThreadData()
{
    Owned owned;
    for (KKCEFileData *file : qAsConst(fileDatas))
        if (file)
            collect(file, owned);
    fileDatas.clear();
    if (queryData)
        collect(queryData, owned);
    for (auto kind = templates.begin(); kind != templates.end(); ++kind)
        for (KSingleTemplateData *tpl : qAsConst(kind.value()))
            if (tpl)
                collect(tpl, owned);
    templates.clear();
    if (matchResult)
        collect(matchResult, owned);
    queryData = nullptr;
    matchResult = nullptr;
    release(owned);
}

KKCEFileData *KThreadData::getKCEFileData(const QString &path) const
{
    // "C:\a\b" is looked up as "C:/a/b". Only the separators change, so the rest of the path must
    // equal the stored key, including case.
    QString key = path;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return fileDatas.value(key, nullptr);
}

KBidnodeRecord::KBidnodeRecord() {}
KBidnodeRecord::~KBidnodeRecord() = default;
KBQItemTitleRecord::KBQItemTitleRecord() {}
KBQItemTitleRecord::~KBQItemTitleRecord() = default;
KBQItemRecord::KBQItemRecord() {}
KBQItemRecord::~KBQItemRecord() = default;
KMeasureItemRecord::KMeasureItemRecord() : uuid(setCommonUuid()) {}
KMeasureItemRecord::~KMeasureItemRecord() = default;
KResourceRecord::KResourceRecord() {}
KResourceRecord::~KResourceRecord() = default;
KNormalItemRecord::KNormalItemRecord() {}
KNormalItemRecord::~KNormalItemRecord() = default;
KLMMDetailRecord::KLMMDetailRecord() {}
KLMMDetailRecord::~KLMMDetailRecord() = default;
KSummaryRecord::KSummaryRecord() {}
KSummaryRecord::~KSummaryRecord() = default;
KIndexInfo::KIndexInfo() {}
KIndexInfo::~KIndexInfo() = default;
KNormalItemTitleRecord::KNormalItemTitleRecord() {}
KNormalItemTitleRecord::~KNormalItemTitleRecord() = default;

KMatchResultChildRecord::KMatchResultChildRecord() {}
KMatchResultChildRecord::~KMatchResultChildRecord() = default;
KMatchBQRelationRecord::KMatchBQRelationRecord() {}
KMatchBQRelationRecord::~KMatchBQRelationRecord() = default;

KMatchResult::KMatchResult() {}

// Lists only its parts, not itself, so no remove() is needed.
KMatchResult::~KMatchResult()
{
    Owned owned;
    collect(results, owned);
    collect(bqRelations, owned);
    release(owned);
}

KPbElementRecord::KPbElementRecord() : pbselementid(setCommonUuid()) {}
KPbElementRecord::~KPbElementRecord() = default;

void KPbElementRecord::setRemark(const QString &text)
{
    remark = text;
}

// "IsTrade:1" is true; "IsTrade:0", an empty remark or another key is false. A remark carries one
// key, so this and hasDetail() are never both true.
bool KPbElementRecord::IsTrade() const
{
    return remarkNumber(remark, QLatin1String("IsTrade")) != 0;
}

bool KPbElementRecord::hasDetail() const
{
    return remarkNumber(remark, QLatin1String("FBFX")) != 0;
}

KKMXModelDetailRecord::KKMXModelDetailRecord() {}
KKMXModelDetailRecord::~KKMXModelDetailRecord() = default;

KSingleTemplateData::KSingleTemplateData() {}

KSingleTemplateData::~KSingleTemplateData()
{
    Owned owned;
    collect(this, owned);
    owned.remove(this);
    release(owned);
}
