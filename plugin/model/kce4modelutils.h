#pragma once
// What many pricing functions need besides the expression framework: readers of project
// options and precision settings, the plug-in's decimal rounding, and the packed record arrays
// (cost items, additional-cost records and rule matches) that functions hand to each other as
// raw image texts in model fields.
#include "vasto/vastointf.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;
struct IKTBField;

// Element layouts of the raw image texts: little-endian integers, IEEE doubles, no header.
struct TCostItem {
    int32_t ID;
    double Value;
};
constexpr int kCostItemSize = 12;
using TCostItemArr = std::vector<TCostItem>;

struct TKCE4AddiCostRec {
    int32_t RuleID;
    double LaborAmount;
    double MaterialAmount;
    double MachineAmount;
};
constexpr int kAddiCostRecSize = 32;
using TKCE4AddiCostRecArray = std::vector<TKCE4AddiCostRec>;

struct TKCE4AddiCostRuleIDMatch {
    int32_t AddiCostID;
    int32_t Priority;
    int32_t RuleID; // -1 when no rule matched
    bool Selected;
};
constexpr int kAddiCostRuleIDMatchSize = 16;
using TKCE4AddiCostRuleIDMatchArray = std::vector<TKCE4AddiCostRuleIDMatch>;

// The record's field of that name, or none when its table has no such field (the engine's own
// findField raises for a missing name).
TIntf<IKTBField> FindRecordField(IKTBRecord *record, const QString &name);
// The named field of record 0 of the table when the table exists, has exactly one record and
// has the field; else none.
TIntf<IKTBField> FindSingleRowField(IKTBModel *model, const QString &databaseName, const QString &tableName,
                                    const QString &fieldName);
uint8_t GetEstiType(IKTBModel *model);
// Requires the project database's Option table and its first record.
uint8_t GetGrossRateCalcStyle(IKTBModel *model);
// A model parameter's integer value, or the default when the model has no such parameter; a
// text that is no integer raises the conversion error.
int GetModelParamInt(IKTBModel *model, const QString &name, int defaultValue);
int GetGrossRatePrecision(IKTBModel *model);
int GetGrossAmountPrecision(IKTBModel *model);
int GetUsagePrecision(IKTBModel *model);
int GetNormQuantityPrecision(IKTBModel *model);
bool IsCodedNormItemWithoutDBID(IKTBRecord *normItem);
int SectionScopeWidth(int n);
// Rounds half away from zero, decided by the one digit after the last kept one.
// Digits below 0 count as 0; above 8 the value is rounded on its shortest decimal text.
double RoundValue(int digits, double epsilon, double value);
// The value rounded half away from zero to the given decimals of the shortest decimal text that
// reads back as it (the figure as written or calculated); digits 0 or more.
double RoundShortestDecimal(double value, int digits);
// The same figure as a text with exactly that many decimals ("-" only before a figure that is
// not zero); empty for infinities and NaN.
std::string RoundShortestDecimalText(double value, int digits);
// A digits argument given as a real: halves to even, kept within a range every rounding
// accepts (a count beyond it rounds nothing away anyway).
int DigitsArgument(double value);

class TKCE4AddiCostUtils {
public:
    static int GetBQAddiCostStyle(IKTBRecord *option);
    static int GetNormAddiFee(IKTBRecord *option);
    static bool AddiCostTypeIs2(IKTBRecord *record);
    // A piece of the comma list that is no number raises the conversion error.
    static bool InSectionScope(int section, const QByteArray &scope);
    // Appends the trade's add-cost records that apply to the norm item, in the index's order.
    static void CollectTradeAddiCosts(IKTBTable *tradeAddiCosts, IKTBTable *option, IKTBRecord *normItem,
                                      std::vector<TIntf<IKTBRecord>> &list, bool loadAddiCostRule);
    static QByteArray AddiCostRecsToStr(const TKCE4AddiCostRecArray &recs);
    static QByteArray RuleIDMatchesToStr(const TKCE4AddiCostRuleIDMatchArray &matches);
    static void StrToRuleIDMatches(const QByteArray &text, TKCE4AddiCostRuleIDMatchArray &matches);
    // The records copied out of the text (length div 32 of them); returns their count.
    static int StrToAddiCostRecs(const QByteArray &text, TKCE4AddiCostRecArray &recs);
    // Both sides sorted by RuleID: equal keys add their amounts, new keys are inserted in order.
    static void MergeAddiCostRecs(TKCE4AddiCostRecArray &buffer, const TKCE4AddiCostRec *add, int addCount);
    static void SortAddiCostRecs(TKCE4AddiCostRecArray &recs);
};

class TKCE4CostItemArrayUtils {
public:
    // length div 12 elements; a trailing remainder is ignored.
    static void StrToCostItems(const QByteArray &text, TCostItemArr &items);
    static QByteArray CostItemsToStr(const TCostItemArr &items);
    static QByteArray CostItemBufferToStr(const TCostItem *items, int count);
    static void MergeCostItems(const TCostItemArr &a, const TCostItemArr &b, TCostItemArr &result);
    static void MergeCostItemsInto(TCostItemArr &buffer, const TCostItem *add, int addCount);
    static int IndexOfCostItem(const TCostItemArr &items, int32_t id);
    static int IndexOfCostItemIn(const TCostItem *items, int count, int32_t id);
    static bool TryGetCostItemValue(const TCostItemArr &items, int32_t id, double &value);
    static void RoundCostItems(const TCostItemArr &items, int digits, TCostItemArr &result);
};

class TKCE4ModelStrUtils {
public:
    static QByteArray IntArrayToStr(const std::vector<int32_t> &values, const QByteArray &separator);
    // A piece that is no integer raises the conversion error.
    static void StrToIntArray(const QByteArray &text, const QByteArray &separator, std::vector<int32_t> &values);
    static int IndexOfSortedInt(int32_t value, const std::vector<int32_t> &values);
};

// Cost-item texts travel as QString through the lossless GBK codec, byte for byte.
QByteArray CostTextBytes(const QString &text);
QString CostTextString(const QByteArray &bytes);
