#pragma once
// The functions that price a norm item from its LMM lines, its PartialOSM records and its child
// norm items: the unit price, the content amount and the total, with their composite-material
// forms. Regional variants derive from these classes and replace the hooks, which keep their
// order. Every figure set lives in info objects of one call.
#include "framework/kce4basecustomfunctions.h"
#include "model/kce4normpriceinfo.h"
#include "model/kce4recordaccess.h"

struct IKTBRecord;

// The steps all five functions share: the first argument's field gives the norm item; the
// result is always a text.
class TKCE4NormItemFuncBase : public TKCE4CustomFunc {
public:
    uint8_t GetResultType() override { return edtString; }
    // One argument or more, the first an integer or an integer field.
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    virtual std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText);
    std::unique_ptr<TKCE4NormPriceInfo> CreateBeiJing4606PriceInfo(const QByteArray &arrayText);
    // The Beijing info when the norm item's model asks for it, else CreatePriceInfo.
    std::unique_ptr<TKCE4NormPriceInfo> PriceInfoOf(IKTBRecord *normItem, const QByteArray &arrayText);

protected:
    // The function's own figures of the norm item, as the text to return; false when a figure it
    // starts from is not computed yet (the result is then invalid, and computed again later).
    virtual bool Calculate(IKTBRecord *normItem, QByteArray &text) = 0;
};

class TKCE4NormRateFunc : public TKCE4NormItemFuncBase {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormRateFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArray"); }
    QString GetDescription() override;

    // Hooks, in their order.
    virtual std::unique_ptr<TKCE4LMMUsageInfo> CreateUsageInfo(IKTBRecord *detail, int usageIdx,
                                                              int usageAmountArrayIdx, int resIDIdx,
                                                              int costTypeIdx, int unitIdx);
    virtual void AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details, const TKCE4Records &partials,
                               const TKCE4Records &children, bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo);
    virtual void AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo,
                                bool estiByMarketRate);
    virtual void AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM, bool byMarket);
    virtual void AddManDays(TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo, IKTBRecord *detail);

    // The unit figures of the norm item from its lines, PartialOSM records and children, rounded
    // and totalled; locked lines left out when asked. False when a line's amounts are not
    // computed yet.
    bool CalcPriceInfo(IKTBRecord *normItem, TKCE4NormPriceInfo &priceInfo, bool excludeLocked);

protected:
    bool Calculate(IKTBRecord *normItem, QByteArray &text) override;
};

class TKCE4NormUsageAmountFunc : public TKCE4NormItemFuncBase {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormUsageAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormUsageAmountArray"); }
    QString GetDescription() override;

protected:
    bool Calculate(IKTBRecord *normItem, QByteArray &text) override;
};

class TKCE4NormAmountFunc : public TKCE4NormItemFuncBase {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormAmountArray"); }
    QString GetDescription() override;

    // Hooks after CreatePriceInfo, in their order.
    virtual void ResetSupplyAmounts(TKCE4NormPriceInfo &priceInfo);
    virtual void AddDetailSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *detail, int resIDIdx,
                                        int usageAmountArrayIdx, int costTypeIdx, double quantity);
    virtual void AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM, bool byMarket);
    virtual void AddChildExtra(TKCE4NormPriceInfo &priceInfo, TKCE4NormPriceInfo &childInfo, double quantity);
    virtual void CalcLockedAmounts(IKTBRecord *normItem, const TKCE4Records &locked, TKCE4NormPriceInfo &priceInfo);
    // A new object with count 0.
    virtual TKCE4NormRateFunc *CreateRateFunc();
    virtual void AfterCalcAmount(IKTBRecord *normItem, TKCE4NormPriceInfo &priceInfo);
    virtual void AfterAddDetailSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *detail, int resIDIdx,
                                             int usageAmountArrayIdx, int costTypeIdx, double quantity);

    void CalcSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *normItem, bool excludeLocked);
    bool GetLockedDetails(IKTBRecord *normItem, TKCE4Records &details);
    void AddChildSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *child, double quantity);

protected:
    bool Calculate(IKTBRecord *normItem, QByteArray &text) override;
};

class TKCE4NormRateExFunc : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormRateExFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayEx"); }
    QString GetDescription() override;

    std::unique_ptr<TKCE4LMMUsageInfo> CreateUsageInfo(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx,
                                                      int resIDIdx, int costTypeIdx, int unitIdx) override;
    void AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo,
                        bool estiByMarketRate) override;
    void AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM, bool byMarket) override;
    void AddManDays(TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo, IKTBRecord *detail) override;
};

class TKCE4NormAmountExFunc : public TKCE4NormAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormAmountExFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormAmountArrayEx"); }
    QString GetDescription() override;

    void AddDetailSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *detail, int resIDIdx,
                                int usageAmountArrayIdx, int costTypeIdx, double quantity) override;
    void AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM, bool byMarket) override;
    TKCE4NormRateFunc *CreateRateFunc() override;
    void CalcLockedAmounts(IKTBRecord *normItem, const TKCE4Records &locked, TKCE4NormPriceInfo &priceInfo) override;
};

// Raises a clear error when the norm item's chain of parents through "PID" comes back to a
// record it has passed: a cycle would make the children's figures depend on themselves.
void CheckNormItemParents(IKTBRecord *normItem);
