// JSON report data: the reader, the tables and stores it fills, and data sources over them.
#include "krterrors.h"
#include "krtjsondata.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace krtjsondata_test {

// Parses JSON report text with KRTJsonReader into a KRTJsonDataStore, then checks the resulting
// tables and schemas and the values a KRTJsonDataSource reads from them. A data source is laid
// over one table; its field objects take a record as argument and return that record's value. The
// texts are built inline, and the two tests on well-formed data share this one. Failure cases run
// through a helper that turns a thrown KRTException into a comparable message and code. The last
// test counts deletions to pin down who frees records.
const char kTwoTables[] = R"({"KRTDataStore": [
  {"TableSchema": {"Name": "Orders", "DisplayName": "订单", "FieldSchemas": [
     {"Name": "ID", "DisPlayName": "编号", "KRTDataType": 2},
     {"Name": "Price", "DisPlayName": "单价", "KRTFieldKind": 2, "KRTDataType": 3, "DisplayName": "not read"},
     {"Name": "Code", "KRTFieldKind": 2, "KRTDataType": 6},
     {"Name": "Note", "KRTFieldKind": 2, "KRTDataType": 4}]},
   "Records": ["1,1.25,2024-01-02,a", "2,3.5", 7]},
  {"TableSchema": {"Name": "Lines", "FieldSchemas": [{"Name": "OrderID", "KRTFieldKind": 1, "MasterDataSourceName": "Orders"}]},
   "Records": ["1"]}]})";

// An empty message with code 0 stands for a run that threw nothing, so tests can tell success from
// failure without a separate flag.
struct Raised {
    QString message;
    int code = 0;
};

// Catches KRTException only; an exception of another type passes through to the test framework and
// fails the test.
Raised raised(const std::function<void()> &run)
{
    try {
        run();
    } catch (const KRTException &e) {
        return {e.message(), e.code()};
    }
    return {};
}

TEST(KrtJsonData, TwoTablesReadInOrderWithTheirSchemas)
{
    KRTJsonDataStore store(true);
    // The reader is a temporary that ends with this statement, so whatever is checked below has to
    // live in the store.
    KRTJsonReader(&store).loadFromString(QString::fromUtf8(kTwoTables));
    ASSERT_EQ(store.tableCount(), 2);
    KRTJsonTableSchema *orders = store.table(0)->tableSchema();
    EXPECT_EQ(orders->name(), QStringLiteral("Orders"));
    EXPECT_EQ(orders->displayName(), QStringLiteral("订单"));
    EXPECT_EQ(store.table(1)->tableSchema()->name(), QStringLiteral("Lines"));
    ASSERT_EQ(orders->fieldSchemaCount(), 4);
    // Field captions come from "DisPlayName" only.
    EXPECT_EQ(orders->fieldSchema(0)->displayName(), QStringLiteral("编号"));
    // Price carries both spellings of the caption key, which differ in one letter's case; getting
    // 单价 rather than "not read" shows which one counts.
    EXPECT_EQ(orders->fieldSchema(1)->displayName(), QStringLiteral("单价"));
    EXPECT_TRUE(orders->fieldSchema(2)->displayName().isEmpty());
    EXPECT_EQ(orders->fieldSchema(3)->index(), 3);
    // A bad field index gives null here, whereas a bad table or record index raises.
    EXPECT_EQ(orders->fieldSchema(-1), nullptr);
    EXPECT_EQ(store.table(1)->tableSchema()->fieldSchema(0)->masterDataSourceName(), QStringLiteral("Orders"));
}

TEST(KrtJsonData, DataSourceReadsTypedValuesAndDefaults)
{
    KRTJsonDataStore store(true);
    KRTJsonReader(&store).loadFromString(QString::fromUtf8(kTwoTables));
    KRTJsonDataSource *source = new KRTJsonDataSource(store.table(0));
    KRTDataSource held(static_cast<IKRTDataSource *>(source));
    EXPECT_EQ(source->name(), QStringLiteral("Orders"));
    // The bare number 7 still counts as a record, although it yields no values.
    ASSERT_EQ(source->recordCount(), 3);
    // A field without "KRTFieldKind" is the primary key; lookup goes by name or caption.
    EXPECT_EQ(source->primaryFieldSchemaObj()->fieldName(), QStringLiteral("ID"));
    EXPECT_EQ(source->fieldSchemasByNameObj(QStringLiteral("单价"))->fieldName(), QStringLiteral("Price"));
    CKRTFieldSchema *id = source->fieldSchemaObjs(0), *price = source->fieldSchemaObjs(1);
    CKRTFieldSchema *code = source->fieldSchemaObjs(2), *note = source->fieldSchemaObjs(3);
    CKRTRecord *first = source->recordObjs(0), *second = source->recordObjs(1), *third = source->recordObjs(2);
    // Values match fields by position after splitting at commas: "1,1.25,2024-01-02,a" gives ID 1,
    // Price 1.25, Code 2024-01-02 and Note a.
    EXPECT_EQ(id->asInteger(first), 1);
    EXPECT_DOUBLE_EQ(price->asFloat(first), 1.25);
    EXPECT_EQ(price->asString(first), QStringLiteral("1.25"));
    EXPECT_EQ(code->asVariant(first), QVariant(QStringLiteral("2024-01-02")));
    EXPECT_EQ(note->asString(first), QStringLiteral("a"));
    EXPECT_FALSE(note->isNull(first));
    // Fewer values than fields: the rest have no field and read as defaults.
    struct Missing {
        CKRTFieldSchema *field;
        CKRTRecord *record;
    };
    // The second record, "2,3.5", ends after position 1, so Code (2) and Note (3) are missing; the
    // third has no values, so even ID (0) is.
    for (const Missing &m : {Missing{code, second}, Missing{note, second}, Missing{id, third}}) {
        EXPECT_TRUE(m.field->isNull(m.record));
        EXPECT_EQ(m.field->asString(m.record), QString());
        // The defaults look like ordinary values, so isNull is the call that reveals the gap.
        EXPECT_EQ(m.field->asVariant(m.record), QVariant(0));
        EXPECT_EQ(m.field->asInteger(m.record), 0);
    }
    // A record that is no string reads as the empty text: no values at all.
    EXPECT_EQ(static_cast<KRTJsonRecrod *>(third)->fieldCount(), 0);
    // Position 1 exists in the second record, so 3.5 becomes 9.5. Position 2 does not, so the
    // write to Code below is dropped without an error and does not lengthen the record.
    price->setAsFloat(second, 9.5);
    EXPECT_DOUBLE_EQ(price->asFloat(second), 9.5);
    code->setAsString(second, QStringLiteral("no field"));
    EXPECT_TRUE(code->isNull(second));
}

TEST(KrtJsonData, TooManyValuesRaiseAndKeepTheTablesBefore)
{
    KRTJsonDataStore store(true);
    const char text[] = R"({"KRTDataStore": [
      {"TableSchema": {"Name": "Good", "FieldSchemas": [{"Name": "A"}]}, "Records": ["1"]},
      {"TableSchema": {"Name": "Bad", "FieldSchemas": [{"Name": "A"}]}, "Records": ["1,2"]}]})";
    // The record "1,2" has a value at position 1 while the schema of "Bad" ends at field 0, hence
    // the 1 in the message. "Good" was complete by then and stays; "Bad" is not added.
    const Raised r = raised([&] { KRTJsonReader(&store).loadFromString(QString::fromUtf8(text)); });
    EXPECT_EQ(r.message, QStringLiteral("List index out of bounds (1)"));
    ASSERT_EQ(store.tableCount(), 1);
    EXPECT_EQ(store.table(0)->tableSchema()->name(), QStringLiteral("Good"));
    EXPECT_EQ(raised([&] { store.table(1); }).message, QStringLiteral("List index out of bounds (1)"));
    EXPECT_EQ(raised([&] { store.table(0)->record(-1); }).message, QStringLiteral("List index out of bounds (-1)"));
}

TEST(KrtJsonData, TextsThatAreNotDataAddNothing)
{
    struct Case {
        const char *text;
        bool raises;
    };
    // Malformed JSON raises, but empty text and valid JSON without a "KRTDataStore" list pass
    // silently. The cut-off text leaves no partial table, although its table name is already
    // readable.
    const Case cases[] = {
        {"", false},
        {"{}", false},
        {R"({"Other": []})", false},
        {"not json", true},
        {R"({"KRTDataStore": [{"TableSchema": {"Name": "Cut")", true},
        {R"([1, 2])", false},
    };
    for (const Case &c : cases) {
        KRTJsonDataStore store(true);
        const Raised r = raised([&] { KRTJsonReader(&store).loadFromString(QString::fromUtf8(c.text)); });
        EXPECT_EQ(!r.message.isEmpty(), c.raises) << c.text;
        if (c.raises) {
            // The word means "position": the message has to tell where parsing stopped.
            EXPECT_TRUE(r.message.contains(QStringLiteral("位置"))) << qPrintable(r.message);
            EXPECT_EQ(r.code, -1);
        }
        EXPECT_EQ(store.tableCount(), 0) << c.text;
    }
}

TEST(KrtJsonData, MissingFileRaisesWithItsPath)
{
    // A fresh temporary folder guarantees that the file is absent.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.json"));
    KRTJsonDataStore store(true);
    const Raised r = raised([&] { KRTJsonReader(&store).read(path); });
    EXPECT_EQ(r.message, QStringLiteral("File %1 Not Exist").arg(path));
    EXPECT_EQ(r.code, -1);
}

TEST(KrtJsonData, TableOfMoreThan255FieldsIsRefusedByName)
{
    QString fields;
    // Runs from F0 to F255, which makes 256 fields, one above the limit; the first gets no leading
    // comma.
    for (int i = 0; i < 256; ++i)
        fields += QStringLiteral("%1{\"Name\": \"F%2\"}").arg(i ? "," : "").arg(i);
    const QString text = QStringLiteral("{\"KRTDataStore\": [{\"TableSchema\": {\"Name\": \"Wide\", \"FieldSchemas\": [%1]}}]}").arg(fields);
    KRTJsonDataStore store(true);
    const Raised r = raised([&] { KRTJsonReader(&store).loadFromString(text); });
    EXPECT_TRUE(r.message.contains(QStringLiteral("Wide"))) << qPrintable(r.message);
    EXPECT_EQ(store.tableCount(), 0);
}

// Counts its deletions, so a test sees who frees a record.
class CountedRecord : public KRTJsonRecrod {
public:
    explicit CountedRecord(int &deleted) : m_deleted(deleted) {}
    ~CountedRecord() override { ++m_deleted; }

private:
    int &m_deleted;
};

TEST(KrtJsonData, StoreFilledByAppendOwnsNothingWhileTablesOwnTheirRecords)
{
    // Declared before the table so that it outlives the records, which hold a reference to it and
    // write to it when destroyed.
    int deleted = 0;
    auto table = std::make_unique<KRTJsonTable>();
    table->append(new CountedRecord(deleted));
    table->append(new CountedRecord(deleted));
    {
        // The inner scope ends before the count is read, so both clear() and the store's
        // destructor are shown to leave the table and its records alone.
        KRTJsonDataStore store;
        store.append(table.get());
        store.clear();
        EXPECT_EQ(store.tableCount(), 0);
    }
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(table->reocrdCount(), 2);
    {
        // The data source lists the table's records without owning them.
        KRTJsonDataSource *source = new KRTJsonDataSource(table.get());
        KRTDataSource held(static_cast<IKRTDataSource *>(source));
        EXPECT_EQ(source->recordCount(), 2);
    }
    EXPECT_EQ(deleted, 0);
    // Clearing the table is what frees both records, taking the count from 0 to 2.
    table->clear();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(table->reocrdCount(), 0);
}

} // namespace krtjsondata_test
