// Report data as expression values over the Orders fixture: record values, record and group
// lists with their texts and item reads, the factories' type matching, and the data reader.
#include "krtdatareader.h"
#include "krterrors.h"
#include "krtmemorydatasource.h"
#include "krtrecorddata.h"
#include "krttable.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <stdexcept>

namespace krtrecorddata_test {

// Builds record values from the fixture's orders, hands them to scalar values, lists and a reader,
// and checks what comes back as text, number, type code or raised message. OrdersTable owns the
// table and makes records and groups without keeping a reference for the caller, so the value that
// receives one becomes its owner and reference counts can be checked exactly. The expression
// values themselves belong to the test through held. The reader tests put such values behind one
// reader and swap them with setData.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    }
    // A null text means nothing was raised, so a call that should raise fails the comparison with
    // the expected message. Other exception types pass through to the test framework.
    return QString();
}

// The fixture's orders under a table; records with data bound to one field.
struct OrdersTable {
    KRTMemoryDataSource *source = krtfixture::orders();
    CKRTTable *table;
    OrdersTable()
    {
        table = new CKRTTable(source);
        table->AddRef();
        table->setName("Orders");
        // The table keeps the source alive from here on; the source pointer stays usable as long
        // as the table does.
        source->Release();
    }
    ~OrdersTable() { table->Release(); }
    // The caller gets a record it holds no reference to. Pass it straight to setRecord or
    // addRecord, and add a reference first to use it after the value lets it go.
    CKRTDataWithRecord *bound(int record, const char *field)
    {
        return new CKRTDataWithRecord(table, source->recordObjs(record), source->fieldSchemasByNameObj(field));
    }
    // A group whose key value is a value record with data holding the text.
    CKRTGroup *keyed(const QString &key)
    {
        auto *group = new CKRTGroup(table, rdtString);
        // No record and no field: the value carries only the text set on it.
        auto *value = new CKRTValueDataWithRecord(table, nullptr, nullptr, rdtString);
        value->setAsString(key);
        group->setValue(value);
        return group;
    }
};

// Expression values start with one reference owned by their maker, so the deleter calls Release
// instead of delete. It also runs when a failed ASSERT leaves the test early.
template <class T> std::unique_ptr<T, void (*)(T *)> held(T *value)
{
    return {value, [](T *v) { v->Release(); }};
}

TEST(ReportRecordValue, RecordValueReadsItsBoundField)
{
    OrdersTable t;
    auto value = held<CKRTFloatRecordData>(new CKRTFloatRecordData);
    EXPECT_EQ(value->dataType(), rdtFloatRecord);
    EXPECT_FALSE(value->isAssigned());
    CKRTDataWithRecord *amount = t.bound(0, "Amount");
    value->setRecord(amount);
    EXPECT_TRUE(value->isAssigned());
    EXPECT_DOUBLE_EQ(value->asFloat(), 120.5);
    EXPECT_EQ(value->asString(), "120.5");
    IRecordReader *reader = nullptr;
    ASSERT_EQ(value->QueryInterface(IID_IRecordReader, reinterpret_cast<void **>(&reader)), S_OK);
    // This call and the QueryInterface above both give counted references; both must be released
    // before the count is read, or it would not be 1.
    IKRTDataWithRecord *back = reader->dataWithRecord();
    EXPECT_EQ(back, static_cast<IKRTDataWithRecord *>(amount));
    back->Release();
    reader->Release();
    EXPECT_EQ(amount->refCount(), 1);
    value->clearData();
    EXPECT_EQ(value->recordObj(), nullptr);
    EXPECT_EQ(value->asString(), "");
}

TEST(ReportRecordValue, ReSetReleasesTheOldRecord)
{
    OrdersTable t;
    auto value = held<CKRTIntegerRecordData>(new CKRTIntegerRecordData);
    CKRTDataWithRecord *kept = t.bound(1, "ID");
    // This extra reference keeps the record alive once the loop replaces it; without it the count
    // below would be read from a freed object.
    kept->AddRef();
    value->setRecord(kept);
    for (int i = 0; i < 10000; ++i)
        value->setRecord(t.bound(i % 4, "ID"));
    EXPECT_EQ(kept->refCount(), 1);
    EXPECT_EQ(value->recordObj()->refCount(), 1);
    // The last round is i = 9999, and 9999 % 4 = 3, so record 3 with ID 4 remains.
    EXPECT_EQ(value->asInteger(), 4);
    kept->Release();
}

TEST(ReportRecordValue, ListsJoinTheirItemsAndReadThemByIndex)
{
    OrdersTable t;
    auto records = held<CKRTStringRecordListData>(new CKRTStringRecordListData);
    auto groups = held<CKRTStringGroupsData>(new CKRTStringGroupsData);
    EXPECT_EQ(records->asString(), "");
    EXPECT_FALSE(records->contains(QVariant()));
    EXPECT_FALSE(records->contains("a"));
    // Orders' City texts are Beijing, Shanghai, Beijing and none.
    for (int i : {0, 1, 3})
        records->addRecord(t.bound(i, "City"));
    for (const char *key : {"a", "b", "c"})
        groups->addGroup(t.keyed(key));
    // The third record has no city and still takes its place as an empty text, hence the trailing
    // comma. Record lists join with a bare comma, group lists with a comma and a space.
    EXPECT_EQ(records->asString(), "Beijing,Shanghai,");
    EXPECT_EQ(groups->asString(), "a, b, c");
    EXPECT_TRUE(records->contains("Shanghai"));
    EXPECT_FALSE(records->contains("shanghai"));
    EXPECT_TRUE(groups->contains("b"));
    EXPECT_EQ(records->stringValues(1), "Shanghai");
    EXPECT_TRUE(records->nullValues(2));
    EXPECT_FALSE(records->nullValues(0));
    EXPECT_EQ(groups->stringValues(2), "c");
    // Three items make 2 the last index. Item access raises the standard exception, which raised
    // would not catch.
    EXPECT_THROW(records->stringValues(3), std::out_of_range);
    EXPECT_THROW(records->itemAt(-1), std::out_of_range);

    records->add("x");
    records->removeItem(0);
    EXPECT_EQ(records->count(), 3);

    auto copy = held<CKRTStringRecordListData>(new CKRTStringRecordListData);
    copy->assign(records.get());
    EXPECT_EQ(copy->asString(), records->asString());
    // assign shares the item objects instead of cloning them: two lists, two references. Clearing
    // the copy gives its reference back and leaves the source's items alone.
    EXPECT_EQ(records->itemAt(0)->refCount(), 2);
    copy->clear();
    EXPECT_EQ(copy->count(), 0);
    EXPECT_TRUE(copy->isNull());
    EXPECT_EQ(records->itemAt(0)->refCount(), 1);
}

TEST(ReportRecordValue, TypedMembersAnswerTheirCodes)
{
    struct Case {
        kxpx::CKXPCustomData *value;
        int code;
    } cases[] = {
        {new CKRTIntegerRecordData, 100},     {new CKRTGUIDRecordData, 125},      {new CKRTIntegerRecordListData, 105},
        {new CKRTDateTimeRecordListData, 109}, {new CKRTGUIDRecordListData, 122}, {new CKRTIntegerGroupsData, 110},
        {new CKRTUInt64GroupsData, 127},      {new CKRTInt64RecordData, 123},     {new CKRTInt64RecordListData, 120},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value->dataType(), c.code);
        // The fresh value belongs to the caller, so it is released here along with the one from
        // the table.
        kxpx::CKXPCustomData *fresh = c.value->createNewData();
        EXPECT_EQ(fresh->dataType(), c.code);
        fresh->Release();
        c.value->Release();
    }
}

TEST(ReportRecordValue, FactoriesMatchTheirConversions)
{
    const auto factories = krtCreateDataFactories();
    ASSERT_EQ(factories.size(), 23u);
    const auto factoryOf = [&](int code) -> kxpx::CKXPCustomDataFactory * {
        for (auto *f : factories)
            if (f->supportDataType() == code)
                return f;
        return nullptr;
    };
    // Matching has a direction: 100 as 101 answers 2, while 101 as 100 answers 0. A type matched
    // with itself, 100 as 100, answers 1.
    struct Case {
        int actual, wanted, want;
    } cases[] = {
        {100, 101, 2}, {101, 100, 0}, {110, 20, 0}, {110, 10, 2}, {114, 109, 2}, {114, 111, 0},
        {100, 100, 1}, {100, 10, 2},  {121, 71, 2}, {126, 17, 2}, {126, 111, 2}, {125, 19, 2},
    };
    for (const Case &c : cases) {
        ASSERT_NE(factoryOf(c.actual), nullptr) << c.actual;
        EXPECT_EQ(factoryOf(c.actual)->matchType(uint8_t(c.wanted)), c.want) << c.actual << " as " << c.wanted;
    }
    QList<int> codes;
    for (auto *f : factories) {
        codes << f->supportDataType();
        IKXPData *made = f->createData();
        EXPECT_EQ(made->dataType(), f->supportDataType());
        made->Release();
    }
    // The order is checked as well as the set. 100 to 114 gives 15 codes and 120 to 127 gives 8,
    // which makes the 23 above.
    EXPECT_EQ(codes, QList<int>({100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 120, 121,
                                 122, 123, 124, 125, 126, 127}));
    for (auto *f : factories)
        f->Release();
}

TEST(ReportRecordValue, ReaderWithoutDataIsInvalidAndRaises)
{
    CKRTDataReader reader;
    EXPECT_TRUE(reader.isInvalid());
    EXPECT_EQ(reader.count(), 0);
    const QString want = QStringLiteral("DataReader.Data = nil");
    // count answers 0 without data, but these reads raise. std::function<void()> drops the
    // results, so calls with different return types fit one table.
    struct Case {
        const char *what;
        std::function<void()> call;
    } cases[] = {
        {"asString", [&] { reader.asString(); }},       {"asFloat", [&] { reader.asFloat(); }},
        {"asBoolean", [&] { reader.asBoolean(); }},     {"isNull", [&] { reader.isNull(); }},
        {"krtDataType", [&] { reader.krtDataType(); }}, {"data", [&] { reader.data(); }},
        {"stringValues", [&] { reader.stringValues(0); }}, {"dataType", [&] { reader.dataType(); }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(raised(c.call), want) << c.what;
}

TEST(ReportRecordValue, ReaderPresentsItsDataThroughEveryFace)
{
    OrdersTable t;
    auto list = held<CKRTIntegerRecordListData>(new CKRTIntegerRecordListData);
    for (int i = 0; i < 3; ++i)
        list->addRecord(t.bound(i, "ID"));
    list->setIsNull(false);
    CKRTDataReader reader(list.get());
    EXPECT_FALSE(reader.isInvalid());
    EXPECT_EQ(reader.krtDataType(), rdtIntegerRecordList);
    EXPECT_EQ(reader.asString(), "1,2,3");
    EXPECT_EQ(reader.count(), 3);
    EXPECT_EQ(reader.integerValues(2), 3);
    IKRTListData *face = nullptr;
    ASSERT_EQ(reader.QueryInterface(IID_IKRTListData, reinterpret_cast<void **>(&face)), S_OK);
    EXPECT_EQ(face->stringValues(0), "1");
    IKXPListData *engineList = nullptr;
    ASSERT_EQ(reader.QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&engineList)), S_OK);
    EXPECT_TRUE(engineList->contains(2));
    IKRTDataReader *plain = nullptr;
    ASSERT_EQ(reader.QueryInterface(IID_IKRTDataReader, reinterpret_cast<void **>(&plain)), S_OK);
    // Both sides are cast to void pointers so that no implicit base-class conversion hides a
    // difference: IID_IKRTDataReader must be answered with the reader's IKRTDataReader2 part.
    EXPECT_EQ(static_cast<void *>(plain), static_cast<void *>(static_cast<IKRTDataReader2 *>(&reader)));

    // A scalar behind the list face counts no items, and its item reads raise.
    auto scalar = held<CKRTIntegerRecordData>(new CKRTIntegerRecordData);
    scalar->setRecord(t.bound(2, "ID"));
    reader.setData(scalar.get());
    EXPECT_EQ(reader.count(), 0);
    EXPECT_EQ(reader.asInteger(), 3);
    EXPECT_EQ(reader.krtDataType(), rdtIntegerRecord);
    // The text is the one for a reader without data, although a scalar is set here and asInteger
    // has just read it.
    EXPECT_EQ(raised([&] { reader.integerValues(0); }), QStringLiteral("DataReader.Data = nil"));
}

} // namespace krtrecorddata_test
