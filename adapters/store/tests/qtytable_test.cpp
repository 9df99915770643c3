// Quantity tables: the entry in the global-data area, the block decoder, the manager that opens a
// copy of its stream, and the common query over a store of a million records.
#include "kolmqtybasemanager.h"
#include "kpagestorebuilder.h"
#include "kqtyerrors.h"
#include "ktestsupport.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace qtytable_test {

using kfixture::PageStoreBuilder;
using kfixture::QtyFields;
using kfixture::QtyValue;
using kfixture::TableRow;

namespace {

struct Row {
    int32_t number = 0;
    std::string text;
    double value = 0;
};

void decodeRow(TKOLMQtyDataTransfer &in, Row &row)
{
    row.number = in.ReadInt32();
    row.text = in.ReadText();
    row.value = in.ReadDouble();
}

const TIDCodeKey kLowest(INT_MIN, INT_MIN), kHighest(INT_MAX, INT_MAX);

auto fullRange = [](TBPTree &tree) { return tree.FindRange(kLowest.Bytes, kHighest.Bytes, true, true); };

// Two rebar-style tables over a 16-byte global area.
class TwoTables : public TKOLMQtyBaseManager {
public:
    ~TwoTables() override { Close(); }
    std::unique_ptr<TKOLMFileBaseTable> first, second;

protected:
    void OpenTables() override
    {
        first.reset(new TKOLMFileBaseTable(PageManager(), Transfer(), 0));
        second.reset(new TKOLMFileBaseTable(PageManager(), Transfer(), 8));
    }
    void CloseTables() override
    {
        second.reset();
        first.reset();
    }
};

QByteArray rowBlock(int32_t number, const QByteArray &text, double value)
{
    return kfixture::encodeFields({QtyValue::int32(number), QtyValue::str(text), QtyValue::dbl(value)});
}

std::string errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EQtyAdapterError &e) {
        return e.message();
    }
    return std::string();
}

} // namespace

TEST(QtyTable, OpenCopiesTheWholeStreamWhereverItStands)
{
    PageStoreBuilder builder(16);
    const int32_t root = builder.addTable(8, {{2, 0, rowBlock(20, "b", 2.5)}, {1, 0, rowBlock(10, "a", 1.5)}}, {}, 77);
    QByteArray bytes = builder.build();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    in.seek(in.size());

    TwoTables store;
    store.Open(&in);
    EXPECT_EQ(in.pos(), in.size());
    std::vector<Row> rows{Row{}, Row{}, Row{}};
    store.first->ReadRecords(rows, fullRange, store.first->Transfer(), decodeRow);
    EXPECT_TRUE(rows.empty()); // root 0: no records
    store.second->ReadRecords(rows, fullRange, store.second->Transfer(), decodeRow);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, 10);
    EXPECT_EQ(rows[0].text, "a");
    EXPECT_EQ(rows[1].value, 2.5);
    EXPECT_EQ(store.second->Entry().RootPage, root);
    EXPECT_EQ(store.second->Blocks().AllocState(), 77);

    // A failed opening leaves the manager closed.
    QByteArray other = PageStoreBuilder(48).build();
    QBuffer wrong(&other);
    wrong.open(QIODevice::ReadOnly);
    EXPECT_EQ(errorOf([&] { store.Open(&wrong); }), kqty::sGlobalSizeError);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.first, nullptr);
}

TEST(QtyTable, TheDecoderReadsFieldsInOrderAndNeverPastTheBlock)
{
    typedef QtyValue V;
    const struct {
        const char *label;
        QtyFields fields;
        std::string error;
    } cases[] = {
        {"empty text, then the next field", {V::int32(1), V::str(""), V::dbl(3.25)}, ""},
        {"text", {V::int32(-7), V::str("\xB8\xD6\xBD\xEE"), V::dbl(-0.5)}, ""},
        {"block ends inside the double", {V::int32(1), V::str("x"), V::int32(0)}, kqty::sRecordPastBlock},
        {"block ends inside the text", {V::int32(1), V::int32(50), V::int32(0)}, kqty::sRecordPastBlock},
        {"block ends before the length", {V::int32(1), V::byte(0)}, kqty::sRecordPastBlock},
    };
    for (const auto &c : cases) {
        const QByteArray block = kfixture::encodeFields(c.fields);
        TKOLMQtyDataTransfer in;
        in.Reset(reinterpret_cast<const uint8_t *>(block.constData()), block.size());
        Row row;
        EXPECT_EQ(errorOf([&] { decodeRow(in, row); }), c.error) << c.label;
        if (c.error.empty()) {
            EXPECT_EQ(row.number, c.fields[0].integer) << c.label;
            EXPECT_EQ(row.text, c.fields[1].text.toStdString()) << c.label;
            EXPECT_EQ(row.value, c.fields[2].real) << c.label;
            EXPECT_EQ(in.Remaining(), 0) << c.label;
        }
    }
    // A negative length reads as an empty text of four bytes.
    const QByteArray negative = kfixture::encodeFields({V::int32(-3), V::byte(9)});
    TKOLMQtyDataTransfer in;
    in.Reset(reinterpret_cast<const uint8_t *>(negative.constData()), negative.size());
    EXPECT_EQ(in.ReadText(), "");
    EXPECT_EQ(in.ReadByte(), 9);
}

TEST(QtyTable, AFailingQueryLetsGoOfTheSharedLockAndItsPages)
{
    PageStoreBuilder builder(120);
    const int32_t root = builder.addTable(80, {{1, 0, rowBlock(1, "a", 1)}, {2, 0, rowBlock(2, "b", 2)}});
    const int32_t blockPage = kqty::readInt32(builder.page(root) + 24 + 254 * 8 + 8);
    builder.dropPage(blockPage);
    QByteArray bytes = builder.build();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TPageManager manager(&in, 8, 1024, false, 120);
    TReadWriteLocker shared;
    TKVQFileBaseTable table(&manager, 80, &shared, true);
    TKVQFileBaseTable empty(&manager, 0, &shared, true);
    TKOLMQtyDataTransfer transfer;
    std::vector<Row> rows;
    EXPECT_EQ(errorOf([&] { table.ReadRecords(rows, fullRange, transfer, decodeRow); }), kqty::sPageNotExists);
    shared.BeginWrite(); // would wait for ever if the read lock were still held
    shared.EndWrite();
    EXPECT_EQ(manager.Cache().FrameCount() - manager.Cache().UnpinnedCount(), 3); // directories and the root
    empty.ReadRecords(rows, fullRange, transfer, decodeRow);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(errorOf([&] { TKVQFileBaseTable noLocker(&manager, 80, nullptr, false); }),
              "Assertion failed: sharedLocker != nullptr");
}

TEST(QtyTable, AMillionRecordsWithChainedBlocksComeBackInKeyOrderFromAnUnchangedFile)
{
    const int count = 1000000;
    PageStoreBuilder builder(16);
    std::vector<TableRow> rows;
    rows.reserve(count);
    for (int i = count - 1; i >= 0; --i) {
        const QByteArray text = i % 5000 == 0 ? QByteArray(9000, char('a' + i % 26)) : "r" + QByteArray::number(i);
        rows.push_back(TableRow{i / 7 - 100, i % 7 - 3, rowBlock(i, text, i * 0.5)});
    }
    builder.addTable(8, rows);
    rows.clear();
    rows.shrink_to_fit();
    const QString path = ktest::tempDir() + "/million.qty";
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(builder.build());
    }
    auto digest = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        return hash.result();
    };
    const QByteArray before = digest();

    std::vector<Row> records;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TwoTables store;
        store.Open(&file);
        store.second->ReadRecords(records, fullRange, store.second->Transfer(), decodeRow);
    }
    ASSERT_EQ(records.size(), size_t(count));
    int chained = 0;
    for (int i = 0; i < count; ++i) {
        const Row &row = records[size_t(i)];
        ASSERT_EQ(row.number, i);
        ASSERT_EQ(row.value, i * 0.5);
        if (i % 5000 == 0) {
            ASSERT_EQ(row.text, std::string(9000, char('a' + i % 26)));
            ++chained;
        } else {
            ASSERT_EQ(row.text, "r" + std::to_string(i));
        }
    }
    EXPECT_EQ(chained, 200);
    EXPECT_EQ(digest(), before);
}

// A scan decodes each double where its block holds it, however many the reader has decoded
// before: 100,000 records of 16 doubles each are 1.6 million reads in one scan through the
// manager's one decoder, each value an exact eighth (or its negative) as the builder wrote it.
TEST(QtyTable, OneScanOfMoreThanAMillionAndAHalfDoublesGivesEachAsWritten)
{
    const int count = 100000, perRecord = 16;
    const auto valueOf = [](int i, int k) {
        const int64_t n = int64_t(i) * 16 + k;
        return double(n % 3 == 0 ? -n : n) / 8;
    };
    PageStoreBuilder builder(16);
    std::vector<TableRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        QtyFields fields{QtyValue::int32(i)};
        for (int k = 0; k < perRecord; ++k)
            fields.push_back(QtyValue::dbl(valueOf(i, k)));
        rows.push_back(TableRow{i / 3, i % 3, kfixture::encodeFields(fields)});
    }
    builder.addTable(8, rows);
    rows.clear();
    QByteArray file = builder.build();
    QBuffer in(&file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TwoTables store;
    store.Open(&in);

    struct Wide {
        int32_t number = -1;
        double values[16] = {};
        int32_t left = -1;
    };
    std::vector<Wide> records;
    store.second->ReadRecords(records, fullRange, store.second->Transfer(), [](TKOLMQtyDataTransfer &t, Wide &w) {
        w.number = t.ReadInt32();
        for (double &v : w.values)
            v = t.ReadDouble();
        w.left = t.Remaining();
    });
    ASSERT_EQ(records.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        const Wide &w = records[size_t(i)];
        ASSERT_EQ(w.number, i);
        ASSERT_EQ(w.left, 0) << i;
        for (int k = 0; k < perRecord; ++k)
            ASSERT_EQ(w.values[k], valueOf(i, k)) << "record " << i << ", double " << k;
    }
}

} // namespace qtytable_test
