// The Beijing band selection: bands open or closed at their ends, conditions by category, place
// and floor area, and categories or contents without their records.
#include "../tests/confirmfixtures.h"
#include "confirm/viewygzconfirm.h"
#include "confirm/ygzbeijingrates.h"
#include "kbyhand.h"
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
   "columns": ["UserCategoryID", "GLFContentID"], "rows": [[10, 100], [11, 101], [12, 102], [13, 103], [14, 199], [10, 101], [15, 104]]},
  {"name": "GLFContent", "fields": [{"name": "GLFContentKey", "kind": "key"}, {"name": "GLFContentID", "type": "integer"},
    {"name": "needEaves", "type": "boolean"}, {"name": "needSpan", "type": "boolean"}],
   "columns": ["GLFContentID", "needEaves", "needSpan"], "rows": [[100, false, true], [101, true, false], [102, true, true],
     [103, false, false], [104, false, true]]},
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
    // Every digit the stored double has: a rate stored through a float would show its binary tail.
    return field.isNull() ? QString() : kbyhand::digitsOf(field.asFloat());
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

// A typed figure whose lookup finds no row although its category asks for one: the figure, the
// trade and the bands of the rows it could have met, as the page names them. Category 10 takes
// the span (0, 12] or (12, 24] and, at place 7, the floor area (0, 1000) or (1000, 5000); 11 the
// eaves height (0, 30] or (30, 60] and the area without place; 12 the span (0, 24] beside the eaves
// height (0, 30) or (30, 60); 15 the span, of which the table holds no row.
TEST(SpanOutsideItsTableBands, EachTypedFigureNoBandCoversIsNamedWithTheBandsOfItsRows)
{
    ktaxreform::ApplicationFolder app;
    QString error;
    const KTBModel model = kfixture::modelFromText(QString::fromUtf8(kRates), QStringLiteral("bj"), &error);
    ASSERT_FALSE(model.isNull()) << error.toStdString();
    using Input = ygzbeijing::BandFault::Input;
    const QString spanBands = QStringLiteral("(0,12] (12,24]");
    const QString areaBands = QStringLiteral("(0,1000) (1000,5000)");
    const struct {
        const char *name;
        QList<int> trades;
        int category, place;
        float eaves, span, area;
        Input input;
        QString bands; // "(low,high]" for a band closed at its top, "(low,high)" else
    } cases[] = {
        {"every figure in its band", {1}, 10, 7, 0, 12, 999, Input::None, QString()},
        {"a span of 0", {1}, 10, 7, 0, 0, 999, Input::Span, spanBands},
        {"a span above every band", {1}, 10, 7, 0, 24.5f, 999, Input::Span, spanBands},
        {"a span of 1e9", {1}, 10, 7, 0, 1e9f, 999, Input::Span, spanBands},
        {"no number as span", {1}, 10, 7, 0, std::numeric_limits<float>::quiet_NaN(), 999, Input::Span, spanBands},
        {"eaves alone above its bands", {1}, 11, 0, 61, 0, 999, Input::Eaves, QStringLiteral("(0,30] (30,60]")},
        {"eaves at a top open beside the span", {1}, 12, 7, 30, 10, 999, Input::Eaves, QStringLiteral("(0,30) (30,60)")},
        {"a span outside beside the eaves", {1}, 12, 7, 20, 25, 999, Input::Span, QStringLiteral("(0,24] (0,24]")},
        {"an area above the place's bands", {1}, 10, 7, 0, 5, 6000, Input::Area, areaBands},
        {"an area whose integer part is a bound", {1}, 10, 7, 0, 5, 1000.9f, Input::Area, areaBands},
        {"an area of 0 without place", {1}, 11, 0, 5, 0, 0, Input::Area, areaBands},
        {"a category without bands", {1}, 13, 7, 0, 0, 0, Input::None, QString()},
        {"a plain trade", {2}, 10, 7, 0, 0, 0, Input::None, QString()},
        {"a span the table has no row for", {1}, 15, 7, 0, 12, 999, Input::Span, QString()},
        {"the first trade of the group that finds none", {2, 1}, 10, 7, 0, 30, 999, Input::Span, spanBands},
    };
    for (const auto &c : cases) {
        const ygzbeijing::BandFault fault =
            ygzbeijing::findBandFault(model, c.trades, c.category, c.place, c.eaves, c.span, c.area);
        EXPECT_EQ(int(fault.input), int(c.input)) << c.name;
        QStringList bands;
        for (const auto &band : fault.bands)
            bands << QStringLiteral("(%1,%2%3").arg(band.low).arg(band.high).arg(band.closedTop ? QLatin1Char(']') : QLatin1Char(')'));
        EXPECT_EQ(bands.join(QLatin1Char(' ')), c.bands) << c.name;
        if (c.input != Input::None)
            EXPECT_EQ(fault.trade, 1) << c.name;
    }
}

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

namespace ygzbeijingrates_test {

// Rows the rate tables' index must read as the queries do: bounds and keys without values, bounds
// a few units in their last place off the input (the figure they hold, which the queries take
// within 1e-12), trade and content 0 beside fields without a value, several rows of one band in
// table order. Bounds whose digits differ from the input's (29.9999999999999 beside 30) are
// compared by those digits (BandEdgesByDigits).
const char *const kEdgeRates = R"({"models": {"bj": {"databases": [{"name": "DB", "tables": [
  {"name": "RateCondition", "fields": [{"name": "RateConditionID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "needArea_GLF", "type": "boolean"}, {"name": "needProjType_Safe", "type": "boolean"},
    {"name": "needPlace_Safe", "type": "boolean"}],
   "columns": ["NormTradeID", "needArea_GLF", "needProjType_Safe", "needPlace_Safe"],
   "rows": [[0, true, true, false], [1, true, true, false], [2, true, true, false], [3, false, false, true],
            [4, false, false, false]]},
  {"name": "CategoryGLFMap", "fields": [{"name": "CategoryGLFMapID", "kind": "key"}, {"name": "UserCategoryID", "type": "integer"},
    {"name": "GLFContentID", "type": "integer"}],
   "columns": ["UserCategoryID", "GLFContentID"], "rows": [[10, 100], [11, 101], [12, 102], [13, 0]]},
  {"name": "GLFContent", "fields": [{"name": "GLFContentKey", "kind": "key"}, {"name": "GLFContentID", "type": "integer"},
    {"name": "needEaves", "type": "boolean"}, {"name": "needSpan", "type": "boolean"}],
   "columns": ["GLFContentID", "needEaves", "needSpan"], "rows": [[100, false, true], [101, true, false], [102, true, true],
     [0, false, false]]},
  {"name": "GLFCostRate", "fields": [{"name": "GLFCostRateID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "GLFContentID", "type": "integer"}, {"name": "minCFkd", "type": "double"}, {"name": "maxCFkd", "type": "double"},
    {"name": "minYG", "type": "double"}, {"name": "maxYG", "type": "double"}, {"name": "Rate", "type": "double"},
    {"name": "PercentRate", "type": "string"}],
   "columns": ["NormTradeID", "GLFContentID", "minCFkd", "maxCFkd", "minYG", "maxYG", "Rate", "PercentRate"],
   "rows": [[1, 100, null, 12, 0, 0, 0.11, "a"], [1, 100, 12, 24, 0, 0, 0.12, "b"], [1, 101, 0, 0, 0, null, 0.13, "c"],
            [1, 101, 0, 0, 30, 60, 0.14, "d"], [1, 102, 0, 24, null, 30, 0.15, "e"],
            [2, 100, 0, 12.000000000000002, 0, 0, 0.21, "f"], [2, 100, 11.999999999999998, 24, 0, 0, 0.22, "g"],
            [2, 100, 12, 24, 0, 0, 0.23, "h"], [2, 101, 0, 0, 0, 29.999999999999996, 0.24, "i"],
            [2, 101, 0, 0, 29.999999999999996, 60, 0.25, "j"], [2, 102, 0, 24, 0, 30, 0.26, "k"],
            [2, 102, 0, 24, 30, 60, 0.27, "l"],
            [null, 0, null, null, null, null, 0.31, "m"], [0, null, null, null, null, null, 0.32, "n"],
            [0, 0, null, null, null, null, 0.33, "o"], [2, null, 0, 24, 0, 60, 0.34, "p"], [2, 0, 0, 0, 0, 0, null, null],
            [3, 7, null, null, null, null, 0.41, "q"], [3, 8, null, null, null, null, 0.42, "r"]]},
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
   "rows": [[1, 500, null, 0, 5000, 0.51, "A"], [1, 500, 7, 1000, null, 0.52, "B"], [1, 500, 7, 0, 5000, 0.53, "C"],
            [1, 501, 0, null, 1000, 0.54, "D"], [1, 502, 8, 0, 0, 0.55, "E"],
            [2, 500, 7, 0, 1000.0000000000001, 0.61, "F"], [2, 500, 7, 999.9999999999999, 5000, 0.62, "G"],
            [2, 500, 8, 0, 5000, 0.63, "H"], [2, 501, 0, 0, 999.9999999999999, 0.64, "I"], [2, 501, 0, 1000, 5000, 0.65, "J"],
            [2, 502, null, 0, 0, 0.66, "K"], [2, 502, 0, 0, 0, 0.67, "L"], [2, 503, 0, 0, 0, 0.68, "M"],
            [0, 500, 7, 0, 5000, 0.71, "N"], [null, 500, 0, 0, 5000, 0.72, "O"], [0, 502, null, 0, 0, 0.73, "P"],
            [3, 0, null, 0, 0, 0.81, "Q"], [3, 0, 8, 0, 0, 0.82, "R"], [3, 0, 7, 0, 0, 0.83, "S"], [4, 0, 9, 0, 0, 0.91, "T"]]},
  {"name": "TempRate", "fields": [{"name": "TempRateID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "SafeRate", "type": "double"}, {"name": "AQWMSGFFL", "type": "string"},
    {"name": "OverheadRate", "type": "double"}, {"name": "QYGLFFL", "type": "string"}]}]}]}}})";

QString writtenRates(const KTBRecord &r)
{
    QStringList fields;
    for (const char *name : {"NormTradeID", "SafeRate", "AQWMSGFFL", "OverheadRate", "QYGLFFL"})
        fields << (r.isNull(QString::fromLatin1(name)) ? QStringLiteral("-") : r.asString(QString::fromLatin1(name)));
    return fields.join(QLatin1Char('|'));
}

// Every trade, category and set of inputs: the lookups through the index write what their queries
// find, the first matching row included.
TEST(TaxReformRatioSelection, BeijingIndexFindsWhatTheQueriesFind)
{
    ktaxreform::ApplicationFolder app;
    QString error;
    const KTBModel model = kfixture::modelFromText(QString::fromUtf8(kEdgeRates), QStringLiteral("bj"), &error);
    ASSERT_FALSE(model.isNull()) << error.toStdString();
    const KTBTable tempRate = model.findTable(QStringLiteral("DB"), QStringLiteral("TempRate"));
    const KTBTable conditions = model.findTable(QStringLiteral("DB"), QStringLiteral("RateCondition"));
    const ygzbeijing::RateIndex index(model);
    ASSERT_TRUE(index.overhead().usable && index.safety().usable);

    const struct {
        int place;
        float eaves, span, area;
    } inputs[] = {{7, 30, 12, 1000}, {7, 29.5f, 11.5f, 999}, {8, 60, 24, 1001}, {0, 0, 0, 0}, {7, 45, 12.5f, 4999},
                  {9, 30, 24, 5000}};
    int rates = 0;
    int missing = 0;
    for (int trade = 0; trade <= 4; ++trade) {
        const KTBRecord condition = conditions.locate(QStringLiteral("NormTradeID"), trade);
        ASSERT_FALSE(condition.isNull()) << trade;
        for (int category : {10, 11, 12, 13, 99})
            for (const auto &in : inputs) {
                const KTBRecord indexed = tempRate.newRecord();
                const KTBRecord queried = tempRate.newRecord();
                ygzbeijing::lookupSafetyRate(model, condition, indexed, category, in.place, int(in.area), &index);
                ygzbeijing::lookupOverheadRate(model, condition, indexed, category, in.eaves, in.span, &index);
                ygzbeijing::lookupSafetyRate(model, condition, queried, category, in.place, int(in.area));
                ygzbeijing::lookupOverheadRate(model, condition, queried, category, in.eaves, in.span);
                const QString got = writtenRates(indexed);
                EXPECT_EQ(got, writtenRates(queried))
                    << "trade " << trade << ", category " << category << ", place " << in.place << ", eaves " << in.eaves
                    << ", span " << in.span << ", area " << in.area;
                const int unset = got.count(QStringLiteral("|-"));
                rates += 4 - unset;
                missing += unset;
            }
    }
    // Both found rates and missing ones were compared.
    EXPECT_GT(rates, 100);
    EXPECT_GT(missing, 100);
}

} // namespace ygzbeijingrates_test
