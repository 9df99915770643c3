// The pricing road's figures worked out apart from the road, for its benchmark: the rows of the
// unpacked models as the model library loads them and the template reply as JSON, each index
// kind's rule written out in plain loops over them (codes matched with std::string's compare,
// sums of figures that are whole numbers or halves, exact in a double). What it gives is the
// text of every result (its kind, code, name and measure; its value, unit index, share and the
// labour's second values) and of every template element's bill relations (their number and a bag
// of the items they name), beside the project's unit price and bill versions.
//
// It knows what the benchmark's file and replies hold: one template per index kind, no unit
// conversions (the process loads none), elements of the dimensions listed below. An element or
// a reply it does not know makes `problem` say so, which fails the check instead of passing it.
#pragma once
#include "benchratio.h"

#include "global/kglobalfuncs.h"
#include "ktb/ktbhandles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace roadref {

inline std::string fixedText(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

// One result's text, in the same terms for the road's records and the reference.
inline std::string resultKey(int modeltype, const QString &code, const QString &name, const QString &measure)
{
    return std::to_string(modeltype) + " " + code.toStdString() + " " + name.toStdString() + " [" + measure.toStdString() + "]";
}

inline std::string resultFigures(double value, double unitIndex, double percent, double other1, double other2)
{
    return "value " + fixedText(value, 6) + ", unit index " + fixedText(unitIndex, 9) + ", share " + fixedText(percent, 9) +
           ", other " + fixedText(other1, 6) + " / " + fixedText(other2, 9);
}

// A bill item as a relation names it: its unit's node id and its code.
inline unsigned long long itemDigest(const QString &unit, const QString &code)
{
    benchratio::Digest d;
    d.text(unit.toStdString()).text(code.toStdString());
    return d.value();
}

// Per template element ("<kind> <code>"), its relations: how many, and the sum of their items'
// digests (a bag: each relation counts, in any order).
struct Relations {
    std::map<std::string, std::pair<long long, unsigned long long>> byElement;
    long long total = 0;
    void add(const std::string &element, unsigned long long item) { add(byElement[element], item); }
    void add(std::pair<long long, unsigned long long> &slot, unsigned long long item)
    {
        ++slot.first;
        slot.second += item;
        ++total;
    }
    std::map<std::string, std::string> texts() const
    {
        std::map<std::string, std::string> out;
        for (const auto &e : byElement) {
            if (e.second.first == 0) // an element that relates nothing is no entry
                continue;
            char text[64];
            std::snprintf(text, sizeof text, "%lld relations, items %016llx", e.second.first, e.second.second);
            out[e.first] = text;
        }
        return out;
    }
};

struct Figures {
    std::map<std::string, std::string> results; // resultKey -> resultFigures
    Relations relations;
    double unitPrice = 0;
    std::string versions;
    std::string problem;
};

// Empty when both maps hold the same, else the first entry that differs.
inline std::string firstDifference(const std::map<std::string, std::string> &got, const std::map<std::string, std::string> &want)
{
    for (const auto &w : want) {
        const auto g = got.find(w.first);
        if (g == got.end())
            return "no " + w.first + " (" + w.second + ")";
        if (g->second != w.second)
            return w.first + ": " + g->second + ", not " + w.second;
    }
    for (const auto &g : got)
        if (!want.count(g.first))
            return g.first + " (" + g.second + "), which no rule gives";
    return std::string();
}

inline std::string agreed(const Figures &reference)
{
    return std::to_string(reference.results.size()) + " results and " + std::to_string(reference.relations.total) +
           " relations as worked out";
}

// The comparison of the road's figures with the reference's: "<n> results and <m> relations as
// worked out" when they agree, else what differs first.
inline std::string compare(const Figures &road, const Figures &reference)
{
    if (!reference.problem.empty())
        return "the reference cannot work this out: " + reference.problem;
    std::string wrong = firstDifference(road.results, reference.results);
    if (wrong.empty())
        wrong = firstDifference(road.relations.texts(), reference.relations.texts());
    if (wrong.empty() && fixedText(road.unitPrice, 9) != fixedText(reference.unitPrice, 9))
        wrong = "unit price " + fixedText(road.unitPrice, 9) + ", not " + fixedText(reference.unitPrice, 9);
    if (wrong.empty() && road.versions != reference.versions)
        wrong = "bill versions " + road.versions + ", not " + reference.versions;
    if (!wrong.empty())
        return wrong;
    return agreed(reference);
}

// The rows of the models, as the model library reads them.
struct Item {
    std::string code, measure; // measure lower-cased
    double quantity, amount;
    QString unitText, codeText;
    unsigned long long digest; // as a relation names it
};
struct Node {
    QString id, name;
    double amount = 0;
    int normDbId = 0, bqTradeId = 0, bqEstiStyle = 0, estiType = 0;
};
struct Title {
    long long id, pid; // pid -1: the unit's root
    QString description;
    double amount;
};
struct Resource {
    long long id;
    int costType;
    long long dbId;
    QString code, measure;
    double rate;
    QString dbText, head; // the norm database as text; the code before its "@" and "."
};
struct Detail {
    long long norm, resource;
    bool bill;
    double quantity;
};
struct Unit {
    Node node;
    std::vector<int> items; // into Rows::items
    std::vector<Title> titles;
    std::vector<Resource> resources;
    std::map<long long, long long> normOwner; // bill norm id -> its bill item's id
    std::map<long long, int> itemById;         // bill item id -> into Rows::items
    std::vector<Detail> details;
    std::vector<std::pair<QString, double>> summaries; // gross rate type, amount
};
struct Rows {
    std::vector<Item> items;
    std::vector<Unit> units; // in the order of the bid model's unit nodes
    QString problem;
};

inline double numberOf(const KTBRecord &r, const char *field)
{
    const int at = r.findField(QString::fromLatin1(field)).isValid() ? 0 : -1;
    if (at < 0)
        return 0;
    return r.isInvalid(QString::fromLatin1(field)) ? 0.0 : r.asFloat(QString::fromLatin1(field));
}

// The bid model and each unit's model (KCE_<node id>.KTB) in the folder.
inline Rows readModels(const QString &folder)
{
    Rows rows;
    const QString db = QStringLiteral("BusinessDB");
    KTBModel bid;
    if (!getKTBModel(bid, QDir(folder).filePath(QStringLiteral("Bid.KTB")))) {
        rows.problem = QStringLiteral("no bid model");
        return rows;
    }
    const KTBTable nodes = bid.findTable(db, QStringLiteral("BidNode"));
    for (int n = 0; n < nodes.recordCount(); ++n) {
        const KTBRecord r = nodes.records(n);
        if (r.asInt64(QStringLiteral("NodeType")) != 2)
            continue;
        Unit unit;
        unit.node.id = r.asString(QStringLiteral("BidNodeID"));
        unit.node.name = r.asString(QStringLiteral("NodeName"));
        unit.node.amount = r.asFloat(QStringLiteral("Amount"));
        KTBModel model;
        if (!getKTBModel(model, QDir(folder).filePath(QStringLiteral("KCE_%1.KTB").arg(unit.node.id)))) {
            rows.problem = QStringLiteral("no model of unit ") + unit.node.id;
            return rows;
        }
        const KTBRecord option = model.findTable(db, QStringLiteral("Option")).records(0);
        unit.node.normDbId = int(option.asInt64(QStringLiteral("NormDBID")));
        unit.node.bqTradeId = int(option.asInt64(QStringLiteral("BQTradeID")));
        unit.node.bqEstiStyle = int(option.asInt64(QStringLiteral("BQEstiStyle")));
        unit.node.estiType = int(option.asInt64(QStringLiteral("EstiType")));
        const KTBTable bills = model.findTable(db, QStringLiteral("FBFX:BQItem"));
        for (int i = 0; i < bills.recordCount(); ++i) {
            const KTBRecord r = bills.records(i);
            Item item;
            item.unitText = unit.node.id;
            item.codeText = (r.isNull(QStringLiteral("AddiCode")) ? QString() : r.asString(QStringLiteral("AddiCode"))) +
                            r.asString(QStringLiteral("Code"));
            item.code = item.codeText.toStdString();
            item.measure = r.asString(QStringLiteral("Unit")).toLower().toStdString();
            item.quantity = r.asFloat(QStringLiteral("Quantity"));
            item.amount = r.asFloat(QStringLiteral("Amount"));
            item.digest = itemDigest(item.unitText, item.codeText);
            unit.itemById[r.asInt64(QStringLiteral("BQItemID"))] = int(rows.items.size());
            unit.items.push_back(int(rows.items.size()));
            rows.items.push_back(item);
        }
        const KTBTable titles = model.findTable(db, QStringLiteral("FBFX:BQItemTitle"));
        for (int i = 0; i < titles.recordCount(); ++i) {
            const KTBRecord r = titles.records(i);
            const bool root = r.isNull(QStringLiteral("PID"));
            unit.titles.push_back({r.asInt64(QStringLiteral("BQItemTitleID")), root ? -1 : r.asInt64(QStringLiteral("PID")),
                                   root ? unit.node.name : r.asString(QStringLiteral("Description")),
                                   r.asFloat(QStringLiteral("Amount"))});
        }
        const KTBTable resources = model.findTable(db, QStringLiteral("Resource"));
        for (int i = 0; i < resources.recordCount(); ++i) {
            const KTBRecord r = resources.records(i);
            Resource res{r.asInt64(QStringLiteral("ResID")), int(r.asInt64(QStringLiteral("CostTypeID"))),
                         r.asInt64(QStringLiteral("DBID")), r.asString(QStringLiteral("Code")), r.asString(QStringLiteral("Unit")),
                         numberOf(r, "MarketRate"), QString(), QString()};
            res.dbText = QString::number(res.dbId);
            res.head = res.code.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
            unit.resources.push_back(res);
        }
        const KTBTable norms = model.findTable(db, QStringLiteral("FBFX:NormItem"));
        for (int i = 0; i < norms.recordCount(); ++i) {
            const KTBRecord r = norms.records(i);
            unit.normOwner[r.asInt64(QStringLiteral("NormItemID"))] = r.asInt64(QStringLiteral("BQItemID"));
        }
        for (const bool bill : {false, true}) {
            const KTBTable details = model.findTable(db, bill ? QStringLiteral("FBFX:LMMDetail") : QStringLiteral("CSXM:LMMDetail"));
            for (int i = 0; i < details.recordCount(); ++i) {
                const KTBRecord r = details.records(i);
                unit.details.push_back({r.asInt64(QStringLiteral("NormItemID")), r.asInt64(QStringLiteral("ResID")), bill,
                                        numberOf(r, "Quantity")});
            }
        }
        const KTBTable summaries = model.findTable(db, QStringLiteral("Summary"));
        for (int i = 0; i < summaries.recordCount(); ++i) {
            const KTBRecord r = summaries.records(i);
            unit.summaries.emplace_back(r.asString(QStringLiteral("GrossRateTypeID")), numberOf(r, "Amount"));
        }
        rows.units.push_back(unit);
    }
    return rows;
}

// One template element of the reply.
struct Element {
    QString code, name, measure, dim, options, otherdim, unit, remark;
    std::vector<std::string> keys; // the options split at ","
    bool detail = false;            // its remark "FBFX:n", n not 0: its bill items are related to it
};
struct Template {
    QString id;
    std::vector<Element> elements;
    std::vector<std::vector<QString>> details; // option, master key, slave key, in reply order
};
struct Reply {
    std::map<int, Template> kinds;
    std::map<int, QJsonObject> match;
    QString problem;
};

inline Reply readReply(const QJsonObject &reply)
{
    Reply out;
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    const QRegularExpression detail(QStringLiteral("^FBFX:([0-9]+)$"));
    for (const QString &kind : data.keys()) {
        const QJsonObject templates = data.value(kind).toObject();
        if (templates.size() != 1) {
            out.problem = QStringLiteral("kind ") + kind + QStringLiteral(" has not one template");
            return out;
        }
        Template &t = out.kinds[kind.toInt()];
        t.id = templates.keys().first();
        const QJsonObject body = templates.value(t.id).toObject();
        for (const QJsonValue &v : body.value(QStringLiteral("pbselement")).toArray()) {
            const QJsonObject e = v.toObject();
            Element element;
            element.code = e.value(QStringLiteral("pbselementcode")).toString();
            element.name = e.value(QStringLiteral("pbselementname")).toString();
            element.measure = e.value(QStringLiteral("measurecode")).toString();
            element.dim = e.value(QStringLiteral("dimname")).toString();
            element.options = e.value(QStringLiteral("dimoptionvalue")).toString();
            element.otherdim = e.value(QStringLiteral("otherdim")).toString();
            element.unit = e.value(QStringLiteral("unit")).toString();
            element.remark = e.value(QStringLiteral("remark")).toString();
            for (const QString &key : element.options.split(QLatin1Char(',')))
                element.keys.push_back(key.toStdString());
            const QRegularExpressionMatch m = detail.match(element.remark);
            element.detail = m.hasMatch() && m.captured(1).toLongLong() != 0;
            t.elements.push_back(element);
        }
        for (const QJsonValue &v : body.value(QStringLiteral("modeldetail")).toArray()) {
            const QJsonObject d = v.toObject();
            t.details.push_back({d.value(QStringLiteral("pbsmodeltypeid")).toString(), d.value(QStringLiteral("matchmasterkey")).toString(),
                                 d.value(QStringLiteral("matchslavekey")).toString()});
        }
    }
    const QJsonObject match = reply.value(QStringLiteral("match")).toObject();
    for (const QString &kind : match.keys())
        out.match[kind.toInt()] = match.value(kind).toObject();
    return out;
}

inline bool startsWith(const std::string &code, const std::string &key) { return code.compare(0, key.size(), key) == 0; }

// The figures of the road over the rows and the reply, the floor area given.
class Work {
public:
    Work(const Rows &rows, const Reply &reply, double floorArea) : m_rows(rows), m_reply(reply), m_area(floorArea)
    {
        m_out.problem = rows.problem.toStdString() + reply.problem.toStdString();
        if (!m_out.problem.empty())
            return;
        for (int kind = 5; kind <= 9; ++kind)
            for (const Unit &u : rows.units)
                if (templateOf(kind, u.node))
                    for (int i : u.items)
                        m_itemsOf[kind].push_back(i);
        billCosts();
        quantities();
        labour();
        tradeAmounts();
        materials();
        titleCosts();
        itemValues();
        for (const auto &r : m_results1)
            if (r.code == QLatin1String("001"))
                m_out.unitPrice += r.value / m_area;
        std::vector<std::string> versions;
        for (const Unit &u : rows.units) {
            const char *text = u.node.bqEstiStyle == 1 ? "03清单" : u.node.bqEstiStyle == 2 ? "08清单" : u.node.bqEstiStyle == 3 ? "13清单" : "";
            if (std::find(versions.begin(), versions.end(), text) == versions.end())
                versions.push_back(text);
        }
        for (size_t i = 0; i < versions.size(); ++i)
            m_out.versions += (i ? "," : "") + versions[i];
    }
    const Figures &figures() const { return m_out; }

private:
    struct Result {
        int modeltype;
        QString code, name, measure;
        double value, unitIndex = 0, percent = 0, other1 = 0, other2 = 0;
    };

    // Whether the unit takes the kind's template: the reply's match names it for the unit's norm
    // database (and, for kind 6, its estimate type after an "@").
    const Template *templateOf(int kind, const Node &node) const
    {
        const auto match = m_reply.match.find(kind);
        const auto t = m_reply.kinds.find(kind);
        if (match == m_reply.match.end() || t == m_reply.kinds.end())
            return nullptr;
        QString key = QString::number(node.normDbId);
        if (kind == 6)
            key += QLatin1Char('@') + QString::number(node.estiType);
        return match->second.value(key).toString() == t->second.id ? &t->second : nullptr;
    }
    const Template *kindTemplate(int kind) const
    {
        const auto t = m_reply.kinds.find(kind);
        return t == m_reply.kinds.end() ? nullptr : &t->second;
    }

    // The items of the kind's units whose code starts with the key, in file order.
    const std::vector<int> &matches(int kind, const std::string &key)
    {
        auto &cache = m_matches[kind];
        const auto found = cache.find(key);
        if (found != cache.end())
            return found->second;
        std::vector<int> &list = cache[key];
        for (int i : m_itemsOf[kind])
            if (startsWith(m_rows.items[size_t(i)].code, key))
                list.push_back(i);
        return list;
    }

    void add(const Result &r)
    {
        m_out.results[resultKey(r.modeltype, r.code, r.name, r.measure)] =
            resultFigures(r.value, r.value / m_area, r.percent, r.other1, r.other2);
    }
    std::pair<long long, unsigned long long> &relations(int kind, const Element &e)
    {
        return m_out.relations.byElement[std::to_string(kind) + " " + e.code.toStdString()];
    }
    void relate(std::pair<long long, unsigned long long> &slot, int item)
    {
        m_out.relations.add(slot, m_rows.items[size_t(item)].digest);
    }
    void unknown(int kind, const Element &e)
    {
        if (m_out.problem.empty())
            m_out.problem = "kind " + std::to_string(kind) + " element " + e.code.toStdString() + " of dimension " +
                            e.dim.toStdString() + " and measure " + e.measure.toStdString();
    }
    static QString parentOf(const QString &code) { return code.size() > 3 ? code.left(code.size() - 3) : QString(); }
    // Each result's share of its parent's total: 1 without a parent total, none when it is 0.
    static void shares(std::vector<Result> &results, const std::map<QString, double> &totals)
    {
        for (Result &r : results) {
            const auto parent = totals.find(parentOf(r.code));
            r.percent = parent == totals.end() ? 1.0 : parent->second > 0 ? r.value / parent->second : 0.0;
        }
    }

    // Kind 6, cost values: a fee element sums the summaries of its gross rate types, a bill code
    // element the amounts of the items each key starts (an item once for every key it matches),
    // an other-code element without keys the amounts of the items no bill code element matched.
    void billCosts()
    {
        const Template *t = kindTemplate(6);
        if (!t)
            return;
        // Every item of the job, whatever its unit's templates, until a bill code element takes it.
        std::vector<char> taken(m_rows.items.size(), 0);
        std::map<QString, double> totals;
        for (const Element &e : t->elements) {
            double sum = 0;
            if (e.dim == QStringLiteral("费用项")) {
                for (const Unit &u : m_rows.units)
                    if (templateOf(6, u.node))
                        for (const auto &s : u.summaries)
                            for (const std::string &key : e.keys)
                                if (s.first.toStdString() == key)
                                    sum += s.second;
                m_results1.push_back({1, e.code, e.name, e.unit.isEmpty() ? QString() : e.measure, sum});
                totals[e.code] = sum;
            } else if (e.dim == QStringLiteral("清单编码")) {
                auto *slot = e.detail ? &relations(6, e) : nullptr;
                for (const std::string &key : e.keys)
                    for (int i : matches(6, key)) {
                        sum += m_rows.items[size_t(i)].amount;
                        taken[size_t(i)] = 1;
                        if (slot)
                            relate(*slot, i);
                    }
                if (sum > 0) {
                    m_results1.push_back({1, e.code, e.name, e.unit.isEmpty() ? QString() : e.measure, sum});
                    totals[e.code] = sum;
                }
            } else if (e.dim == QStringLiteral("其他编码") && e.options.isEmpty()) {
                m_others.push_back(&e);
            } else {
                unknown(6, e);
            }
        }
        for (const Element *e : m_others) {
            if (!e->detail)
                continue;
            double sum = 0;
            bool any = false;
            auto &slot = relations(6, *e);
            for (size_t i = 0; i < m_rows.items.size(); ++i)
                if (!taken[i]) {
                    sum += m_rows.items[i].amount;
                    any = true;
                    relate(slot, int(i));
                }
            if (any) {
                m_results1.push_back({1, e->code, e->name, e->unit.isEmpty() ? QString() : e->measure, sum});
                totals[e->code] = sum;
            }
        }
        shares(m_results1, totals);
        for (const Result &r : m_results1)
            add(r);
    }

    // Kind 5, quantities: a bill code element sums the quantities of the items each key starts
    // whose unit is the element's unit before its "/"; an element with keys of another dimension
    // gives nothing; no share.
    void quantities()
    {
        const Template *t = kindTemplate(5);
        if (!t)
            return;
        std::set<QString> parents;
        std::vector<const Element *> plain;
        for (const Element &e : t->elements) {
            if (e.dim == QStringLiteral("其他编码")) {
                unknown(5, e);
            } else if (!e.options.isEmpty() && !e.dim.isEmpty()) {
                if (e.dim != QStringLiteral("清单编码"))
                    continue;
                const std::string head = e.unit.section(QLatin1Char('/'), 0, 0).toLower().toStdString();
                double sum = 0;
                auto *slot = e.detail ? &relations(5, e) : nullptr;
                for (const std::string &key : e.keys)
                    for (int i : matches(5, key))
                        if (m_rows.items[size_t(i)].measure == head) {
                            sum += m_rows.items[size_t(i)].quantity;
                            if (slot)
                                relate(*slot, i);
                        }
                if (sum > 0) {
                    add({2, e.code, e.name, e.unit.isEmpty() ? QString() : e.measure, sum});
                    parents.insert(parentOf(e.code));
                }
            } else {
                plain.push_back(&e);
            }
        }
        // An element without keys shows 0 where a matched element stands under it.
        for (const Element *e : plain)
            if (parents.count(e->code))
                add({2, e->code, e->name, e->unit.isEmpty() ? QString() : e->measure, 0.0});
    }

    // Labour days and their cost, from kind 6's bill code elements: the labour details (their
    // resource's unit holds 工日 and its cost type is 1) of the bill norms of every item any key
    // starts, once an item; and their total.
    void labour()
    {
        const Template *t = kindTemplate(6);
        if (!t)
            return;
        // Per item, its labour days and cost.
        std::map<int, std::pair<double, double>> ofItem;
        for (const Unit &u : m_rows.units) {
            std::map<long long, const Resource *> labour;
            for (const Resource &r : u.resources)
                if (r.measure.contains(QStringLiteral("工日")) && r.costType == 1)
                    labour[r.id] = &r;
            for (const Detail &d : u.details) {
                const auto r = labour.find(d.resource);
                if (!d.bill || r == labour.end())
                    continue;
                const auto owner = u.normOwner.find(d.norm);
                if (owner == u.normOwner.end())
                    continue;
                const auto item = u.itemById.find(owner->second);
                if (item == u.itemById.end())
                    continue;
                ofItem[item->second].first += d.quantity;
                ofItem[item->second].second += r->second->rate * d.quantity;
            }
        }
        std::vector<Result> results;
        std::map<QString, double> totals;
        double days = 0, cost = 0;
        bool root = false;
        // The element that last counted each item: an item counts once for an element.
        std::vector<int> seenBy(m_rows.items.size(), -1);
        int element = 0;
        for (const Element &e : t->elements) {
            if (e.code == QLatin1String("001"))
                root = true;
            if (e.measure == QStringLiteral("定额编号"))
                unknown(4, e);
            if (e.dim != QStringLiteral("清单编码"))
                continue;
            double first = 0, second = 0;
            ++element;
            for (const std::string &key : e.keys)
                for (int i : matches(6, key)) {
                    if (seenBy[size_t(i)] == element)
                        continue;
                    seenBy[size_t(i)] = element;
                    const auto l = ofItem.find(i);
                    if (l != ofItem.end())
                        first += l->second.first, second += l->second.second;
                }
            if (first > 0 || second > 0) {
                const QString key = e.code.mid(3);
                if (key.size() != 3)
                    unknown(4, e);
                results.push_back({4, key, e.name, e.measure, first, 0, 0, second, first > 0 ? second / first : 0.0});
                totals[key] = first;
                days += first, cost += second;
            }
        }
        if (root)
            results.push_back({4, QStringLiteral("001"), QStringLiteral("总计"), QStringLiteral("定额编号"), days, 0, 0, cost,
                               days > 0 ? cost / days : 0.0});
        shares(results, totals);
        for (const Result &r : results)
            add(r);
    }

    // Kind 7, trade amounts: a top element sums the amounts of the units of its bill trade whose
    // norm database its "DBID:" list names.
    void tradeAmounts()
    {
        const Template *t = kindTemplate(7);
        if (!t)
            return;
        for (const Element &e : t->elements) {
            if (e.code.size() > 3) {
                unknown(7, e);
                continue;
            }
            const QStringList ids = e.otherdim.mid(e.otherdim.lastIndexOf(QLatin1String("DBID:")) + 5).split(QLatin1Char(','));
            double sum = 0;
            for (const Unit &u : m_rows.units)
                if (templateOf(7, u.node) && QString::number(u.node.bqTradeId) == e.options &&
                    ids.contains(QString::number(u.node.normDbId)))
                    sum += u.node.amount;
            if (sum > 0)
                add({0, e.code, e.name, e.unit.isEmpty() ? QString() : e.measure, sum});
        }
    }

    // Kind 8, main materials: an element sums, over its option's model details, the detail
    // quantities (the positive quantities of the details naming it) of the resources used by a
    // detail, not of the unit 工日, whose norm database is the master key and whose code before
    // "@" and "." the slave key, where the resource's unit is the element's.
    void materials()
    {
        const Template *t = kindTemplate(8);
        if (!t)
            return;
        // Per unit, each resource a detail names: the sum of its details' positive quantities.
        std::vector<std::map<long long, double>> used(m_rows.units.size());
        for (size_t u = 0; u < m_rows.units.size(); ++u)
            for (const Detail &x : m_rows.units[u].details) {
                double &quantity = used[u][x.resource];
                if (x.quantity > 0)
                    quantity += x.quantity;
            }
        for (const Element &e : t->elements) {
            double sum = 0;
            bool any = false;
            std::set<std::pair<QString, QString>> keys;
            for (const auto &d : t->details) {
                if (d[0] != e.options || !keys.insert({d[1], d[2]}).second)
                    continue;
                any = true;
                for (size_t u = 0; u < m_rows.units.size(); ++u) {
                    if (!templateOf(8, m_rows.units[u].node))
                        continue;
                    for (const Resource &r : m_rows.units[u].resources) {
                        if (r.head != d[2] || r.dbText != d[1] || r.measure == QStringLiteral("工日"))
                            continue;
                        const auto quantity = used[u].find(r.id);
                        if (quantity == used[u].end())
                            continue;
                        if (r.measure.toLower() == e.unit)
                            sum += quantity->second;
                    }
                }
            }
            if (any && sum > 0)
                add({3, e.code, e.name, e.unit.isEmpty() ? QString() : e.measure, sum});
        }
    }

    // Cost items: each unit's title tree, the roots numbered in the units' order; a title shows
    // its amount and its share of its parent's, its children numbered under its code.
    void titleCosts()
    {
        int seq = 1;
        for (const Unit &u : m_rows.units)
            for (const Title &title : u.titles)
                if (title.pid == -1)
                    titleTree(u, title, QStringLiteral("%1").arg(seq++, 3, 10, QLatin1Char('0')), 1.0);
        if (const Template *t = kindTemplate(6))
            for (const Element &e : t->elements)
                if (e.code.size() == 15 && e.dim == QStringLiteral("清单编码"))
                    unknown(5, e);
    }
    void titleTree(const Unit &u, const Title &title, const QString &code, double percent)
    {
        int number = 1;
        bool children = false;
        for (const Title &child : u.titles)
            if (child.pid == title.id && child.pid != -1 && &child != &title) {
                children = true;
                titleTree(u, child, code + QStringLiteral("%1").arg(number++, 3, 10, QLatin1Char('0')),
                          title.amount > 0 ? child.amount / title.amount : 0.0);
            }
        if (children || title.amount > 0)
            add({5, code, title.description, QStringLiteral("综合合价"), title.amount, 0, percent});
    }

    // Kind 9, item values: an element of the measure 工程量 sums the quantities of the items each
    // key starts whose unit is its unit's head, a bill code element their amounts, a fee element
    // its gross rate types' summaries.
    void itemValues()
    {
        const Template *t = kindTemplate(9);
        if (!t)
            return;
        for (const Element &e : t->elements) {
            if (e.options.isEmpty())
                continue;
            std::vector<std::string> keys;
            for (const QString &key : e.options.simplified().split(QLatin1Char(',')))
                keys.push_back(key.toStdString());
            double sum = 0;
            if (e.measure == QStringLiteral("工程量")) {
                const std::string head = e.unit.section(QLatin1Char('/'), 0, 0).toLower().toStdString();
                for (const std::string &key : keys)
                    for (int i : matches(9, key))
                        if (m_rows.items[size_t(i)].measure == head)
                            sum += m_rows.items[size_t(i)].quantity;
            } else if (e.dim == QStringLiteral("清单编码")) {
                for (const std::string &key : keys)
                    for (int i : matches(9, key))
                        sum += m_rows.items[size_t(i)].amount;
            } else if (e.dim == QStringLiteral("费用项")) {
                for (const Unit &u : m_rows.units)
                    if (templateOf(9, u.node))
                        for (const auto &s : u.summaries)
                            for (const std::string &key : keys)
                                if (s.first.toStdString() == key)
                                    sum += s.second;
            } else {
                unknown(9, e);
            }
            if (sum > 0)
                add({6, e.code, e.name, e.unit.isEmpty() ? QString() : e.measure, sum});
        }
    }

    const Rows &m_rows;
    const Reply &m_reply;
    const double m_area;
    Figures m_out;
    std::map<int, std::vector<int>> m_itemsOf;
    std::map<int, std::map<std::string, std::vector<int>>> m_matches;
    std::vector<Result> m_results1;
    std::vector<const Element *> m_others;
};

} // namespace roadref
