// The Beijing page's start over 500 unit projects of 40 trades in four trade groups: every
// trade's safety and overhead rate chosen by category, place, floor area, eaves height and span
// from the conversion model's rate tables, beside the same band lookups on the tables loaded
// once into sorted vectors, writing the same "TempRate" records. Each side's rates are held to the
// other side's and to the rows worked out from the tables as described.
#include "benchratio.h"
#include "confirm/viewygzconfirm.h"
#include "core/ygzproject.h"
#include "ktaxreformfixtures.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Installed by the set-up as Qt's message handler; it drops every message, so nothing is written
// out while a side is being timed.
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Unit nodes take the trades in turn, so 500 nodes over 40 trades repeat each trade 12 or 13
// times, yet the result must still hold one row per trade.
constexpr int kUnits = 500;
// Must stay a multiple of kGroups: group numbers come from the integer division (t - 1) / (kTrades
// / kGroups), here ten trades to a group.
constexpr int kTrades = 40;
constexpr int kGroups = 4;
// Must not be less than kGroups, because group g chooses its category at index g, and not more
// than 10, or the ids of neighbouring groups would overlap.
constexpr int kCategoriesPerGroup = 5;
constexpr int kBands = 5;
// The order fixes the row numbers of the safety table: place 8 comes second, so its rows start
// four bands after those of place 7.
const int kPlaces[] = {7, 8, 9};
// The typed inputs fall inside band 2 of every table.
const char *const kSpan = "12.5";
// Worked bands counted from 0: span 12.5 lies in 12 to 18, eaves height 25 in 20 to 30 and floor
// area 1200 in 1000 to 5000, each of them band 2.
const char *const kEaves = "25";
const char *const kArea = "1200";

// Group 2, index 3 gives 123; ids of different groups never meet while the index stays below 10.
int categoryId(int group, int index) { return 100 + group * 10 + index; }
// Content ids start at 1100 and category ids end at 134, so a lookup that took the category for
// the content would match no overhead row.
int glfContentOf(int category) { return category + 1000; }
// The chosen categories 100, 111, 122 and 133 give contents 1, 4, 3 and 2, so the four groups
// together exercise every safety content.
int safeContentOf(int category) { return category % 4 + 1; }

QString field(const char *name, const char *type, bool unicode = false)
{
    return QStringLiteral(R"({"name": "%1", "type": "%2"%3})")
        .arg(QLatin1String(name), QLatin1String(type), unicode ? QStringLiteral(R"(, "unicode": true)") : QString());
}
QString key(const char *name) { return QStringLiteral(R"({"name": "%1", "kind": "key"})").arg(QLatin1String(name)); }
// Builds one table of the JSON description. Field and row texts must already be valid JSON; only
// the column names are quoted here.
QString table(const char *name, const QStringList &fields, const QStringList &columns = {}, const QStringList &rows = {})
{
    QString text = QStringLiteral(R"({"name": "%1", "fields": [%2])").arg(QLatin1String(name), fields.join(QLatin1Char(',')));
    // Without columns the table is declared with its fields alone and starts empty, and rows
    // passed without columns would be dropped.
    if (!columns.isEmpty())
        text += QStringLiteral(R"(, "columns": ["%1"], "rows": [%2])")
                    .arg(columns.join(QStringLiteral("\", \"")), rows.join(QLatin1Char(',')));
    return text + QLatin1Char('}');
}
QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// Every trade's conditions, the category maps and both rate tables in bands of span, eaves
// height and floor area.
QString description()
{
    // One list of JSON rows per table; the values in each row must follow the column order given
    // for that table further down.
    QStringList nodes, places, groups, tradeGroups, categories, conditions, glfMap, glfContent, glfRates, saftMap,
        saftContent, safeRates;
    // One node of type 1 without a trade, followed by the unit nodes of type 2.
    nodes << QStringLiteral("[1, 0]");
    for (int i = 0; i < kUnits; ++i)
        nodes << QStringLiteral("[2, %1]").arg(1 + i % kTrades);
    places << QStringLiteral(R"([7, "城区"])") << QStringLiteral(R"([8, "郊区"])") << QStringLiteral(R"([9, "远郊"])");
    for (int g = 0; g < kGroups; ++g) {
        QStringList list;
        for (int c = 0; c < kCategoriesPerGroup; ++c) {
            const int id = categoryId(g, c);
            list << QString::number(id);
            categories << QStringLiteral(R"([%1, "类别%1"])").arg(id);
            // Overhead goes from category to content to rate row, so every category needs an entry
            // here and its content an entry in the next list.
            glfMap << QStringLiteral("[%1, %2]").arg(id).arg(glfContentOf(id));
            // The four needs in turn: none, span, eaves height, both.
            glfContent << QStringLiteral("[%1, %2, %3]").arg(glfContentOf(id)).arg(flag(c % 4 >= 2)).arg(flag(c % 2 == 1));
            saftMap << QStringLiteral("[%1, %2]").arg(id).arg(safeContentOf(id));
        }
        // The category list is comma-joined text, "100,101,102,103,104" for group 1; the set-up
        // builds the same text as the key of its own group map.
        groups << QStringLiteral(R"([%1, "%2", "专业组%1"])").arg(g + 1).arg(list.join(QLatin1Char(',')));
    }
    // Content 1 needs the area, 2 the place, 3 both and 4 neither.
    for (int k = 1; k <= 4; ++k)
        saftContent << QStringLiteral("[%1, %2, %3]").arg(k).arg(flag(k % 2 == 1)).arg(flag(k == 2 || k == 3));
    // Five edges make four safety bands, one fewer than kBands; the row arithmetic in wrongRates
    // counts on four.
    const double areaBands[] = {0, 500, 1000, 5000, 1e7};
    // Running row numbers that also become the rates: row 1133 holds 0.1133 and "11.33%". No two
    // rows of a table share a rate, so a wrong pick shows which row was taken.
    int glfRow = 0;
    int safeRow = 0;
    for (int t = 1; t <= kTrades; ++t) {
        // Trades 1 to 10 fall into group 1, 11 to 20 into group 2 and so on; trade 11 gives 10 /
        // 10 + 1 = 2.
        tradeGroups << QStringLiteral("[%1, %2]").arg(t).arg((t - 1) / (kTrades / kGroups) + 1);
        // The periods 5, 7 and 2 mix the conditions: trade 35 needs a category for neither rate,
        // while trade 14 needs one for overhead and only the place for safety.
        conditions << QStringLiteral("[%1, %2, %3, %4]").arg(t).arg(flag(t % 5 != 0)).arg(flag(t % 7 != 0)).arg(flag(t % 2 == 0));
        // The nesting of trade, group, category and band sets the row numbers that wrongRates
        // recomputes; reordering these loops means changing its arithmetic too.
        for (int g = 0; g < kGroups; ++g)
            for (int c = 0; c < kCategoriesPerGroup; ++c)
                for (int k = 0; k < kBands; ++k) {
                    ++glfRow;
                    // Span and eaves height share the band number k, so a content that needs both
                    // finds a row only if both inputs lie in the same band, as 12.5 and 25 do in
                    // band 2.
                    glfRates << QStringLiteral(R"([%1, %2, %3, %4, %5, %6, %7, "%8%"])")
                                    .arg(t).arg(glfContentOf(categoryId(g, c)))
                                    .arg(6 * k).arg(6 * k + 6).arg(10 * k).arg(10 * k + 10)
                                    .arg(glfRow * 1e-4, 0, 'g', 8).arg(glfRow * 1e-2, 0, 'g', 8);
                }
        // Safety rows run by content, then place, then area band: 4 x 3 x 4 = 48 rows for each
        // trade.
        for (int content = 1; content <= 4; ++content)
            for (int place : kPlaces)
                for (int k = 0; k < 4; ++k) {
                    ++safeRow;
                    safeRates << QStringLiteral(R"([%1, %2, %3, %4, %5, %6, "%7%"])")
                                     .arg(t).arg(content).arg(place).arg(areaBands[k], 0, 'g', 10).arg(areaBands[k + 1], 0, 'g', 10)
                                     .arg(safeRow * 1e-4, 0, 'g', 8).arg(safeRow * 1e-2, 0, 'g', 8);
                }
    }
    // Tables listed without columns, such as "TempRate" and "BaseInfo", start empty; "TempRate" is
    // the one both sides fill.
    const QStringList tables{
        table("ProjectInfo", {key("ProjectInfoID"), field("ProjectName", "string", true), field("FloorArea", "double"),
                              field("Province", "string", true), field("Yg", "double"), field("Kd", "double")},
              {"ProjectName", "FloorArea", "Province"}, {QStringLiteral(R"(["京楼", 1200, "北京"])")}),
        table("BaseInfo", {key("BaseInfoID"), field("title", "string", true), field("Content", "string", true)}),
        table("BidNode", {key("BidNodeID"), field("NodeType", "integer"), field("NormTradeID", "integer")},
              {"NodeType", "NormTradeID"}, nodes),
        table("Place", {key("PlaceKey"), field("PlaceID", "integer"), field("PlaceName", "string", true)},
              {"PlaceID", "PlaceName"}, places),
        table("CategoryGroup", {key("CategoryGroupID"), field("CategoryList", "string"), field("Description", "string", true)},
              {"CategoryGroupID", "CategoryList", "Description"}, groups),
        table("NormTradeGroup", {key("NormTradeGroupID"), field("NormTradeID", "integer"),
                                 QStringLiteral(R"({"name": "CategoryGroupID", "kind": "foreign", "master": "CategoryGroup"})")},
              {"NormTradeID", "CategoryGroupID"}, tradeGroups),
        table("SpecialCategory", {key("SpecialCategoryID"), field("NormTradeID", "integer"), field("CategoryList", "string"),
                                  field("DefaultCategoryID", "integer"), field("TotalName", "string", true)}),
        table("UserCategory", {key("UserCategoryID"), field("CategoryName", "string", true)},
              {"UserCategoryID", "CategoryName"}, categories),
        table("RateCondition", {key("RateConditionID"), field("NormTradeID", "integer"), field("needArea_GLF", "boolean"),
                                field("needProjType_Safe", "boolean"), field("needPlace_Safe", "boolean")},
              {"NormTradeID", "needArea_GLF", "needProjType_Safe", "needPlace_Safe"}, conditions),
        table("CategoryGLFMap", {key("CategoryGLFMapID"), field("UserCategoryID", "integer"), field("GLFContentID", "integer")},
              {"UserCategoryID", "GLFContentID"}, glfMap),
        table("GLFContent", {key("GLFContentKey"), field("GLFContentID", "integer"), field("needEaves", "boolean"),
                             field("needSpan", "boolean")},
              {"GLFContentID", "needEaves", "needSpan"}, glfContent),
        table("GLFCostRate", {key("GLFCostRateID"), field("NormTradeID", "integer"), field("GLFContentID", "integer"),
                              field("minCFkd", "double"), field("maxCFkd", "double"), field("minYG", "double"),
                              field("maxYG", "double"), field("Rate", "double"), field("PercentRate", "string")},
              {"NormTradeID", "GLFContentID", "minCFkd", "maxCFkd", "minYG", "maxYG", "Rate", "PercentRate"}, glfRates),
        table("CategorySaftMap", {key("CategorySaftMapID"), field("UserCategoryID", "integer"),
                                  field("SaftSGFContentID", "integer")},
              {"UserCategoryID", "SaftSGFContentID"}, saftMap),
        table("SaftSGFContent", {key("SaftSGFContentID"), field("needArea", "boolean"), field("needPlace", "boolean")},
              {"SaftSGFContentID", "needArea", "needPlace"}, saftContent),
        table("SafeCostRate", {key("SafeCostRateID"), field("NormTradeID", "integer"), field("SaftSGFContentID", "integer"),
                               field("PlaceID", "integer"), field("minArea", "double"), field("maxArea", "double"),
                               field("Rate", "double"), field("PercentRate", "string")},
              {"NormTradeID", "SaftSGFContentID", "PlaceID", "minArea", "maxArea", "Rate", "PercentRate"}, safeRates),
        table("TempRate", {key("TempRateID"), field("NormTradeID", "integer"), field("SafeRate", "double"),
                           field("AQWMSGFFL", "string"), field("OverheadRate", "double"), field("QYGLFFL", "string")}),
    };
    return QStringLiteral(R"({"models": {"bjygz": {"databases": [{"name": "DB", "tables": [%1]}]}},
      "outputs": [{"path": "YGZ/YGZ.ktb", "model": "bjygz"}]})")
        .arg(tables.join(QLatin1Char(',')));
}

KTBTable dbTable(const KTBModel &model, const char *name) { return model.findTable(QStringLiteral("DB"), QLatin1String(name)); }

// "NormTradeID|SafeRate|AQWMSGFFL|OverheadRate|QYGLFFL" of every "TempRate" record.
QStringList tempRates(const KTBModel &model)
{
    // An empty value stays visible as "||" or as a trailing bar, which is how the set-up notices a
    // trade that got no rate.
    QStringList out;
    const KTBTable t = dbTable(model, "TempRate");
    for (int i = 0; i < t.recordCount(); ++i) {
        const KTBRecord r = t.records(i);
        out << QStringList({r.asString(QStringLiteral("NormTradeID")), r.asString(QStringLiteral("SafeRate")),
                            r.asString(QStringLiteral("AQWMSGFFL")), r.asString(QStringLiteral("OverheadRate")),
                            r.asString(QStringLiteral("QYGLFFL"))})
                   .join(QLatin1Char('|'));
    }
    return out;
}

// The rate tables read once into vectors sorted by their lookup keys; ties keep table order, so
// the first row of a range is the row a query would find first.
struct Band {
    // Overhead bands leave the place at 0, because their table has none.
    int trade, content, place;
    // For overhead the first pair is the span and the second the eaves height; for safety the
    // first pair is the floor area and the second stays 0.
    double low, high, low2, high2;
    // Row index in the source table, needed to find the earliest row once the vector is sorted by
    // trade and content.
    int order;
    // Narrowed to single precision on loading; digitsOf turns it back into a short decimal when it
    // is written.
    float rate;
    QString percent;
};
// Three flags whose meaning depends on the vector that holds them; the content vectors fill only
// the first two and leave the third false.
struct Needs {
    bool a = false, b = false, c = false;
};
struct Tables {
    std::vector<std::pair<int, Needs>> conditions; // by trade: area for overhead, category, place for safety
    std::vector<std::pair<int, int>> glfMap, saftMap; // category -> content
    std::vector<std::pair<int, Needs>> glfContent, saftContent; // content -> (eaves, span) / (area, place)
    std::vector<Band> glf, safe; // by (trade, content)
};

// Binary search, so the vector must have gone through sortByKey first. Returns null for an unknown
// id and the earliest table row for a repeated one; the pointer lasts only as long as the vector
// is left unchanged.
template <typename T>
const T *firstOf(const std::vector<std::pair<int, T>> &v, int id)
{
    const auto it = std::lower_bound(v.begin(), v.end(), id, [](const std::pair<int, T> &p, int k) { return p.first < k; });
    return it != v.end() && it->first == id ? &it->second : nullptr;
}

template <typename T>
void sortByKey(std::vector<std::pair<int, T>> &v)
{
    // Compares the keys alone: Needs has no ordering, and an unstable sort could put a later
    // duplicate in front of the row that firstOf should return.
    std::stable_sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
}

bool boolOf(const KTBRecord &r, const char *name) { return r.asBoolean(QLatin1String(name)); }
int intOf(const KTBRecord &r, const char *name) { return r.asInteger(QLatin1String(name)); }
double numberOf(const KTBRecord &r, const char *name) { return r.asFloat(QLatin1String(name)); }

Tables loadTables(const KTBModel &model)
{
    Tables t;
    // Passes each record with its row index; the two rate tables keep that index as Band::order,
    // the other tables ignore it.
    auto each = [&](const char *name, auto &&take) {
        const KTBTable rows = dbTable(model, name);
        for (int i = 0; i < rows.recordCount(); ++i)
            take(rows.records(i), i);
    };
    each("RateCondition", [&](const KTBRecord &r, int) {
        t.conditions.push_back({intOf(r, "NormTradeID"),
                                {boolOf(r, "needArea_GLF"), boolOf(r, "needProjType_Safe"), boolOf(r, "needPlace_Safe")}});
    });
    each("CategoryGLFMap", [&](const KTBRecord &r, int) { t.glfMap.push_back({intOf(r, "UserCategoryID"), intOf(r, "GLFContentID")}); });
    each("CategorySaftMap", [&](const KTBRecord &r, int) { t.saftMap.push_back({intOf(r, "UserCategoryID"), intOf(r, "SaftSGFContentID")}); });
    each("GLFContent", [&](const KTBRecord &r, int) {
        // The order of the flags matters: vectorRates reads the eaves height from the first and
        // the span from the second.
        t.glfContent.push_back({intOf(r, "GLFContentID"), {boolOf(r, "needEaves"), boolOf(r, "needSpan"), false}});
    });
    each("SaftSGFContent", [&](const KTBRecord &r, int) {
        t.saftContent.push_back({intOf(r, "SaftSGFContentID"), {boolOf(r, "needArea"), boolOf(r, "needPlace"), false}});
    });
    each("GLFCostRate", [&](const KTBRecord &r, int i) {
        t.glf.push_back({intOf(r, "NormTradeID"), intOf(r, "GLFContentID"), 0, numberOf(r, "minCFkd"), numberOf(r, "maxCFkd"),
                         numberOf(r, "minYG"), numberOf(r, "maxYG"), i, float(numberOf(r, "Rate")),
                         r.asString(QStringLiteral("PercentRate"))});
    });
    each("SafeCostRate", [&](const KTBRecord &r, int i) {
        t.safe.push_back({intOf(r, "NormTradeID"), intOf(r, "SaftSGFContentID"), intOf(r, "PlaceID"), numberOf(r, "minArea"),
                          numberOf(r, "maxArea"), 0, 0, i, float(numberOf(r, "Rate")), r.asString(QStringLiteral("PercentRate"))});
    });
    // The sorting has to follow the loading and precede any lookup, since both firstOf and
    // firstBand search by halves.
    sortByKey(t.conditions);
    sortByKey(t.glfMap);
    sortByKey(t.saftMap);
    sortByKey(t.glfContent);
    sortByKey(t.saftContent);
    // The place is left out of the sort key because some trades and contents do not ask for it;
    // the accept test of the lookup filters it instead.
    for (auto *bands : {&t.glf, &t.safe})
        std::stable_sort(bands->begin(), bands->end(),
                         [](const Band &a, const Band &b) { return std::tie(a.trade, a.content) < std::tie(b.trade, b.content); });
    return t;
}

// The first band in table order of the trade (and content, unless content is -1) that accepts.
template <typename Accept>
const Band *firstBand(const std::vector<Band> &bands, int trade, int content, Accept accept)
{
    // With content -1 the search key is (trade, INT_MIN), which lands on the trade's first row
    // whatever its content; otherwise it lands on the start of the (trade, content) range.
    const auto lower = std::lower_bound(bands.begin(), bands.end(), std::make_pair(trade, content < 0 ? INT_MIN : content),
                                        [](const Band &b, const std::pair<int, int> &k) {
                                            return std::tie(b.trade, b.content) < std::tie(k.first, k.second);
                                        });
    const Band *best = nullptr;
    // Stops at the end of the range, so the cost is the trade's rows at most. Over a whole trade
    // the rows are sorted by content, not by table position, hence the comparison of order.
    for (auto it = lower; it != bands.end() && it->trade == trade && (content < 0 || it->content == content); ++it)
        if (accept(*it) && (!best || it->order < best->order)) {
            best = &*it;
            if (content >= 0)
                break; // a (trade, content) range is in table order already
        }
    return best;
}

struct Inputs {
    int place;
    // Whole number: the typed text is read as a float and its fraction cut off before the area is
    // compared.
    int area;
    double eaves, span; // as the query texts carry them
};

// A rate table's single-precision figure as its own digits (0.02, not 0.0199999995529652): the
// fewest significant digits that read back as the same float.
double digitsOf(float rate)
{
    // For 0.0123 the tries are 0.01, 0.012 and 0.0123; the third reads back as the same float and
    // is returned. A zero rate matches at the first try.
    for (int digits = 1; digits < 9; ++digits) {
        const double shortest = QString::number(double(rate), 'g', digits).toDouble();
        if (float(shortest) == rate)
            return shortest;
    }
    // Reached by the floats that need nine significant digits; they keep their widened value.
    return double(rate);
}

// The rates of one trade group's trades, appended as the page appends them.
void vectorRates(const Tables &t, const KTBTable &tempRate, const QList<int> &trades, int category, const Inputs &in)
{
    for (int trade : trades) {
        // A trade without a condition row gets no record at all, unlike a trade whose rate is not
        // found, which still gets a record with empty fields.
        const Needs *condition = firstOf(t.conditions, trade);
        if (!condition)
            continue;
        const KTBRecord rate = tempRate.newRecord();
        rate.setAsInteger(QStringLiteral("NormTradeID"), trade);
        const Band *safe = nullptr;
        // No project type needed: the category is ignored and the trade's whole range is searched,
        // narrowed to the chosen place only if the condition asks for it.
        if (!condition->b) {
            safe = firstBand(t.safe, trade, -1, [&](const Band &b) { return !condition->c || b.place == in.place; });
        } else if (const int *content = firstOf(t.saftMap, category)) {
            // If the category has no mapping or the content has no entry, the safety rate stays
            // unset and the overhead lookup still goes ahead.
            if (const Needs *needs = firstOf(t.saftContent, *content))
                safe = firstBand(t.safe, trade, *content, [&](const Band &b) {
                    // Both area limits are exclusive, so exactly 1000 would match neither 500 to
                    // 1000 nor 1000 to 5000. A need that is off accepts every row, which leaves
                    // the first one in table order.
                    return (!needs->a || (in.area > b.low && in.area < b.high)) && (!needs->b || b.place == in.place);
                });
        }
        if (safe) {
            rate.setAsFloat(QStringLiteral("SafeRate"), digitsOf(safe->rate));
            rate.setAsString(QStringLiteral("AQWMSGFFL"), safe->percent);
        }
        const Band *glf = nullptr;
        // No category needed for overhead: the trade's first row in table order is taken and the
        // typed inputs play no part.
        if (!condition->a) {
            glf = firstBand(t.glf, trade, -1, [](const Band &) { return true; });
        } else if (const int *content = firstOf(t.glfMap, category)) {
            if (const Needs *needs = firstOf(t.glfContent, *content)) {
                const bool eaves = needs->a, span = needs->b;
                glf = firstBand(t.glf, trade, *content, [&](const Band &b) {
                    // The lower span limit is exclusive and the upper inclusive: 12 belongs to 6
                    // to 12, and 12.5 to 12 to 18.
                    if (span && !(in.span > b.low && in.span <= b.high))
                        return false;
                    // With both needs the upper eaves limit is exclusive, with the eaves height
                    // alone it is inclusive: 30 is accepted by 20 to 30 only in the second case.
                    // The two tests therefore cannot be merged.
                    if (span && eaves)
                        return in.eaves > b.low2 && in.eaves < b.high2;
                    return !eaves || (in.eaves > b.low2 && in.eaves <= b.high2);
                });
            }
        }
        if (glf) {
            rate.setAsFloat(QStringLiteral("OverheadRate"), digitsOf(glf->rate));
            rate.setAsString(QStringLiteral("QYGLFFL"), glf->percent);
        }
        // Appended once per trade with a condition row, even if a rate is missing, so the row
        // count and order follow the list of trades.
        tempRate.append(rate);
    }
}

// Shared state of both benchmarks: the project, the filled-in page, the loaded vectors and one
// reference result of each side. A failed step leaves its reason in the error text, which the
// benchmarks check before they run.
struct BeijingSetUp {
    QTemporaryDir home;
    ktaxreform::ApplicationFolder app;
    YGZProject project;
    std::unique_ptr<ViewYGZConfirm> page;
    Tables tables;
    std::map<QString, std::pair<QList<int>, int>> groups; // category list -> (trades, chosen category)
    Inputs inputs{};
    QStringList engineResult, vectorResult;
    QString error;
    // Counts the page's finished signals; it must be exactly 1 after the first run, which proves
    // that onStart went through.
    int finished = 0;

    BeijingSetUp()
    {
        // Set before the application object exists, so that settings and data paths taken from
        // these variables lead into the temporary folder instead of the user's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
        // Lets the widgets work without a display, unless the caller has chosen a platform plugin.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static char arg0[] = "bench_taxreform_beijing_rates";
        static char *argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        qInstallMessageHandler(quietMessages);
        if (!app.write(description())) {
            error = QStringLiteral("no fixture: ") + app.error();
            return;
        }
        YGZProject::setApplicationFolder(app.path());
        project.setFiles({app.path() + QStringLiteral("/bench.KCE5")});
        project.prepareWorkFolder();
        const KTBModel model = project.ygzModel();
        // An empty rate table would leave both sides with nothing to look up and make the timing
        // meaningless, so it counts as a failure.
        if (model.isNull() || dbTable(model, "GLFCostRate").recordCount() == 0) {
            error = QStringLiteral("no conversion model");
            return;
        }
        page.reset(new ViewYGZConfirm);
        // Connected before the first run, or its finished signal would go uncounted.
        QObject::connect(page.get(), &ViewYGZConfirm::sig_finished, [this] { ++finished; });
        static_cast<YGZProjectManagerBase &>(*page).setProject(&project);
        // Group g takes its category g: no needs, span, eaves height, both.
        for (int g = 0; g < kGroups; ++g) {
            QStringList list;
            QList<int> trades;
            for (int c = 0; c < kCategoriesPerGroup; ++c)
                list << QString::number(categoryId(g, c));
            for (int t = g * (kTrades / kGroups) + 1; t <= (g + 1) * (kTrades / kGroups); ++t)
                trades << t;
            // The map orders its keys as text, and "100,..." to "130,..." sort in group order, so
            // runVector appends trades 1 to 40 ascending, as the comparison of the two sides
            // requires.
            groups[list.join(QLatin1Char(','))] = {trades, categoryId(g, g)};
        }
        for (QComboBox *box : page->findChildren<QComboBox *>()) {
            if (box->objectName() == QStringLiteral("cmb_Gcdd")) {
                // Selected by its stored id 8, not by position; this must be the same place as in
                // the inputs of the vector side.
                box->setCurrentIndex(box->findData(8));
                continue;
            }
            // Every other combo box is tried with each group's chosen category; one that offers
            // none of them keeps its selection.
            for (const auto &group : groups)
                if (box->findData(group.second.second) >= 0)
                    box->setCurrentIndex(box->findData(group.second.second));
        }
        for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
            if (edit->objectName() == QStringLiteral("edtKd"))
                edit->setText(QLatin1String(kSpan));
            else if (edit->objectName() == QStringLiteral("edtYg"))
                edit->setText(QLatin1String(kEaves));
            else if (edit->objectName() == QStringLiteral("lineEdit_JZMJ"))
                edit->setText(QLatin1String(kArea));
        }
        // The same values as typed into the page, passed through float and six significant digits,
        // so 12.5 stays 12.5 and both sides compare equal numbers.
        inputs = {8, int(QString::fromLatin1(kArea).toFloat()),
                  QString::number(QString::fromLatin1(kEaves).toFloat(), 'g', 6).toDouble(),
                  QString::number(QString::fromLatin1(kSpan).toFloat(), 'g', 6).toDouble()};
        // Loaded here, outside the timed loops: the vector side's figure covers the lookups and
        // the writing, not the reading of the tables.
        tables = loadTables(model);

        // One run of each side: the page must start and both must write the same rates, a
        // rate and a percent on every trade.
        runEngine();
        engineResult = tempRates(model);
        // Without this the vector side would append to the page's rows and its result would hold
        // 80 rows instead of 40.
        clearRows();
        runVector();
        vectorResult = tempRates(model);
        clearRows();
        if (finished != 1)
            error = QStringLiteral("the page did not start");
        else if (engineResult.size() != kTrades)
            error = QStringLiteral("%1 rates, not %2").arg(engineResult.size()).arg(kTrades);
        else if (engineResult != vectorResult)
            error = QStringLiteral("the sides differ");
        // Checked last, so a missing rate replaces an earlier message and names the row at fault.
        for (const QString &row : engineResult)
            if (row.contains(QStringLiteral("||")) || row.endsWith(QLatin1Char('|')))
                error = QStringLiteral("a trade without a rate: ") + row;
    }
    ~BeijingSetUp()
    {
        // The page was given a pointer to the project, so it goes first; then the project is
        // cleared, and only then is the application folder reset.
        page.reset();
        project.clear();
        YGZProject::setApplicationFolder(QString());
    }
    void runEngine() { page->onStart(); }
    void runVector()
    {
        // Looked up inside the timed run; the table handle is then shared by all four groups.
        const KTBTable tempRate = dbTable(project.ygzModel(), "TempRate");
        for (const auto &group : groups)
            vectorRates(tables, tempRate, group.second.first, group.second.second, inputs);
    }
    void clearRows()
    {
        // The vector side writes only "TempRate"; "BaseInfo" is emptied as well so that every run
        // starts with both tables empty.
        dbTable(project.ygzModel(), "TempRate").clear();
        dbTable(project.ygzModel(), "BaseInfo").clear();
    }
};

// Built on first use and shared by both benchmarks; they call it ahead of their loops, so its cost
// stays out of the timing.
BeijingSetUp &setUp()
{
    static BeijingSetUp s;
    return s;
}

// A rate table's figure of the description, as the page reads it: written with 8 digits, kept
// in single precision, shown as its own digits.
double describedRate(int row) { return digitsOf(float(QString::number(row * 1e-4, 'g', 8).toDouble())); }
// Row 565 gives "5.65%", the same formatting as in the description.
QString describedPercent(int row) { return QStringLiteral("%1%").arg(row * 1e-2, 0, 'g', 8); }

// Every trade's rates worked out from the tables as described, in the page's order (group by
// group, trades ascending): "<n> rates as described", or the first that is not. Group g takes
// its category g; the typed span, eaves height and floor area fall inside band 2 of every table
// and the place is 8. Overhead: a trade that needs no category (t % 5 == 0) takes its first row;
// else the row of its category's content at band 2 when that content needs the span or the
// eaves height, at band 0 when it needs neither. Safety: a trade that needs no project type
// (t % 7 == 0) takes its first row of place 8 when it needs the place (t even), else its first
// row; else the row of its category's content at place 8 when the content needs the place
// (contents 2 and 3) and band 2 when it needs the area (contents 1 and 3), at the first place
// and band otherwise. Rows count from 1 in table order: 100 overhead rows a trade (group,
// category, band) and 48 safety rows (content, place 7 to 9, band).
std::string wrongRates(const QStringList &rows)
{
    if (rows.size() != kTrades)
        return std::to_string(rows.size()) + " rates, not " + std::to_string(kTrades);
    for (int t = 1; t <= kTrades; ++t) {
        const int g = (t - 1) / (kTrades / kGroups), category = categoryId(g, g);
        // Trade 12 is in group 1 and starts at 11 x 100 + 1 = 1101. Its category sits at index 1
        // of group 1, adding (5 + 1) x 5 = 30, and its need of the span adds band 2: row 1133,
        // rate 0.1133.
        int glfRow = (t - 1) * kGroups * kCategoriesPerGroup * kBands + 1;
        if (t % 5 != 0) {
            const bool eaves = g % 4 >= 2, span = g % 2 == 1;
            glfRow += (g * kCategoriesPerGroup + g) * kBands + (eaves || span ? 2 : 0);
        }
        // Trade 12 starts at 11 x 48 + 1 = 529; category 111 has content 4, which needs neither
        // area nor place, so 3 x 12 is added: row 565, rate 0.0565.
        int safeRow = (t - 1) * 48 + 1;
        if (t % 7 == 0) {
            // Trade 14 is even and needs the place: 13 x 48 + 1 = 625, plus the four bands of
            // place 7, gives row 629.
            safeRow += t % 2 == 0 ? 4 : 0;
        } else {
            const int content = safeContentOf(category);
            const bool area = content % 2 == 1, place = content == 2 || content == 3;
            // Twelve rows to a content, three places of four bands; 4 skips place 7 and 2 moves on
            // to the band of 1000 to 5000.
            safeRow += (content - 1) * 12 + (place ? 4 : 0) + (area ? 2 : 0);
        }
        // The size is tested before any element is read, so a row with too few parts is reported
        // and not indexed. The rates must be equal exactly, without a tolerance.
        const QStringList got = rows[t - 1].split(QLatin1Char('|'));
        const bool right = got.size() == 5 && got[0].toInt() == t && got[1].toDouble() == describedRate(safeRow) &&
                           got[2] == describedPercent(safeRow) && got[3].toDouble() == describedRate(glfRow) &&
                           got[4] == describedPercent(glfRow);
        if (!right)
            return "trade " + std::to_string(t) + ": " + rows[t - 1].toStdString() + ", not safety row " +
                   std::to_string(safeRow) + " and overhead row " + std::to_string(glfRow);
    }
    return std::to_string(kTrades) + " rates as described";
}

// The side to run is a template argument; the other side's reference result comes as a pointer to
// member, because the set-up does not exist yet when the benchmarks are registered.
template <void (BeijingSetUp::*run)()>
void beijingRates(benchmark::State &state, const char *side, const QStringList BeijingSetUp::*other)
{
    BeijingSetUp &s = setUp();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    // Declared outside the loop so that the last run's rates can still be checked against the
    // described tables afterwards.
    QStringList rows;
    for (auto _ : state) {
        (s.*run)();
        // Reading back, comparing and clearing stay out of the timing; the clearing is needed
        // because each run appends to the table.
        state.PauseTiming();
        rows = tempRates(s.project.ygzModel());
        const bool same = rows == s.*other;
        s.clearRows();
        state.ResumeTiming();
        // Tested after the timer is resumed, so pause and resume stay paired even when the loop is
        // left early.
        if (!same) {
            state.SkipWithError("the rates differ from the other side's");
            break;
        }
    }
    // The last timed run's rates.
    benchratio::agree(side, "beijingrates: rates", wrongRates(rows));
}

void engineBeijingRates(benchmark::State &state) { beijingRates<&BeijingSetUp::runEngine>(state, "engine", &BeijingSetUp::vectorResult); }
BENCHMARK(engineBeijingRates)->Name("engine:beijingrates")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());

void vectorBeijingRates(benchmark::State &state) { beijingRates<&BeijingSetUp::runVector>(state, "vector", &BeijingSetUp::engineResult); }
BENCHMARK(vectorBeijingRates)->Name("vector:beijingrates")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());

} // namespace

int main(int argc, char **argv)
{
    // Must be the exact text that wrongRates returns on success, under the same name that both
    // sides report to.
    benchratio::expect("beijingrates: rates", std::to_string(kTrades) + " rates as described");
    return benchratio::main(argc, argv);
}
