/*
 * Chooses the safety and overhead rates of each trade from the Beijing rate tables and appends
 * them to TempRate, or tells which typed figure lies outside the bands. A trade's RateCondition
 * record says which terms its lookup uses; BeijingGroup adds the category's content and needed
 * inputs. Each lookup is described twice, as BeijingWanted for the row index and as query text,
 * and both must select the same first row, because the query decides whatever the index cannot.
 * findBandFault runs the same lookups as writeTempRates but writes nothing.
 */
#include "ygzbeijingrates.h"
#include "confirm/confirmframe.h"
#include "ktb/ktbtablestamp.h"
#include "kvncommon/kvnfiguretext.h"
#include <QDebug>
#include <QLocale>
#include <QString>
#include <cmath>
#include <functional>
#include <memory>

namespace ygzbeijing {

namespace {

// A null model gives a null table, so callers need to test only the table.
KTBTable beijingTable(const KTBModel &model, const char *name)
{
    return model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

// The first record whose integer field holds the value, else null.
KTBRecord beijingFirst(const KTBModel &model, const char *table, const char *field, int value)
{
    const KTBTable rows = beijingTable(model, table);
    return rows.isNull() ? KTBRecord() : rows.locate(QString::fromLatin1(field), QVariant(value));
}

// A missing record, a missing field and a stored false all read as false, so the lookup then
// leaves that term out.
bool beijingFlag(const KTBRecord &record, const char *name)
{
    if (record.isNull())
        return false;
    const KTBField field = record.findField(QString::fromLatin1(name));
    return !field.isNull() && field.asBoolean();
}

// The figure as typed (the shortest digits of the double read from them), never cut to six digits
// or written with an exponent: a typed 12.345678 m span is compared as that, not as 12.3457.
QString beijingNumber(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The floor area as the safety bands compare it: its integer part (1000.9 is 1000), as a double,
// so that an area past the integers' range (1e39 m2) is compared as itself and not cut.
double beijingWholeArea(double floorArea) { return std::trunc(floorArea); }

// A rate of the tables, read in single precision: by the float's own digits.
QString beijingRateText(float value) { return beijingNumber(figureOf(value)); }

// The rate and its percent text of the first record of the query, when there is one.
bool beijingRate(const KTBModel &model, const QString &query, float *rate, QString *percent)
{
    const KTBTable rows = ygzconfirm::runQuery(model, query);
    if (rows.isNull() || rows.recordCount() < 1)
        return false;
    // Only the first row counts, as in beijingFirstMatch. A row without a Rate field is still a
    // find, with 0 as its rate.
    const KTBRecord first = rows.records(0);
    const KTBField value = first.findField(QStringLiteral("Rate"));
    *rate = value.isNull() ? 0.0f : float(value.asFloat());
    const KTBField text = first.findField(QStringLiteral("PercentRate"));
    *percent = text.isNull() ? QString() : text.asString();
    return true;
}

// Trade, content and place fields must have one of these types; a double is let through only for
// the bounds of a band.
bool beijingIntegerType(int type)
{
    return type == dtLongInt || type == dtShortInt || type == dtByte || type == dtSmallInt || type == dtWord;
}

// The position of a stored field of the wanted type, else -1: a computed field or another type
// would compare by other rules than the lookups below know.
int beijingStoredField(const KTBTable &table, const char *name, bool integerOnly)
{
    const KTBFieldSchema field = table.schema().findFieldSchema(QString::fromLatin1(name));
    if (field.isNull())
        return -1;
    const int kind = field.fieldKind();
    if (kind != fkPrimaryKey && kind != fkForeignKey && kind != fkNormalData)
        return -1;
    const int type = field.dataType();
    if (!beijingIntegerType(type) && (integerOnly || type != dtDouble))
        return -1;
    return table.fieldIndex(QString::fromLatin1(name));
}

// Resolves the field positions once and groups the row positions by trade. `place`, `low2` and
// `high2` may be null for a table without such fields: their position is then the filler 0, which
// passes the check below and is never read, since no lookup on that table turns the term on.
// `usable` is set only at the end, past both early returns, and without it beijingFirstMatch
// leaves each answer to the query.
RateIndex::Rows beijingRows(const KTBModel &model, const char *name, const char *content, const char *place,
                            const char *low, const char *high, const char *low2, const char *high2)
{
    RateIndex::Rows rows;
    rows.table = beijingTable(model, name);
    if (rows.table.isNull())
        return rows;
    const int trade = beijingStoredField(rows.table, "NormTradeID", true);
    rows.content = beijingStoredField(rows.table, content, true);
    rows.place = place ? beijingStoredField(rows.table, place, true) : 0;
    rows.low = beijingStoredField(rows.table, low, false);
    rows.high = beijingStoredField(rows.table, high, false);
    rows.low2 = low2 ? beijingStoredField(rows.table, low2, false) : 0;
    rows.high2 = high2 ? beijingStoredField(rows.table, high2, false) : 0;
    if (trade < 0 || rows.content < 0 || rows.place < 0 || rows.low < 0 || rows.high < 0 || rows.low2 < 0 ||
        rows.high2 < 0)
        return rows;
    // These two may be missing without making the index unusable: beijingLookup then gives 0 and
    // an empty text, just as beijingRate does.
    rows.rate = rows.table.fieldIndex(QStringLiteral("Rate"));
    rows.percent = rows.table.fieldIndex(QStringLiteral("PercentRate"));
    const int count = rows.table.recordCount();
    // Walking upwards keeps each trade's list in table order, on which the first match depends.
    for (int i = 0; i < count; ++i) {
        const KTBRecord record = rows.table.records(i);
        // A trade without a value equals no trade; it reads as 0.
        const int value = record.asIntegerOf(trade);
        // A stored 0 is listed under trade 0, while a row with no value at all is left out of
        // every list.
        if (value != 0 || !record.isNullOf(trade))
            rows.byTrade[value].append(i);
    }
    rows.usable = true;
    return rows;
}

// What a lookup asks of a trade's rows beside the trade: each term optional. A band term is
// "low < value" and "value < high" (or "value <= high" when its top is closed).
struct BeijingWanted {
    bool byContent = false;
    int content = 0;
    bool byPlace = false;
    int place = 0;
    struct Band {
        bool on = false;
        double value = 0;
        bool closedTop = false;
    } first, second; // on the low/high and low2/high2 fields
};

// Unknown stands for a row with an empty bound, which only the query can decide.
enum class BeijingTruth { False, True, Unknown };

// A typed figure and a band's edge compare by their digits: each is the figure it holds (the one
// rule, heldFigure), compared exactly. 45.0000000000001 is past 45 and 1e-13 past 0, where a
// tolerance of 1e-12 took either for the edge.
int beijingCompare(double a, double b)
{
    const double x = heldFigure(a), y = heldFigure(b);
    if (x == y)
        return 0;
    return x > y ? 1 : -1;
}

// A band bound without a value is left to the query: how it compares is the model's setting.
BeijingTruth beijingInBand(const KTBRecord &record, const BeijingWanted::Band &band, int low, int high)
{
    if (!band.on)
        return BeijingTruth::True;
    // An empty low bound does not end the test, because the high bound may still rule the row out.
    // With an empty low bound and a high bound of 45, a value of 50 gives False and a value of 40
    // gives Unknown.
    BeijingTruth truth = BeijingTruth::True;
    if (record.isNullOf(low))
        truth = BeijingTruth::Unknown;
    else if (beijingCompare(band.value, record.asFloatOf(low)) <= 0)
        return BeijingTruth::False;
    if (record.isNullOf(high))
        return BeijingTruth::Unknown;
    const int order = beijingCompare(band.value, record.asFloatOf(high));
    // For a band from 10 to 20, the value 20 passes only when the top is closed, while 10 has
    // already failed above in either case.
    return (band.closedTop ? order <= 0 : order < 0) ? truth : BeijingTruth::False;
}

// An integer field equal to the value; a field without a value equals none (it reads as 0).
bool beijingEquals(const KTBRecord &record, int field, int value)
{
    return record.asIntegerOf(field) == value && (value != 0 || !record.isNullOf(field));
}

// Both marks are negative, so neither can be taken for a row position, which starts at 0.
constexpr int kBeijingNoRow = -1;
constexpr int kBeijingAskQuery = -2;

// The position of the first row of the trade, in table order, that meets every term; no row, or
// a row the query must decide.
int beijingFirstMatch(const RateIndex::Rows &rows, int trade, const BeijingWanted &wanted)
{
    if (!rows.usable)
        return kBeijingAskQuery;
    const auto found = rows.byTrade.constFind(trade);
    // A trade without a list has no row that could match, so the query need not run.
    if (found == rows.byTrade.constEnd())
        return kBeijingNoRow;
    for (const int position : found.value()) {
        const KTBRecord record = rows.table.records(position);
        if (wanted.byContent && !beijingEquals(record, rows.content, wanted.content))
            continue;
        if (wanted.byPlace && !beijingEquals(record, rows.place, wanted.place))
            continue;
        // The bands come after content and place, and False is tested before Unknown: a row that a
        // certain term rules out never sends the lookup to the query, even when one of its bounds
        // is empty.
        const BeijingTruth first = beijingInBand(record, wanted.first, rows.low, rows.high);
        if (first == BeijingTruth::False)
            continue;
        const BeijingTruth second = beijingInBand(record, wanted.second, rows.low2, rows.high2);
        if (second == BeijingTruth::False)
            continue;
        // The rows before this one are known not to match, so this one may be the first match.
        // Going on to a later row could return the wrong rate.
        if (first == BeijingTruth::Unknown || second == BeijingTruth::Unknown)
            return kBeijingAskQuery;
        return position;
    }
    return kBeijingNoRow;
}

// The rate of the first matching row: through the index when it can tell, else by the query.
bool beijingLookup(const KTBModel &model, const RateIndex::Rows *rows, int trade, const BeijingWanted &wanted,
                   const std::function<QString()> &query, float *rate, QString *percent)
{
    // Without an index the lookup goes straight to the query. The query comes as a function so
    // that its text is built only when it is needed.
    const int position = rows ? beijingFirstMatch(*rows, trade, wanted) : kBeijingAskQuery;
    if (position == kBeijingAskQuery)
        return beijingRate(model, query(), rate, percent);
    if (position == kBeijingNoRow)
        return false;
    // The rate is narrowed to float as in beijingRate, so index and query give the same figure for
    // the same row.
    const KTBRecord first = rows->table.records(position);
    *rate = rows->rate < 0 ? 0.0f : float(first.asFloatOf(rows->rate));
    *percent = rows->percent < 0 ? QString() : first.asStringOf(rows->percent);
    return true;
}

// The number as the query text carries it; false for one that is no finite number.
bool beijingQueryNumber(double value, double *number)
{
    // The value is written as text and read back, so that the index compares the very number the
    // query would carry. NaN and infinity give false, though *number is written even then.
    bool ok = false;
    *number = beijingNumber(value).toDouble(&ok);
    return ok && std::isfinite(*number);
}

// What the trades of one group share: the category's contents and the inputs as the queries
// carry them, each found when a trade first needs it.
class BeijingGroup {
public:
    // Nothing is looked up here: safety() and overhead() each read the tables on their first call.
    BeijingGroup(const KTBModel &model, int category, double eaves, double span)
        : m_model(model), m_category(category), m_eaves(eaves), m_span(span)
    {
    }

    struct Safety {
        bool found = false; // the category's map and content records
        int content = 0;
        bool needArea = false, needPlace = false;
    };
    struct Overhead {
        bool found = false;
        int content = 0;
        bool needSpan = false, needEaves = false;
        bool plainNumbers = false; // the needed inputs are finite numbers
        // The inputs as read back from their query text; one that is not needed stays 0.
        double span = 0, eaves = 0;
    };

    const Safety &safety()
    {
        if (!m_safetyRead) {
            // Marked as read before the lookups, so a category without a map is not looked up
            // again for the next trade.
            m_safetyRead = true;
            const KTBRecord map = beijingFirst(m_model, "CategorySaftMap", "UserCategoryID", m_category);
            if (map.isNull())
                return m_safety;
            // The content number may be set while `found` is still false, so `found` has to be
            // tested before `content` is used.
            m_safety.content = map.asInteger(QStringLiteral("SaftSGFContentID"));
            const KTBTable contents = beijingTable(m_model, "SaftSGFContent");
            // The safety content is found by its record ID, whereas overhead() finds its content
            // through the GLFContentID field.
            const KTBRecord needs = contents.isNull() ? KTBRecord() : contents.findByID(m_safety.content);
            if (needs.isNull())
                return m_safety;
            m_safety.found = true;
            m_safety.needArea = beijingFlag(needs, "needArea");
            m_safety.needPlace = beijingFlag(needs, "needPlace");
        }
        return m_safety;
    }

    const Overhead &overhead()
    {
        if (!m_overheadRead) {
            m_overheadRead = true;
            const KTBRecord map = beijingFirst(m_model, "CategoryGLFMap", "UserCategoryID", m_category);
            if (map.isNull())
                return m_overhead;
            m_overhead.content = map.asInteger(QStringLiteral("GLFContentID"));
            const KTBRecord needs = beijingFirst(m_model, "GLFContent", "GLFContentID", m_overhead.content);
            if (needs.isNull())
                return m_overhead;
            m_overhead.found = true;
            m_overhead.needSpan = beijingFlag(needs, "needSpan");
            m_overhead.needEaves = beijingFlag(needs, "needEaves");
            // Only needed inputs are tested: with needSpan false, an infinite span still leaves
            // plainNumbers true, because no term uses it.
            m_overhead.plainNumbers = (!m_overhead.needSpan || beijingQueryNumber(m_span, &m_overhead.span)) &&
                                      (!m_overhead.needEaves || beijingQueryNumber(m_eaves, &m_overhead.eaves));
        }
        return m_overhead;
    }

private:
    // Held by reference, so the model must outlive the group; each group here is a local that ends
    // with its call.
    const KTBModel &m_model;
    const int m_category;
    const double m_eaves, m_span;
    bool m_safetyRead = false, m_overheadRead = false;
    Safety m_safety;
    Overhead m_overhead;
};

// What a safety lookup found: nothing to look up (no band to choose), a rate, or no row.
enum class BeijingFound { NotAsked, Found, NoRow };

BeijingFound safetyLookup(const KTBModel &model, const KTBRecord &condition, BeijingGroup &group, int place, double area,
                          const RateIndex *index, float *value, QString *percent)
{
    const int trade = condition.asInteger(QStringLiteral("NormTradeID"));
    BeijingWanted wanted;
    std::function<QString()> query;
    // Without this flag the trade, with the place if asked for, is enough to choose a row;
    // category and floor area play no part.
    if (!beijingFlag(condition, "needProjType_Safe")) {
        wanted.byPlace = beijingFlag(condition, "needPlace_Safe");
        wanted.place = place;
        // The capture copies `wanted` as it stands here, so byPlace and place must be set before
        // the function is made.
        query = [=] {
            return wanted.byPlace
                       ? QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (PlaceID=%2)").arg(trade).arg(place)
                       : QStringLiteral("select * from SafeCostRate where NormTradeID=%1").arg(trade);
        };
    } else {
        // Without the category's map or content there is no band to choose: no rate, rather
        // than one of another category.
        const BeijingGroup::Safety &needs = group.safety();
        if (!needs.found)
            return BeijingFound::NotAsked;
        const int content = needs.content;
        const bool needArea = needs.needArea;
        const bool needPlace = needs.needPlace;
        wanted.byContent = true;
        wanted.content = content;
        wanted.byPlace = needPlace;
        wanted.place = place;
        // The band is open at both ends, like the strict signs in the query: a row from 1000 to
        // 5000 takes 1001 and 4999, but neither 1000 nor 5000.
        wanted.first = {needArea, area, false};
        query = [=] {
            // These four texts mirror the terms set in `wanted`. A term changed in one place must
            // change in the other, or the rate would depend on whether the index could answer.
            if (needArea && needPlace)
                return QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (SaftSGFContentID=%2) and "
                                      "((%3>minArea) and (%3<maxArea)) and (PlaceID=%4)")
                    .arg(trade).arg(content).arg(beijingNumber(area)).arg(place);
            if (needArea)
                return QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (SaftSGFContentID=%2) and "
                                      "((%3>minArea) and (%3<maxArea)) ")
                    .arg(trade).arg(content).arg(beijingNumber(area));
            if (needPlace)
                return QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (SaftSGFContentID=%2) and "
                                      "(PlaceID=%3)")
                    .arg(trade).arg(content).arg(place);
            return QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (SaftSGFContentID=%2)")
                .arg(trade).arg(content);
        };
    }
    return beijingLookup(model, index ? &index->safety() : nullptr, trade, wanted, query, value, percent)
               ? BeijingFound::Found
               : BeijingFound::NoRow;
}

void safetyRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, BeijingGroup &group,
                int place, double area, const RateIndex *index)
{
    // Written before the lookup, so a record that gets no safety rate still names its trade;
    // overheadRate does not write the trade.
    rate.setAsInteger(QStringLiteral("NormTradeID"), condition.asInteger(QStringLiteral("NormTradeID")));
    float value = 0;
    QString percent;
    // With nothing to look up or no row found, SafeRate and AQWMSGFFL are left as the record has
    // them.
    if (safetyLookup(model, condition, group, place, area, index, &value, &percent) != BeijingFound::Found)
        return;
    // The rate is held as a single-precision value: the table's 0.02, not 0.0199999995529652.
    rate.setAsFloat(QStringLiteral("SafeRate"), figureOf(value));
    rate.setAsString(QStringLiteral("AQWMSGFFL"), percent);
    qDebug() << "安全文明施工费费率:" << beijingRateText(value);
}

BeijingFound overheadLookup(const KTBModel &model, const KTBRecord &condition, BeijingGroup &group, double eaves,
                            double span, const RateIndex *index, float *value, QString *percent)
{
    const int trade = condition.asInteger(QStringLiteral("NormTradeID"));
    BeijingWanted wanted;
    std::function<QString()> query;
    // Without this flag the trade's first row is taken, and category, span and eaves height are
    // not looked at.
    if (!beijingFlag(condition, "needArea_GLF")) {
        query = [=] { return QStringLiteral("select * from GLFCostRate where NormTradeID=%1").arg(trade); };
    } else {
        const BeijingGroup::Overhead &needs = group.overhead();
        if (!needs.found)
            return BeijingFound::NotAsked;
        const int content = needs.content;
        const bool needSpan = needs.needSpan;
        const bool needEaves = needs.needEaves;
        wanted.byContent = true;
        wanted.content = content;
        // The eaves band is closed above alone, open above beside the span.
        wanted.first = {needSpan, needs.span, true};
        // For an eaves band from 10 to 20, a height of 20 matches when the eaves alone are needed,
        // and fails when the span is needed too. The query texts below follow the same rule with
        // <= and <.
        wanted.second = {needEaves, needs.eaves, !needSpan};
        // Bands of an input that is no finite number are the query's to refuse or decide.
        if (!needs.plainNumbers)
            index = nullptr;
        // The texts carry span and eaves through beijingNumber, the same text from which
        // needs.span and needs.eaves were read back, so both ways compare equal numbers.
        query = [=] {
            const QString spanQuery = QStringLiteral("select * from GLFCostRate where (NormTradeID=%1) and "
                                                     "(GLFContentID=%2) and ((%3> minCFkd) and (%3 <= maxCFkd))")
                                          .arg(trade).arg(content).arg(beijingNumber(span));
            if (needSpan && needEaves)
                return spanQuery + QStringLiteral(" and ((%1>minYG) and (%1<maxYG))").arg(beijingNumber(eaves));
            if (needSpan)
                return spanQuery;
            if (needEaves)
                return QStringLiteral("select * from GLFCostRate where (NormTradeID=%1) and (GLFContentID=%2) and "
                                      "((%3> minYG) and (%3 <= maxYG))")
                    .arg(trade).arg(content).arg(beijingNumber(eaves));
            return QStringLiteral("select * from GLFCostRate where (NormTradeID=%1) and (GLFContentID=%2)")
                .arg(trade).arg(content);
        };
    }
    return beijingLookup(model, index ? &index->overhead() : nullptr, trade, wanted, query, value, percent)
               ? BeijingFound::Found
               : BeijingFound::NoRow;
}

void overheadRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, BeijingGroup &group,
                  double eaves, double span, const RateIndex *index)
{
    float value = 0;
    QString percent;
    // OverheadRate and QYGLFFL stay unwritten here, so a missing rate is not stored as 0 by this
    // step.
    if (overheadLookup(model, condition, group, eaves, span, index, &value, &percent) != BeijingFound::Found)
        return;
    rate.setAsFloat(QStringLiteral("OverheadRate"), figureOf(value));
    rate.setAsString(QStringLiteral("QYGLFFL"), percent);
    qDebug() << "管理费费率:" << beijingRateText(value);
}

// The bands of the rows of a trade and content, in table order; rows whose bounds hold no value,
// and with `within` set rows whose other band does not hold the other figure, are left out.
QVector<BandFault::Band> beijingBands(const KTBModel &model, const char *tableName, const char *contentField, int trade,
                                      int content, const char *low, const char *high, bool closedTop,
                                      const std::function<bool(const KTBTable &, const KTBRecord &)> &within)
{
    QVector<BandFault::Band> bands;
    const KTBTable table = beijingTable(model, tableName);
    if (table.isNull())
        return bands;
    // These positions are not limited to stored fields as those of the index are, so bands can be
    // listed even for a table whose index is unusable.
    const int tradeAt = table.fieldIndex(QStringLiteral("NormTradeID"));
    const int contentAt = table.fieldIndex(QString::fromLatin1(contentField));
    const int lowAt = table.fieldIndex(QString::fromLatin1(low));
    const int highAt = table.fieldIndex(QString::fromLatin1(high));
    if (tradeAt < 0 || contentAt < 0 || lowAt < 0 || highAt < 0)
        return bands;
    const int count = table.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord record = table.records(i);
        if (!beijingEquals(record, tradeAt, trade) || !beijingEquals(record, contentAt, content))
            continue;
        // `within` is asked last, so it sees only rows of this trade and content whose two bounds
        // hold values.
        if (record.isNullOf(lowAt) || record.isNullOf(highAt) || (within && !within(table, record)))
            continue;
        // Each band carries its own closing rule, so that covers() treats the top edge as the
        // lookup did.
        bands.append({record.asFloatOf(lowAt), record.asFloatOf(highAt), closedTop});
    }
    return bands;
}

// The lower edge is always open and the top follows closedTop, the rule beijingInBand applies to
// bounds that hold values.
bool beijingInside(const BandFault::Band &band, double value)
{
    return beijingCompare(value, band.low) > 0 &&
           (band.closedTop ? beijingCompare(value, band.high) <= 0 : beijingCompare(value, band.high) < 0);
}

} // namespace

bool BandFault::covers(double value) const
{
    for (const Band &band : bands)
        if (beijingInside(band, value))
            return true;
    // An empty list ends here too: a fault without bands covers no value.
    return false;
}

// Goes through the trades in order and returns at the first one whose needed figure finds no row,
// together with the bands that trade offers. Trades without a condition record, or whose lookup
// used no band, are passed over. A default BandFault is returned when no trade has such a fault.
BandFault findBandFault(const KTBModel &model, const QList<int> &trades, int category, int place, double eaves,
                        double span, double floorArea, const RateIndex *index)
{
    std::unique_ptr<RateIndex> own;
    // An index passed in is used as it stands, with no isCurrent check, so the caller has to keep
    // it up to date. Otherwise one is built that lives for this call.
    if (!index) {
        own = std::make_unique<RateIndex>(model);
        index = own.get();
    }
    BeijingGroup group(model, category, eaves, span);
    // Cut to its integer part as in writeTempRates, so that check and writing agree: with a band
    // starting at 5000, an area of 5000.5 becomes 5000 and stays outside, where the uncut figure
    // would be inside.
    const double area = beijingWholeArea(floorArea);
    for (int trade : trades) {
        const KTBRecord condition = index->condition(model, trade);
        if (condition.isNull())
            continue;
        float value = 0;
        QString percent;
        if (beijingFlag(condition, "needArea_GLF")) {
            const BeijingGroup::Overhead &needs = group.overhead();
            // Only a lookup that used a band can fail because of one. NoRow for a category that
            // needs neither figure is no band fault and is passed over.
            if (needs.found && (needs.needSpan || needs.needEaves) &&
                overheadLookup(model, condition, group, eaves, span, index, &value, &percent) == BeijingFound::NoRow) {
                BandFault fault;
                fault.trade = trade;
                if (needs.needSpan) {
                    fault.input = BandFault::Input::Span;
                    // Span bands are listed whatever eaves range their rows have, because the span
                    // is judged first and by itself.
                    fault.bands = beijingBands(model, "GLFCostRate", "GLFContentID", trade, needs.content, "minCFkd",
                                               "maxCFkd", true, nullptr);
                    // The span is named when no band holds it or when it is the only figure
                    // needed. With span bands 0 to 12 and 12 to 24 and both figures needed, a span
                    // of 30 returns here, while 12 lies in the first band and the eaves height is
                    // named instead.
                    if (!fault.covers(span) || !needs.needEaves)
                        return fault;
                }
                // The span has a band: the eaves height finds none beside it.
                const double typedSpan = span;
                // Input and bands are replaced together, so no span band remains in an answer
                // about the eaves.
                fault.input = BandFault::Input::Eaves;
                fault.bands = beijingBands(model, "GLFCostRate", "GLFContentID", trade, needs.content, "minYG", "maxYG",
                                           !needs.needSpan, [&](const KTBTable &table, const KTBRecord &record) {
                                               if (!needs.needSpan)
                                                   return true;
                                               // Beside a span, only rows whose span band holds the
                                               // typed span count: an eaves band from another row
                                               // would not give this span a rate. The span's top is
                                               // closed here, as in the lookup.
                                               const int low = table.fieldIndex(QStringLiteral("minCFkd"));
                                               const int high = table.fieldIndex(QStringLiteral("maxCFkd"));
                                               return low >= 0 && high >= 0 && !record.isNullOf(low) &&
                                                      !record.isNullOf(high) &&
                                                      beijingInside({record.asFloatOf(low), record.asFloatOf(high), true},
                                                                    typedSpan);
                                           });
                return fault;
            }
        }
        // Reached only when the overhead lookup showed no band fault, so a trade with both faults
        // reports the overhead one.
        if (beijingFlag(condition, "needProjType_Safe")) {
            const BeijingGroup::Safety &needs = group.safety();
            if (needs.found && needs.needArea &&
                safetyLookup(model, condition, group, place, area, index, &value, &percent) == BeijingFound::NoRow) {
                BandFault fault;
                fault.trade = trade;
                fault.input = BandFault::Input::Area;
                fault.bands = beijingBands(model, "SafeCostRate", "SaftSGFContentID", trade, needs.content, "minArea",
                                           "maxArea", false, [&](const KTBTable &table, const KTBRecord &record) {
                                               if (!needs.needPlace)
                                                   return true;
                                               // Only the bands of the chosen place are listed; a
                                               // table without a PlaceID field lists none.
                                               const int at = table.fieldIndex(QStringLiteral("PlaceID"));
                                               return at >= 0 && beijingEquals(record, at, place);
                                           });
                return fault;
            }
        }
    }
    return BandFault();
}

// The index keeps row positions, which hold only while the tables stay unchanged. The stamps taken
// here let isCurrent tell whether they still do.
RateIndex::RateIndex(const KTBModel &model)
    : m_overhead(beijingRows(model, "GLFCostRate", "GLFContentID", nullptr, "minCFkd", "maxCFkd", "minYG", "maxYG")),
      m_safety(beijingRows(model, "SafeCostRate", "SaftSGFContentID", "PlaceID", "minArea", "maxArea", nullptr, nullptr))
{
    m_stamps[0] = stampOf(model, "GLFCostRate");
    m_stamps[1] = stampOf(model, "SafeCostRate");
    m_stamps[2] = stampOf(model, "RateCondition");
    m_conditions = beijingTable(model, "RateCondition");
    const int trade = m_conditions.isNull() ? -1 : beijingStoredField(m_conditions, "NormTradeID", true);
    // Without a stored integer trade field no conditions are indexed, and condition() searches the
    // model for each trade instead.
    if (trade < 0)
        return;
    const int count = m_conditions.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord record = m_conditions.records(i);
        const int value = record.asIntegerOf(trade);
        // The first record of a trade wins, as in beijingFirst, and later duplicates are ignored.
        // Trade 0 is left out because condition() never asks the index for it.
        if (value != 0 && !m_conditionByTrade.contains(value))
            m_conditionByTrade.insert(value, i);
    }
    m_conditionsUsable = true;
}

RateIndex::Stamp RateIndex::stampOf(const KTBModel &model, const char *table)
{
    Stamp stamp;
    const KTBTable rows = beijingTable(model, table);
    // The test for a null table comes first, so no stamp is asked of one; such a stamp is marked
    // as not known.
    stamp.known = !rows.isNull() && ktbTableChangeStamp(rows, &stamp.table, &stamp.changes);
    return stamp;
}

bool RateIndex::isCurrent(const KTBModel &model) const
{
    // The order must match the slots the constructor fills, or stamps of different tables would be
    // compared.
    const char *const names[] = {"GLFCostRate", "SafeCostRate", "RateCondition"};
    for (int i = 0; i < 3; ++i) {
        const Stamp now = stampOf(model, names[i]);
        // A stamp not known on either side counts as a change, so an index over a model that lacks
        // one of these tables is never current. The category and content tables need no stamp:
        // BeijingGroup reads them from the model, not from the index.
        if (!now.known || !m_stamps[i].known || now.table != m_stamps[i].table || now.changes != m_stamps[i].changes)
            return false;
    }
    return true;
}

KTBRecord RateIndex::condition(const KTBModel &model, int trade) const
{
    // Trade 0 reads like a record without a trade: the look-up decides it.
    if (!m_conditionsUsable || trade == 0)
        return beijingFirst(model, "RateCondition", "NormTradeID", trade);
    const auto found = m_conditionByTrade.constFind(trade);
    // A trade without a record gives a null one, on which findBandFault and writeTempRates pass to
    // the next trade.
    return found == m_conditionByTrade.constEnd() ? KTBRecord() : m_conditions.records(found.value());
}

// Tells whether at least one of the categories needs the eaves height (first) or the span
// (second). One category needing only the eaves and another only the span give {true, true}; an
// empty list gives {false, false}. The trades' own conditions are not looked at.
std::pair<bool, bool> evaluateRowNeeds(const KTBModel &model, const QList<int> &categories)
{
    bool eaves = false;
    bool span = false;
    for (int category : categories) {
        const KTBRecord map = beijingFirst(model, "CategoryGLFMap", "UserCategoryID", category);
        if (map.isNull())
            continue;
        const KTBRecord content =
            beijingFirst(model, "GLFContent", "GLFContentID", map.asInteger(QStringLiteral("GLFContentID")));
        // A category whose content record is missing adds nothing, since beijingFlag reads a null
        // record as false.
        eaves = eaves || beijingFlag(content, "needEaves");
        span = span || beijingFlag(content, "needSpan");
    }
    return {eaves, span};
}

// Appends one TempRate record for each trade that has a condition record and returns how many. A
// trade whose lookups find no rate still gets its record, and a trade listed twice gets two. Rows
// already in the table stay, so emptying it is up to the caller. The result 0 means either no
// TempRate table or no trade with a condition.
int writeTempRates(const KTBModel &model, const QList<int> &trades, int category, int place, double eaves, double span,
                   double floorArea, const RateIndex *index)
{
    const KTBTable tempRate = beijingTable(model, "TempRate");
    if (tempRate.isNull())
        return 0;
    std::unique_ptr<RateIndex> own;
    if (!index) {
        own = std::make_unique<RateIndex>(model);
        index = own.get();
    }
    // One group serves all trades of the call, so the category's map and content are read at most
    // once for each kind of rate.
    BeijingGroup group(model, category, eaves, span);
    int appended = 0;
    for (int trade : trades) {
        const KTBRecord condition = index->condition(model, trade);
        if (condition.isNull())
            continue;
        const KTBRecord rate = tempRate.newRecord();
        safetyRate(model, condition, rate, group, place, beijingWholeArea(floorArea), index);
        overheadRate(model, condition, rate, group, eaves, span, index);
        tempRate.append(rate);
        ++appended;
    }
    return appended;
}

// Fills the safety fields of one record for callers with a single trade. The area is compared as
// given: the cut to its integer part is done in writeTempRates and findBandFault, not here.
// Without an index the query decides, and none is built.
void lookupSafetyRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, int category, int place,
                      double area, const RateIndex *index)
{
    // Eaves and span can be 0 because the safety lookup never reads them from the group.
    BeijingGroup group(model, category, 0, 0);
    safetyRate(model, condition, rate, group, place, area, index);
}

// Fills the overhead fields of one record and leaves its NormTradeID alone, which only the safety
// side writes. Eaves and span go both to the group, which reads them back for the index, and to
// the lookup, which puts them into the query text, so the two must be the same figures.
void lookupOverheadRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, int category,
                        double eaves, double span, const RateIndex *index)
{
    BeijingGroup group(model, category, eaves, span);
    overheadRate(model, condition, rate, group, eaves, span, index);
}

} // namespace ygzbeijing
