// The two civil-works adapters through their exports: rows of the parts in part and key order,
// the header and record differences of the two builds, and part files that are only read.
#include "kadapterlibs.h"
#include "kqtyerrors.h"
#include "kqtyfixtures.h"
#include "ktestsupport.h"
#include "text/kgbkcodec.h"
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvqadapter_test {

using namespace kfixture;
using kadaptertest::errorOf;
using kadaptertest::Library;

namespace {

CivilQty qty(int32_t element, int32_t keyCode, const QByteArray &code, double value, uint8_t bill = 0,
             int32_t host = -1, uint8_t isHost = 0)
{
    CivilQty q;
    q.elementId = element;
    q.keyCode = keyCode;
    q.code = code;
    q.value = value;
    q.isBillQty = bill;
    q.hostElementId = host;
    q.isHostElement = isHost;
    return q;
}

struct Civil {
    Library library;
    TGetQtyStreamRecords streams;
    TGetAllQtyRecords files;
    explicit Civil(const char *version)
        : library(kadaptertest::civilPath(version)),
          streams(library.symbol<TGetQtyStreamRecords>("GetQtyStreamRecords")),
          files(library.symbol<TGetAllQtyRecords>("GetAllQtyRecords"))
    {
    }
};

// Runs the stream export over the given part files.
std::string readStreams(const Civil &civil, const std::vector<QByteArray> &parts, TKVQQtyRecordDynArray &rows)
{
    std::vector<std::unique_ptr<QBuffer>> buffers;
    TKVQStreamList list;
    for (const QByteArray &part : parts) {
        buffers.emplace_back(new QBuffer);
        buffers.back()->setData(part);
        buffers.back()->open(QIODevice::ReadOnly);
        buffers.back()->seek(part.size() / 2); // read from the start wherever it stands
        list.push_back(buffers.back().get());
    }
    return errorOf([&] { civil.streams(&list, &rows); });
}

std::string describe(const TKVQQtyRecord &r)
{
    return std::to_string(r.ElementID) + "/" + std::to_string(r.HostElementID) + "/" + r.Code + "/" +
           std::to_string(r.Value) + "/" + std::to_string(r.IsBillQty) + std::to_string(r.IsHostElement);
}

std::vector<std::string> describe(const TKVQQtyRecordDynArray &rows)
{
    std::vector<std::string> out;
    for (const TKVQQtyRecord &r : rows)
        out.push_back(describe(r));
    return out;
}

} // namespace

TEST(KVQAdapter, BothBuildsExportTheirTwoFunctions)
{
    for (const char *version : {"66468", "53030"}) {
        Civil civil(version);
        ASSERT_NE(civil.library.handle, nullptr) << dlerror();
        EXPECT_NE(civil.streams, nullptr) << version;
        EXPECT_NE(civil.files, nullptr) << version;
    }
}

TEST(KVQAdapter, RowsComePartAfterPartInKeyOrder)
{
    // Part 0 holds the larger keys, so part order is not key order.
    const std::vector<CivilQty> part0{qty(900, 2, "B2", 2.5, 1, 7, 1), qty(900, 1, "", 1.25), qty(950, -5, "C", -3)};
    const std::vector<CivilQty> part1{qty(5, 0, "\xCD\xC1\xB7\xBD", 100, 0, 900, 0), qty(-1, 0, "N", 0.5, 1)};
    const std::vector<std::string> expected0{"900/-1//1.250000/00", "900/7/B2/2.500000/11", "950/-1/C/-3.000000/00"};
    const std::vector<std::string> expected1{"-1/-1/N/0.500000/10", "5/900/\xCD\xC1\xB7\xBD/100.000000/00"};
    for (const char *version : {"66468", "53030"}) {
        SCOPED_TRACE(version);
        Civil civil(version);
        ASSERT_NE(civil.streams, nullptr);
        const bool newForm = std::string(version) == "66468";
        const QByteArray p0 = civilPart(part0, newForm), p1 = civilPart(part1, newForm);
        const QByteArray empty = civilPart({}, newForm);
        auto cat = [](std::vector<std::string> a, const std::vector<std::string> &b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        const struct {
            const char *label;
            std::vector<QByteArray> parts;
            std::vector<std::string> rows;
            std::string error;
        } cases[] = {
            {"no streams", {}, {}, ""},
            {"two of eight", {p0, p1}, cat(expected0, expected1), ""},
            {"reversed", {p1, p0}, cat(expected1, expected0), ""},
            {"an empty part between", {p0, empty, p1}, cat(expected0, expected1), ""},
            // A part that is there but holds nothing is damage, not an empty project.
            {"a zero-length stream is damage", {p1, QByteArray()}, {}, "part stream 1: the part holds no bytes"},
            {"eight", {empty, empty, empty, empty, empty, empty, empty, p0}, expected0, ""},
            {"a ninth is not read", {empty, empty, empty, empty, empty, empty, empty, empty, p0}, {}, ""},
        };
        for (const auto &c : cases) {
            TKVQQtyRecordDynArray rows;
            EXPECT_EQ(readStreams(civil, c.parts, rows), c.error) << c.label;
            EXPECT_EQ(describe(rows), c.rows) << c.label;
        }
    }
}

TEST(KVQAdapter, TheTwoBuildsDifferInHeaderCheckRecordFormAndKeyOrderCheck)
{
    const std::vector<CivilQty> rows{qty(1, 0, "A", 1), qty(2, 0, "B", 2), qty(3, 0, "C", 3)};
    QByteArray wrongMagic = civilPart(rows, true);
    wrongMagic[0] = 'X';
    QByteArray wrongBoth = wrongMagic;
    PageStoreBuilder::patchInt32(wrongBoth, 8, 48);
    QByteArray wrongSize = civilPart(rows, true);
    PageStoreBuilder::patchInt32(wrongSize, 8, 48);
    // Leaves of one key under an internal node, whose first key then claims more than its leaf.
    TreeShape oneKeyLeaves;
    oneKeyLeaves.leafFill = 1;
    PageStoreBuilder disordered(120);
    std::vector<TableRow> table;
    for (const CivilQty &q : rows)
        table.push_back(TableRow{q.elementId, q.keyCode, encodeFields(civilEntReportFields(q, true))});
    const int32_t root = disordered.addTable(80, table, oneKeyLeaves);
    disordered.setInt32(root, 24, 5);

    // A part that cannot be opened is named in the error; records are read after every part opened.
    const std::string opening = "part stream 0: ";
    const std::string sizeError = opening + kqty::sGlobalSizeError, versionError = opening + kqty::sVersionError;
    const std::string past = kqty::sRecordPastBlock, order = "Assertion failed: keys of the B+ tree in order";
    const struct {
        const char *label;
        QByteArray part;
        std::string error66468, error53030;
    } cases[] = {
        {"newer records", civilPart(rows, true), "", ""},
        {"older records", civilPart(rows, false), past, ""},
        {"wrong magic", wrongMagic, versionError, versionError},
        {"wrong magic and size", wrongBoth, sizeError, versionError},
        {"wrong size", wrongSize, sizeError, sizeError},
        {"header cut short", civilPart(rows, true).left(10), opening + kqty::sStreamReadError, opening + kqty::sStreamReadError},
        {"tree out of key order", disordered.build(), "", opening + order},
    };
    Civil newer("66468"), older("53030");
    ASSERT_NE(newer.streams, nullptr);
    ASSERT_NE(older.streams, nullptr);
    for (const auto &c : cases) {
        TKVQQtyRecordDynArray a, b;
        EXPECT_EQ(readStreams(newer, {c.part}, a), c.error66468) << c.label;
        EXPECT_EQ(readStreams(older, {c.part}, b), c.error53030) << c.label;
        if (c.error66468.empty()) {
            EXPECT_EQ(a.size(), 3u) << c.label;
        } else {
            EXPECT_TRUE(a.empty()) << c.label;
        }
        if (c.error53030.empty()) {
            EXPECT_EQ(b.size(), 3u) << c.label;
        }
        if (c.error66468.empty() && c.error53030.empty()) {
            EXPECT_EQ(describe(a), describe(b)) << c.label;
        }
    }
}

TEST(KVQAdapter, PartFilesBesideTheProjectAreReadAndLeftAsTheyWere)
{
    // A folder with Chinese letters, given in GBK as the extraction library hands it over.
    const QString folder = ktest::tempDir() + QString::fromUtf8("/工程 1");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::vector<std::vector<CivilQty>> parts{
        {qty(3, 0, "P0", 0)}, {qty(2, 0, "P1", 1)}, {qty(1, 0, "P2", 2), qty(1, 1, "P2b", 2.5)}, {qty(0, 0, "P3", 3)}};
    for (size_t i = 0; i < parts.size(); ++i) {
        QFile out(folder + QString("/ProjData_ %1.Qty").arg(i));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(civilPart(parts[i], true).left(8332 + 8 * 4096)); // cut short of its capacity
        out.close();
        ASSERT_TRUE(out.setPermissions(QFile::ReadOwner));
    }
    auto snapshot = [&] {
        QStringList out;
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
            out << info.fileName() + ":" + QString::number(info.size()) + ":" + info.lastModified().toString(Qt::ISODateWithMs);
        return out;
    };
    const QStringList before = snapshot();
    ASSERT_EQ(before.size(), 4);
    const QByteArray name = kgbk::encode(folder + "/ProjData.Qty");
    for (const char *version : {"66468", "53030"}) {
        Civil civil(version);
        ASSERT_NE(civil.files, nullptr);
        TKVQQtyRecordDynArray rows;
        EXPECT_EQ(errorOf([&] { civil.files(name.constData(), &rows); }), "") << version;
        std::vector<std::string> codes;
        for (const TKVQQtyRecord &r : rows)
            codes.push_back(r.Code);
        EXPECT_EQ(codes, (std::vector<std::string>{"P0", "P1", "P2", "P2b", "P3"})) << version;
    }
    EXPECT_EQ(snapshot(), before);

    // A missing project folder gives empty parts, not an error, and creates nothing.
    TKVQQtyRecordDynArray rows;
    Civil civil("66468");
    const QByteArray missing = kgbk::encode(ktest::tempDir() + "/none/ProjData.Qty");
    EXPECT_EQ(errorOf([&] { civil.files(missing.constData(), &rows); }), "");
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(QDir(ktest::tempDir() + "/none").exists());
}

} // namespace kvqadapter_test
