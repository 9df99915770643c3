#include "krtdatawithrecordgroup.h"
#include "krtconsts.h"
#include "krtdatamessages.h"
#include "krtdatasource.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtgroup.h"
#include "krttable.h"
#include <QHash>
#include <algorithm>

namespace {

[[noreturn]] void sortBadField(const char *message, const QString &name)
{
    krtErrorFmt(krtconst::message(message), name);
}

int sortCompareInts(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool sortEndsWithWord(const QString &item, const QString &word) { return item.endsWith(word, Qt::CaseInsensitive); }

// An ID at its full width: unsigned fields compare unsigned, every other number signed.
struct KRTTreeId {
    uint64_t bits = 0;
    bool isUnsigned = false;
    bool operator==(const KRTTreeId &o) const { return bits == o.bits; }
    bool operator<(const KRTTreeId &o) const
    {
        return isUnsigned ? bits < o.bits : int64_t(bits) < int64_t(o.bits);
    }
};

bool sortIsNumericId(KRTDataType type)
{
    return type == rdtInteger || type == rdtFloat || type == rdtInt64 || type == rdtUInt64;
}

KRTTreeId sortTreeIdOf(CKRTDataWithRecord *record, CKRTFieldSchema *field)
{
    KRTTreeId id;
    id.isUnsigned = field->dataType() == rdtUInt64;
    id.bits = id.isUnsigned ? record->asUInt64(field) : uint64_t(record->asInt64(field));
    return id;
}

} // namespace

CKRTDataWithRecordGroup::CKRTDataWithRecordGroup(CKRTTable *table, const QString &sortText)
{
    if (!sortText.isEmpty())
        parse(table, sortText);
    if (!m_sortKeys.empty())
        m_sortMode = smKeys;
}

CKRTDataWithRecordGroup::~CKRTDataWithRecordGroup() = default;

void CKRTDataWithRecordGroup::parse(CKRTTable *table, const QString &sortText)
{
    if (sortText.trimmed().isEmpty())
        krtError(krtconst::message(krtdatamsg::msgSortFieldEmpty));
    CKRTDataSource *source = table->requireDataSource();
    const QStringList pieces = sortText.split(QLatin1Char(';'));
    QStringList items;
    for (int i = 0; i + 1 < pieces.size(); ++i)
        items.append(pieces[i].trimmed());
    // Only the last piece may name the tree's ID and parent ID.
    const QString last = pieces.last().trimmed();
    if (!last.isEmpty()) {
        const int eq = last.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            m_idFieldName = last.left(eq).trimmed();
            m_parentIdFieldName = last.mid(eq + 1).trimmed();
        } else {
            items.append(last);
        }
    }
    for (const QString &item : items) {
        QString name = item;
        bool ascending = true;
        if (sortEndsWithWord(item, QStringLiteral(" ASC"))) {
            name = item.left(item.size() - 4).trimmed();
        } else if (sortEndsWithWord(item, QStringLiteral(" DESC"))) {
            name = item.left(item.size() - 5).trimmed();
            ascending = false;
        }
        CKRTFieldSchema *field = source->fieldSchemasByNameObj(name);
        if (!field)
            sortBadField(krtdatamsg::msgSortFieldInvalid, name);
        if (field->dataType() == rdtDefault)
            sortBadField(krtdatamsg::msgSortFieldBlob, name);
        m_sortKeys.emplace_back(field, ascending);
    }
    // The tree needs both fields; a name the source lacks is refused now rather than ignored.
    for (const QString &name : {m_idFieldName, m_parentIdFieldName})
        if (!name.isEmpty() && !source->fieldSchemasByNameObj(name))
            sortBadField(krtdatamsg::msgSortFieldInvalid, name);
}

void CKRTDataWithRecordGroup::addRecord(CKRTDataWithRecord *record) { m_records.append(record); }

void CKRTDataWithRecordGroup::sortRecords(std::vector<CKRTDataWithRecord *> &records)
{
    krtMergeSort(records, [this](CKRTDataWithRecord *a, CKRTDataWithRecord *b) { return compare(a, b); });
}

void CKRTDataWithRecordGroup::sortByRecordNo()
{
    m_sortMode = smRecordNo;
    std::vector<CKRTDataWithRecord *> records(m_records.begin(), m_records.end());
    sortRecords(records);
    for (size_t i = 0; i < records.size(); ++i)
        m_records[int(i)] = records[i];
}

int CKRTDataWithRecordGroup::compare(CKRTDataWithRecord *a, CKRTDataWithRecord *b)
{
    switch (m_sortMode) {
    case smRecordNo: {
        const int na = a->recordObj() ? a->recordObj()->recordNo() : -1;
        const int nb = b->recordObj() ? b->recordObj()->recordNo() : -1;
        return sortCompareInts(na, nb);
    }
    case smTree: return compareTree(a, b);
    default: break;
    }
    for (const SortKey &key : m_sortKeys) {
        CKRTRecord *ra = a->recordObj();
        CKRTRecord *rb = b->recordObj();
        // A record with data without a record goes first.
        const int r = ra && rb ? compareRecordValues(ra, rb, key.first) : sortCompareInts(ra != nullptr, rb != nullptr);
        if (r != 0)
            return key.second ? r : -r;
    }
    if (m_sortMode == smIds)
        m_duplicateIds = true;
    return 0;
}

void CKRTDataWithRecordGroup::sort()
{
    if (!m_sortKeys.empty()) {
        if (m_records.count() <= 1)
            return;
        m_sortMode = smKeys;
        std::vector<CKRTDataWithRecord *> records(m_records.begin(), m_records.end());
        sortRecords(records);
        for (size_t i = 0; i < records.size(); ++i)
            m_records[int(i)] = records[i];
    }
    if (m_idFieldName.isEmpty() || m_parentIdFieldName.isEmpty())
        return;
    for (int i = 0; i < m_records.count(); ++i)
        m_records[i]->setSequenceNo(i + 1);
    buildTree();
}

void CKRTDataWithRecordGroup::buildTree()
{
    const int n = m_records.count();
    if (n < 2 || !m_records[0]->tableObj())
        return;
    CKRTDataSource *source = m_records[0]->tableObj()->requireDataSource();
    CKRTFieldSchema *idField = source->fieldSchemasByNameObj(m_idFieldName);
    CKRTFieldSchema *pidField = source->fieldSchemasByNameObj(m_parentIdFieldName);
    if (!idField)
        sortBadField(krtdatamsg::msgSortFieldInvalid, m_idFieldName);
    if (!pidField)
        sortBadField(krtdatamsg::msgSortFieldInvalid, m_parentIdFieldName);
    const KRTDataType idType = idField->dataType();
    const bool numeric = sortIsNumericId(idType);
    m_duplicateIds = false;

    std::vector<CKRTDataWithRecord *> list(m_records.begin(), m_records.end());
    QHash<CKRTDataWithRecord *, int> position;
    position.reserve(n);
    for (int i = 0; i < n; ++i)
        position.insert(list[size_t(i)], i);
    // The same record with data collected twice has one place in a tree: leave the list alone.
    if (position.size() != n)
        return;

    CKRTTreeGraph graph;
    for (int i = n - 1; i >= 0; --i)
        graph.addVertice(KTBGraphKey(list[size_t(i)]));

    if (numeric) {
        // IDs keep their full width: 64-bit keys that share their low words stay apart.
        std::vector<std::pair<KRTTreeId, CKRTDataWithRecord *>> byId;
        byId.reserve(size_t(n));
        for (CKRTDataWithRecord *r : list)
            byId.emplace_back(sortTreeIdOf(r, idField), r);
        std::stable_sort(byId.begin(), byId.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 1; i < byId.size(); ++i)
            if (byId[i - 1].first == byId[i].first)
                m_duplicateIds = true;
        for (CKRTDataWithRecord *r : list) {
            if (r->isNull(pidField))
                continue;
            KRTTreeId parentId = sortTreeIdOf(r, pidField);
            parentId.isUnsigned = idType == rdtUInt64;
            const auto it = std::lower_bound(byId.begin(), byId.end(), parentId,
                                             [](const auto &entry, const KRTTreeId &id) { return entry.first < id; });
            if (it != byId.end() && it->first == parentId && it->second != r)
                graph.addEdge(KTBGraphKey(it->second), KTBGraphKey(r));
        }
    } else {
        // Duplicates as the ID sort sees them.
        const std::vector<SortKey> saved = m_sortKeys;
        m_sortKeys = {SortKey(idField, true)};
        m_sortMode = smIds;
        std::vector<CKRTDataWithRecord *> byId = list;
        sortRecords(byId);
        m_sortKeys = saved;
        if (idType == rdtString) {
            QHash<QString, CKRTDataWithRecord *> firstWithId;
            for (CKRTDataWithRecord *r : list)
                if (!firstWithId.contains(r->asString(idField)))
                    firstWithId.insert(r->asString(idField), r);
            for (CKRTDataWithRecord *r : list) {
                if (r->isNull(pidField))
                    continue;
                CKRTDataWithRecord *parent = firstWithId.value(r->asString(pidField), nullptr);
                if (parent && parent != r)
                    graph.addEdge(KTBGraphKey(parent), KTBGraphKey(r));
            }
        }
    }

    // Every record has at most one parent. A record whose parent chain comes back to itself
    // would have no root to climb to: it becomes a root itself.
    std::vector<int> parent(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        CKTBCustomVertice *v = graph.findVertice(KTBGraphKey(list[size_t(i)]));
        if (v->refVerticeCount() > 0)
            parent[size_t(i)] = position.value(reinterpret_cast<CKRTDataWithRecord *>(v->refVertices(0)->key()), -1);
    }
    std::vector<char> onCycle(size_t(n), 0);
    {
        std::vector<char> state(size_t(n), 0); // 0 new, 1 on the current climb, 2 done
        std::vector<int> path;
        for (int start = 0; start < n; ++start) {
            path.clear();
            int v = start;
            while (v >= 0 && state[size_t(v)] == 0) {
                state[size_t(v)] = 1;
                path.push_back(v);
                v = parent[size_t(v)];
            }
            if (v >= 0 && state[size_t(v)] == 1) {
                for (auto it = path.rbegin(); it != path.rend(); ++it) {
                    onCycle[size_t(*it)] = 1;
                    if (*it == v)
                        break;
                }
            }
            for (int p : path)
                state[size_t(p)] = 2;
        }
    }
    const auto isRoot = [&](int i) { return parent[size_t(i)] < 0 || onCycle[size_t(i)]; };

    KInterfaceObjectList<CKRTDataWithRecord *> placed(true);
    struct Frame {
        int index;
        int depth;
        int nextEdge;
    };
    std::vector<Frame> stack;
    for (int start = 0; start < n; ++start) {
        auto *startVertex = static_cast<CKRTTreeVertice *>(graph.findVertice(KTBGraphKey(list[size_t(start)])));
        if (startVertex->visited)
            continue;
        int root = start;
        while (!isRoot(root))
            root = parent[size_t(root)];
        auto *rootVertex = static_cast<CKRTTreeVertice *>(graph.findVertice(KTBGraphKey(list[size_t(root)])));
        if (rootVertex->visited)
            continue;
        rootVertex->visited = true;
        list[size_t(root)]->setParentRecord(nullptr);
        list[size_t(root)]->setLevel(0);
        placed.append(list[size_t(root)]);
        stack.push_back({root, 0, 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            CKRTDataWithRecord *record = list[size_t(top.index)];
            CKTBCustomVertice *vertex = graph.findVertice(KTBGraphKey(record));
            if (top.nextEdge >= vertex->edgeCount()) {
                stack.pop_back();
                continue;
            }
            auto *childVertex = static_cast<CKRTTreeVertice *>(vertex->edges(top.nextEdge++));
            const int child = position.value(reinterpret_cast<CKRTDataWithRecord *>(childVertex->key()), -1);
            if (child < 0 || childVertex->visited || onCycle[size_t(child)])
                continue;
            childVertex->visited = true;
            CKRTDataWithRecord *childRecord = list[size_t(child)];
            const int depth = top.depth + 1;
            childRecord->setParentRecord(record);
            childRecord->setLevel(depth);
            placed.append(childRecord);
            stack.push_back({child, depth, 0});
        }
    }

    m_sortMode = smTree;
    std::vector<CKRTDataWithRecord *> ordered(placed.begin(), placed.end());
    sortRecords(ordered);

    const auto sameId = [&](CKRTDataWithRecord *a, CKRTDataWithRecord *b) {
        if (numeric)
            return sortTreeIdOf(a, idField) == sortTreeIdOf(b, idField);
        return a->recordObj() && b->recordObj() && compareRecordValues(a->recordObj(), b->recordObj(), idField) == 0;
    };
    std::vector<CKRTDataWithRecord *> result;
    result.reserve(ordered.size());
    if (!m_duplicateIds) {
        result = ordered;
    } else {
        // A later record with an ID already placed goes in front of the last one with it.
        for (CKRTDataWithRecord *r : ordered) {
            int at = -1;
            for (int j = int(result.size()) - 1; j >= 0; --j)
                if (sameId(result[size_t(j)], r)) {
                    at = j;
                    break;
                }
            if (at < 0)
                result.push_back(r);
            else
                result.insert(result.begin() + at, r);
        }
    }
    m_records.clear();
    for (CKRTDataWithRecord *r : result)
        m_records.append(r);
}

int CKRTDataWithRecordGroup::compareTree(CKRTDataWithRecord *a, CKRTDataWithRecord *b) const
{
    if (a == b)
        return 0;
    if (a->parentRecord() == b->parentRecord())
        return sortCompareInts(a->sequenceNo(), b->sequenceNo());
    const auto climb = [](CKRTDataWithRecord *x, int level) {
        while (x->level() > level && x->parentRecord())
            x = x->parentRecord();
        return x;
    };
    const int m = std::min(a->level(), b->level());
    CKRTDataWithRecord *a1 = climb(a, m);
    CKRTDataWithRecord *b1 = climb(b, m);
    int common = m;
    if (a1 != b1) {
        while (a1 && b1 && a1 != b1) {
            a1 = a1->parentRecord();
            b1 = b1->parentRecord();
        }
        common = a1 && a1 == b1 ? a1->level() + 1 : 0;
    }
    CKRTDataWithRecord *a2 = climb(a, common);
    CKRTDataWithRecord *b2 = climb(b, common);
    if (a2 == b2)
        return sortCompareInts(a->level(), b->level());
    return sortCompareInts(a2->sequenceNo(), b2->sequenceNo());
}
