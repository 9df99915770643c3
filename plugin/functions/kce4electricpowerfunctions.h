#pragma once
// Functions of electric-power projects: the sum of one cost ID over a list of cost detail texts,
// and usage amounts with the weight, transport, insurance, large-equipment and storage items of
// equipment lines.
#include "framework/kce4basecustomfunctions.h"
#include "functions/kce4grossratefunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "model/kce4scratchengine.h"

#include <QString>

// Shares its name with the region-independent function; the list-typed second argument tells
// them apart.
class TKEZ9BidCostByIDFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKEZ9BidCostByIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4BidCostByID"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The level of the nearest title, from the given one up through its parents, whose description
// is the given text; -1 when none is.
class TKEZ9GetNormItemTitleLevel : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKEZ9GetNormItemTitleLevel"); }
    QString GetName() override { return QStringLiteral("KCE4GetNormItemTitleLevel"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtInteger; }
    // A title-ID variable, a constant description and a record of the model.
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKEZ9LMMUsageAmountFunc : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKEZ9LMMUsageAmountFunc"); }
    QString GetName() override { return QStringLiteral("KEZ9LMMUsageAmount"); }
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

// The gross amount detail of a norm-item title over its section summary template.
class TKEZ9NormItemTitleGrossAmountDetail : public TKCE4GrossRateDetailFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKEZ9NormItemTitleGrossAmountDetail"); }
    QString GetName() override { return QStringLiteral("KCE4GrossAmountDetail"); }
    QString GetDescription() override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

private:
    TKCE4OnceLog m_failures;
};
