/*
 * Finds which add-cost rule applies to a norm item, turns matched rules into labor, material and
 * machine amounts, and adds up what one rule gave over many items. The three functions pass their
 * data as text: matching writes cost-to-rule pairs, calculating parses such pairs from the item's
 * field and writes amounts, and summing parses amounts from the items. Their objects hold memos
 * behind mutexes, each valid for particular table change stamps. A memo is filled only if the
 * change count is the same after the reads as before them; where no stamp can be had, the records
 * are read directly. Calculating and summing answer EKCE4InputNotReady with an invalid result.
 */
#include "functions/kce4addicostfunctions.h"
#include "kfiguretext.h"

#include "knumeric.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbtablechanges.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoerror.h"

#include <QCoreApplication>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// For pointers whose reference passes to the caller, such as the results of records(i), findByID
// or recordByPath. A pointer got from another holder's get() is only borrowed and must not be
// wrapped here.
template <class T>
TIntf<T> OwnAC(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Follows the reference field of that name. An empty record gives an empty result, so lookups can
// be chained and the walk up the titles simply ends.
TIntf<IKTBRecord> RefByName(IKTBRecord *record, const QString &fieldName)
{
    if (!record)
        return TIntf<IKTBRecord>();
    TIntf<IKTBTable> table = TableOf(record);
    return RefRecordOf(record, FieldIndexOf(table.get(), fieldName));
}

// Tests that the field exists, not that it holds a value. It guards the fields that some tables
// lack, so that reading them by name is not attempted.
bool AcHasField(IKTBRecord *record, const QString &name)
{
    return bool(FindRecordField(record, name));
}

// The platform's answer to a division by zero: a finite numerator divides by zero, 0/0 is an
// invalid operation.
double DivideChecked(double numerator, double denominator)
{
    // Both cases throw, so no infinity or NaN from a zero divisor gets into the amounts. Negative
    // zero compares equal to 0.0 and throws as well.
    if (denominator == 0.0)
        throw EVastoError(numerator == 0.0 ? QStringLiteral("Invalid floating point operation")
                                           : QStringLiteral("Floating point division by zero"));
    return numerator / denominator;
}

// Decides where titles and their costs are found: through the item's bill item when true, through
// the item's own title when false.
bool IsBillPriced(IKTBModel *model)
{
    return GetEstiType(model) == 1;
}

// A list of add-cost records with each one's "AddiCostID" read once: every dictionary entry
// looks its cost up in the same lists.
struct AddiCostList {
    // The record pointer is borrowed: the record list given to the constructor must outlive this
    // object.
    struct Entry {
        IKTBRecord *record;
        // Index of "AddiCostRuleID" in the record's table, or -1 when either of the two fields has
        // no index there; the rule is then read by name.
        int ruleField;
        bool costNull;
        int32_t costID;
    };
    std::vector<Entry> entries;
    // Cost ID to the position in entries of the first record with that cost.
    std::unordered_map<int32_t, size_t> firstOfCost;

    explicit AddiCostList(const TKCE4Records &records)
    {
        if (records.empty())
            return;
        entries.reserve(records.size());
        int costField = -1, ruleField = -1;
        IKTBTable *table = nullptr;
        for (const TIntf<IKTBRecord> &record : records) {
            TIntf<IKTBTable> own = TableOf(record.get());
            // An index is good for one table only, and a list may mix tables. Neighbouring records
            // mostly share one, so the indexes are looked up again only where the table differs
            // from the previous record's.
            if (own.get() != table) {
                table = own.get();
                costField = FieldIndexOf(table, QStringLiteral("AddiCostID"));
                ruleField = FieldIndexOf(table, QStringLiteral("AddiCostRuleID"));
            }
            if (costField < 0 || ruleField < 0) {
                // The names raise as they do read by name.
                const bool null = record->isNull(QStringLiteral("AddiCostID"));
                entries.push_back({record.get(), -1, null, null ? 0 : record->asInteger(QStringLiteral("AddiCostID"))});
                continue;
            }
            const bool null = record->isNullOf(costField);
            entries.push_back({record.get(), ruleField, null, null ? 0 : record->asIntegerOf(costField)});
        }
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].costNull)
                firstOfCost.emplace(entries[i].costID, i);
    }
};

// The first record of the list whose "AddiCostID" is the match's; its rule, when it has one,
// becomes the match's. True when such a record was found, with or without a rule.
bool LookUpRule(const AddiCostList &list, TKCE4AddiCostRuleIDMatch &match)
{
    const auto first = list.firstOfCost.find(match.AddiCostID);
    if (first != list.firstOfCost.end()) {
        const AddiCostList::Entry &entry = list.entries[first->second];
        if (entry.ruleField >= 0) {
            if (!entry.record->isNullOf(entry.ruleField))
                match.RuleID = entry.record->asIntegerOf(entry.ruleField);
        } else if (!entry.record->isNull(QStringLiteral("AddiCostRuleID")))
            match.RuleID = entry.record->asInteger(QStringLiteral("AddiCostRuleID"));
        // A record with a null rule also counts as found. The match keeps its RuleID, and the
        // caller looks no further, so such a record hides the rules of the levels after it.
        return true;
    }
    return false;
}

// Reads the pair that tells a table and its state: serial names the table, changes moves with its
// contents. False for a null table or one without the interface; both outputs then keep their
// values, so callers must test the answer before comparing.
bool TableStamp(IKTBTable *table, uint64_t &serial, uint64_t &changes)
{
    IKTBTableChanges *stamp = nullptr;
    if (!table || table->QueryInterface(IID_IKTBTableChanges, reinterpret_cast<void **>(&stamp)) != S_OK || !stamp)
        return false;
    stamp->changeStamp(serial, changes);
    // QueryInterface handed over a counted reference, which has to be given back here.
    stamp->Release();
    return true;
}

// The add-cost records of the norm item's titles, nearer titles first; oneTable, when asked,
// tells whether every title of the chain is a record of the first one's table.
TKCE4Records TitleAddiCosts(IKTBModel *model, IKTBRecord *normItem, bool *oneTable = nullptr)
{
    TKCE4Records out;
    const bool bill = IsBillPriced(model);
    TIntf<IKTBTable> table = ProjectTable(
        model, bill ? QStringLiteral("FBFX:BQItemTitleAddiCost") : QStringLiteral("FBFX:NormItemTitleAddiCost"));
    const QString key = bill ? QStringLiteral("BQItemTitleID") : QStringLiteral("NormItemTitleID");
    // Under bill pricing the chain starts at the title of the item's bill item, otherwise at the
    // item's own title. Execute finds its memo key the same way, so the two must be changed
    // together.
    TIntf<IKTBRecord> title = bill ? OwnAC(normItem->recordByPath(QStringLiteral("~BQItemID.~BQItemTitleID")))
                                   : RefByName(normItem, QStringLiteral("NormItemTitleID"));
    std::set<int32_t> visited;
    IKTBTable *titles = nullptr;
    if (oneTable)
        *oneTable = true;
    while (title) {
        if (oneTable) {
            TIntf<IKTBTable> own = TableOf(title.get());
            // Comparing addresses is enough here. The answer matters to the title memo, which
            // watches the stamp of the first title's table only.
            if (!titles)
                titles = own.get();
            else if (own.get() != titles)
                *oneTable = false;
        }
        // Without this check a loop in PID would never end: with title 5 under 8 and 8 under 5,
        // the second insert of 5 fails and raises the error.
        if (!visited.insert(title->id()).second)
            throw EVastoError(QStringLiteral("title %1 of %2 is its own ancestor through PID")
                                  .arg(title->id())
                                  .arg(TableOf(title.get())->fullName()));
        // The walk goes on even when there is no cost table, so a loop among the titles is still
        // reported.
        if (table)
            for (TIntf<IKTBRecord> &record : RecordsWhere(table.get(), key, QVariant(title->id())))
                out.push_back(std::move(record));
        // A title without a parent gives an empty record and ends the loop. Since the nearer
        // title's records were appended first, the first-record rule of AddiCostList lets the
        // nearer title win.
        title = RefByName(title.get(), QStringLiteral("PID"));
    }
    return out;
}

} // namespace

// What LookUpRule finds in the list of a title's cost records, by cost: whether the cost has a
// record, and the rule of its first record when that has one.
struct TKCE4AddiCostTitleRules {
    struct Rule {
        // False means the cost has a record whose rule is null, which still ends the search. A
        // cost with no record at all has no key in byCost.
        bool hasRule;
        int32_t ruleID;
    };
    std::unordered_map<int32_t, Rule> byCost;
};

namespace {

using TitleRules = TKCE4AddiCostTitleRules;

// Keeps the return contract of LookUpRule, null rules included, so Execute can use either one for
// the title level.
bool LookUpTitleRule(const TitleRules &rules, TKCE4AddiCostRuleIDMatch &match)
{
    const auto found = rules.byCost.find(match.AddiCostID);
    if (found == rules.byCost.end())
        return false;
    if (found->second.hasRule)
        match.RuleID = found->second.ruleID;
    return true;
}

// The list's answers for every cost, read as LookUpRule reads them; false (nothing to keep) for
// a list whose records are read by name, or when a read fails: the list then answers itself.
bool ReadTitleRules(const AddiCostList &list, TitleRules &rules)
{
    try {
        for (const auto &first : list.firstOfCost) {
            const AddiCostList::Entry &entry = list.entries[first.second];
            if (entry.ruleField < 0)
                return false;
            TitleRules::Rule rule{false, -1};
            // The ID is read only for a rule that is not null; otherwise the entry keeps hasRule
            // false, and its -1 is not used.
            if (!entry.record->isNullOf(entry.ruleField))
                rule = {true, entry.record->asIntegerOf(entry.ruleField)};
            rules.byCost.emplace(first.first, rule);
        }
    } catch (...) {
        // The map may be half filled at this point. The caller drops it on false, and the normal
        // lookup then meets the failure in its own place.
        return false;
    }
    return true;
}

} // namespace

// The title rules of the items' first titles, for one change stamp of the title cost table; each
// with the stamp of the title table its chain of titles was read from.
struct TKCE4AddiCostTitleMemo {
    struct Entry {
        // Stamp of the first title's table, kept per entry because different items may start from
        // titles in different tables.
        uint64_t titleTable = 0, titleChanges = 0;
        // Shared and constant: a reader copies the pointer under the lock and goes on using the
        // rules without it, even if byTitle is cleared meanwhile.
        std::shared_ptr<const TKCE4AddiCostTitleRules> rules;
    };
    std::mutex lock;
    // Tells which of the two title cost tables the entries came from; another pricing mode empties
    // byTitle.
    bool bill = false;
    uint64_t costTable = 0, costChanges = 0;
    // Keyed by the ID of the item's first title, so all items under one title share an entry.
    std::unordered_map<int32_t, Entry> byTitle;
};

// The dictionary's entries as every match starts from them, for one change stamp of the table.
struct TKCE4AddiCostDictMemo {
    std::mutex lock;
    // False until the first fill, so that the zero stamps of a new memo are not taken for a real
    // table's.
    bool known = false;
    uint64_t table = 0, changes = 0;
    // Kept as they are before matching, with RuleID -1. Each call works on a copy, because
    // matching writes into the array.
    TKCE4AddiCostRuleIDMatchArray matches;
};

// The rules read so far, by record ID, for one change stamp of the rule table.
struct TKCE4AddiCostRuleMemo {
    std::mutex lock;
    uint64_t table = 0, changes = 0;
    // The flag tells whether the rule was found, so an ID without a record is remembered too and
    // not searched for again.
    std::unordered_map<int32_t, std::pair<bool, TKCE4AddiCostRule>> rules;
};

// x, y and z join the labor, material and machine bases before either formula is applied. The
// result carries the rule's ID even when its amounts stay 0, as they do for a CostRuleType other
// than 1 or 2.
TKCE4AddiCostRec CalcAddiCostByRule(int32_t ruleID, const TKCE4AddiCostRule &rule,
                                    const TKCE4AddiCostBaseAmounts &base, double x, double y, double z)
{
    TKCE4AddiCostRec rec{ruleID, 0, 0, 0};
    const double labor = figureSum(base.LaborAmount, x);
    const double material = figureSum(base.MaterialAmount, y);
    const double machine = figureSum(base.MachineAmount, z);
    if (rule.CostRuleType == 1) {
        double b = 0;
        // The digits of the type name the parts that make up the base: 1 labor, 2 material, 3
        // machine, so 13 is labor with machine; 12345 also takes in equipment and primary
        // material. An unlisted type leaves the base at 0.
        switch (rule.BaseAmountTypeID) {
        case 1: b = labor; break;
        case 2: b = material; break;
        case 3: b = machine; break;
        case 12: b = figureSum(labor, material); break;
        case 13: b = figureSum(labor, machine); break;
        case 23: b = figureSum(material, machine); break;
        case 123: b = figureTotal(labor, material, machine); break;
        case 12345: b = figureTotal(labor, material, machine, base.EquipmentAmount, base.PrimaryMaterialAmount); break;
        default: break;
        }
        // A null ratio means the whole base, not zero. The result a is then shared out by each
        // percent's part of their total p: b = 400 with ratio 10 gives a = 40, and percents 25,
        // 25, 50 give 10, 10 and 20.
        const double a = rule.RatioIsNull ? b : b * rule.CostRatio / 100;
        const double p = figureTotal(rule.LaborPercent, rule.MaterialPercent, rule.MachinePercent);
        // The percents need not total 100, since dividing by p evens them out: 1, 1, 2 share like
        // 25, 25, 50. If all three are 0, this first division raises the invalid-operation error.
        rec.LaborAmount = DivideChecked(rule.LaborPercent * a, p);
        rec.MaterialAmount = DivideChecked(rule.MaterialPercent * a, p);
        rec.MachineAmount = DivideChecked(rule.MachinePercent * a, p);
    } else if (rule.CostRuleType == 2) {
        // Here each part takes a percentage of its own base, with no ratio and no sharing: labor
        // 200 at 15 percent gives 30. The percents are independent and need not add up to
        // anything.
        rec.LaborAmount = rule.LaborPercent * labor / 100;
        rec.MaterialAmount = rule.MaterialPercent * material / 100;
        rec.MachineAmount = rule.MachinePercent * machine / 100;
    }
    return rec;
}

// Matching, calculating and summing all ask this, so they agree on which items carry add-costs. An
// item with a PID is out, and so are the types 100 and 200; the type is read only when PID is
// null.
bool IsAddiCostEligible(IKTBRecord *normItem)
{
    if (!normItem->isNull(QStringLiteral("PID")))
        return false;
    const int type = normItem->asInteger(QStringLiteral("NormItemType"));
    return type != 100 && type != 200;
}

// --- match ----------------------------------------------------------------------------------

TKCE4MatchAddiCostRuleFunc::TKCE4MatchAddiCostRuleFunc()
    : m_dict(std::make_shared<TKCE4AddiCostDictMemo>()), m_titles(std::make_shared<TKCE4AddiCostTitleMemo>())
{
}

QString TKCE4MatchAddiCostRuleFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "匹配安装费用规则");
}

// Execute gets the norm item through the parameter at index 1, which therefore has to be a
// variable.
uint8_t TKCE4MatchAddiCostRuleFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 6)
        return 0;
    for (int32_t i = 0; i < 5; ++i)
        if (ParamKind(params, i) != ntVariable)
            return 0;
    return ParamKind(params, 5) == ntFunction ? 1 : 0;
}

// Takes every cost of the dictionary with RuleID -1 and looks for its rule level by level: the
// item's own records, then its titles, then the trade records. Costs without a rule stay in the
// text with -1, so the result lists the whole dictionary.
void TKCE4MatchAddiCostRuleFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 1).get());
    TIntf<IKTBRecord> item = field ? OwnAC(field->record()) : TIntf<IKTBRecord>();
    if (!item)
        VastoAssertionFailure("KCE4AddiCostFunctions", 595);
    if (!IsAddiCostEligible(item.get()) || !CanMatchAddiCostRule(item.get())) {
        result->setIsNull(true);
        return;
    }
    TIntf<IKTBModel> model = ModelOf(item.get());
    TKCE4AddiCostRuleIDMatchArray matches;
    if (TIntf<IKTBTable> dict = ProjectTable(model.get(), QStringLiteral("AddiCostDict"))) {
        uint64_t serial = 0, changes = 0;
        // Taken before the records are read, so that a change during the reading shows up when the
        // stamp is read again.
        const bool stamped = TableStamp(dict.get(), serial, changes);
        std::unique_lock<std::mutex> guard(m_dict->lock);
        if (stamped && m_dict->known && m_dict->table == serial && m_dict->changes == changes) {
            matches = m_dict->matches;
        } else {
            // The records are read without the lock. Two calls may then both read the dictionary;
            // each has a complete array of its own, and storing it twice does no harm.
            guard.unlock();
            for (int i = 0, n = dict->recordCount(); i < n; ++i) {
                TIntf<IKTBRecord> cost = OwnAC(dict->records(i));
                matches.push_back({cost->id(), cost->asInteger(QStringLiteral("Priority")), -1,
                                   cost->asBoolean(QStringLiteral("Selected"))});
            }
            uint64_t serialAfter = 0, changesAfter = 0;
            // A moved change count means the rows may mix two states of the table. The array then
            // serves this call but is not kept for others.
            if (stamped && TableStamp(dict.get(), serialAfter, changesAfter) && changesAfter == changes) {
                guard.lock();
                m_dict->known = true;
                m_dict->table = serial;
                m_dict->changes = changes;
                m_dict->matches = matches;
            }
        }
    }

    TKCE4Records own;
    if (TIntf<IKTBTable> table = ProjectTable(model.get(), QStringLiteral("FBFX:NormItemAddiCost")))
        own = RecordsWhere(table.get(), QStringLiteral("NormItemID"), QVariant(item->id()));
    // The titles' rules come from the memo while the first title's table and the title cost
    // table keep the stamps they had when the rules were read; else the records are read.
    std::shared_ptr<const TitleRules> titleRules;
    TKCE4AddiCostTitleMemo &titleMemo = *m_titles;
    const bool bill = IsBillPriced(model.get());
    TIntf<IKTBTable> titleCosts = ProjectTable(
        model.get(), bill ? QStringLiteral("FBFX:BQItemTitleAddiCost") : QStringLiteral("FBFX:NormItemTitleAddiCost"));
    // Found the same way as the start of the walk in TitleAddiCosts, because its ID is the memo
    // key for what that walk collects.
    TIntf<IKTBRecord> firstTitle = bill ? OwnAC(item->recordByPath(QStringLiteral("~BQItemID.~BQItemTitleID")))
                                        : RefByName(item.get(), QStringLiteral("NormItemTitleID"));
    uint64_t costSerial = 0, costChanges = 0, titleSerial = 0, titleChanges = 0;
    // Both stamps are needed: the cost table decides the rules, and the title table decides which
    // titles lie on the PID chain. Without either of them the memo is neither read nor filled.
    const bool titlesStamped = titleCosts && firstTitle && TableStamp(titleCosts.get(), costSerial, costChanges) &&
                               TableStamp(TableOf(firstTitle.get()).get(), titleSerial, titleChanges);
    // The 0 is not used as a key, since titlesStamped is true only when there is a first title.
    const int32_t firstTitleID = firstTitle ? firstTitle->id() : 0;
    if (titlesStamped) {
        std::lock_guard<std::mutex> guard(titleMemo.lock);
        if (titleMemo.bill == bill && titleMemo.costTable == costSerial && titleMemo.costChanges == costChanges) {
            const auto known = titleMemo.byTitle.find(firstTitleID);
            if (known != titleMemo.byTitle.end() && known->second.titleTable == titleSerial &&
                known->second.titleChanges == titleChanges)
                titleRules = known->second.rules;
        }
    }
    bool titlesInOneTable = false;
    // With remembered rules the whole walk up the titles is skipped and the list stays empty; the
    // lookup below then asks titleRules and not this list.
    const TKCE4Records titles = titleRules ? TKCE4Records() : TitleAddiCosts(model.get(), item.get(), &titlesInOneTable);
    TKCE4Records trades;
    TIntf<IKTBTable> option = ProjectTable(model.get(), QStringLiteral("Option"));
    TIntf<IKTBTable> tradeCosts = ProjectTable(model.get(), QStringLiteral("TradeAddiCost"));
    if (tradeCosts && option) {
        TIntf<IKTBRecord> first = FirstRecord(option.get());
        // A missing option record, a missing field and a false value all give false.
        const bool load = first && AcHasField(first.get(), QStringLiteral("LoadAddiCostRule")) &&
                          first->asBoolean(QStringLiteral("LoadAddiCostRule"));
        TKCE4AddiCostUtils::CollectTradeAddiCosts(tradeCosts.get(), option.get(), item.get(), trades, load);
    }

    if (!matches.empty()) {
        const AddiCostList ownList(own), titleList(titles), tradeList(trades);
        // A parent title in another table could change without moving the stamp of the first
        // title's table, so rules from such a chain are not kept.
        if (!titleRules && titlesStamped && titlesInOneTable) {
            auto read = std::make_shared<TitleRules>();
            uint64_t costSerialAfter = 0, costChangesAfter = 0, titleSerialAfter = 0, titleChangesAfter = 0;
            // The stamps were taken before the walk. If either change count has moved since, the
            // rules may belong to a state that is already gone, and storing them under the old
            // stamp would be wrong.
            if (ReadTitleRules(titleList, *read) && TableStamp(titleCosts.get(), costSerialAfter, costChangesAfter) &&
                TableStamp(TableOf(firstTitle.get()).get(), titleSerialAfter, titleChangesAfter) &&
                costChangesAfter == costChanges && titleChangesAfter == titleChanges) {
                std::lock_guard<std::mutex> guard(titleMemo.lock);
                // One set of cost-table stamps covers the whole map, so entries made under another
                // one have to go before this one is added.
                if (titleMemo.bill != bill || titleMemo.costTable != costSerial || titleMemo.costChanges != costChanges) {
                    titleMemo.byTitle.clear();
                    titleMemo.bill = bill;
                    titleMemo.costTable = costSerial;
                    titleMemo.costChanges = costChanges;
                }
                titleMemo.byTitle[firstTitleID] = {titleSerial, titleChanges, read};
            }
        }
        for (TKCE4AddiCostRuleIDMatch &match : matches) {
            // The item's own record is looked up first and counts even for a cost that is not
            // selected. Without one, an unselected cost keeps -1 and does not reach the titles or
            // trades.
            if (LookUpRule(ownList, match) || !match.Selected)
                continue;
            // The trade records are asked only when no title has a record for the cost; a title
            // record with a null rule is enough to stop here.
            if (!(titleRules ? LookUpTitleRule(*titleRules, match) : LookUpRule(titleList, match)))
                LookUpRule(tradeList, match);
        }
    }
    result->setAsString(CostTextString(TKCE4AddiCostUtils::RuleIDMatchesToStr(matches)));
}

// --- calculate ------------------------------------------------------------------------------

TKCE4CalcAddiCostFunc::TKCE4CalcAddiCostFunc() : m_rules(std::make_shared<TKCE4AddiCostRuleMemo>()) {}

QString TKCE4CalcAddiCostFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目安装费用");
}

// Execute gets the norm item through the first parameter, which therefore has to be a variable.
uint8_t TKCE4CalcAddiCostFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 3 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntVariable &&
                   ParamType(params, 1) == edtStringProvider && ParamKind(params, 2) == ntFunction
               ? 1
               : 0;
}

void TKCE4CalcAddiCostFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 0).get());
    TIntf<IKTBRecord> item = field ? OwnAC(field->record()) : TIntf<IKTBRecord>();
    // Null says that the item takes no add-costs, unlike the invalid result below, which says that
    // they cannot be told yet.
    if (!item || !IsAddiCostEligible(item.get()) || !CanCalcAddiCost(item.get())) {
        result->setIsNull(true);
        return;
    }
    try {
        TKCE4AddiCostRecArray recs;
        TIntf<IKTBModel> model = ModelOf(item.get());
        CalcAddiCostRecs(model.get(), item.get(), recs);
        result->setAsString(CostTextString(TKCE4AddiCostUtils::AddiCostRecsToStr(recs)));
    } catch (const EKCE4InputNotReady &) {
        // Only input that is not ready is answered here. Other errors, such as the division errors
        // of DivideChecked, leave the method.
        result->setIsInvalid(true);
    }
}

// Market amounts are used only when the option record exists, has the field and holds true there;
// in all other cases the budget amounts are.
void TKCE4CalcAddiCostFunc::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *option)
{
    TIntf<IKTBRecord> first = FirstRecord(option);
    const QString onMarket = QStringLiteral("AddiCostOnMarketRate");
    // The amounts' names of both prices, spelled once for every item.
    enum { Labor, Material, Machine, Equipment, PrimaryMaterial };
    // Both arrays are indexed with the enum above, so their order has to follow it.
    static const QString kMarket[] = {QStringLiteral("NormMarketLaborAmount"), QStringLiteral("NormMarketMaterialAmount"),
                                      QStringLiteral("NormMarketMachineAmount"), QStringLiteral("NormMarketEquipmentAmount"),
                                      QStringLiteral("NormMarketPrimaryMaterialAmount")};
    static const QString kBudget[] = {QStringLiteral("NormBudgetLaborAmount"), QStringLiteral("NormBudgetMaterialAmount"),
                                      QStringLiteral("NormBudgetMachineAmount"), QStringLiteral("NormBudgetEquipmentAmount"),
                                      QStringLiteral("NormBudgetPrimaryMaterialAmount")};
    const QString *names = first && AcHasField(first.get(), onMarket) && first->asBoolean(onMarket) ? kMarket : kBudget;
    base.LaborAmount = normItem->asFloat(names[Labor]);
    base.MaterialAmount = normItem->asFloat(names[Material]);
    base.MachineAmount = normItem->asFloat(names[Machine]);
    // Both fields must exist for either to be read; otherwise the two amounts stay as the caller
    // passed them.
    if (AcHasField(normItem, names[Equipment]) && AcHasField(normItem, names[PrimaryMaterial])) {
        base.EquipmentAmount = normItem->asFloat(names[Equipment]);
        base.PrimaryMaterialAmount = normItem->asFloat(names[PrimaryMaterial]);
    }
}

// Joins three inputs: the matches stored on the item, its base amounts, and a lookup that fetches
// rules by ID through the memo. The lookup is handed on as a callable, so the calculation does not
// need to know where the rules come from.
void TKCE4CalcAddiCostFunc::CalcAddiCostRecs(IKTBModel *model, IKTBRecord *normItem, TKCE4AddiCostRecArray &recs)
{
    TIntf<IKTBTable> rules = ProjectTable(model, QStringLiteral("AddiCostRuleDict"));
    TKCE4AddiCostRuleIDMatchArray matches;
    TKCE4AddiCostUtils::StrToRuleIDMatches(StoredCostText(normItem, QStringLiteral("MatchedAddiCostRuleIDs")),
                                           matches);
    TKCE4AddiCostBaseAmounts base;
    TIntf<IKTBTable> option = ProjectTable(model, QStringLiteral("Option"));
    GetBaseAmounts(base, normItem, option.get());
    // Reads straight from the rule table. False, with the rule left untouched, when there is no
    // table or no record with that ID.
    const auto read = [&rules](int32_t id, TKCE4AddiCostRule &rule) {
        TIntf<IKTBRecord> r = rules ? OwnAC(rules->findByID(id)) : TIntf<IKTBRecord>();
        if (!r)
            return false;
        rule.CostRuleType = r->asInteger(QStringLiteral("CostRuleType"));
        rule.BaseAmountTypeID = r->asInteger(QStringLiteral("BaseAmountTypeID"));
        // The null state is kept beside the number because CalcAddiCostByRule treats a null ratio
        // as the whole base, while a ratio of 0 gives 0.
        rule.RatioIsNull = r->isNull(QStringLiteral("CostRatio"));
        rule.CostRatio = r->asFloat(QStringLiteral("CostRatio"));
        rule.LaborPercent = r->asFloat(QStringLiteral("LaborPercent"));
        rule.MaterialPercent = r->asFloat(QStringLiteral("MaterialPercent"));
        rule.MachinePercent = r->asFloat(QStringLiteral("MachinePercent"));
        return true;
    };
    uint64_t serial = 0, changes = 0;
    // Also false when there is no rule table, in which case read answers every ID with false.
    const bool stamped = TableStamp(rules.get(), serial, changes);
    TKCE4AddiCostRuleMemo &memo = *m_rules;
    const auto ruleOf = [&](int32_t id, TKCE4AddiCostRule &rule) {
        if (!stamped)
            return read(id, rule);
        {
            std::lock_guard<std::mutex> guard(memo.lock);
            // The stamp covers all remembered rules at once, so a changed table drops them all
            // before the lookup.
            if (memo.table != serial || memo.changes != changes) {
                memo.rules.clear();
                memo.table = serial;
                memo.changes = changes;
            }
            const auto known = memo.rules.find(id);
            if (known != memo.rules.end()) {
                rule = known->second.second;
                // May be false: this is then a remembered miss, and the table is not searched
                // again.
                return known->second.first;
            }
        }
        // The lock is released before the record is read, so other threads can use the memo
        // meanwhile.
        const bool found = read(id, rule);
        uint64_t serialAfter = 0, changesAfter = 0;
        if (TableStamp(rules.get(), serialAfter, changesAfter) && changesAfter == changes) {
            std::lock_guard<std::mutex> guard(memo.lock);
            // Another thread may have moved the memo to another stamp during the read; a rule read
            // under this one must not get in among its rules.
            if (memo.table == serial && memo.changes == changes)
                memo.rules.emplace(id, std::make_pair(found, rule));
        }
        return found;
    };
    // The lambda refers to locals of this method, so it must not be used after the method returns.
    CalcAddiCostRecsFrom(matches, base, ruleOf, recs);
}

// --- sum by rule ----------------------------------------------------------------------------

// The eligible norm items of one table in table order, with each item's first amounts of every
// rule its text names. It holds while the table's change stamp stays what it was when built: the
// records it points at are then still the table's, with the same values.
struct TKCE4AddiCostGrouping {
    struct Item {
        // Borrowed from the table, so it may be followed only while the table's stamp is the one
        // noted in the grouping.
        IKTBRecord *record = nullptr;
        bool notReady = false;     // its text is not computed yet
        bool zeroQuantity = false; // its bill item has quantity 0
    };
    struct Amounts {
        // Position in items, through which the sum finds the item's zero-quantity mark.
        int item = 0;
        TKCE4AddiCostRec rec;
    };
    // How long the zero-quantity marks hold beside the items' own stamp.
    enum QuantityMarks { Unknown, WithItems, WhileBillItemsStay };

    // Recursive because reading an item under the lock may evaluate another sum on the same
    // thread, which would block for good on a plain mutex. The busy flag then sends that inner sum
    // to the scan.
    std::recursive_mutex lock;
    bool busy = false; // a read of the items reached a sum again
    bool built = false;
    uint64_t table = 0, changes = 0;
    QString fieldName;
    std::vector<Item> items;
    // Positions in items of those whose text is not computed; the sum checks them before it adds
    // anything.
    std::vector<int> notReady;
    // By rule ID, with the amounts in the order of the items and at most one per item.
    std::unordered_map<int32_t, std::vector<Amounts>> byRule;
    QuantityMarks marks = Unknown;
    // Stamp of the bill-item table, compared only while marks is WhileBillItemsStay.
    uint64_t billTable = 0, billChanges = 0;

    // The stamps may stay as they are, since built and marks decide whether they are looked at.
    void clear()
    {
        built = false;
        marks = Unknown;
        items.clear();
        notReady.clear();
        byRule.clear();
    }
};

namespace {

// Reads what the scan reads of every norm item. Any failure leaves the grouping empty: the scan
// then meets the same failure itself.
bool BuildGrouping(TKCE4AddiCostGrouping &g, IKTBTable *normItems, const QString &fieldName)
{
    // Emptied first, so that an early return leaves no pointers of an older state behind.
    g.clear();
    uint64_t serial = 0, changes = 0;
    if (!TableStamp(normItems, serial, changes))
        return false;
    try {
        TKCE4AddiCostRecArray recs;
        const int n = normItems->recordCount();
        for (int i = 0; i < n; ++i) {
            TIntf<IKTBRecord> record = TIntf<IKTBRecord>::Adopt(normItems->records(i));
            if (!IsAddiCostEligible(record.get()))
                continue;
            const int at = int(g.items.size());
            g.items.push_back({record.get(), false, false});
            // Put aside instead of raising the error here: a sum that skips items of zero quantity
            // may not need this one's text.
            if (record->isInvalid(fieldName)) {
                g.items.back().notReady = true;
                g.notReady.push_back(at);
                continue;
            }
            TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(record->asString(fieldName)), recs);
            for (const TKCE4AddiCostRec &rec : recs) {
                // Items are visited in rising order, so a look at the last entry finds a repeat:
                // if item 2 names rule 4 twice, the second time the last entry already has item 2
                // and nothing is added. FindAddiCostRec takes the first record of a rule too, so
                // both ways of summing agree.
                std::vector<TKCE4AddiCostGrouping::Amounts> &group = g.byRule[rec.RuleID];
                // Only the first amounts of a rule in one text count.
                if (group.empty() || group.back().item != at)
                    group.push_back({at, rec});
            }
        }
    } catch (...) {
        g.clear();
        return false;
    }
    uint64_t serialAfter = 0, changesAfter = 0;
    // Reading the texts may itself change the table. What was gathered may then be out of date, so
    // it is dropped and the caller scans.
    if (!TableStamp(normItems, serialAfter, changesAfter) || changesAfter != changes) {
        g.clear();
        return false;
    }
    g.table = serial;
    g.changes = changes;
    g.fieldName = fieldName;
    g.built = true;
    return true;
}

// Marks the items whose bill item has quantity 0, as the scan skips them. The marks hold with
// the items when no item names a bill item, and while the bill-item table stays the same when
// every named bill item is in it; else they are read again for every sum.
bool MarkZeroQuantities(TKCE4AddiCostGrouping &g, IKTBTable *normItems, int bqField)
{
    // With no item naming a bill item, only a change of the norm items could alter the marks, and
    // GroupedSum rebuilds the grouping when that happens.
    if (g.marks == TKCE4AddiCostGrouping::WithItems)
        return true;
    TIntf<IKTBModel> model = TIntf<IKTBModel>::Adopt(normItems->model());
    TIntf<IKTBTable> billItems = ProjectTable(model.get(), QStringLiteral("FBFX:BQItem"));
    uint64_t billSerial = 0, billChanges = 0;
    const bool billStamp = TableStamp(billItems.get(), billSerial, billChanges);
    // The marks from the last pass still hold, as the bill-item table has neither been replaced
    // nor changed.
    if (g.marks == TKCE4AddiCostGrouping::WhileBillItemsStay && billStamp && billSerial == g.billTable &&
        billChanges == g.billChanges)
        return true;
    // Without a stamp of the bill-item table there is nothing to tell how long the marks hold, so
    // they cannot be kept.
    bool named = false, allInBillItems = billStamp;
    try {
        for (TKCE4AddiCostGrouping::Item &item : g.items) {
            // Clears the mark of an earlier pass, which may have seen another quantity.
            item.zeroQuantity = false;
            if (item.record->isNullOf(bqField))
                continue;
            named = true;
            TIntf<IKTBRecord> bq = RefRecordOf(item.record, bqField);
            // A reference that leads nowhere leaves the item unmarked, as the scan skips only
            // items with a bill item. Its record could turn up later, so these marks are not kept.
            if (!bq) {
                allInBillItems = false;
                continue;
            }
            uint64_t serial = 0, changes = 0;
            TIntf<IKTBTable> table = TableOf(bq.get());
            // A bill item from another table would not be covered by the one stamp that is noted,
            // so its quantity has to be read again for the next sum.
            if (!TableStamp(table.get(), serial, changes) || serial != billSerial)
                allInBillItems = false;
            item.zeroQuantity = isZero(bq->asFloat(QStringLiteral("Quantity")));
        }
    } catch (...) {
        g.clear();
        return false;
    }
    uint64_t serialAfter = 0, changesAfter = 0;
    // Compared with the stamp of the build: if reading the quantities moved it, the record
    // pointers and amounts no longer hold, and the whole grouping is dropped.
    if (!TableStamp(normItems, serialAfter, changesAfter) || changesAfter != g.changes) {
        g.clear();
        return false;
    }
    // Three outcomes: no references, marks as lasting as the items; all references in the stamped
    // table, marks as lasting as that table; anything else, marks for this one sum.
    if (!named)
        g.marks = TKCE4AddiCostGrouping::WithItems;
    else if (allInBillItems) {
        g.marks = TKCE4AddiCostGrouping::WhileBillItemsStay;
        g.billTable = billSerial;
        g.billChanges = billChanges;
    } else
        g.marks = TKCE4AddiCostGrouping::Unknown;
    return true;
}

} // namespace

TKCE4GetAddiCostByRuleIDFunc::TKCE4GetAddiCostByRuleIDFunc() : m_grouping(std::make_shared<TKCE4AddiCostGrouping>()) {}

QString TKCE4GetAddiCostByRuleIDFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "获得由某条规则产生的安装费用");
}

// The last parameter has to be a constant: it is the number of the part to add up.
uint8_t TKCE4GetAddiCostByRuleIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 4)
        return 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t kind = ParamKind(params, i);
        if (kind != ntVariable && kind != ntFunction)
            return 0;
    }
    return ParamKind(params, 3) == ntConst ? 1 : 0;
}

// Finds the rule, then its cost, and lets the cost's "AttachType" choose the range of items to sum
// over. The range may start from a target, which is reached through the master record of the
// field.
void TKCE4GetAddiCostByRuleIDFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TIntf<IKXPNode> ruleArg = ParamNode(params, 0);
    if (ruleArg->isNull()) {
        result->setAsFloat(0.0);
        return;
    }
    const int32_t ruleID = ruleArg->asInteger();
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 1).get());
    TIntf<IKTBRecord> owner = field ? OwnAC(field->record()) : TIntf<IKTBRecord>();
    // Here and at the bare returns below, the result stays as the base class's Execute left it.
    if (!owner)
        return;
    TIntf<IKTBModel> model = ModelOf(owner.get());
    TIntf<IKTBTable> normItems = ProjectTable(model.get(), QStringLiteral("FBFX:NormItem"));
    TIntf<IKTBTable> option = ProjectTable(model.get(), QStringLiteral("Option"));
    TIntf<IKTBRecord> optionRecord = FirstRecord(option.get());
    // Without an option record the value is 0, which in SumForAttachedItem means the target's own
    // items only.
    const int normAddiFee = optionRecord ? TKCE4AddiCostUtils::GetNormAddiFee(optionRecord.get()) : 0;
    TIntf<IKTBTable> rules = ProjectTable(model.get(), QStringLiteral("AddiCostRuleDict"));
    TIntf<IKTBRecord> rule =
        rules ? OwnAC(rules->locate(QStringLiteral("AddiCostRuleID"), QVariant(ruleID))) : TIntf<IKTBRecord>();
    if (!rule || !normItems)
        return;
    // The target is the master record's bill item if it has that field, otherwise its norm item
    // title. With neither field it stays empty, and the sums that depend on it give 0.
    TIntf<IKTBRecord> source = OwnAC(field->masterRecord());
    TIntf<IKTBRecord> target;
    if (source && AcHasField(source.get(), QStringLiteral("BQItemID")))
        target = RefByName(source.get(), QStringLiteral("BQItemID"));
    else if (source && AcHasField(source.get(), QStringLiteral("NormItemTitleID")))
        target = RefByName(source.get(), QStringLiteral("NormItemTitleID"));
    TIntf<IKTBRecord> cost = RefByName(rule.get(), QStringLiteral("AddiCostID"));
    if (!cost)
        return;
    const int part = ParamNode(params, 3)->asInteger();
    try {
        switch (cost->asInteger(QStringLiteral("AttachType"))) {
        case 0:
            result->setAsFloat(SumForAttachedItem(ruleID, part, normAddiFee, normItems.get(), target.get()));
            break;
        case 1: result->setAsFloat(SumForBQItemTitle(ruleID, part, normItems.get(), target.get())); break;
        case 2: result->setAsFloat(SumForAllNormItems(ruleID, part, normItems.get())); break;
        // An unlisted attach type sets no result.
        default: break;
        }
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

// An item whose text does not name the rule gives a record of zeros, so callers can add it without
// a check. When the text names the rule more than once, the first record counts.
TKCE4AddiCostRec TKCE4GetAddiCostByRuleIDFunc::FindAddiCostRec(IKTBRecord *normItem, int32_t ruleID)
{
    TKCE4AddiCostRecArray recs;
    TKCE4AddiCostUtils::StrToAddiCostRecs(StoredCostText(normItem, AddiCostFieldName()), recs);
    for (const TKCE4AddiCostRec &rec : recs)
        if (rec.RuleID == ruleID)
            return rec;
    return TKCE4AddiCostRec{ruleID, 0, 0, 0};
}

// 1 is labor, 2 material and 3 machine; another number leaves the sum as it was. The grouped sum
// and the scans both add through here, so they combine amounts in the same way.
void TKCE4GetAddiCostByRuleIDFunc::AddAddiCostPart(const TKCE4AddiCostRec &rec, int part, double &sum)
{
    switch (part) {
    case 1: sum = heldSum(sum, rec.LaborAmount); break;
    case 2: sum = heldSum(sum, rec.MaterialAmount); break;
    case 3: sum = heldSum(sum, rec.MachineAmount); break;
    default: break;
    }
}

void TKCE4GetAddiCostByRuleIDFunc::AddItem(IKTBRecord *normItem, int32_t ruleID, int part, double &sum)
{
    AddAddiCostPart(FindAddiCostRec(normItem, ruleID), part, sum);
}

// The option value chooses the range: 0 takes the items under the target, 1 takes every eligible
// norm item of the table, and other values give 0. Without a target the sum is 0 even for the
// whole table.
double TKCE4GetAddiCostByRuleIDFunc::SumForAttachedItem(int32_t ruleID, int part, int normAddiFee,
                                                        IKTBTable *normItems, IKTBRecord *target)
{
    double sum = 0;
    if (!target)
        return sum;
    if (normAddiFee == 0) {
        TIntf<IKTBTable> table = TableOf(target);
        // The target is a record of either the bill items or the titles, and its table tells which
        // field of the norm items refers to it.
        const QString key =
            table->fullName() == QLatin1String("FBFX:BQItem") ? QStringLiteral("BQItemID") : QStringLiteral("NormItemTitleID");
        for (const TIntf<IKTBRecord> &item : RecordsWhere(normItems, key, QVariant(target->id())))
            if (IsAddiCostEligible(item.get()))
                AddItem(item.get(), ruleID, part, sum);
    } else if (normAddiFee == 1) {
        // False asks for the scan. GroupedSum writes the sum only when it can no longer answer
        // false, so the scan still starts from 0. Items of zero quantity are not skipped here, in
        // either way of summing.
        if (GroupedSum(ruleID, part, normItems, false, sum))
            return sum;
        for (int i = 0, n = normItems->recordCount(); i < n; ++i) {
            TIntf<IKTBRecord> item = OwnAC(normItems->records(i));
            if (IsAddiCostEligible(item.get()))
                AddItem(item.get(), ruleID, part, sum);
        }
    }
    return sum;
}

double TKCE4GetAddiCostByRuleIDFunc::SumForBQItemTitle(int32_t ruleID, int part, IKTBTable *normItems,
                                                       IKTBRecord *target)
{
    double sum = 0;
    if (!target)
        return sum;
    TIntf<IKTBTable> bqItems = TableOf(target);
    TIntf<IKTBModel> model = OwnAC(normItems->model());
    TIntf<IKTBRecord> option = FirstRecord(ProjectTable(model.get(), QStringLiteral("Option")).get());
    // Under this style the rule is spread over the whole table, so the title plays no part.
    if (option && TKCE4AddiCostUtils::GetBQAddiCostStyle(option.get()) == 2)
        return SumForAllNormItems(ruleID, part, normItems);
    // A norm-item title has no "BQItemTitleID": it has no such sum.
    if (!AcHasField(target, QStringLiteral("BQItemTitleID")))
        return sum;
    TIntf<IKTBRecord> title = RefByName(target, QStringLiteral("BQItemTitleID"));
    if (!title)
        return sum;
    const bool targetHasQuantity = !isZero(target->asFloat(QStringLiteral("Quantity")));
    // Sums over all bill items under the target's title, not the target alone: first the bill
    // items sharing that title, then the norm items of each.
    for (const TIntf<IKTBRecord> &bq : RecordsWhere(bqItems.get(), QStringLiteral("BQItemTitleID"), QVariant(title->id())))
        for (const TIntf<IKTBRecord> &item : RecordsWhere(normItems, QStringLiteral("BQItemID"), QVariant(bq->id())))
            if (targetHasQuantity && IsAddiCostEligible(item.get()))
                AddItem(item.get(), ruleID, part, sum);
    return sum;
}

// Both ways must give the same sum: the grouped one first, and the scan when no grouping can be
// used.
double TKCE4GetAddiCostByRuleIDFunc::SumForAllNormItems(int32_t ruleID, int part, IKTBTable *normItems)
{
    double sum = 0;
    if (GroupedSum(ruleID, part, normItems, true, sum))
        return sum;
    const int bqField = FieldIndexOf(normItems, QStringLiteral("BQItemID"));
    for (int i = 0, n = normItems->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> item = OwnAC(normItems->records(i));
        if (!IsAddiCostEligible(item.get()))
            continue;
        // Without the field no item can be tied to a bill item, and none is skipped. An item that
        // has the field but no bill item is counted as well.
        if (bqField >= 0) {
            TIntf<IKTBRecord> bq = RefRecordOf(item.get(), bqField);
            if (bq && isZero(bq->asFloat(QStringLiteral("Quantity"))))
                continue;
        }
        AddItem(item.get(), ruleID, part, sum);
    }
    return sum;
}

// The scan adds the items in table order and throws at the first one it reaches whose text is not
// computed; an item without the rule adds 0, which leaves any sum as it was. So the sum of the
// rule's group in table order, after the check of the items not ready, is the scan's.
bool TKCE4GetAddiCostByRuleIDFunc::GroupedSum(int32_t ruleID, int part, IKTBTable *normItems, bool skipZeroQuantity,
                                              double &sum)
{
    TKCE4AddiCostGrouping &g = *m_grouping;
    std::lock_guard<std::recursive_mutex> guard(g.lock);
    // Reached again from a read that the outer call is making. The grouping may be half built, so
    // the inner call scans and leaves it alone.
    if (g.busy)
        return false;
    // The destructor clears the flag on every way out, the throw below included; a flag left set
    // would send all later sums to the scan.
    struct Busy {
        bool &flag;
        explicit Busy(bool &f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(g.busy);
    const QString fieldName = AddiCostFieldName();
    uint64_t serial = 0, changes = 0;
    if (!TableStamp(normItems, serial, changes))
        return false;
    // The field name is part of the check because the grouping holds the texts of one field; the
    // same table with another field needs a new build.
    if (!g.built || g.table != serial || g.changes != changes || g.fieldName != fieldName)
        if (!BuildGrouping(g, normItems, fieldName))
            return false;
    // -1 stands both for a sum that does not skip and for a table without the field; no marks are
    // read or used then.
    const int bqField = skipZeroQuantity ? FieldIndexOf(normItems, QStringLiteral("BQItemID")) : -1;
    if (bqField >= 0 && !MarkZeroQuantities(g, normItems, bqField))
        return false;
    const bool marked = bqField >= 0;
    // Throws whatever the rule is, since a text not yet computed might name it. An item of zero
    // quantity is excused when marks are in use, just as the scan passes over it before reading
    // its text.
    for (int at : g.notReady)
        if (!marked || !g.items[size_t(at)].zeroQuantity)
            throw EKCE4InputNotReady();
    sum = 0;
    // A rule that no text names has no group, and the sum stays 0.
    const auto group = g.byRule.find(ruleID);
    if (group != g.byRule.end())
        for (const TKCE4AddiCostGrouping::Amounts &a : group->second)
            if (!marked || !g.items[size_t(a.item)].zeroQuantity)
                AddAddiCostPart(a.rec, part, sum);
    return true;
}
