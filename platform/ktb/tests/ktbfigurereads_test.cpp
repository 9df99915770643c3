// Figures read through the record and field handles, each road well past a quarter of a million
// reads: every read gives the figure the record holds, however many reads came before.
#include "kfixturedescription.h"
#include "ktb/ktb.h"
#include <functional>
#include <gtest/gtest.h>

namespace ktbfigurereads_test {

const char *const kModel = R"({"models": {"m": {"databases": [{"name": "DB", "tables": [
  {"name": "Bill", "fields": [
    {"name": "BillID", "kind": "key"}, {"name": "F0", "type": "double"}, {"name": "F1", "type": "double"},
    {"name": "F2", "type": "double"}, {"name": "F3", "type": "double"}, {"name": "F4", "type": "double"}]}
]}]}}})";

constexpr int kRecords = 20000;
constexpr int kFigures = 5;
constexpr int kPasses = 3; // 300,000 reads a road

// Eighths, some negative, some past a million: each one double exactly.
double figureOf(int record, int k)
{
    const long long n = (long long)record * 7919 + k * 1000003LL;
    return double(k % 2 ? -n : n) / 8;
}

TEST(KtbFigureReads, EveryRoadGivesEachFigureAsStoredPastAQuarterMillionReads)
{
    QString error;
    const KTBModel model = kfixture::modelFromText(QString::fromUtf8(kModel), QStringLiteral("m"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const KTBTable bill = model.findTable(QStringLiteral("DB"), QStringLiteral("Bill"));
    const QStringList names{QStringLiteral("F0"), QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"),
                            QStringLiteral("F4")};
    for (int i = 0; i < kRecords; ++i) {
        KTBRecord record = bill.newRecord();
        for (int k = 0; k < kFigures; ++k)
            record.setAsFloat(names[k], figureOf(i, k));
        bill.append(record);
    }
    ASSERT_EQ(bill.recordCount(), kRecords);

    struct Road {
        const char *what;
        std::function<double(const KTBRecord &, int)> read;
    };
    const Road roads[] = {
        {"by name", [&](const KTBRecord &r, int k) { return r.asFloat(names[k]); }},
        {"by index", [](const KTBRecord &r, int k) { return r.asFloatOf(k + 1); }}, // the key is field 0
        {"through the field", [](const KTBRecord &r, int k) { return r.fields(k + 1).asFloat(); }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.what);
        for (int pass = 0; pass < kPasses; ++pass)
            for (int i = 0; i < kRecords; ++i) {
                const KTBRecord record = bill.records(i);
                for (int k = 0; k < kFigures; ++k)
                    ASSERT_EQ(road.read(record, k), figureOf(i, k)) << "pass " << pass << ", record " << i << ", F" << k;
            }
    }
}

} // namespace ktbfigurereads_test
