// Doubles at the edges of their range and with 15 to 17 significant digits, saved in every form a
// model or a temporary table is written in and loaded on every road that reads that form.
#include "kvnexception.h"
#include "ktbfileforms.h"
#include "ktbmodelfixture.h"
#include "ktbsaveroads.h"
#include "ktbtemptable.h"
#include "ktbxmldocreader.h"
#include "ktbxmlwriter.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbdoubles_test {

namespace {
struct Value {
    const char *what;
    double value;
};

// The values' texts below are what a correctly rounded reader gives for them; the expected
// doubles come from the compiler's reading of the literals, not from the engine.
const Value kValues[] = {
    {"largest", DBL_MAX},
    {"most negative", -DBL_MAX},
    {"smallest normal", DBL_MIN},
    {"smallest normal, negative", -DBL_MIN},
    {"least subnormal", std::numeric_limits<double>::denorm_min()},
    {"a subnormal of 15 digits", 1.2345678901234567e-310},
    {"negative zero", -0.0},
    {"zero", 0.0},
    {"15 digits", 0.123456789012345},
    {"16 digits", 1.0 / 3.0},
    {"17 digits", 0.1 + 0.2},
    {"17 digits, large", 1.2345678901234567e200},
    {"17 digits, whole", 12345678901234568.0},
    {"16 digits, whole", 9007199254740994.0},
    {"17 digits, negative", -2.0000000000000004},
    {"below 2e9, 17 digits", 1999999999.0000002},
    {"one", 1.0},
};

bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string describe(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}


using ktbtest::LoadRoad;
using ktbtest::SaveForm;
using ktbtest::SaveText;

struct ModelDoublesRoundTrip : ktbtest::ModelFixture {
    QTemporaryDir dir;
    CKTBTable *table = nullptr;

    // "Doubles" of Rates: a key and a value of the type, one record a value.
    void fillValues(const QVector<double> &values, int type = dtDouble)
    {
        model->setMode(mDesign);
        table = addTable(model->databaseAt(1), tkNormalTable, "Doubles");
        field(table, fkPrimaryKey, "K", dtLongInt);
        field(table, fkNormalData, "D", type);
        model->setMode(mLoading);
        for (int i = 0; i < values.size(); ++i)
            row(table, {i + 1, values[i]});
        model->setMode(mOperating);
    }

    CKTBModel *target()
    {
        CKTBModel *m = makeModel(true);
        m->setMode(mOperating);
        return m;
    }

    static CKTBTable *valuesOf(CKTBModel *m)
    {
        CKTBDatabase *db = m->databaseCount() > 1 ? m->databaseAt(1) : nullptr;
        CKTBTables *tables = db ? db->tableList() : nullptr;
        for (int i = 0; tables && i < tables->count(); ++i)
            if (tables->tableAt(i)->name() == QLatin1String("Doubles"))
                return tables->tableAt(i);
        return nullptr;
    }

    // Every form through every road that reads it: each value comes back as the model held it.
    void expectEveryRoadReads(const QVector<double> &given, const char *const *names, int type = dtDouble)
    {
        fillValues(given, type);
        QVector<double> values;
        for (int i = 0; i < given.size(); ++i)
            values << table->recordAt(i)->fieldAsFloat(table->schema()->fieldSchemaAt(1));
        const int pairs = ktbtest::forEveryRoadOfEverySave(model, dir, [&](const SaveForm &form, const LoadRoad &road, const QString &path) {
            const std::string where = std::string(form.what) + " / " + road.what;
            CKTBModel *copy = target();
            const QString error = ktbtest::raisedBy([&] { road.load(copy, path); });
            EXPECT_TRUE(error.isEmpty()) << where << ": " << error.toStdString();
            CKTBTable *read = valuesOf(copy);
            if (error.isEmpty() && read && road.schemasOnly) {
                EXPECT_EQ(read->recordCount(), 0) << where;
            } else if (error.isEmpty() && read) {
                EXPECT_EQ(read->recordCount(), values.size()) << where;
                CKTBFieldSchema *fs = read->schema()->fieldSchemaAt(1);
                for (int i = 0; i < values.size() && i < read->recordCount(); ++i) {
                    CKTBRecord *r = read->recordAt(i);
                    const double got = r->fieldAsFloat(fs);
                    EXPECT_FALSE(r->isFieldNull(fs)) << where << ", " << names[i];
                    EXPECT_TRUE(sameDouble(got, values[i]))
                        << where << ", " << names[i] << ": " << describe(got) << " for " << describe(values[i]);
                }
            } else if (error.isEmpty()) {
                ADD_FAILURE() << where << ": no table Doubles";
            }
            copy->Release();
        });
        EXPECT_EQ(pairs, ktbtest::kEveryPair);
    }
};
} // namespace

TEST_F(ModelDoublesRoundTrip, ExtremeAndLongDoublesReadBackOnEveryRoad)
{
    QVector<double> values;
    std::vector<const char *> names;
    for (const Value &v : kValues) {
        values << v.value;
        names.push_back(v.what);
    }
    expectEveryRoadReads(values, names.data());
}

// A decimal of two places comes back as the model held it, in its padded text where that reads
// back, also beyond 2^36, where a rounding by a fixed nudge in the last place moved the figure
// at every load.
TEST_F(ModelDoublesRoundTrip, DecimalsReadBackOnEveryRoad)
{
    const QVector<double> values = {1234567890.12, -99999.99, 21474836.47, 0.07, -0.01, 2.5, 0.0,
                                    12345678901234.57, -9876543210987.65, 68719476736.01};
    const char *const names[] = {"12 digits", "7 digits, negative", "10 digits", "0.07", "-0.01", "2.5", "zero",
                                 "16 digits", "16 digits, negative", "just above 2^36"};
    expectEveryRoadReads(values, names, dtDecimal);
    CKTBFieldSchema *fs = table->schema()->fieldSchemaAt(1);
    EXPECT_EQ(fs->precision(), 2);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(table->recordAt(i)->fieldAsFloat(fs), values[i]) << names[i];
    const QString path = dir.filePath(QStringLiteral("m4.xml"));
    model->saveAs(path, 4);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char *record : {">1,1234567890.12<", ">2,-99999.99<", ">4,0.07<", ">6,2.50<", ">7,0.00<",
                               ">8,12345678901234.57<", ">9,-9876543210987.65<", ">10,68719476736.01<"})
        EXPECT_TRUE(text.contains(record)) << record << "\n" << text.toStdString();
}

// Infinities and NaN are kept by the binary forms as they are; the text forms write "inf",
// "-inf" and "nan", which every text road reads back.
TEST_F(ModelDoublesRoundTrip, InfinitiesAndNaNReadBackOnEveryRoad)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QVector<double> values = {inf, -inf, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    const char *const names[] = {"infinity", "negative infinity", "NaN", "negative NaN"};
    expectEveryRoadReads(values, names);
}

// The plain form holds the shortest text that reads back, in the form of the 15-digit text.
TEST_F(ModelDoublesRoundTrip, ThePlainFormHoldsTheShortestTexts)
{
    fillValues({DBL_MAX, -0.0, 0.1 + 0.2, 1.0 / 3.0, std::numeric_limits<double>::denorm_min(), 2.5, 1e20,
                std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});
    const QString path = dir.filePath(QStringLiteral("m4.xml"));
    model->saveAs(path, 4);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char *record : {">1,1.7976931348623157e+308<", ">2,-0<", ">3,0.30000000000000004<", ">4,0.3333333333333333<",
                               ">5,5e-324<", ">6,2.5<", ">7,1e+020<", ">8,inf<", ">9,nan<"})
        EXPECT_TRUE(text.contains(record)) << record << "\n" << text.toStdString();
}

// A temporary table's document, with its records as text or in compressed blocks, read as a file,
// from a device, as one tree and a batch of records at a time.
TEST(TableDoublesRoundTrip, EveryValueReadsBackOnEveryRoad)
{
    const double inf = std::numeric_limits<double>::infinity();
    QVector<double> values;
    std::vector<std::string> names;
    for (const Value &v : kValues) {
        values << v.value;
        names.push_back(v.what);
    }
    values << inf << -inf << std::numeric_limits<double>::quiet_NaN();
    names.insert(names.end(), {"infinity", "negative infinity", "NaN"});
    IKTBEngine *engine = nullptr;
    ASSERT_EQ(ktbGetEngine(&engine), 0);
    CKTBTempTable *source = newTempTable(nullptr, nullptr);
    source->AddRef();
    source->schema()->setName(QStringLiteral("Doubles"));
    ktbtest::ModelFixture::field(source, fkNormalData, "K", dtLongInt);
    ktbtest::ModelFixture::field(source, fkNormalData, "D", dtDouble);
    source->setMode(CKTBTable::mdLoading);
    for (int i = 0; i < values.size(); ++i)
        ktbtest::ModelFixture::row(source, {i + 1, values[i]});
    source->setMode(CKTBTable::mdOperating);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.xml"));
    const auto wholeTree = [](CKTBTable *t, const QByteArray &bytes) {
        QByteArray copy = bytes;
        QBuffer device(&copy);
        device.open(QIODevice::ReadOnly);
        CKTBFormatVersion(QStringLiteral("1.0.0"), false).loadTempTableDocument(readKVNXMLDocument(&device), t);
    };
    const std::pair<const char *, std::function<void(CKTBTable *, const QByteArray &)>> roads[] = {
        {"loadFromFile", [&](CKTBTable *t, const QByteArray &) { t->loadFromFile(path, 0); }},
        {"loadFromDevice, text in memory",
         [&](CKTBTable *t, const QByteArray &bytes) {
             QByteArray copy = bytes;
             QBuffer device(&copy);
             device.open(QIODevice::ReadOnly);
             t->loadFromDevice(&device, 0);
         }},
        {"whole tree", wholeTree},
        // Compressed blocks are no record items: that document is left to the whole tree.
        {"record batches",
         [&](CKTBTable *t, const QByteArray &bytes) {
             if (!CKTBFormatVersion(QStringLiteral("1.0.0"), false).loadTempTableText(bytes, t))
                 wholeTree(t, bytes);
         }},
    };
    for (bool compress : {false, true}) {
        CKTBModelXMLWriter().saveTempTableToFile(path, source, compress, false);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const auto &road : roads) {
            const std::string where = std::string(compress ? "compressed / " : "as text / ") + road.first;
            CKTBTempTable *copy = newTempTable(nullptr, nullptr);
            copy->AddRef();
            const QString error = ktbtest::raisedBy([&] { road.second(copy, bytes); });
            EXPECT_TRUE(error.isEmpty()) << where << ": " << error.toStdString();
            EXPECT_EQ(copy->recordCount(), values.size()) << where;
            for (int i = 0; i < values.size() && i < copy->recordCount(); ++i) {
                const double got = copy->recordAt(i)->fieldAsFloat(copy->schema()->fieldSchemaAt(1));
                EXPECT_TRUE(sameDouble(got, values[i]))
                    << where << ", " << names[size_t(i)] << ": " << describe(got) << " for " << describe(values[i]);
            }
            copy->Release();
        }
    }
    source->Release();
    engine->Release();
}

// A file the 15-digit writer saved with the largest double ("1.79769313486232e+308", just past
// the largest finite value) reads as the largest double again on every text road.
TEST_F(ModelDoublesRoundTrip, FifteenDigitTextsOfTheLargestDoubleReadAsIt)
{
    fillValues({DBL_MAX, -DBL_MAX});
    const QString path = dir.filePath(QStringLiteral("m4.xml"));
    model->saveAs(path, 4);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(text.contains("1.7976931348623157e+308"));
    text.replace("1.7976931348623157e+308", "1.79769313486232e+308");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    for (const LoadRoad &road : ktbtest::loadRoads()) {
        if (!(road.reads & SaveText) || road.schemasOnly)
            continue;
        CKTBModel *copy = target();
        const QString error = ktbtest::raisedBy([&] { road.load(copy, path); });
        EXPECT_TRUE(error.isEmpty()) << road.what << ": " << error.toStdString();
        CKTBTable *read = valuesOf(copy);
        ASSERT_NE(read, nullptr) << road.what;
        ASSERT_EQ(read->recordCount(), 2) << road.what;
        EXPECT_EQ(read->recordAt(0)->fieldAsFloat(read->schema()->fieldSchemaAt(1)), DBL_MAX) << road.what;
        EXPECT_EQ(read->recordAt(1)->fieldAsFloat(read->schema()->fieldSchemaAt(1)), -DBL_MAX) << road.what;
        copy->Release();
    }
}

} // namespace ktbdoubles_test
