// The kit's pricing samples agree with themselves: every total their unit files store is what its
// items make (the Beijing sample at market rates, the Chongqing one at the adjusted budget rates
// plus the price differences), and the check finds each kind of contradiction a file can hold.
#include "ktaxreformfixtures.h"
#include "ktaxreformsamples.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace ygzsampletotals_test {

TEST(TaxReformSampleTotalsAgree, BothSamplesStoreWhatTheirItemsMake)
{
    const struct {
        const char *file;
        bool adjustedRates;
    } samples[] = {{"beijing.KCE5", false}, {"chongqing.KCE5", true}};
    for (const auto &s : samples) {
        QString error;
        const QStringList wrong =
            ktaxreform::sampleDisagreements(QStringLiteral(KTR_FIXTURE_DIR "/taxreform/") + QLatin1String(s.file), s.adjustedRates, &error);
        EXPECT_TRUE(error.isEmpty()) << s.file << ": " << error.toStdString();
        EXPECT_TRUE(wrong.isEmpty()) << s.file << ":\n" << wrong.join(QLatin1Char('\n')).toStdString();
    }
}

// Changes one cell of the Beijing sample's first unit (the row whose first cell is key) and gives
// what the check says of the changed file.
QStringList afterChange(const char *tableName, const QJsonValue &key, const char *column, const QJsonValue &value)
{
    QJsonObject description = ktaxreform::kitDescription();
    ktaxreform::changeTable(description, QStringLiteral("bjA"), QString::fromLatin1(tableName), [&](QJsonObject &table) {
        const int c = table.value(QLatin1String("columns")).toArray().toVariantList().indexOf(QString::fromLatin1(column));
        QJsonArray rows = table.value(QLatin1String("rows")).toArray();
        for (int r = 0; r < rows.size(); ++r) {
            QJsonArray cells = rows.at(r).toArray();
            if (cells.at(0) != key)
                continue;
            cells.replace(c, value);
            rows.replace(r, cells);
        }
        table.insert(QStringLiteral("rows"), rows);
    });
    QJsonArray outputs;
    for (const QJsonValue &output : description.value(QLatin1String("outputs")).toArray())
        if (output.toObject().value(QLatin1String("path")).toString() == QLatin1String("taxreform/beijing.KCE5"))
            outputs.append(output);
    description.insert(QStringLiteral("outputs"), outputs);
    ktaxreform::ApplicationFolder folder(false);
    EXPECT_TRUE(folder.write(QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact)))) << folder.error().toStdString();
    QString error;
    const QStringList wrong = ktaxreform::sampleDisagreements(folder.path() + QStringLiteral("/taxreform/beijing.KCE5"), false, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return wrong;
}

TEST(TaxReformSampleTotalsAgree, TheCheckFindsEveryKindOfContradiction)
{
    const struct {
        const char *table;
        QJsonValue key;
        const char *column;
        QJsonValue value;
        const char *found; // the start of the line that names it, after the unit
    } cases[] = {
        {"Summary", 1100, "Amount", 6000, "1100 分部分项: stored 6000.000, its items make 5910.000"},
        {"Summary", 1200, "Amount", 2000, "1200 措施项目: stored 2000.000, its items make 660.000"},
        {"Summary", 900, "Amount", 300, "900 税金: stored 300.000, its items make 244.497"},
        {"Summary", 1, "Amount", 10000, "1 工程造价: stored 10000.000, its items make 7414.497"},
        {"Summary", 1300, "Amount", 140, "1300 其他项目: stored 140.000, its items make 500.000"},
        {"Summary", 1204, "Amount", 700, "1204 within 1200: stored 700.000, its items make 660.000"},
        {"Resource", "M1", "MeasureMarketAmount", 240, "M1 MeasureMarketAmount: stored 240.000, its items make 200.000"},
        {"Resource", "R1", "BQBalanceAmount", 5, "R1 BQBalanceAmount: stored 5.000, its items make -100.000"},
        {"CSXM:MeasureItemTitle", 2, "LaborAmount", 150, "措施项目 LaborAmount: stored 300.000, its items make 180.000"},
        {"CSXM:MeasureItemTitle", 3, "Amount", 300, "总价措施 Amount: stored 300.000, its items make 66.000"},
        {"CSXM:MeasureItem", 3, "MachineAmount", 0, "总价措施 MachineAmount: stored 10.000, its items make 0.000"},
        {"OtherItem", 1, "Amount", 40, "1300 其他项目: stored 500.000, its items make 140.000"},
    };
    for (const auto &k : cases) {
        const QStringList wrong = afterChange(k.table, k.key, k.column, k.value);
        const QString expected = QStringLiteral("KCE_31 ") + QString::fromUtf8(k.found);
        EXPECT_TRUE(wrong.contains(expected)) << k.found << " not among:\n" << wrong.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace ygzsampletotals_test
