/*
 * Lets counted report objects stand in for the expression engine's own scalars and lists. A read
 * is passed on to the held record, or to the item at the given index, at the moment it is asked
 * for, so no value is cached here. The logic sits in CKRTRecordData and CKRTItemListData; the
 * typed templates derived from them add only a code and a way to make an empty value of the same
 * kind. A factory ties such a code to its class and says which other codes the value can be
 * converted to.
 */
#pragma once
// Report data as expression values: a record with data read as a scalar of its field's type,
// lists of records with data and lists of groups read through each item's value, typed by the
// report codes 100-127; and the factories through which the expression engine creates them.
#include "kxpengine/kxpbases.h"
#include "krtdatawithrecord.h"
#include "krtgroup.h"
#include <QStringList>
#include <stdexcept>

// {BBD97EF6-24D6-4C84-AC35-5FB8125C4E90}
constexpr GUID IID_IRecordReader = {0xBBD97EF6, 0x24D6, 0x4C84, {0xAC, 0x35, 0x5F, 0xB8, 0x12, 0x5C, 0x4E, 0x90}};
// Tells a report scalar from other engine values. krtRecordDataOf queries for this interface
// instead of casting the value it is given, because a cast would miss a record value behind an
// engine wrapper.
struct IRecordReader : IUnknown {
    // The held record with data with a reference, or null.
    virtual IKRTDataWithRecord *dataWithRecord() = 0;

protected:
    // Neither public nor virtual, so a holder of the interface cannot delete through it and has to
    // use Release.
    ~IRecordReader() = default;
};

// A scalar over at most one record. Without a record it reads as an empty string, 0, false or an
// invalid QVariant rather than failing. Being null is a separate flag: setRecord itself sets only
// the assigned flag, so code that fills the value has to set the null flag as well.
class CKRTRecordData : public kxpx::CKXPCustomData, public IRecordReader {
public:
    CKRTRecordData() = default;
    ~CKRTRecordData() override;
    // Both bases bring the IUnknown methods. One override for each sends calls through either face
    // to the same reference count.
    HRESULT QueryInterface(REFIID iid, void **out) override { return CKXPCustomData::QueryInterface(iid, out); }
    ULONG AddRef() override { return CKXPCustomData::AddRef(); }
    ULONG Release() override { return CKXPCustomData::Release(); }

    void clearData() override;
    QString asString() override { return m_record ? m_record->valueAsString() : QString(); }
    double asFloat() override { return m_record ? m_record->valueAsFloat() : 0.0; }
    int32_t asInteger() override { return m_record ? m_record->valueAsInteger() : 0; }
    bool asBoolean() override { return m_record && m_record->valueAsBoolean(); }
    QVariant asVariant() override { return m_record ? m_record->valueAsVariant() : QVariant(); }

    IKRTDataWithRecord *dataWithRecord() override;

    // Holds the record with data (a reference) and marks the value assigned; a record held
    // before is given back.
    void setRecord(CKRTDataWithRecord *record);
    // Borrowed, unlike the result of dataWithRecord, which carries a reference the caller must
    // release.
    CKRTDataWithRecord *recordObj() const { return m_record; }

protected:
    void *answer(REFIID iid) override;

private:
    CKRTDataWithRecord *m_record = nullptr;
};

template <uint8_t Code> class CKRTTypedRecordData : public CKRTRecordData {
public:
    uint8_t dataType() override { return Code; }
    // The new value has the same code but holds no record.
    CKXPCustomData *createNewData() override { return new CKRTTypedRecordData<Code>; }
};

typedef CKRTTypedRecordData<rdtIntegerRecord> CKRTIntegerRecordData;
typedef CKRTTypedRecordData<rdtFloatRecord> CKRTFloatRecordData;
typedef CKRTTypedRecordData<rdtStringRecord> CKRTStringRecordData;
typedef CKRTTypedRecordData<rdtBooleanRecord> CKRTBooleanRecordData;
typedef CKRTTypedRecordData<rdtDateTimeRecord> CKRTDateTimeRecordData;
typedef CKRTTypedRecordData<rdtInt64Record> CKRTInt64RecordData;
typedef CKRTTypedRecordData<rdtUInt64Record> CKRTUInt64RecordData;
typedef CKRTTypedRecordData<rdtGUIDRecord> CKRTGUIDRecordData;

// A list whose items are counted report objects read through their key value readers
// (valueAsString ... valueIsNull): records with data or groups. The list holds a reference on
// every item.
template <class Item> class CKRTItemListData : public kxpx::CKXPCustomListData {
public:
    // The items are released here, where their class is still known, and the pointers are dropped
    // so that the base destructor meets no released items. freeItems must not call item(), which
    // is pure virtual again at this stage.
    ~CKRTItemListData() override
    {
        freeItems();
        items().clear();
    }

    // Values 3 and 5 give "3,5" in a record list and "3, 5" in a group list; an empty list gives
    // an empty string.
    QString asString() override
    {
        QStringList texts;
        for (int i = 0; i < count(); ++i)
            texts << item(i)->valueAsString();
        return texts.join(separator());
    }
    // A plain value has no counted report object behind it, so the call is ignored.
    void add(const QVariant &) override {}
    // Compares the items' values and stops at the first equal one; which object holds the value
    // does not matter.
    bool contains(const QVariant &value) override
    {
        for (int i = 0; i < count(); ++i)
            if (item(i)->valueAsVariant() == value)
                return true;
        return false;
    }
    // This reader and those below pass the index on unchanged: a bad one throws in a record list,
    // while a group list relies on its caller.
    bool nullValues(int32_t index) override { return item(index)->valueIsNull(); }
    int32_t integerValues(int32_t index) override { return item(index)->valueAsInteger(); }
    int64_t int64Values(int32_t index) override { return item(index)->valueAsInt64(); }
    uint64_t uint64Values(int32_t index) override { return item(index)->valueAsUInt64(); }
    GUID guidValues(int32_t index) override { return item(index)->valueAsGUID(); }
    double floatValues(int32_t index) override { return item(index)->valueAsFloat(); }
    QString stringValues(int32_t index) override { return item(index)->valueAsString(); }
    bool booleanValues(int32_t index) override { return item(index)->valueAsBoolean(); }
    QVariant variantValues(int32_t index) override { return item(index)->valueAsVariant(); }

    void assignObj(IKXPData *source) override
    {
        CKXPCustomListData::assignObj(source);
        // The flags come last so that they end up as the source has them, whatever the base copy
        // did to them. The source must not be null, since it is read here.
        setIsNull(source->isNull());
        setIsAssigned(source->isAssigned());
        setIsInvalid(source->isInvalid());
    }
    // Items are only taken by addItem.
    void removeItem(int) override {}
    void copyItemFrom(CKXPCustomListData *other, int index) override
    {
        // The cast tests the item class and not the type code: an integer record list can take
        // items from a float record list, but a group list is passed over without an error. The
        // item is shared under a further reference, not duplicated.
        if (auto *list = dynamic_cast<CKRTItemListData<Item> *>(other))
            addItem(list->item(index));
    }
    // Gives back the references but leaves the pointers in place, so the list must be emptied
    // before it is read or freed again.
    void freeItems() override
    {
        for (void *p : items())
            static_cast<Item *>(p)->Release();
    }

    // Takes one reference per call, matched by one Release per stored pointer in freeItems. The
    // value must not be null.
    void addItem(Item *value)
    {
        value->AddRef();
        doAdd(value);
    }

protected:
    // Subclasses decide here whether an index is checked.
    virtual Item *item(int index) = 0;
    virtual QString separator() const = 0;
    // A negative index becomes a very large size_t, so at() throws for -1 just as it does for an
    // index past the end.
    Item *checkedItem(int index) { return static_cast<Item *>(items().at(size_t(index))); }
    // The index must lie between 0 and count() - 1, as operator[] tests nothing.
    Item *uncheckedItem(int index) { return static_cast<Item *>(items()[size_t(index)]); }
};

class CKRTRecordListData : public CKRTItemListData<CKRTDataWithRecord> {
public:
    void addRecord(CKRTDataWithRecord *record) { addItem(record); }
    // The standard out-of-range exception outside the items.
    CKRTDataWithRecord *itemAt(int index) { return checkedItem(index); }

protected:
    CKRTDataWithRecord *item(int index) override { return checkedItem(index); }
    QString separator() const override { return QStringLiteral(","); }
};

class CKRTGroupListData : public CKRTItemListData<CKRTGroup> {
public:
    void addGroup(CKRTGroup *group) { addItem(group); }
    CKRTGroup *groupAt(int index) { return uncheckedItem(index); }

protected:
    // Callers stay within the items.
    CKRTGroup *item(int index) override { return uncheckedItem(index); }
    QString separator() const override { return QStringLiteral(", "); }
};

template <uint8_t Code> class CKRTTypedRecordListData : public CKRTRecordListData {
public:
    uint8_t dataType() override { return Code; }
    CKXPCustomData *createNewData() override { return new CKRTTypedRecordListData<Code>; }
};

template <uint8_t Code> class CKRTTypedGroupsData : public CKRTGroupListData {
public:
    uint8_t dataType() override { return Code; }
    CKXPCustomData *createNewData() override { return new CKRTTypedGroupsData<Code>; }
};

typedef CKRTTypedRecordListData<rdtIntegerRecordList> CKRTIntegerRecordListData;
typedef CKRTTypedRecordListData<rdtFloatRecordList> CKRTFloatRecordListData;
typedef CKRTTypedRecordListData<rdtStringRecordList> CKRTStringRecordListData;
typedef CKRTTypedRecordListData<rdtBooleanRecordList> CKRTBooleanRecordListData;
typedef CKRTTypedRecordListData<rdtDateTimeRecordList> CKRTDateTimeRecordListData;
typedef CKRTTypedRecordListData<rdtInt64RecordList> CKRTInt64RecordListData;
typedef CKRTTypedRecordListData<rdtUInt64RecordList> CKRTUInt64RecordListData;
typedef CKRTTypedRecordListData<rdtGUIDRecordList> CKRTGUIDRecordListData;

// Groups have seven codes, with none for GUID, against eight for records and eight for record
// lists: 8 + 8 + 7 gives the 23 factories.
typedef CKRTTypedGroupsData<rdtIntegerGroup> CKRTIntegerGroupsData;
typedef CKRTTypedGroupsData<rdtFloatGroup> CKRTFloatGroupsData;
typedef CKRTTypedGroupsData<rdtStringGroup> CKRTStringGroupsData;
typedef CKRTTypedGroupsData<rdtBooleanGroup> CKRTBooleanGroupsData;
typedef CKRTTypedGroupsData<rdtDateTimeGroup> CKRTDateTimeGroupsData;
typedef CKRTTypedGroupsData<rdtInt64Group> CKRTInt64GroupsData;
typedef CKRTTypedGroupsData<rdtUInt64Group> CKRTUInt64GroupsData;

// One factory per report value type: its own code matches exactly (1), the codes it converts
// to match after conversion (2).
template <uint8_t Code, class Value, uint8_t To1, uint8_t To2 = 0> class CKRTDataFactory : public kxpx::CKXPCustomDataFactory {
public:
    int32_t matchType(uint8_t target) override
    {
        if (target == Code)
            return 1;
        // CKRTIntegerRecordFactory, for example, answers 1 for rdtIntegerRecord, 2 for 10
        // (edtInteger) and for rdtFloatRecord, and 0 for 12. A To2 of 0 means there is no second
        // target, and the extra test keeps a target of 0 from matching it.
        return target == To1 || (To2 != 0 && target == To2) ? 2 : 0;
    }
    uint8_t doSupportDataType() override { return Code; }
    kxpx::CKXPCustomData *doCreateData() override { return new Value; }
};

// Engine codes of the scalar and list types the report types convert to.
namespace krtkxp {
// These numbers must agree with the engine's own codes, since matchType compares them with the
// target it is asked about.
enum : uint8_t {
    edtInteger = 10, edtFloat = 11, edtString = 12, edtBoolean = 13, edtDateTime = 14, edtInt64 = 17, edtGUID = 19,
    edtIntegerList = 20, edtFloatList = 21, edtStringList = 22, edtBooleanList = 23, edtDateTimeList = 24,
    edtInt64List = 27, edtGUIDList = 29, edtUInt64 = 70, edtUInt64List = 71,
};
} // namespace krtkxp

// The third argument is an engine type and the optional fourth another report type. Conversion
// runs one way: an integer record can serve where a float record is wanted, but
// CKRTFloatRecordFactory names no way back.
typedef CKRTDataFactory<rdtIntegerRecord, CKRTIntegerRecordData, krtkxp::edtInteger, rdtFloatRecord> CKRTIntegerRecordFactory;
typedef CKRTDataFactory<rdtFloatRecord, CKRTFloatRecordData, krtkxp::edtFloat> CKRTFloatRecordFactory;
typedef CKRTDataFactory<rdtStringRecord, CKRTStringRecordData, krtkxp::edtString> CKRTStringRecordFactory;
typedef CKRTDataFactory<rdtBooleanRecord, CKRTBooleanRecordData, krtkxp::edtBoolean> CKRTBooleanRecordFactory;
typedef CKRTDataFactory<rdtDateTimeRecord, CKRTDateTimeRecordData, krtkxp::edtDateTime, rdtFloatRecord> CKRTDateTimeRecordFactory;
typedef CKRTDataFactory<rdtIntegerRecordList, CKRTIntegerRecordListData, krtkxp::edtIntegerList, rdtFloatRecordList> CKRTIntegerRecordListFactory;
typedef CKRTDataFactory<rdtFloatRecordList, CKRTFloatRecordListData, krtkxp::edtFloatList> CKRTFloatRecordListFactory;
typedef CKRTDataFactory<rdtStringRecordList, CKRTStringRecordListData, krtkxp::edtStringList> CKRTStringRecordListFactory;
typedef CKRTDataFactory<rdtBooleanRecordList, CKRTBooleanRecordListData, krtkxp::edtBooleanList> CKRTBooleanRecordListFactory;
typedef CKRTDataFactory<rdtDateTimeRecordList, CKRTDateTimeRecordListData, krtkxp::edtDateTimeList, rdtFloatRecordList> CKRTDateTimeRecordListFactory;
// Group values are list objects, yet they convert to the engine's scalar codes: an integer group
// matches 10 (edtInteger), not 20 (edtIntegerList).
typedef CKRTDataFactory<rdtIntegerGroup, CKRTIntegerGroupsData, krtkxp::edtInteger, rdtFloatGroup> CKRTIntegerGroupListFactory;
typedef CKRTDataFactory<rdtFloatGroup, CKRTFloatGroupsData, krtkxp::edtFloat> CKRTFloatGroupListFactory;
typedef CKRTDataFactory<rdtStringGroup, CKRTStringGroupsData, krtkxp::edtString> CKRTStringGroupListFactory;
typedef CKRTDataFactory<rdtBooleanGroup, CKRTBooleanGroupsData, krtkxp::edtBoolean> CKRTBooleanGroupListFactory;
typedef CKRTDataFactory<rdtDateTimeGroup, CKRTDateTimeGroupsData, krtkxp::edtDateTime, rdtDateTimeRecordList> CKRTDateTimeGroupListFactory;
typedef CKRTDataFactory<rdtInt64RecordList, CKRTInt64RecordListData, krtkxp::edtInt64List, rdtFloatRecordList> CKRTInt64RecordListFactory;
typedef CKRTDataFactory<rdtUInt64RecordList, CKRTUInt64RecordListData, krtkxp::edtUInt64List> CKRTUInt64RecordListFactory;
typedef CKRTDataFactory<rdtGUIDRecordList, CKRTGUIDRecordListData, krtkxp::edtGUIDList> CKRTGUIDRecordListFactory;
typedef CKRTDataFactory<rdtInt64Record, CKRTInt64RecordData, krtkxp::edtInt64, rdtFloatRecord> CKRTInt64RecordFactory;
typedef CKRTDataFactory<rdtUInt64Record, CKRTUInt64RecordData, krtkxp::edtUInt64, rdtFloatRecord> CKRTUInt64RecordFactory;
typedef CKRTDataFactory<rdtGUIDRecord, CKRTGUIDRecordData, krtkxp::edtGUID> CKRTGUIDRecordFactory;
typedef CKRTDataFactory<rdtInt64Group, CKRTInt64GroupsData, krtkxp::edtInt64, rdtFloatGroup> CKRTInt64GroupListFactory;
typedef CKRTDataFactory<rdtUInt64Group, CKRTUInt64GroupsData, krtkxp::edtUInt64, rdtFloatGroup> CKRTUInt64GroupListFactory;

// The report value behind an expression value, also when the engine wraps it; null when it is
// none. Borrowed: the expression value keeps it alive.
CKRTRecordData *krtRecordDataOf(IKXPData *data);
// Works through the engine's list interface, which group lists and plain engine lists can answer
// too; for those the final cast gives null.
CKRTRecordListData *krtRecordListDataOf(IKXPData *data);

// The 23 factories in their registration order, each with one reference for the caller.
std::vector<kxpx::CKXPCustomDataFactory *> krtCreateDataFactories();
