/*
 * Reads options and precisions from a model, converts arrays of cost records to byte strings and
 * back, merges such arrays by ID, and picks the additional-cost records that apply to a norm item.
 * Typically a string is unpacked into an array, merged, searched or rounded there, and packed
 * again. The merges and the binary searches rely on ascending IDs and do not check for them. The
 * functions keep no state between calls: everything passes through arguments and the model.
 */
#include "model/kce4modelutils.h"
#include "model/kce4mergedsum.h"

#include "kconvert.h"
#include "knumeric.h"
#include "ktbconstdefinterfaces.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"
#include "shared/kce4convert.h"
#include "shared/textutils.h"
#include "text/kgbkcodec.h"

#include <QByteArrayList>
#include <algorithm>
#include <charconv>
#include <string>
#include <cmath>
#include <cstring>

namespace {

// Takes over the reference a call has returned, so that it is released at the end of the scope.
template <class T>
TIntf<T> Own(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Expects database 0 to have an Option table with at least one row. Where that is not certain,
// FindSingleRowField is the way to read an option, as in GetEstiType.
TIntf<IKTBRecord> OptionRecord(IKTBModel *model)
{
    TIntf<IKTBDatabase> db = Own(model->databases(0));
    TIntf<IKTBTable> option = Own(db->findTable(QStringLiteral("Option")));
    return Own(option->records(0));
}

} // namespace

// Turns the name into an index through the schema of the record's table and fetches the field by
// that index. A null record or an unknown name gives an empty holder, so the result can simply be
// tested.
TIntf<IKTBField> FindRecordField(IKTBRecord *record, const QString &name)
{
    if (!record)
        return TIntf<IKTBField>();
    TIntf<IKTBTable> table = Own(record->table());
    TIntf<IKTBTableSchema> schema = Own(table->tableSchema());
    TIntf<IKTBFieldSchemas> fields = Own(schema->fieldSchemas());
    const int index = fields->indexOf(name);
    return index < 0 ? TIntf<IKTBField>() : Own(record->fields(index));
}

namespace {

// Tells whether the table has the field at all, not whether it is filled. A null record has no
// fields.
bool HasField(IKTBRecord *record, const QString &name)
{
    return bool(FindRecordField(record, name));
}

// Copies count elements of size bytes each out of text, through read(bytes, element).
template <class T, class Read>
void ReadElements(const QByteArray &text, int size, std::vector<T> &out, Read read)
{
    // The division drops an incomplete element at the end: 40 bytes at size 16 give 2 elements. An
    // empty text leaves out empty.
    const int count = text.size() / size;
    out.resize(size_t(count));
    const char *p = text.constData();
    for (int i = 0; i < count; ++i)
        read(p + i * size, out[size_t(i)]);
}

} // namespace

QByteArray CostTextBytes(const QString &text)
{
    return kgbk::encode(text);
}

QString CostTextString(const QByteArray &bytes)
{
    return kgbk::decode(bytes);
}

TIntf<IKTBField> FindSingleRowField(IKTBModel *model, const QString &databaseName, const QString &tableName,
                                    const QString &fieldName)
{
    TIntf<IKTBTable> table = Own(model->findTable(databaseName, tableName));
    // Only a table with exactly one row gives a clear answer; none or several rows count as not
    // found, like a missing table.
    if (!table || table->recordCount() != 1)
        return TIntf<IKTBField>();
    TIntf<IKTBRecord> record = Own(table->records(0));
    return FindRecordField(record.get(), fieldName);
}

uint8_t GetEstiType(IKTBModel *model)
{
    TIntf<IKTBField> field =
        FindSingleRowField(model, QStringLiteral("BusinessDB"), QStringLiteral("Option"), QStringLiteral("EstiType"));
    // A missing option reads as 0, the same as a stored 0.
    return field ? uint8_t(field->asInteger()) : 0;
}

uint8_t GetGrossRateCalcStyle(IKTBModel *model)
{
    return uint8_t(OptionRecord(model)->asInteger(QStringLiteral("GrossRateCalcStyle")));
}

int GetModelParamInt(IKTBModel *model, const QString &name, int defaultValue)
{
    IKTBConstDefs *params = model->constDefs();
    // Tested before Own takes the pointer. A model without constants and a name that is not found
    // both give the default.
    if (!params)
        return defaultValue;
    TIntf<IKTBConstDefs> held = Own(params);
    TIntf<IKTBConstDef> param = Own(params->find(name));
    return param ? ConvertStrToInt(param->value()) : defaultValue;
}

int GetGrossRatePrecision(IKTBModel *model) { return GetModelParamInt(model, QStringLiteral("prcGrossRate"), 2); }
int GetGrossAmountPrecision(IKTBModel *model) { return GetModelParamInt(model, QStringLiteral("prcGrossAmount"), 2); }
int GetUsagePrecision(IKTBModel *model) { return GetModelParamInt(model, QStringLiteral("prcUsage"), 2); }
int GetNormQuantityPrecision(IKTBModel *model) { return GetModelParamInt(model, QStringLiteral("prcNormQuantity"), 5); }

// CollectTradeAddiCosts uses the answer to choose which trade and section fields to read. Types
// 100 and 200 never qualify, even with a code.
bool IsCodedNormItemWithoutDBID(IKTBRecord *normItem)
{
    if (!normItem->isNull(QStringLiteral("DBID")))
        return false;
    const int type = normItem->asInteger(QStringLiteral("NormItemType"));
    return type != 100 && type != 200 && !normItem->isNull(QStringLiteral("Code"));
}

// The zeros at the end of a section number tell how far it reaches: 3000000 runs to 3999999,
// 3010000 to 3019999, 3010200 to 3010299, and 3010203 covers itself alone. The widest unit must be
// tested first, because a multiple of 1000000 is also one of 10000 and 100. For the same reason 0
// covers 0 to 999999.
int SectionScopeWidth(int n)
{
    if (n % 1000000 == 0)
        return 999999;
    if (n % 10000 == 0)
        return 9999;
    if (n % 100 == 0)
        return 99;
    return 0;
}

std::string RoundShortestDecimalText(double value, int digits) { return roundShortestDecimalText(value, digits); }

double RoundShortestDecimal(double value, int digits) { return roundShortestDecimal(value, digits); }

int DigitsArgument(double value)
{
    // NaN compares with nothing, so the limits below could not hold it.
    if (std::isnan(value))
        return 0;
    // Limited while still a double, because converting a value outside the range of int is
    // undefined: 1e20 becomes 1000.
    return int(iround(qBound(-1000.0, value, 1000.0)));
}

// epsilon has no influence on the result, so the 1e-12 passed by RoundCostItems changes nothing.
// RoundShortestDecimal, by contrast, hands negative digits on as they are.
double RoundValue(int digits, double epsilon, double value)
{
    Q_UNUSED(epsilon)
    // Fewer than no digits round to whole numbers.
    return roundShortestDecimal(value, qMax(digits, 0));
}

// A table without the field counts as style 2, and so does a null option record. GetNormAddiFee
// works the same way but falls back to 0.
int TKCE4AddiCostUtils::GetBQAddiCostStyle(IKTBRecord *option)
{
    const QString name = QStringLiteral("BQAddiCostStyle");
    return HasField(option, name) ? option->asInteger(name) : 2;
}

int TKCE4AddiCostUtils::GetNormAddiFee(IKTBRecord *option)
{
    const QString name = QStringLiteral("NormAddiFee");
    return HasField(option, name) ? option->asInteger(name) : 0;
}

bool TKCE4AddiCostUtils::AddiCostTypeIs2(IKTBRecord *record)
{
    const QString name = QStringLiteral("AddiCostTypeID");
    // The field is looked for first, so a null record or a table without it gives false.
    return HasField(record, name) && record->asInteger(name) == 2;
}

bool TKCE4AddiCostUtils::InSectionScope(int section, const QByteArray &scope)
{
    for (const QByteArray &piece : scope.split(',')) {
        const int s = ConvertStrToInt(kgbk::decode(piece));
        // Added in 64 bits, since 2147000000 + 999999 no longer fits in an int. With the scope
        // 3010000,5020300 the section 3015000 lies in the first range, 3010000 to 3019999, while
        // 5020401 lies in neither, as the second ends at 5020399.
        if (s <= section && qint64(section) <= qint64(s) + SectionScopeWidth(s))
            return true;
    }
    return false;
}

QByteArray TKCE4AddiCostUtils::AddiCostRecsToStr(const TKCE4AddiCostRecArray &recs)
{
    // Zeroed first, because bytes 4 to 7 of each element are never written; the same records thus
    // always give the same bytes.
    QByteArray text(int(recs.size()) * kAddiCostRecSize, '\0');
    char *p = text.data();
    for (const TKCE4AddiCostRec &r : recs) {
        // Fields go to fixed offsets one by one, so the padding of the struct does not matter.
        // StrToAddiCostRecs reads the same offsets, and the two have to change together.
        std::memcpy(p, &r.RuleID, 4);
        std::memcpy(p + 8, &r.LaborAmount, 8);
        std::memcpy(p + 16, &r.MaterialAmount, 8);
        std::memcpy(p + 24, &r.MachineAmount, 8);
        p += kAddiCostRecSize;
    }
    return text;
}

QByteArray TKCE4AddiCostUtils::RuleIDMatchesToStr(const TKCE4AddiCostRuleIDMatchArray &matches)
{
    QByteArray text(int(matches.size()) * kAddiCostRuleIDMatchSize, '\0');
    char *p = text.data();
    for (const TKCE4AddiCostRuleIDMatch &m : matches) {
        std::memcpy(p, &m.AddiCostID, 4);
        std::memcpy(p + 4, &m.Priority, 4);
        std::memcpy(p + 8, &m.RuleID, 4);
        // The flag takes one byte; any bytes after it in the element stay zero from the fill.
        p[12] = m.Selected ? 1 : 0;
        p += kAddiCostRuleIDMatchSize;
    }
    return text;
}

void TKCE4AddiCostUtils::StrToRuleIDMatches(const QByteArray &text, TKCE4AddiCostRuleIDMatchArray &matches)
{
    ReadElements(text, kAddiCostRuleIDMatchSize, matches, [](const char *p, TKCE4AddiCostRuleIDMatch &m) {
        std::memcpy(&m.AddiCostID, p, 4);
        std::memcpy(&m.Priority, p + 4, 4);
        std::memcpy(&m.RuleID, p + 8, 4);
        // Any nonzero byte counts as selected, although the writer stores only 0 or 1.
        m.Selected = p[12] != 0;
    });
}

int TKCE4AddiCostUtils::StrToAddiCostRecs(const QByteArray &text, TKCE4AddiCostRecArray &recs)
{
    ReadElements(text, kAddiCostRecSize, recs, [](const char *p, TKCE4AddiCostRec &r) {
        std::memcpy(&r.RuleID, p, 4);
        std::memcpy(&r.LaborAmount, p + 8, 8);
        std::memcpy(&r.MaterialAmount, p + 16, 8);
        std::memcpy(&r.MachineAmount, p + 24, 8);
    });
    return int(recs.size());
}

namespace {
// The heap-buffer merge shared by both element kinds: key(e) orders, add(into, from) combines.
template <class T, class Key, class Add>
void MergeInto(std::vector<T> &buffer, const T *add, int addCount, Key key, Add combine)
{
    // Both sides have to be in ascending key order, and add must not point into buffer, whose
    // storage may move during an insert. A count of zero or less changes nothing.
    if (addCount <= 0)
        return;
    if (buffer.empty()) {
        // Copied as it stands, so keys repeated within add are not combined here.
        buffer.assign(add, add + addCount);
        return;
    }
    size_t j = 0;
    int i = 0;
    // Walks both sides in step. With keys 1, 4 in buffer and 2, 4, 9 in add: 1 is passed over, 2
    // is inserted before 4, the two 4s are combined, and 9 is left for the append below, giving 1,
    // 2, 4, 9.
    while (j < buffer.size() && i < addCount) {
        if (key(buffer[j]) == key(add[i])) {
            combine(buffer[j], add[i]);
            ++j;
            ++i;
        } else if (key(buffer[j]) < key(add[i])) {
            ++j;
        } else {
            buffer.insert(buffer.begin() + long(j), add[i]);
            // Steps past the inserted element, back to the one it was compared with.
            ++j;
            ++i;
        }
    }
    // Empty if add ran out first; otherwise the rest belongs behind the last element of buffer.
    buffer.insert(buffer.end(), add + i, add + addCount);
}
} // namespace

// Records with the same RuleID become one, each of the three amounts added on its own.
// SortAddiCostRecs gives the order that both sides need.
void TKCE4AddiCostUtils::MergeAddiCostRecs(TKCE4AddiCostRecArray &buffer, const TKCE4AddiCostRec *add, int addCount)
{
    MergeInto(
        buffer, add, addCount, [](const TKCE4AddiCostRec &r) { return r.RuleID; },
        [](TKCE4AddiCostRec &into, const TKCE4AddiCostRec &from) {
            into.LaborAmount = MergedSum(into.LaborAmount, from.LaborAmount);
            into.MaterialAmount = MergedSum(into.MaterialAmount, from.MaterialAmount);
            into.MachineAmount = MergedSum(into.MachineAmount, from.MachineAmount);
        });
}

// Records with equal RuleID are kept apart and may end up in either order, since std::sort is not
// stable.
void TKCE4AddiCostUtils::SortAddiCostRecs(TKCE4AddiCostRecArray &recs)
{
    if (recs.size() < 2)
        return;
    std::sort(recs.begin(), recs.end(),
              [](const TKCE4AddiCostRec &a, const TKCE4AddiCostRec &b) { return a.RuleID < b.RuleID; });
}

void TKCE4CostItemArrayUtils::StrToCostItems(const QByteArray &text, TCostItemArr &items)
{
    ReadElements(text, kCostItemSize, items, [](const char *p, TCostItem &item) {
        // The value follows the ID at offset 4, without the gap a struct usually has before a
        // double, so the fields are copied singly and the bytes are not cast to TCostItem.
        std::memcpy(&item.ID, p, 4);
        std::memcpy(&item.Value, p + 4, 8);
    });
}

QByteArray TKCE4CostItemArrayUtils::CostItemBufferToStr(const TCostItem *items, int count)
{
    // Returns before items is touched, so the pointer of an empty vector may be null.
    if (count <= 0)
        return QByteArray();
    // Needs no zero fill as long as kCostItemSize equals the 12 bytes written per item.
    QByteArray text(count * kCostItemSize, Qt::Uninitialized);
    char *p = text.data();
    for (int i = 0; i < count; ++i, p += kCostItemSize) {
        std::memcpy(p, &items[i].ID, 4);
        std::memcpy(p + 4, &items[i].Value, 8);
    }
    return text;
}

QByteArray TKCE4CostItemArrayUtils::CostItemsToStr(const TCostItemArr &items)
{
    return CostItemBufferToStr(items.data(), int(items.size()));
}

// Both inputs have to be sorted by ID, and the result is sorted too. It may be the same object as
// either input.
void TKCE4CostItemArrayUtils::MergeCostItems(const TCostItemArr &a, const TCostItemArr &b, TCostItemArr &result)
{
    if (a.empty()) {
        result = b;
        return;
    }
    if (b.empty()) {
        result = a;
        return;
    }
    // The result's own storage is reused unless it is one of the inputs.
    TCostItemArr scratch;
    TCostItemArr &merged = (&result == &a || &result == &b) ? scratch : result;
    merged.clear();
    merged.reserve(a.size() + b.size());
    size_t i = 0;
    size_t j = 0;
    // Items 1:2, 3:5 merged with 3:1, 4:7 give 1:2, 3:6, 4:7.
    while (i < a.size() && j < b.size()) {
        if (a[i].ID == b[j].ID) {
            merged.push_back({a[i].ID, heldSum(a[i].Value, b[j].Value)});
            ++i;
            ++j;
        } else if (a[i].ID < b[j].ID) {
            merged.push_back(a[i++]);
        } else {
            merged.push_back(b[j++]);
        }
    }
    // At least one of these two tails is empty, so appending both keeps the order.
    merged.insert(merged.end(), a.begin() + long(i), a.end());
    merged.insert(merged.end(), b.begin() + long(j), b.end());
    // An input that is also the result gets its new content only now, after it has been read to
    // the end.
    if (&merged != &result)
        result.swap(merged);
}

void TKCE4CostItemArrayUtils::MergeCostItemsInto(TCostItemArr &buffer, const TCostItem *add, int addCount)
{
    MergeInto(
        buffer, add, addCount, [](const TCostItem &c) { return c.ID; },
        [](TCostItem &into, const TCostItem &from) { into.Value = MergedSum(into.Value, from.Value); });
}

// Binary search, so items must be sorted by ID. With a count of 0, high starts at -1 and the loop
// never reads items. If an ID occurs more than once, whichever the search meets first is returned.
int TKCE4CostItemArrayUtils::IndexOfCostItemIn(const TCostItem *items, int count, int32_t id)
{
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (items[mid].ID == id)
            return mid;
        if (items[mid].ID < id)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

int TKCE4CostItemArrayUtils::IndexOfCostItem(const TCostItemArr &items, int32_t id)
{
    return IndexOfCostItemIn(items.data(), int(items.size()), id);
}

// On a miss value is left untouched, so a caller can preset a default.
bool TKCE4CostItemArrayUtils::TryGetCostItemValue(const TCostItemArr &items, int32_t id, double &value)
{
    const int index = IndexOfCostItem(items, id);
    if (index < 0)
        return false;
    value = items[size_t(index)].Value;
    return true;
}

void TKCE4CostItemArrayUtils::RoundCostItems(const TCostItemArr &items, int digits, TCostItemArr &result)
{
    // Built apart and swapped in at the end, so result may be the same array as items. Items that
    // round to 0 stay in the list.
    TCostItemArr rounded(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        rounded[i] = {items[i].ID, RoundValue(digits, 1e-12, items[i].Value)};
    result.swap(rounded);
}

QByteArray TKCE4ModelStrUtils::IntArrayToStr(const std::vector<int32_t> &values, const QByteArray &separator)
{
    QByteArray text;
    for (size_t i = 0; i < values.size(); ++i) {
        // Separators go only between values, so one value has none and an empty array gives an
        // empty text.
        if (i > 0)
            text += separator;
        text += QByteArray::number(values[i]);
    }
    return text;
}

void TKCE4ModelStrUtils::StrToIntArray(const QByteArray &text, const QByteArray &separator, std::vector<int32_t> &values)
{
    values.clear();
    // On this path an empty text means no values, which matches what IntArrayToStr writes for an
    // empty array.
    if (separator.size() == 1) {
        if (text.isEmpty())
            return;
        // Empty pieces are converted as well, so later values keep their position: 1,,3 gives
        // three values.
        for (const QByteArray &piece : text.split(separator[0]))
            values.push_back(ConvertStrToInt(kgbk::decode(piece)));
        return;
    }
    // A number of separators parts one more token than that, and the tokens are counted from 1.
    const int count = TextUtils::SubStrCount(separator, text) + 1;
    values.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        values.push_back(ConvertStrToInt(kgbk::decode(TextUtils::GetTokenByStr(text, separator, i))));
}

int TKCE4ModelStrUtils::IndexOfSortedInt(int32_t value, const std::vector<int32_t> &values)
{
    // The last index whose value is at most the searched one, when it equals it.
    const auto it = std::upper_bound(values.begin(), values.end(), value);
    // values must be in ascending order. Looking for 5 in 2, 5, 5, 9, upper_bound stops at index
    // 3, the element before it is 5, and the result is 2, the last of the equal ones. The test for
    // begin comes first, so nothing before the array is read.
    if (it == values.begin() || *(it - 1) != value)
        return -1;
    return int(it - values.begin()) - 1;
}

// Takes the records of the item's trade and narrows them by database and section. list is not
// cleared, so the finds of several calls can gather in it.
void TKCE4AddiCostUtils::CollectTradeAddiCosts(IKTBTable *tradeAddiCosts, IKTBTable *option, IKTBRecord *normItem,
                                               std::vector<TIntf<IKTBRecord>> &list, bool loadAddiCostRule)
{
    const int type = normItem->asInteger(QStringLiteral("NormItemType"));
    bool useAddiCostTrade = IsCodedNormItemWithoutDBID(normItem);
    if (type == 3 || type == 5) {
        TIntf<IKTBRecord> first =
            option && option->recordCount() > 0 ? TIntf<IKTBRecord>::Adopt(option->records(0)) : TIntf<IKTBRecord>();
        const QString load = QStringLiteral("LoadAddiCostRule");
        // Types 3 and 5 use the AddiCost fields unless the first option row has the flag set. A
        // null or empty option table, or one without the field, counts as not set. The choice is
        // only ever switched on here, never off.
        if (!(first && HasField(first.get(), load) && first->asBoolean(load)))
            useAddiCostTrade = true;
    }
    // Trade and section always come from the same pair of fields, because the section is checked
    // within the trade chosen here.
    const QString tradeField = useAddiCostTrade ? QStringLiteral("AddiCostTradeID") : QStringLiteral("TradeID");
    const QString sectionField = useAddiCostTrade ? QStringLiteral("AddiCostSectionID") : QStringLiteral("SectionID");
    const int section = normItem->asInteger(sectionField);
    const QString dbid = QStringLiteral("DBID");
    // Without a DBID, or if the caller does not ask for it, records of every database pass and
    // itemDB is not used.
    const bool byDB = !normItem->isNull(dbid) && loadAddiCostRule;
    const int itemDB = byDB ? normItem->asInteger(dbid) : 0;
    const int costField = FieldIndexOf(tradeAddiCosts, QStringLiteral("AddiCostID"));
    for (TIntf<IKTBRecord> &record :
         RecordsWhere(tradeAddiCosts, QStringLiteral("TradeID"), QVariant(normItem->asInteger(tradeField)))) {
        if (byDB) {
            TIntf<IKTBRecord> cost = RefRecordOf(record.get(), costField);
            // A record that leads to no cost cannot be matched to the item's database and is left
            // out.
            if (!cost || cost->asInteger(dbid) != itemDB)
                continue;
        }
        const QByteArray scope = CostTextBytes(record->asString(QStringLiteral("SectionScope")));
        // An empty scope sets no limit, so it is tested before InSectionScope would try to read a
        // number from it.
        if (scope.isEmpty() || InSectionScope(section, scope))
            list.push_back(std::move(record));
    }
}
