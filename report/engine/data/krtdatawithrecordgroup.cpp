/*
 * Sorts a group of records by the keys in a sort text and, where the text names an ID and a parent
 * ID field, lays them out as trees with parents ahead of their children. The constructor parses
 * the text, records are then added, and sort() runs the key sort, numbers the records in that
 * order and builds the tree. The numbers carry the key order into the tree, where they order
 * siblings, so they must be set first. The sort mode decides what compare() looks at, and it has
 * to be set before each call of sortRecords.
 */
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
#include <cstdint>

namespace {

// Does not return, and callers rely on that: after the call they use the field pointer they have
// just found to be null.
[[noreturn]] void sortBadField(const char *message, const QString &name)
{
    krtErrorFmt(krtconst::message(message), name);
}

// Compares instead of subtracting, since a difference of two 64-bit numbers can overflow and come
// out with the wrong sign.
int sortCompareInts(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The word is passed with its leading space, so a field that is itself called DESC is not taken
// for a direction.
bool sortEndsWithWord(const QString &item, const QString &word) { return item.endsWith(word, Qt::CaseInsensitive); }

// An ID at its full width: unsigned fields compare unsigned, every other number signed.
struct KRTTreeId {
    // The raw bits serve both readings. With all 64 bits set the ID is -1 when signed and sorts
    // below 0, but is the largest value when unsigned. The ordering follows the flag of the left
    // side, so IDs compared with each other must have the same flag.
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
    // Signed values are stored as their bit pattern and turned back when compared, so nothing is
    // lost on the way through uint64_t.
    KRTTreeId id;
    id.isUnsigned = field->dataType() == rdtUInt64;
    id.bits = id.isUnsigned ? record->asUInt64(field) : uint64_t(record->asInt64(field));
    return id;
}

// One sort key's value for every record, read once before the sort rather than twice per
// comparison. Texts become ranks: the distinct texts are sorted once with the same collation.
struct KRTSortColumn {
    // The kind tells which one of the vectors below is filled; kNone fills none and makes all
    // records equal.
    enum Kind { kSigned, kUnsigned, kFloat, kNone };
    Kind kind = kNone;
    bool ascending = true;
    std::vector<int64_t> signedValues;
    std::vector<uint64_t> unsignedValues;
    std::vector<double> floats;

    // Takes record positions and gives the ascending order only. The caller must deal with absent
    // records first and apply the direction after.
    int compare(size_t a, size_t b) const
    {
        switch (kind) {
        case kSigned: return sortCompareInts(signedValues[a], signedValues[b]);
        case kUnsigned: return unsignedValues[a] < unsignedValues[b] ? -1 : (unsignedValues[b] < unsignedValues[a] ? 1 : 0);
        case kFloat: return compareGroupFloats(floats[a], floats[b]);
        default: return 0;
        }
    }
};

// Without case, the distinct texts are upper-cased, not every record's: texts that differ only in
// case then compare equal and share a rank.
void sortRankTexts(const std::vector<QString> &texts, const std::vector<bool> &present, bool ignoreCase,
                   std::vector<int64_t> &ranks)
{
    // Maps each text to its place in distinct. For "b", "A", "a", "b" without case, distinct
    // becomes B, A, A and the ids are 0, 1, 2, 0. Sorting gives the order 1, 2, 0, so the two A
    // entries share rank 0, B gets rank 1, and the records end up with 1, 0, 0, 1.
    QHash<QString, int> ids;
    std::vector<QString> distinct;
    std::vector<int> idOf(texts.size(), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        // An absent record must not add an empty text to the ranking; its id stays 0 and is never
        // looked up.
        if (!present[i])
            continue;
        auto it = ids.constFind(texts[i]);
        if (it == ids.constEnd()) {
            it = ids.insert(texts[i], int(distinct.size()));
            distinct.push_back(texts[i]);
        }
        idOf[i] = it.value();
    }
    if (ignoreCase)
        for (QString &text : distinct)
            text = text.toUpper();
    std::vector<int> order(distinct.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Positions are sorted rather than the texts, so that each rank can be stored under the text's
    // original id.
    krtMergeSort(order, [&](int a, int b) { return groupCompareCollated(distinct[size_t(a)], distinct[size_t(b)]); });
    std::vector<int64_t> rankOf(distinct.size(), 0);
    // The first text in order keeps rank 0, and the rank grows by one only where the collation
    // sees a difference from its neighbour.
    for (size_t i = 1; i < order.size(); ++i)
        rankOf[size_t(order[i])] = rankOf[size_t(order[i - 1])]
                                   + (groupCompareCollated(distinct[size_t(order[i - 1])], distinct[size_t(order[i])]) != 0 ? 1 : 0);
    // Absent records keep the filler 0, which is also a real rank, so callers must check for
    // presence before comparing.
    ranks.assign(texts.size(), 0);
    for (size_t i = 0; i < texts.size(); ++i)
        if (present[i])
            ranks[i] = rankOf[size_t(idOf[i])];
}

} // namespace

CKRTDataWithRecordGroup::CKRTDataWithRecordGroup(CKRTTable *table, const QString &sortText)
{
    // An empty text means no sorting at all, but a text of blanks alone goes to parse and is
    // refused there.
    if (!sortText.isEmpty())
        parse(table, sortText);
    if (!m_sortKeys.empty())
        m_sortMode = smKeys;
}

CKRTDataWithRecordGroup::~CKRTDataWithRecordGroup() = default;

// For "Name DESC;Age;ID=PID" the keys become Name descending and Age ascending, and the tree
// fields become ID and PID.
void CKRTDataWithRecordGroup::parse(CKRTTable *table, const QString &sortText)
{
    if (sortText.trimmed().isEmpty())
        krtError(krtconst::message(krtdatamsg::msgSortFieldEmpty));
    CKRTDataSource *source = table->requireDataSource();
    const QStringList pieces = sortText.split(QLatin1Char(';'));
    QStringList items;
    // An empty piece before the last one is kept and looked up as a field name, while an empty
    // last piece is dropped, so a closing semicolon is allowed.
    for (int i = 0; i + 1 < pieces.size(); ++i)
        items.append(pieces[i].trimmed());
    // Only the last piece may name the tree's ID and parent ID.
    const QString last = pieces.last().trimmed();
    if (!last.isEmpty()) {
        // The first equals sign splits the piece. If either side is empty, sort() leaves out the
        // tree.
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
        // The cut takes off the word with its space: "Price DESC" has 10 characters, and the first
        // 5 are the name. With neither word the order is ascending.
        if (sortEndsWithWord(item, QStringLiteral(" ASC"))) {
            name = item.left(item.size() - 4).trimmed();
        } else if (sortEndsWithWord(item, QStringLiteral(" DESC"))) {
            name = item.left(item.size() - 5).trimmed();
            ascending = false;
        }
        CKRTFieldSchema *field = source->fieldSchemasByNameObj(name);
        if (!field)
            sortBadField(krtdatamsg::msgSortFieldInvalid, name);
        // A field of type rdtDefault has no value that could be ordered, so it is refused as a
        // key.
        if (field->dataType() == rdtDefault)
            sortBadField(krtdatamsg::msgSortFieldBlob, name);
        // Keys are kept in the order of the text; a later key matters only where all earlier ones
        // tie.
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
    // Sorts whatever list it is given by the current mode, so it also serves the copies that
    // buildTree makes.
    krtMergeSort(records, [this](CKRTDataWithRecord *a, CKRTDataWithRecord *b) { return compare(a, b); });
}

void CKRTDataWithRecordGroup::sortByRecordNo()
{
    // The sort below does not use compare, but the mode is set so that later comparisons follow
    // the same order.
    m_sortMode = smRecordNo;
    // The numbers read once; a stable sort of them alone gives compare's order.
    std::vector<std::pair<int, CKRTDataWithRecord *>> numbered;
    numbered.reserve(size_t(m_records.count()));
    for (CKRTDataWithRecord *record : qAsConst(m_records))
        numbered.emplace_back(record->recordObj() ? record->recordObj()->recordNo() : -1, record);
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < numbered.size(); ++i)
        m_records[int(i)] = numbered[i].second;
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
    // The first key that differs decides. A missing record yields -1 against a present one, and a
    // descending key flips that as well, so such records then go last.
    for (const SortKey &key : m_sortKeys) {
        CKRTRecord *ra = a->recordObj();
        CKRTRecord *rb = b->recordObj();
        // A record with data without a record goes first.
        const int r = ra && rb ? compareRecordValues(ra, rb, key.first) : sortCompareInts(ra != nullptr, rb != nullptr);
        if (r != 0)
            return key.second ? r : -r;
    }
    // Reached only when every key ties. In smIds mode the ID is the sole key, so a tie means that
    // two records share an ID, which buildTree needs to know.
    if (m_sortMode == smIds)
        m_duplicateIds = true;
    return 0;
}

void CKRTDataWithRecordGroup::sort()
{
    if (!m_sortKeys.empty()) {
        // With keys present, a list of one or none returns here and gets neither a sequence number
        // nor a level.
        if (m_records.count() <= 1)
            return;
        m_sortMode = smKeys;
        sortByKeyColumns();
    }
    if (m_idFieldName.isEmpty() || m_parentIdFieldName.isEmpty())
        return;
    // Numbers from 1 fix the order reached so far; compareTree uses them to order roots and
    // siblings.
    for (int i = 0; i < m_records.count(); ++i)
        m_records[i]->setSequenceNo(i + 1);
    buildTree();
}

// The same order as sortRecords with compare in key mode.
void CKRTDataWithRecordGroup::sortByKeyColumns()
{
    const size_t n = size_t(m_records.count());
    // The record pointers and their presence are read once and then shared by all key columns.
    std::vector<CKRTRecord *> records(n);
    std::vector<bool> present(n);
    for (size_t i = 0; i < n; ++i) {
        records[i] = m_records.at(int(i))->recordObj();
        present[i] = records[i] != nullptr;
    }
    std::vector<KRTSortColumn> columns(m_sortKeys.size());
    for (size_t k = 0; k < m_sortKeys.size(); ++k) {
        CKRTFieldSchema *field = m_sortKeys[k].first;
        KRTSortColumn &column = columns[k];
        column.ascending = m_sortKeys[k].second;
        switch (field->dataType()) {
        case rdtInteger:
        case rdtBoolean:
        case rdtInt64:
            column.kind = KRTSortColumn::kSigned;
            // Absent records keep 0 as a filler; the comparisons check presence first, so it is
            // never taken for a value.
            column.signedValues.assign(n, 0);
            for (size_t i = 0; i < n; ++i)
                if (CKRTRecord *r = records[i])
                    column.signedValues[i] = field->dataType() == rdtInteger  ? int64_t(r->asInteger(field))
                                             : field->dataType() == rdtBoolean ? int64_t(r->asBoolean(field))
                                                                               : int64_t(r->asInt64(field));
            break;
        // Unsigned values have a column of their own because those from 2^63 up would turn
        // negative in a signed one.
        case rdtUInt64:
            column.kind = KRTSortColumn::kUnsigned;
            column.unsignedValues.assign(n, 0);
            for (size_t i = 0; i < n; ++i)
                if (CKRTRecord *r = records[i])
                    column.unsignedValues[i] = r->asUInt64(field);
            break;
        case rdtFloat:
        case rdtDateTime:
            column.kind = KRTSortColumn::kFloat;
            column.floats.assign(n, 0);
            for (size_t i = 0; i < n; ++i)
                if (CKRTRecord *r = records[i])
                    column.floats[i] = r->asFloat(field);
            break;
        // Ranks are whole numbers, so a text key can use the signed column and with it the faster
        // single-key path.
        case rdtString: {
            column.kind = KRTSortColumn::kSigned;
            std::vector<QString> texts(n);
            const bool exact = field->caseSensitive();
            for (size_t i = 0; i < n; ++i)
                if (CKRTRecord *r = records[i])
                    texts[i] = r->asString(field);
            sortRankTexts(texts, present, !exact, column.signedValues);
            break;
        }
        default: break;
        }
    }
    // Holds the original positions; each path below rearranges these, and the records themselves
    // move only at the end.
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = int(i);
    if (columns.size() == 1 && columns[0].kind == KRTSortColumn::kSigned) {
        // One whole-number key (a text's rank among them, as a group by one text has): a stable
        // sort of the keys alone, records without data first going up and last going down.
        const KRTSortColumn &column = columns[0];
        struct Keyed {
            int64_t key;
            int index;
            bool present;
        };
        std::vector<Keyed> keyed(n);
        for (size_t i = 0; i < n; ++i)
            keyed[i] = {present[i] ? column.signedValues[i] : 0, int(i), bool(present[i])};
        // Two absent records are below each other in neither direction, so they count as equal and
        // keep their order.
        const auto below = [](const Keyed &a, const Keyed &b) {
            if (a.present != b.present)
                return !a.present;
            return a.present && a.key < b.key;
        };
        // The limits start crossed over, so if no record is present low stays above high and
        // counting is not tried.
        int64_t low = INT64_MAX, high = INT64_MIN;
        for (const Keyed &k : keyed)
            if (k.present) {
                low = std::min(low, k.key);
                high = std::max(high, k.key);
            }
        // Subtracting as unsigned avoids overflow when the keys lie at opposite ends of the range.
        // The limit also keeps the counting table to at most 2n + 1 slots.
        const bool close = low <= high && uint64_t(high) - uint64_t(low) < uint64_t(n) * 2;
        if (close) {
            // Keys close together (ranks): each record counted into its place, in order.
            const size_t slots = size_t(uint64_t(high) - uint64_t(low)) + 2;
            // One slot is set aside for absent records: the first when ascending, the last when
            // descending. Descending keys count down from high, so the largest key gets slot 0.
            const auto slotOf = [&](const Keyed &k) -> size_t {
                if (column.ascending)
                    return k.present ? size_t(k.key - low) + 1 : 0;
                return k.present ? size_t(high - k.key) : slots - 1;
            };
            // For the ascending keys 5, 3, absent, 5 the slots are 3, 1, 0, 3 and the summed
            // starts are 0, 1, 2, 2, 4. The order becomes 2, 1, 0, 3: absent, 3, then both fives
            // as they came.
            std::vector<int> start(slots + 1, 0);
            // Counting one slot higher makes the running sum give each slot's first place rather
            // than its end.
            for (const Keyed &k : keyed)
                ++start[slotOf(k) + 1];
            for (size_t i = 1; i <= slots; ++i)
                start[i] += start[i - 1];
            // Records are taken in their incoming order and each one moves its slot's start along,
            // which keeps equal keys in that order.
            for (const Keyed &k : keyed)
                order[size_t(start[slotOf(k)]++)] = k.index;
        } else {
            // Descending swaps the arguments instead of reversing the result, since a reversal
            // would also turn round the order of equal keys.
            if (column.ascending)
                std::stable_sort(keyed.begin(), keyed.end(), below);
            else
                std::stable_sort(keyed.begin(), keyed.end(), [&below](const Keyed &a, const Keyed &b) { return below(b, a); });
            for (size_t i = 0; i < n; ++i)
                order[i] = keyed[i].index;
        }
    } else {
        krtMergeSort(order, [&](int a, int b) {
            for (const KRTSortColumn &column : columns) {
                // Presence is the same for every column, so an absent record is settled against a
                // present one by the first key and its direction.
                const bool pa = present[size_t(a)], pb = present[size_t(b)];
                const int r = pa && pb ? column.compare(size_t(a), size_t(b)) : sortCompareInts(pa, pb);
                if (r != 0)
                    return column.ascending ? r : -r;
            }
            return 0;
        });
    }
    // The new order is gathered completely before anything is written back, because writing into
    // the list directly would overwrite records still to be moved.
    std::vector<CKRTDataWithRecord *> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = m_records.at(order[i]);
    for (size_t i = 0; i < n; ++i)
        m_records[int(i)] = sorted[i];
}

void CKRTDataWithRecordGroup::buildTree()
{
    const int n = m_records.count();
    // Fewer than two records need no tree and keep their level and parent. The first record's
    // table supplies the fields for the whole list.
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
    // The passes below only ever set this flag, so a result from an earlier build has to be
    // cleared.
    m_duplicateIds = false;

    std::vector<CKRTDataWithRecord *> list(m_records.begin(), m_records.end());
    // From here on a record is known by its index in the sorted list, and this map leads back from
    // a record to that index.
    QHash<CKRTDataWithRecord *, int> position;
    position.reserve(n);
    for (int i = 0; i < n; ++i)
        position.insert(list[size_t(i)], i);
    // The same record with data collected twice has one place in a tree: leave the list alone.
    if (position.size() != n)
        return;

    CKRTTreeGraph graph;
    // Each vertex is keyed by the record's address, which the code below casts back to reach the
    // record.
    for (int i = n - 1; i >= 0; --i)
        graph.addVertice(KTBGraphKey(list[size_t(i)]));

    if (numeric) {
        // IDs keep their full width: 64-bit keys that share their low words stay apart.
        std::vector<std::pair<KRTTreeId, CKRTDataWithRecord *>> byId;
        byId.reserve(size_t(n));
        for (CKRTDataWithRecord *r : list)
            byId.emplace_back(sortTreeIdOf(r, idField), r);
        // The stable sort keeps records with equal IDs in list order, so the search below finds
        // the first of them and makes it the parent.
        std::stable_sort(byId.begin(), byId.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 1; i < byId.size(); ++i)
            if (byId[i - 1].first == byId[i].first)
                m_duplicateIds = true;
        for (CKRTDataWithRecord *r : list) {
            // A null parent ID draws no edge, so the record becomes a root.
            if (r->isNull(pidField))
                continue;
            KRTTreeId parentId = sortTreeIdOf(r, pidField);
            // The parent ID takes the ID field's signedness, so both sides of a comparison are
            // read the same way.
            parentId.isUnsigned = idType == rdtUInt64;
            const auto it = std::lower_bound(byId.begin(), byId.end(), parentId,
                                             [](const auto &entry, const KRTTreeId &id) { return entry.first < id; });
            // A parent ID that matches no record, or the record itself, draws no edge and leaves
            // the record a root.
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
            // As with numbers, the first record in list order stands for an ID and gets the
            // children.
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
            // The climb stops at a root or at a record already seen. With parents 0 to 1, 1 to 2
            // and 2 to 1, the path is 0, 1, 2 and returns to 1.
            while (v >= 0 && state[size_t(v)] == 0) {
                state[size_t(v)] = 1;
                path.push_back(v);
                v = parent[size_t(v)];
            }
            // State 1 means that this climb met itself. Walking the path back marks 2 and 1 and
            // stops there, so record 0 stays an ordinary child of 1. State 2 would mean joining an
            // earlier climb whose cycles are already marked.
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
    // Counting every cycle member as a root also guarantees that the climb to a root below ends.
    const auto isRoot = [&](int i) { return parent[size_t(i)] < 0 || onCycle[size_t(i)]; };

    // Stays alive until the method returns, past the point where m_records is cleared, so
    // references it holds cover the records during the refill.
    KInterfaceObjectList<CKRTDataWithRecord *> placed(true);
    // One step of the depth-first walk. The walk keeps its own stack, so a long parent chain does
    // not use up the call stack.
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
        // Climbing first ensures that a tree is always laid out from its root, even when a child
        // comes earlier in the list.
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
            // The next edge is remembered in the frame, so the walk carries on with the following
            // child once this one's subtree is finished.
            auto *childVertex = static_cast<CKRTTreeVertice *>(vertex->edges(top.nextEdge++));
            const int child = position.value(reinterpret_cast<CKRTDataWithRecord *>(childVertex->key()), -1);
            // A cycle member is passed over as a child because it is laid out as a root of its
            // own.
            if (child < 0 || childVertex->visited || onCycle[size_t(child)])
                continue;
            childVertex->visited = true;
            CKRTDataWithRecord *childRecord = list[size_t(child)];
            const int depth = top.depth + 1;
            childRecord->setParentRecord(record);
            childRecord->setLevel(depth);
            placed.append(childRecord);
            // Adding a frame may move the stack's storage, so top must not be used after this.
            stack.push_back({child, depth, 0});
        }
    }

    // Tree comparison reads the parents, levels and sequence numbers, so it can only be switched
    // on once the walk has set them all.
    m_sortMode = smTree;
    std::vector<CKRTDataWithRecord *> ordered(placed.begin(), placed.end());
    sortRecords(ordered);

    // Numbers are compared by their full bits and other IDs by the record comparison; there a
    // missing record matches nothing.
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
            // Searching from the back finds the last one placed. If 1, 2a are placed and 2b
            // follows, the result is 1, 2b, 2a; a further 2c gives 1, 2b, 2c, 2a.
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

// Gives the order of a depth-first walk: a parent ahead of its descendants, and a whole subtree
// ahead of the next sibling. It relies on levels that match the parent chain.
int CKRTDataWithRecordGroup::compareTree(CKRTDataWithRecord *a, CKRTDataWithRecord *b) const
{
    if (a == b)
        return 0;
    // Siblings share a parent and two roots share a null one, so the key order decides in both
    // cases.
    if (a->parentRecord() == b->parentRecord())
        return sortCompareInts(a->sequenceNo(), b->sequenceNo());
    const auto climb = [](CKRTDataWithRecord *x, int level) {
        while (x->level() > level && x->parentRecord())
            x = x->parentRecord();
        return x;
    };
    // Both sides are first raised to the shallower level; if they meet there, one record is an
    // ancestor of the other.
    const int m = std::min(a->level(), b->level());
    CKRTDataWithRecord *a1 = climb(a, m);
    CKRTDataWithRecord *b1 = climb(b, m);
    int common = m;
    if (a1 != b1) {
        // Climbing in step keeps both at the same level, so they meet at the nearest common
        // ancestor or both run out at null.
        while (a1 && b1 && a1 != b1) {
            a1 = a1->parentRecord();
            b1 = b1->parentRecord();
        }
        // One level below the common ancestor lie the two siblings whose order decides; without a
        // common ancestor the roots at level 0 decide.
        common = a1 && a1 == b1 ? a1->level() + 1 : 0;
    }
    CKRTDataWithRecord *a2 = climb(a, common);
    CKRTDataWithRecord *b2 = climb(b, common);
    // On the same branch the shallower record, the ancestor, goes first.
    if (a2 == b2)
        return sortCompareInts(a->level(), b->level());
    // Take a root with children A, number 2, and B, number 5, and X below A with number 9. X
    // against B is decided by A against B, 2 against 5, so X goes first despite its 9.
    return sortCompareInts(a2->sequenceNo(), b2->sequenceNo());
}
