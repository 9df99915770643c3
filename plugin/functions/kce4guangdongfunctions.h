#pragma once
// Guangdong and Shenzhen pricing: budget and market totals over cost types 1, 2, 3 and 6, the
// Guangdong owner-supplied amounts, installation costs summed by category, the equipment
// purchase detail over a scratch model of its own, the high-rise increase fee and the scaffold
// fee.
#include "functions/kce4normitemfunctions.h"
#include "model/kce4modelutils.h"
#include "model/kce4scratchengine.h"

#include <functional>
#include <vector>

struct IKTBRecord;
struct IKTBTable;

// 100 := 101 + 102 + 103 + 106 and 200 := 201 + 202 + 203 + 206.
void GuangdongTotals(TKCE4NormPriceInfo &priceInfo);

// The stored add-cost texts merged into one buffer sorted by rule, equal rules summed; a text
// shorter than one record adds nothing. The texts are read, never written.
void MergeStoredAddiCosts(const std::vector<QByteArray> &texts, TKCE4AddiCostRecArray &merged);
// The merged records' amounts summed per category (categoryOf gives -1 for a rule it does not
// know), ascending by category; rule -1 is left out.
void SumAddiCostsByCategory(const TKCE4AddiCostRecArray &merged, const std::function<int32_t(int32_t)> &categoryOf,
                            TCostItemArr &items);

class TKCE4NormRateForGuangDongFunc : public TKCE4NormRateExFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormRateForGuangDongFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayForGuangDong"); }
    QString GetDescription() override;
    void AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details, const TKCE4Records &partials,
                       const TKCE4Records &children, bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo) override;
};

class TKCE4NormAmountForGuangdongFunc : public TKCE4NormAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormAmountForGuangdongFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormAmountArrayForGuangdong"); }
    QString GetDescription() override;
    TKCE4NormRateFunc *CreateRateFunc() override;
    void AfterCalcAmount(IKTBRecord *normItem, TKCE4NormPriceInfo &priceInfo) override;
    void AfterAddDetailSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *detail, int resIDIdx,
                                     int usageAmountArrayIdx, int costTypeIdx, double quantity) override;
};

class TKCE4NormRateForShenzhenFunc : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormRateForShenzhenFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayForShenzhen"); }
    QString GetDescription() override;
    void AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details, const TKCE4Records &partials,
                       const TKCE4Records &children, bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo) override;
};

class TKCE4NormAmountForShenzhenFunc : public TKCE4NormAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormAmountForShenzhenFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormAmountArrayForShenzhen"); }
    QString GetDescription() override;
    TKCE4NormRateFunc *CreateRateFunc() override;
};

class TKCE4AddiCostSumValueByCostIDFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4AddiCostSumValueByCostIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4AddiCostSumValueByCostID"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    // A field of the model, then a list of stored add-cost texts.
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4EquipmentDetailFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4EquipmentDetailFunc"); }
    QString GetName() override { return QStringLiteral("KCE4EquipmentRateDetailArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    // A text variable, then variables or function calls (the second a field of the equipment's
    // norm item).
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    // The template evaluated for the record in a scratch model of its own, as a cost-item text.
    static QString CalcEquipmentDetail(IKTBTable *tpl, IKTBRecord *record, int precision);

private:
    TKCE4OnceLog m_log;
};

class TKCE4CalcHighIncreaseFeeFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcHighIncreaseFeeFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcHighIncreaseFee"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    // A variable (a field of the model), then a function call.
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4ScaffoldFeeForGuangDongFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ScaffoldFeeForGuangDongFunc"); }
    QString GetName() override { return QStringLiteral("KCE4ScaffoldFeeForGuangDong"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t, IKXPNodeList *) override { return 1; }
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
