#pragma once
// The figure sets a norm item and one of its LMM lines are priced in while a function builds
// them: price codes of a norm item, usage codes of a line, with their cost-item text forms.
// Every object belongs to one function evaluation; none outlives a call.
#include "model/kce4modelutils.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct IKTBModel;
struct IKTBRecord;

using TKCE4Codes = std::vector<int32_t>;

// One double per price code; all 0 when new.
class TKCE4NormPriceInfo {
public:
    virtual ~TKCE4NormPriceInfo() = default;

    // The class's code list, ascending; subclasses append theirs.
    virtual void GetCodes(TKCE4Codes &codes) const;
    // The figure of that code, or null when the class has no such code.
    virtual double *ValuePtr(int32_t code);
    // Reads a cost-item text: known codes are stored (a later item of a code wins), others dropped.
    virtual void Load(const QByteArray &arrayText);
    // The nonzero figures, rounded: 901 and 400 by usageDigits, 802 by provisionalDigits, 401-405 by
    // balanceDigits, every other code by rateDigits. A figure that rounds to 0 is still written.
    virtual void ToCostItems(int rateDigits, int usageDigits, int provisionalDigits, int balanceDigits,
                             TCostItemArr &items) const;
    // Adds the other's figures code by code, over every code of this object's class; a code the
    // other does not have adds nothing.
    virtual void Add(TKCE4NormPriceInfo &other);
    virtual void Scale(double factor);

    QByteArray ToText(int rateDigits, int usageDigits, int provisionalDigits, int balanceDigits) const;
    double Value(int32_t code) const;
    void SetFigure(int32_t code, double value);

    // A new object of class T filled from the text.
    template <class T>
    static std::unique_ptr<TKCE4NormPriceInfo> Create(const QByteArray &arrayText)
    {
        std::unique_ptr<TKCE4NormPriceInfo> info(new T);
        info->Load(arrayText);
        return info;
    }

    static constexpr int kFieldCount = 60;

protected:
    double m_fields[kFieldCount] = {};
};

// Rounds each figure to 2 decimals before it is multiplied.
class TKCE4NormPriceInfoForBeiJing4606 : public TKCE4NormPriceInfo {
public:
    void Scale(double factor) override;
};

// The amounts of one LMM line by usage code, with its usage and its resource's cost type and unit.
class TKCE4LMMUsageInfo {
public:
    virtual ~TKCE4LMMUsageInfo() = default;

    // Stores the item's value under its code; an unknown code is ignored.
    virtual void SetValue(const TCostItem &item);
    // Fills the object from an LMMDetail record: positions of "Usage", "UsageAmountArray" and
    // "ResID" in the line's schema, of "CostTypeID" and "Unit" in the resource's. A line whose
    // resource reference leads nowhere raises; the callers skip such lines before. A line whose
    // amounts are not computed yet raises EKCE4InputNotReady.
    void Load(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx, int resIDIdx, int costTypeIdx, int unitIdx);
    // The same, answering false where Load raises for amounts not computed yet.
    bool LoadIfReady(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx, int resIDIdx, int costTypeIdx,
                     int unitIdx);
    virtual void GetCodes(TKCE4Codes &codes) const;
    // The figure of a code, 0 for one the class does not know.
    virtual double Value(int32_t code) const;

    // None when the line's amounts are not computed yet.
    template <class T>
    static std::unique_ptr<TKCE4LMMUsageInfo> Create(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx,
                                                     int resIDIdx, int costTypeIdx, int unitIdx)
    {
        std::unique_ptr<TKCE4LMMUsageInfo> info(new T);
        if (!info->LoadIfReady(detail, usageIdx, usageAmountArrayIdx, resIDIdx, costTypeIdx, unitIdx))
            return nullptr;
        return info;
    }

    double Usage = 0.0;
    int32_t CostTypeID = 0;
    QString Unit;

protected:
    static constexpr int kBaseCodeCount = 14;
    double m_values[kBaseCodeCount] = {};
};

// The composite-rate codes besides the base ones: 101-106, 201-206, 401-405, 601-605, 1001-1005.
class TKCE4LMMUsageInfoEx : public TKCE4LMMUsageInfo {
public:
    void SetValue(const TCostItem &item) override;
    void GetCodes(TKCE4Codes &codes) const override;
    double Value(int32_t code) const override;

private:
    static int SlotOf(int32_t code);
    double m_composite[27] = {};
};

// Precision settings of the norm-item figures, read from the model of the norm item's table.
int GetNormUsagePrecision(IKTBRecord *normItem);
int GetNormRatePrecision(IKTBRecord *normItem);
int GetNormAmountPrecision(IKTBRecord *normItem);
int GetProvisionalRatePrecision(IKTBRecord *normItem);
int GetBalanceRatePrecision(IKTBRecord *normItem);
int GetUsageAmountPrecision(IKTBRecord *normItem);

// True unless BusinessDB's "CompatibleOption" has a field "BalanceIncludePE" whose first record says false.
bool BalanceIncludesPE(IKTBModel *model);
// BusinessDB's Option properties: "Region" is "北京" and "IsUpdateFrom4606" is true. False when
// either property, or the property table itself, is missing.
bool IsBeiJingFrom4606(IKTBModel *model);
