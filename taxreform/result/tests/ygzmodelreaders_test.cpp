// The conversion-model readers on the template model: project facts with and without a record,
// unit amounts, bid-node fee files, project rates, the row catalogues and the identifier functions.
#include "kfixturedescription.h"
#include "result/ygzmodelreaders.h"
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

namespace ygzmodelreaders_test {

// Parses the template description afresh on each call, so rows added by one test never reach
// another. EXPECT is used here because gtest's ASSERT macros return without a value and would not
// compile in a function returning a model.
KTBModel templateModel()
{
    QFile file(QStringLiteral(KTR_TEMPLATE_DESCRIPTION));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    KTBModel model = kfixture::modelFromText(QString::fromUtf8(file.readAll()), QStringLiteral("ygz"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return model;
}

KTBTable tableOf(const KTBModel &model, const char *name)
{
    return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

// Appends one row holding just the given fields; fields left out keep whatever newRecord gave
// them. The record is returned so that a test can take its id() or hand it straight to the value
// readers.
KTBRecord add(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = tableOf(model, table);
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
    return record;
}

// The template has tables but no ProjectInfo row here, which separates two manners of reading:
// readProjectInfo leaves its outputs alone, while the single-value readers return a default.
TEST(TaxReformReaders, ProjectFactsWithoutARecord)
{
    KTBModel model = templateModel();
    // Two SalesTax rows show that the amounts are summed over the table: 300 + 100 = 400.
    add(model, "SalesTax", {{"Amount", 300.0}});
    add(model, "SalesTax", {{"Amount", 100.0}});
    add(model, "AddedTax", {{"Amount", 380.0}});
    // The start values -1 and "kept" are ones no reader would produce, so finding them afterwards
    // proves that nothing was written.
    double area = -1;
    QString name = QStringLiteral("kept");
    QString province = QStringLiteral("kept");
    readProjectInfo(model, area, name, province);
    EXPECT_EQ(area, -1);
    EXPECT_EQ(name, QStringLiteral("kept"));
    EXPECT_EQ(province, QStringLiteral("kept"));
    EXPECT_EQ(readFloorArea(model), 0);
    EXPECT_EQ(readProvinceConfigFolder(model), QStringLiteral("Beijing"));
    // Without a project row the area counts as 0, so the totals come back undivided.
    double yys = -1;
    double zzs = -1;
    readUnitAmounts(model, yys, zzs);
    EXPECT_DOUBLE_EQ(yys, 400);
    EXPECT_DOUBLE_EQ(zzs, 380);

    // The same variables are reused on purpose. yys and zzs still hold 400 and 380, so the zeros
    // below show that readUnitAmounts overwrites its outputs even for a default-constructed model,
    // unlike readProjectInfo.
    KTBModel none;
    readProjectInfo(none, area, name, province);
    EXPECT_EQ(area, -1);
    EXPECT_EQ(readFloorArea(none), 0);
    EXPECT_EQ(readProvinceConfigFolder(none), QStringLiteral("Beijing"));
    readUnitAmounts(none, yys, zzs);
    EXPECT_EQ(yys, 0);
    EXPECT_EQ(zzs, 0);
}

TEST(TaxReformReaders, UnitAmountsDivideOnlyByAnArea)
{
    // Only an area of 0 leaves the totals whole. 100 gives 400 / 100 = 4 and 380 / 100 = 3.8, and
    // a negative area divides too: 400 / -8 = -50 and 380 / -8 = -47.5.
    const struct {
        double area;
        const char *folder;
        double yys;
        double zzs;
    } cases[] = {{0, "", 400, 380}, {100, "Henan", 4, 3.8}, {-8, "x", -50, -47.5}};
    for (const auto &c : cases) {
        // A new model for each case is needed because amounts are summed over rows; a shared one
        // would reach 800 in the second case.
        KTBModel model = templateModel();
        add(model, "ProjectInfo", {{"FloorArea", c.area}, {"ProjectName", "工程"}, {"Province", "河南"},
                                   {"ProvinceConfigFolder", c.folder}});
        add(model, "SalesTax", {{"Amount", 400.0}});
        add(model, "AddedTax", {{"Amount", 380.0}});
        double yys = 0;
        double zzs = 0;
        readUnitAmounts(model, yys, zzs);
        EXPECT_DOUBLE_EQ(yys, c.yys) << c.area;
        EXPECT_DOUBLE_EQ(zzs, c.zzs) << c.area;
        EXPECT_DOUBLE_EQ(readFloorArea(model), c.area);
        // An empty folder in an existing record falls back to Beijing just as a missing record
        // does.
        EXPECT_EQ(readProvinceConfigFolder(model), *c.folder ? QString::fromUtf8(c.folder) : QStringLiteral("Beijing"));
        double area = 0;
        QString name;
        QString province;
        readProjectInfo(model, area, name, province);
        EXPECT_EQ(name, QStringLiteral("工程"));
        EXPECT_EQ(province, QStringLiteral("河南"));
    }
}

TEST(TaxReformReaders, BidNodeFieldsByKind)
{
    KTBModel model = templateModel();
    // The table gets this one row, so id + 1 serves below as an id that matches nothing.
    const int id = add(model, "BidNode", {{"NodeType", 2}, {"TradeSummaryID", 31}, {"TradeSummaryDesc", "房屋建筑"},
                                          {"FYFileName_YYS", "y.FY"}, {"FYFileName_ZZS", "z.FY"},
                                          {"YysFYFileName", "yys.FY"}, {"ZzsFYFileName", "zzs.FY"}})
                       .id();
    // Both readers share a signature and run through one table of function pointers. Kind 0 picks
    // the YYS name and kind 1 the ZZS name, but each reader has its own pair of columns:
    // readFeeFileName takes FYFileName_YYS and FYFileName_ZZS, readBidNodeFeeFileName takes
    // YysFYFileName and ZzsFYFileName. Another kind or an unknown node gives an empty string.
    const struct {
        QString (*read)(KTBModel &, int, int);
        int bidNode;
        int kind;
        const char *expected;
    } cases[] = {{readFeeFileName, id, 0, "y.FY"},          {readFeeFileName, id, 1, "z.FY"},
                 {readFeeFileName, id, 2, ""},              {readFeeFileName, id, -1, ""},
                 {readFeeFileName, id + 1, 0, ""},          {readBidNodeFeeFileName, id, 0, "yys.FY"},
                 {readBidNodeFeeFileName, id, 1, "zzs.FY"}, {readBidNodeFeeFileName, id, 2, ""},
                 {readBidNodeFeeFileName, id + 1, 1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(c.read(model, c.bidNode, c.kind), QString::fromUtf8(c.expected)) << c.bidNode << "/" << c.kind;
    // The id is stored as the number 31 and read back as text; an unknown node gives an empty
    // string, not "0".
    EXPECT_EQ(readTradeSummaryId(model, id), QStringLiteral("31"));
    EXPECT_EQ(readTradeSummaryDesc(model, id), QStringLiteral("房屋建筑"));
    EXPECT_EQ(readTradeSummaryId(model, id + 1), QString());

    // The return value tells whether the node was found, not whether a name was stored: kind 2 on
    // an existing node returns 0 and changes neither name, while an unknown node returns -1.
    EXPECT_EQ(writeFeeFileName(model, id, 2, QStringLiteral("other.FY")), 0);
    EXPECT_EQ(readFeeFileName(model, id, 0), QStringLiteral("y.FY"));
    EXPECT_EQ(readFeeFileName(model, id, 1), QStringLiteral("z.FY"));
    EXPECT_EQ(writeFeeFileName(model, id + 1, 0, QStringLiteral("other.FY")), -1);
    // Writing kind 0 must leave the name of kind 1 as it was.
    EXPECT_EQ(writeFeeFileName(model, id, 0, QStringLiteral("新.FY")), 0);
    EXPECT_EQ(readFeeFileName(model, id, 0), QStringLiteral("新.FY"));
    EXPECT_EQ(readFeeFileName(model, id, 1), QStringLiteral("z.FY"));

    // A model without the table reads as one without records.
    KTBModel bare = kfixture::modelFromText(QStringLiteral(R"({"models": {"m": {"databases": [{"name": "DB", "tables": []}]}}})"),
                                            QStringLiteral("m"), nullptr);
    EXPECT_EQ(readFeeFileName(bare, 1, 0), QString());
    EXPECT_EQ(writeFeeFileName(bare, 1, 0, QStringLiteral("x")), -1);
}

// Node and code must both match, and the earliest row wins: node 7 with GLF has 0.125 and 0.5 and
// yields 0.125. No match yields 0.
TEST(TaxReformReaders, ProjectRateTakesTheFirstMatchingRow)
{
    KTBModel model = templateModel();
    add(model, "ProjectRate", {{"BidNodeID", 7}, {"RateCode", "GLF"}, {"RateZZS", 0.125}});
    add(model, "ProjectRate", {{"BidNodeID", 7}, {"RateCode", "GLF"}, {"RateZZS", 0.5}});
    add(model, "ProjectRate", {{"BidNodeID", 8}, {"RateCode", "O'Neil"}, {"RateZZS", 0.25}});
    // The rates are exact in binary, so float results can be compared with EXPECT_EQ. Codes are
    // case-sensitive, and a quote inside a code is an ordinary character to match, neither ending
    // the text nor widening the search.
    const struct {
        int bidNode;
        const char *code;
        float rate;
    } cases[] = {{7, "GLF", 0.125f}, {7, "glf", 0.0f}, {8, "GLF", 0.0f}, {8, "O'Neil", 0.25f}, {7, "' or '1'='1", 0.0f}};
    for (const auto &c : cases)
        EXPECT_EQ(readProjectRate(model, c.bidNode, QString::fromUtf8(c.code)), c.rate) << c.code;
}

TEST(TaxReformReaders, RowCataloguesReadTheirSide)
{
    KTBModel model = templateModel();
    // The field values are chosen so that a result shows which field a row was read from.
    // Overhead_JSCS is 5 in both records, and Overhead_Measure is 6 in the added one only.
    const KTBRecord sales = add(model, "SalesTax", {{"Amount_Fbfx", 1.0}, {"Amount", 20.0}, {"Tax", 16.0},
                                                    {"Overhead_JSCS", 5.0}, {"ProfitAmount", 21.0}});
    const KTBRecord added = add(model, "AddedTax", {{"Amount_Fbfx", 1.5}, {"InputAmount_Deductible", 17.0},
                                                    {"TaxableAmount", 19.0}, {"Overhead_JSCS", 5.0},
                                                    {"Overhead_Measure", 6.0}, {"SUM_Amount", 9.0}});
    const QVector<double> yys = zjzcValuesYys(sales);
    ASSERT_EQ(yys.size(), 21);
    EXPECT_EQ(yys[0], 1.0);
    EXPECT_EQ(yys[15], 16.0);
    // -1 marks a row that has no figure on this side. Rows 16 and 18 are marked for sales but
    // filled for added tax, from InputAmount_Deductible and TaxableAmount.
    EXPECT_EQ(yys[16], -1.0);
    EXPECT_EQ(yys[17], -1.0);
    EXPECT_EQ(yys[18], -1.0);
    EXPECT_EQ(yys[19], 20.0);
    EXPECT_EQ(yys[20], 21.0);
    const QVector<double> zzs = zjzcValuesZzs(added);
    EXPECT_EQ(zzs[16], 17.0);
    EXPECT_EQ(zzs[18], 19.0);
    // Row 14 comes from a different field on each side: Overhead_JSCS gives 5 for sales, and
    // Overhead_Measure gives 6 for added tax although that record also holds Overhead_JSCS.
    EXPECT_EQ(zjbfValuesYysCQ(sales)[14], 5.0);
    EXPECT_EQ(zjbfValuesZzsCQ(added)[14], 6.0);
    EXPECT_EQ(zjbfValuesZzsCQ(added)[20], 9.0);
    EXPECT_EQ(zjbfValuesYysCQ(sales)[20], -1.0);

    // Numbers, titles and values are matched by index, so the three lists of a catalogue must stay
    // equally long; a row added to one has to be added to the others.
    const struct {
        QStringList labels;
        QStringList titles;
        int values;
        int count;
    } catalogues[] = {{zjzcRowNumbers(), zjzcRowTitles(), zjzcValuesZzs(added).size(), 21},
                      {zjbfRowNumbers(), zjbfRowTitles(), zjbfValuesYys(sales).size(), 16},
                      {zjbfRowNumbersCQ(), zjbfRowTitlesCQ(), zjbfValuesZzsCQ(added).size(), 25}};
    for (const auto &c : catalogues) {
        EXPECT_EQ(c.labels.size(), c.count);
        EXPECT_EQ(c.titles.size(), c.count);
        EXPECT_EQ(c.values, c.count);
    }
    // The leading spaces belong to the title. Index 16 is also where the deductible input amount
    // 17 was read above, which ties title to value.
    EXPECT_EQ(zjzcRowTitles()[16], QStringLiteral("    进项税（可抵扣）"));
    EXPECT_EQ(zjbfRowNumbersCQ().mid(8, 4), QStringList({"二", "6", "7", "7.1"}));
    EXPECT_EQ(zjbfRowTitles()[15], QStringLiteral("  总造价"));
    // A default-constructed record gives an empty list, not a full list of markers, so callers can
    // tell "no record" from "no figure".
    for (auto values : {zjzcValuesYys, zjzcValuesZzs, zjbfValuesYys, zjbfValuesZzs, zjbfValuesYysCQ, zjbfValuesZzsCQ})
        EXPECT_TRUE(values(KTBRecord()).isEmpty());

    QVector<double> sums = zjzcValuesYys(sales);
    addValueList(zjbfValuesYys(sales), sums); // 16 values into 21: nothing
    EXPECT_EQ(sums, zjzcValuesYys(sales));
    // Equal lengths add in place into the second argument: row 0 becomes 1 + 1 = 2.
    addValueList(zjzcValuesYys(sales), sums);
    EXPECT_EQ(sums[0], 2.0);
    EXPECT_EQ(sums[16], -2.0); // markers add like any number
}

TEST(TaxReformReaders, IdentifiersAreRunsOfWordCharacters)
{
    // In UTF-16 this letter is a surrogate pair, and neither half is a letter by itself, so it is
    // recognised only when the text is read by code point.
    const QString wide = QString::fromUcs4(U"\U00020000"); // a CJK letter outside the BMP
    // Runs come in text order with repeats kept. The point in 3.5 separates, giving "3" and "5",
    // while the underscore, ² and ½ belong to a run.
    const struct {
        QString text;
        QStringList runs;
    } cases[] = {{QStringLiteral("A+B1*(C_2-3.5)"), {"A", "B1", "C_2", "3", "5"}},
                 {QStringLiteral("费率*人工费"), {"费率", "人工费"}},
                 {QStringLiteral("A+A"), {"A", "A"}},
                 {QStringLiteral("+-*/ ()"), {}},
                 {QString(), {}},
                 {QStringLiteral("x²+½"), {"x²", "½"}},
                 {wide + QStringLiteral("A+") + wide, {wide + QStringLiteral("A"), wide}}};
    for (const auto &c : cases)
        EXPECT_EQ(splitIdentifiers(c.text), c.runs) << c.text.toStdString();

    // A name is replaced only where it is a complete run of the same case: A1 leaves A12 and a1
    // alone, X leaves X_1 alone, and the last case keeps the A that follows the wide letter.
    const struct {
        QString text;
        QString name;
        QString replacement;
        QString expected;
    } replacements[] = {{QStringLiteral("A1+A12*A1"), QStringLiteral("A1"), QStringLiteral("B"), QStringLiteral("B+A12*B")},
                        {QStringLiteral("a1+A1"), QStringLiteral("A1"), QStringLiteral("人工费"), QStringLiteral("a1+人工费")},
                        {QStringLiteral("费率*人工费"), QStringLiteral("费率"), QStringLiteral("0.1"), QStringLiteral("0.1*人工费")},
                        {QStringLiteral("X_1*X"), QStringLiteral("X"), QStringLiteral("YY"), QStringLiteral("X_1*YY")},
                        {wide + QStringLiteral("+A"), wide, QStringLiteral("W"), QStringLiteral("W+A")},
                        {wide + QStringLiteral("A+A"), QStringLiteral("A"), QStringLiteral("W"), wide + QStringLiteral("A+W")}};
    for (const auto &c : replacements)
        EXPECT_EQ(replaceIdentifier(c.text, c.name, c.replacement), c.expected) << c.text.toStdString();
}

// The result tabs add the units' lists position by position, each position one total: a sum past
// 15 digits keeps its digits to the last unit. 444444444224.444 + 0.0001 is 444444444224.4441,
// within 2^-51 of 444444444224.444, so through doubles the next unit's 0.0004 made
// 444444444224.4444 of it; by hand it is 444444444224.4445. The first list sets the length; one of
// another length adds nothing; markers (-1) add like any number.
TEST(SumsAndDifferencesAsByHandOverUnits, UnitsListsAreOneTotalPerPosition)
{
    FigureListTotal total;
    total.add({444444444224.444, -1, 0.1});
    total.add({0.0001, -1, 0.2});
    // Two entries against three: the whole list is skipped. Were it added, position 0 would end in
    // .4446 and position 1 would be 2 instead of -3.
    total.add({0.0001, 5});
    total.add({0.0004, -1, 0.3});
    const QVector<double> sums = total.values();
    ASSERT_EQ(sums.size(), 3);
    // strtod gives the double nearest to the decimal text, and EXPECT_EQ allows no rounding slack.
    // Plain doubles would fail the last position too, as 0.1 + 0.2 + 0.3 gives 0.6000000000000001.
    EXPECT_EQ(sums[0], std::strtod("444444444224.4445", nullptr));
    EXPECT_EQ(sums[1], -3.0);
    EXPECT_EQ(sums[2], std::strtod("0.6", nullptr));
    EXPECT_TRUE(FigureListTotal().values().isEmpty());
}

} // namespace ygzmodelreaders_test
