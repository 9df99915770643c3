// The Beijing band selection: bands open or closed at their ends, conditions by category, place
// and floor area, and categories or contents without their records.
#include "../tests/confirmfixtures.h"
#include "confirm/viewygzconfirm.h"
#include "confirm/ygzbeijingrates.h"
#include <QCoreApplication>
#include <limits>
#include <gtest/gtest.h>

namespace ygzbeijingrates_test {

const char *const kRates = R"({"models": {"bj": {"databases": [{"name": "DB", "tables": [
  {"name": "RateCondition", "fields": [{"name": "RateConditionID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "needArea_GLF", "type": "boolean"}, {"name": "needProjType_Safe", "type": "boolean"},
    {"name": "needPlace_Safe", "type": "boolean"}],
   "columns": ["NormTradeID", "needArea_GLF", "needProjType_Safe", "needPlace_Safe"],
   "rows": [[1, true, true, false], [2, false, false, true], [3, false, false, false], [1, false, false, false]]},
  {"name": "CategoryGLFMap", "fields": [{"name": "CategoryGLFMapID", "kind": "key"}, {"name": "UserCategoryID", "type": "integer"},
    {"name": "GLFContentID", "type": "integer"}],
   "columns": ["UserCategoryID", "GLFContentID"], "rows": [[10, 100], [11, 101], [12, 102], [13, 103], [14, 199], [10, 101]]},
  {"name": "GLFContent", "fields": [{"name": "GLFContentKey", "kind": "key"}, {"name": "GLFContentID", "type": "integer"},
    {"name": "needEaves", "type": "boolean"}, {"name": "needSpan", "type": "boolean"}],
   "columns": ["GLFContentID", "needEaves", "needSpan"], "rows": [[100, false, true], [101, true, false], [102, true, true],
     [103, false, false]]},
  {"name": "GLFCostRate", "fields": [{"name": "GLFCostRateID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "GLFContentID", "type": "integer"}, {"name": "minCFkd", "type": "double"}, {"name": "maxCFkd", "type": "double"},
    {"name": "minYG", "type": "double"}, {"name": "maxYG", "type": "double"}, {"name": "Rate", "type": "double"},
    {"name": "PercentRate", "type": "string"}],
   "columns": ["NormTradeID", "GLFContentID", "minCFkd", "maxCFkd", "minYG", "maxYG", "Rate", "PercentRate"],
   "rows": [[1, 100, 0, 12, 0, 0, 0.1, "10%"], [1, 100, 12, 24, 0, 0, 0.2, "20%"],
            [1, 101, 0, 0, 0, 30, 0.3, "30%"], [1, 101, 0, 0, 30, 60, 0.4, "40%"],
            [1, 102, 0, 24, 0, 30, 0.5, "50%"], [1, 102, 0, 24, 30, 60, 0.6, "60%"],
            [1, 103, null, null, null, null, 0.7, "70%"], [2, 0, null, null, null, null, 0.8, "80%"]]},
  {"name": "CategorySaftMap", "fields": [{"name": "CategorySaftMapID", "kind": "key"}, {"name": "UserCategoryID", "type": "integer"},
    {"name": "SaftSGFContentID", "type": "integer"}],
   "columns": ["UserCategoryID", "SaftSGFContentID"], "rows": [[10, 500], [11, 501], [12, 502], [13, 503]]},
  {"name": "SaftSGFContent", "fields": [{"name": "SaftSGFContentID", "kind": "key"}, {"name": "needArea", "type": "boolean"},
    {"name": "needPlace", "type": "boolean"}],
   "columns": ["SaftSGFContentID", "needArea", "needPlace"], "rows": [[500, true, true], [501, true, false],
     [502, false, true], [503, false, false]]},
  {"name": "SafeCostRate", "fields": [{"name": "SafeCostRateID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "SaftSGFContentID", "type": "integer"}, {"name": "PlaceID", "type": "integer"}, {"name": "minArea", "type": "double"},
    {"name": "maxArea", "type": "double"}, {"name": "Rate", "type": "double"}, {"name": "PercentRate", "type": "string"}],
   "columns": ["NormTradeID", "SaftSGFContentID", "PlaceID", "minArea", "maxArea", "Rate", "PercentRate"],
   "rows": [[1, 500, 7, 0, 1000, 0.01, "1%"], [1, 500, 7, 1000, 5000, 0.02, "2%"], [1, 500, 8, 0, 1000, 0.03, "3%"],
            [1, 501, 0, 0, 1000, 0.04, "4%"], [1, 501, 0, 1000, 5000, 0.05, "5%"], [1, 502, 7, 0, 0, 0.06, "6%"],
            [1, 503, 0, 0, 0, 0.07, "7%"], [2, 0, 7, 0, 0, 0.08, "8%"], [2, 0, 8, 0, 0, 0.09, "9%"],
            [3, 0, 0, 0, 0, 0.11, "11%"]]},
  {"name": "TempRate", "fields": [{"name": "TempRateID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "SafeRate", "type": "double"}, {"name": "AQWMSGFFL", "type": "string"},
    {"name": "OverheadRate", "type": "double"}, {"name": "QYGLFFL", "type": "string"}]}]}]}}})";

QString rateText(const KTBRecord &record, const char *name)
{
    const KTBField field = record.findField(QString::fromLatin1(name));
    return field.isNull() ? QString() : QString::number(field.asFloat(), 'g', 6);
}

TEST(TaxReformRatioSelection, BeijingBandsAndConditions)
{
    ktaxreform::ApplicationFolder app; // the engine the fixture kit loads
    QString error;
    const KTBModel model = kfixture::modelFromText(QString::fromUtf8(kRates), QStringLiteral("bj"), &error);
    ASSERT_FALSE(model.isNull()) << error.toStdString();
    const KTBTable tempRate = model.findTable(QStringLiteral("DB"), QStringLiteral("TempRate"));

    const struct {
        const char *name;
        QList<int> trades;
        int category, place;
        float eaves, span, area;
        QStringList rows; // NormTradeID|SafeRate|AQWMSGFFL|OverheadRate|QYGLFFL
    } cases[] = {
        {"span at the top of its band", {1}, 10, 7, 0, 12, 999, {"1|0.01|1%|0.1|10%"}},
        {"span at the bottom of the band", {1}, 10, 7, 0, 0, 999, {"1|0.01|1%||"}},
        {"span of 12.5", {1}, 10, 7, 0, 12.5f, 999, {"1|0.01|1%|0.2|20%"}},
        {"eaves at the top, alone", {1}, 11, 7, 30, 0, 999, {"1|0.04|4%|0.3|30%"}},
        {"eaves at the top, with span", {1}, 12, 7, 30, 10, 999, {"1|0.06|6%||"}},
        {"eaves and span inside", {1}, 12, 7, 29.5f, 10, 999, {"1|0.06|6%|0.5|50%"}},
        {"area at the top of its band", {1}, 10, 7, 0, 5, 1000, {"1|||0.1|10%"}},
        {"area truncated to the band's top", {1}, 10, 7, 0, 5, 1000.9f, {"1|||0.1|10%"}},
        {"area inside the second band", {1}, 10, 7, 0, 5, 1001, {"1|0.02|2%|0.1|10%"}},
        {"area at the bottom, area only", {1}, 11, 0, 5, 0, 0, {"1|||0.3|30%"}},
        {"another place", {1}, 10, 8, 0, 5, 10, {"1|0.03|3%|0.1|10%"}},
        {"a content without bands", {1}, 13, 0, 0, 0, 0, {"1|0.07|7%|0.7|70%"}},
        {"no map or content records", {1}, 14, 7, 30, 10, 999, {"1||||"}},
        {"an unknown category", {1}, 0, 7, 30, 10, 999, {"1||||"}},
        {"plain trade by place", {2}, 14, 8, 0, 0, 0, {"2|0.09|9%|0.8|80%"}},
        {"plain trade without an overhead rate", {3}, 10, 0, 0, 0, 0, {"3|0.11|11%||"}},
        {"a trade without condition", {99}, 10, 7, 0, 0, 0, {}},
        {"one group, own records", {1, 2, 99}, 13, 7, 0, 0, 0, {"1|0.07|7%|0.7|70%", "2|0.08|8%|0.8|80%"}},
        {"nan in a band", {1}, 10, 7, 0, std::numeric_limits<float>::quiet_NaN(), 999, {"1|0.01|1%||"}},
    };
    for (const auto &c : cases) {
        const int before = tempRate.recordCount();
        EXPECT_EQ(ygzbeijing::writeTempRates(model, c.trades, c.category, c.place, c.eaves, c.span, c.area),
                  c.rows.size())
            << c.name;
        QStringList rows;
        for (int i = before; i < tempRate.recordCount(); ++i) {
            const KTBRecord r = tempRate.records(i);
            rows << QStringList({r.asString(QStringLiteral("NormTradeID")), rateText(r, "SafeRate"),
                                 r.asString(QStringLiteral("AQWMSGFFL")), rateText(r, "OverheadRate"),
                                 r.asString(QStringLiteral("QYGLFFL"))})
                        .join(QLatin1Char('|'));
        }
        EXPECT_EQ(rows, c.rows) << c.name;
    }

    const struct {
        QList<int> categories;
        bool eaves, span;
    } needs[] = {{{10}, false, true}, {{11}, true, false}, {{10, 11}, true, true}, {{12}, true, true},
                 {{13, 14, 99}, false, false}, {{}, false, false}};
    for (const auto &c : needs) {
        const auto got = ygzbeijing::evaluateRowNeeds(model, c.categories);
        EXPECT_EQ(got.first, c.eaves) << c.categories.size();
        EXPECT_EQ(got.second, c.span) << c.categories.size();
    }
}

} // namespace ygzbeijingrates_test

namespace ygzbeijingrates_test {

// Only plain integer lists from the model reach an in-list.
TEST(TaxReformRatioSelection, CategoryListsAreIntegerLists)
{
    const struct {
        const char *text;
        bool accepted;
    } cases[] = {{"1", true},         {"10,13", true},    {" 20, 21 ,22 ", true}, {"", false},
                 {",", false},        {"1,,2", false},    {"1,", false},          {"1) or (1=1", false},
                 {"1;2", false},      {"-1", false},      {"1.5", false},         {"'a'", false},
                 {"1\n2", false},     {"１２", false}};
    for (const auto &c : cases)
        EXPECT_EQ(ViewYGZConfirm::isCategoryList(QString::fromUtf8(c.text)), c.accepted) << c.text;
}

} // namespace ygzbeijingrates_test
