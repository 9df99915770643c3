#pragma once
// The amounts of one LMM line by usage code, from its usage and its resource's rates, and the
// composite-material form by the resource's composite rates; and the resource quantities summed
// per key.
#include "framework/kce4basecustomfunctions.h"
#include "model/kce4modelutils.h"

struct IKTBRecord;

class TKCE4LMMUsageAmountFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmount"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    // One argument or more, the first an integer or an integer field.
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    // Hooks, in their order.
    // The 400 item when the line's usage and the resource's "Balance" are both nonzero.
    virtual bool CalcBalanceItem(IKTBRecord *detail, IKTBRecord *resource, int digits, int marketBaseQuantityIdx,
                                 int usageIdx, int balanceIdx, TCostItem &item);
    virtual void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                                TCostItemArr &items);

protected:
    // The line's items; the resource is the record its "ResID" references.
    virtual void CalcItems(IKTBRecord *detail, IKTBRecord *resource, TCostItemArr &items);
};

class TKCE4LMMUsageAmountExFunc : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountExFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountEx"); }
    QString GetDescription() override;

protected:
    void CalcItems(IKTBRecord *detail, IKTBRecord *resource, TCostItemArr &items) override;
};

class TKCE4ResQuantityDetailFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ResQuantityDetailFunc"); }
    QString GetName() override { return QStringLiteral("KCE4ResQuantityDetail"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    // Values (a float field list), digits (an integer), keys (an integer field list).
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    // Runs once the framework's screening let the arguments pass.
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Sums the values per key over the first min(count) items, sorted by key, each sum rounded.
void SumQuantitiesByKey(const std::vector<double> &values, const std::vector<int32_t> &keys, int digits,
                        TCostItemArr &items);
