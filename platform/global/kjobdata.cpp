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

// What a release deletes, each object once however often it was listed: sorted and made unique
// at the end, which for the hundreds of thousands of records of a large job costs far less than
// a hash set.
struct Owned {
    std::vector<QObject *> objects;
    void insert(QObject *object) { objects.push_back(object); }
    void remove(QObject *object) { objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end()); }
};

// Moves the values of a hash of owned pointers into the list and empties the hash.
template <class K, class T>
void collect(QHash<K, T *> &hash, Owned &owned)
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
    collect(query->labourResources, owned);
    collect(query->summaries, owned);
    collect(query->measureItems, owned);
    collect(query->indexInfos, owned);
    owned.insert(query);
}

void collect(KSingleTemplateData *tpl, Owned &owned)
{
    collect(tpl->elements, owned);
    collect(tpl->modelDetailList, owned);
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
    std::vector<QObject *> all = std::exchange(owned.objects, std::vector<QObject *>());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (QObject *object : all)
        delete object;
}

// "IsTrade:n" / "FBFX:n": the number after the one ":", 0 for any other remark.
int remarkNumber(const QString &remark, const QLatin1String &key)
{
    const QStringList parts = remark.split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[0] != key)
        return 0;
    return parts[1].trimmed().toInt();
}

} // namespace

KBidNodeData::KBidNodeData(QObject *parent) : QObject(parent) {}
KBidNodeData::~KBidNodeData() = default;

KKCEFileData::KKCEFileData(QObject *parent) : QObject(parent) {}

KKCEFileData::~KKCEFileData()
{
    Owned owned;
    collect(bidNodes, owned);
    release(owned);
}

KQueryKCEData::KQueryKCEData(QObject *parent) : QObject(parent) {}

KQueryKCEData::~KQueryKCEData()
{
    Owned owned;
    collect(this, owned);
    owned.remove(this);
    release(owned);
}

KThreadData::KThreadData(QObject *parent)
    : QObject(parent), queryData(new KQueryKCEData), matchResult(new KMatchResult)
{
}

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
    QString key = path;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return fileDatas.value(key, nullptr);
}

KBidnodeRecord::KBidnodeRecord(QObject *parent) : QObject(parent) {}
KBidnodeRecord::~KBidnodeRecord() = default;
KBQItemTitleRecord::KBQItemTitleRecord(QObject *parent) : QObject(parent) {}
KBQItemTitleRecord::~KBQItemTitleRecord() = default;
KBQItemRecord::KBQItemRecord(QObject *parent) : QObject(parent) {}
KBQItemRecord::~KBQItemRecord() = default;
KMeasureItemRecord::KMeasureItemRecord(QObject *parent) : QObject(parent), uuid(setCommonUuid()) {}
KMeasureItemRecord::~KMeasureItemRecord() = default;
KResourceRecord::KResourceRecord(QObject *parent) : QObject(parent) {}
KResourceRecord::~KResourceRecord() = default;
KNormalItemRecord::KNormalItemRecord(QObject *parent) : QObject(parent) {}
KNormalItemRecord::~KNormalItemRecord() = default;
KLMMDetailRecord::KLMMDetailRecord(QObject *parent) : QObject(parent) {}
KLMMDetailRecord::~KLMMDetailRecord() = default;
KSummaryRecord::KSummaryRecord(QObject *parent) : QObject(parent) {}
KSummaryRecord::~KSummaryRecord() = default;
KIndexInfo::KIndexInfo(QObject *parent) : QObject(parent) {}
KIndexInfo::~KIndexInfo() = default;
KNormalItemTitleRecord::KNormalItemTitleRecord(QObject *parent) : QObject(parent) {}
KNormalItemTitleRecord::~KNormalItemTitleRecord() = default;

KMatchResultChildRecord::KMatchResultChildRecord(QObject *parent) : QObject(parent) {}
KMatchResultChildRecord::~KMatchResultChildRecord() = default;
KMatchBQRelationRecord::KMatchBQRelationRecord(QObject *parent) : QObject(parent) {}
KMatchBQRelationRecord::~KMatchBQRelationRecord() = default;

KMatchResult::KMatchResult(QObject *parent) : QObject(parent) {}

KMatchResult::~KMatchResult()
{
    Owned owned;
    collect(results, owned);
    collect(bqRelations, owned);
    release(owned);
}

KPbElementRecord::KPbElementRecord(QObject *parent) : QObject(parent), pbselementid(setCommonUuid()) {}
KPbElementRecord::~KPbElementRecord() = default;

void KPbElementRecord::setRemark(const QString &text)
{
    remark = text;
}

bool KPbElementRecord::IsTrade() const
{
    return remarkNumber(remark, QLatin1String("IsTrade")) != 0;
}

bool KPbElementRecord::hasDetail() const
{
    return remarkNumber(remark, QLatin1String("FBFX")) != 0;
}

KKMXModelDetailRecord::KKMXModelDetailRecord(QObject *parent) : QObject(parent) {}
KKMXModelDetailRecord::~KKMXModelDetailRecord() = default;

KSingleTemplateData::KSingleTemplateData(QObject *parent) : QObject(parent) {}

KSingleTemplateData::~KSingleTemplateData()
{
    Owned owned;
    collect(this, owned);
    owned.remove(this);
    release(owned);
}
