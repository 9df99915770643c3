// Values moved between the fixture's records, records with data, expression values, readers,
// value objects and extended cells: the null state first, the typed write the type selects,
// blobs through a stream and the refused types.
#include "com/kistream.h"
#include "krtdatareader.h"
#include "krterrors.h"
#include "krtmemorydatasource.h"
#include "krtrecorddata.h"
#include "krttable.h"
#include "krttestcells.h"
#include "krttransfer.h"
#include "krtvalueobject.h"
#include <gtest/gtest.h>
#include <functional>

namespace krttransfer_test {

// Copies values between sources and targets with the transfer functions and checks which writes
// the target received, in order. Noted serves as both: as a target it logs writes, as a source it
// gives fixed answers. Provider tells a CKRTValueObject its type through setSysMacro. The tests go
// from record fields to cells to readers and list items, covering null sources, typed values,
// blobs and types refused with kNotAllowed, the message that raised picks up.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    }
    return QString();
}

const QString kNotAllowed = QStringLiteral("当前数据类型不允许该操作");

// An expression value that notes every write.
class Noted : public kxpx::CKXPCustomData {
public:
    explicit Noted(uint8_t type = 11) : type(type) {}
    uint8_t type;
    QStringList writes;
    QByteArray bytes;
    uint8_t dataType() override { return type; }
    // Logs the call and passes it on, so isNull follows what was written.
    void setIsNull(bool v) override
    {
        writes << QStringLiteral("setIsNull(%1)").arg(v ? "true" : "false");
        CKXPCustomData::setIsNull(v);
    }
    void setAsInteger(int32_t v) override { note("setAsInteger", v); }
    void setAsFloat(double v) override { note("setAsFloat", v); }
    void setAsString(const QString &v) override { note("setAsString", v); }
    void setAsBoolean(bool v) override { note("setAsBoolean", v); }
    // QVariant has no constructor for long, which int64_t is on some platforms; the cast avoids an
    // ambiguous call.
    void setAsInt64(int64_t v) override { note("setAsInt64", qlonglong(v)); }
    using CKXPCustomData::loadFromStream;
    using CKXPCustomData::saveToStream;
    // Takes one read of at most 64 bytes, enough for the short texts used here, and replaces the
    // bytes held before.
    void loadFromStream(IStream *stream) override
    {
        char buffer[64];
        ULONG got = 0;
        stream->Read(buffer, sizeof buffer, &got);
        bytes = QByteArray(buffer, int(got));
        writes << QStringLiteral("loadFromStream(%1)").arg(bytes.size());
    }
    void saveToStream(IStream *stream) override
    {
        ULONG written = 0;
        stream->Write(bytes.constData(), ULONG(bytes.size()), &written);
    }
    bool isNull() override { return CKXPCustomData::isNull(); }
    // The integer and text reads answer differently, 7 and seven, so a copy's result shows which
    // one it used.
    int32_t asInteger() override { return 7; }
    QString asString() override { return QStringLiteral("seven"); }
    CKXPCustomData *createNewData() override { return new Noted(type); }

private:
    void note(const char *what, const QVariant &v)
    {
        writes << QStringLiteral("%1(%2)").arg(QLatin1String(what), v.toString());
        // Goes to the base class directly, so the log gets one entry per typed write and no extra
        // setIsNull(false).
        CKXPCustomData::setIsNull(false);
    }
};

// Passed by address to the value object, so it is declared before the object and outlives it.
struct Provider : IKRTFunGetDataType {
    KRTDataType type;
    explicit Provider(KRTDataType t) : type(t) {}
    KRTDataType getDataType() override { return type; }
};

TEST(ReportTransfer, RecordFieldsMoveByTheFieldType)
{
    KRTMemoryDataSource *orders = krtfixture::orders();
    orders->addField("Photo", rfkData, rdtDefault);
    // A value that is there is written in one typed call with no setIsNull(false) before it; the
    // null amount of record 3 gives setIsNull(true) alone.
    struct Case {
        int record;
        const char *field;
        QStringList writes;
    } cases[] = {
        {0, "Date", {"setAsFloat(45356)"}},
        {0, "ID", {"setAsInteger(1)"}},
        {1, "City", {"setAsString(Shanghai)"}},
        {3, "Amount", {"setIsNull(true)"}},
    };
    for (const Case &c : cases) {
        Noted target;
        copyRecordFieldToData(orders->recordObjs(c.record), orders->fieldSchemasByNameObj(c.field), &target);
        EXPECT_EQ(target.writes, c.writes) << c.field;
    }
    Noted refused;
    EXPECT_EQ(raised([&] { copyRecordFieldToData(orders->recordObjs(0), orders->fieldSchemasByNameObj("Photo"), &refused); }),
              kNotAllowed);

    auto *table = new CKRTTable(orders);
    table->AddRef();
    // Without a record the copy writes null rather than raising.
    CKRTDataWithRecord none(table, nullptr, nullptr);
    Noted fromNone;
    copyDataWithRecordToData(&none, orders->fieldSchemasByNameObj("City"), &fromNone);
    EXPECT_EQ(fromNone.writes, QStringList({"setIsNull(true)"}));
    // The record is bound to no field; the schema passed to the copy picks Amount.
    CKRTDataWithRecord third(table, orders->recordObjs(2), nullptr);
    Noted fromThird;
    copyDataWithRecordToData(&third, orders->fieldSchemasByNameObj("Amount"), &fromThird);
    EXPECT_EQ(fromThird.writes, QStringList({"setAsFloat(45.25)"}));
    table->Release();
    orders->Release();
}

TEST(ReportTransfer, CellsMoveByTheirDesignType)
{
    KRTTestDesignCell nullType(rdtNull), integer(rdtInteger), text(rdtString), blob(rdtBlob);
    Provider provider(rdtInteger);
    {
        KRTTestExtendCell cell(&nullType);
        cell.hold(5);
        CKRTValueObject value;
        value.setSysMacro(&provider);
        copyCellToValueObject(&cell, &value);
        EXPECT_TRUE(value.isAssign());
        EXPECT_FALSE(value.isNull());
        // The held 5 is not carried over: a design type of rdtNull leaves the value assigned and
        // not null, but it reads as 0.
        EXPECT_EQ(value.asInteger(), 0);
    }
    {
        KRTTestExtendCell cell(&integer);
        cell.hold(7);
        CKRTValueObject value;
        value.setSysMacro(&provider);
        copyCellToValueObject(&cell, &value);
        EXPECT_EQ(value.asInteger(), 7);
        // A null cell pointer is accepted and copied as null.
        CKRTValueObject fromNothing;
        fromNothing.setSysMacro(&provider);
        copyCellToValueObject(nullptr, &fromNothing);
        EXPECT_TRUE(fromNothing.isNull());
    }
    {
        KRTTestExtendCell cell(&blob);
        cell.hold("x");
        CKRTValueObject value;
        value.setSysMacro(&provider);
        // A value object takes no blob from a cell, while the copy to data further down does.
        EXPECT_EQ(raised([&] { copyCellToValueObject(&cell, &value); }), kNotAllowed);
    }
    {
        KRTTestExtendCell cell(&text);
        cell.hold("x");
        Noted target;
        copyCellToData(&cell, &target);
        // Unlike the record copy, the cell copy first writes setIsNull(false), then the typed
        // value.
        EXPECT_EQ(target.writes, QStringList({"setIsNull(false)", "setAsString(x)"}));
        KRTTestExtendCell empty(&text);
        Noted toNull;
        copyCellToData(&empty, &toNull);
        EXPECT_EQ(toNull.writes, QStringList({"setIsNull(true)"}));
    }
    {
        KRTTestExtendCell cell(&blob);
        cell.hold(QVariant());
        cell.bytes = "abc";
        Noted target(18);
        copyCellToData(&cell, &target);
        // In Noted only loadFromStream fills bytes during a copy, so abc arriving here means the
        // blob went through a stream, although the held value itself is an invalid variant.
        EXPECT_EQ(target.bytes, "abc");
    }
}

TEST(ReportTransfer, ReadersAndListItemsReachCells)
{
    Noted blob(18);
    blob.bytes = "bytes";
    // A new Noted is null until told otherwise; without this the copy would write only
    // setIsNull(true), as it does for nothing below.
    blob.setIsNull(false);
    CKRTDataReader reader(&blob);
    KRTTestExtendCell cell;
    copyReaderToCell(&reader, &cell);
    EXPECT_EQ(cell.writes, QStringList({"setIsNull(false)", "loadFromStream(5)"}));
    EXPECT_EQ(cell.bytes, "bytes");

    Noted guid(19);
    guid.setIsNull(false);
    reader.setData(&guid);
    EXPECT_EQ(raised([&] { copyReaderToCell(&reader, &cell); }), kNotAllowed);

    Noted integer(10);
    integer.setIsNull(false);
    reader.setData(&integer);
    Provider provider(rdtString);
    CKRTValueObject value;
    value.setSysMacro(&provider);
    copyReaderToValueObject(&reader, &value);
    // Type 10 is read with asInteger and then turned into text, giving 7. Reading asString would
    // have given seven.
    EXPECT_EQ(value.asString(), "7");
    Noted nothing(10);
    reader.setData(&nothing);
    KRTTestExtendCell toNull;
    copyReaderToCell(&reader, &toNull);
    EXPECT_EQ(toNull.writes, QStringList({"setIsNull(true)"}));

    KRTMemoryDataSource *orders = krtfixture::orders();
    auto *table = new CKRTTable(orders);
    table->AddRef();
    auto *list = new CKRTIntegerRecordListData;
    for (int i = 0; i < 2; ++i)
        list->addRecord(new CKRTDataWithRecord(table, orders->recordObjs(i), orders->fieldSchemasByNameObj("ID")));
    list->setIsNull(false);
    KRTTestExtendCell second, past;
    copyListItemToCell(list, 1, &second);
    EXPECT_EQ(second.writes, QStringList({"setIsNull(false)", "setAsInteger(2)"}));
    // Index 2 is past the two items and gives null instead of raising.
    copyListItemToCell(list, 2, &past);
    EXPECT_EQ(past.writes, QStringList({"setIsNull(true)"}));
    list->Release();
    table->Release();
    orders->Release();
}

} // namespace krttransfer_test
