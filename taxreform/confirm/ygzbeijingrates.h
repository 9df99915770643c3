#pragma once
// The Beijing overhead and safety rates: chosen per trade from the rate tables of the conversion
// model by category, place, eaves height, span and floor area, and appended to "TempRate".
#include "ktb/ktb.h"
#include <QHash>
#include <QList>
#include <QVector>
#include <cstdint>
#include <utility>

namespace ygzbeijing {

// The rows of "GLFCostRate" and "SafeCostRate" by trade, read once for a start of the page, so
// that a trade's band lookups visit its own rows instead of running a query over the whole table.
// A lookup it cannot answer exactly as the query would (a table of another shape, a band bound
// without a value, an input that is no finite number) runs the query instead.
class RateIndex {
public:
    explicit RateIndex(const KTBModel &model);

    struct Rows {
        KTBTable table;
        bool usable = false;
        QHash<int, QVector<int>> byTrade; // positions in table order
        int content = -1, place = -1, low = -1, high = -1, low2 = -1, high2 = -1, rate = -1, percent = -1;
    };
    const Rows &overhead() const { return m_overhead; }
    const Rows &safety() const { return m_safety; }
    // The first "RateCondition" record of the trade, as a look-up of the trade would find it.
    KTBRecord condition(const KTBModel &model, int trade) const;
    // Whether the index still stands for the model's rate tables: none of the three changed since
    // it was read.
    bool isCurrent(const KTBModel &model) const;

private:
    struct Stamp {
        bool known = false;
        uint64_t table = 0, changes = 0;
    };
    static Stamp stampOf(const KTBModel &model, const char *table);
    Stamp m_stamps[3];

    Rows m_overhead, m_safety;
    KTBTable m_conditions;
    bool m_conditionsUsable = false;
    QHash<int, int> m_conditionByTrade; // trade -> position of its first record
};

// Whether any of the categories needs the eaves height, and whether any needs the span.
std::pair<bool, bool> evaluateRowNeeds(const KTBModel &model, const QList<int> &categories);

// One "TempRate" record per trade of the group that has a "RateCondition"; the count appended.
// The lookups read through the index; without one, writeTempRates builds its own and the two
// lookups run their queries. The eaves height, the span and the floor area are the figures typed
// (the doubles nearest their digits), compared with the bands as they are.
int writeTempRates(const KTBModel &model, const QList<int> &trades, int category, int place, double eaves, double span,
                   double floorArea, const RateIndex *index = nullptr);

// A typed figure of the Beijing page that a trade's rate lookup finds no band for, although the
// chosen category asks for one: the figure, the trade and the bands its rows hold (in table
// order; for the eaves height beside a span, the rows whose span band holds the span; empty when
// the tables hold no row for it).
struct BandFault {
    enum class Input { None, Span, Eaves, Area };
    struct Band {
        double low = 0, high = 0;
        bool closedTop = false; // low < value <= high, else low < value < high
    };
    Input input = Input::None;
    int trade = 0;
    QVector<Band> bands;
    bool covers(double value) const;
};

// The first figure of the group, trade by trade (the span, then the eaves height, then the floor
// area), whose lookup finds no row; Input::None when every lookup that needs a figure finds one.
BandFault findBandFault(const KTBModel &model, const QList<int> &trades, int category, int place, double eaves,
                        double span, double floorArea, const RateIndex *index = nullptr);

void lookupSafetyRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, int category, int place,
                      double area, const RateIndex *index = nullptr);
void lookupOverheadRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, int category,
                        double eaves, double span, const RateIndex *index = nullptr);

} // namespace ygzbeijing
