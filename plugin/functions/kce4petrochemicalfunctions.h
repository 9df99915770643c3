#pragma once
// Functions of petroleum and petrochemical works: a total price that takes chosen codes from the
// unit price times a converted quantity, and the fixed-point iteration of an amount that is a
// rate of itself plus a base.
#include "framework/kce4basecustomfunctions.h"
#include "functions/kce4normitemfunctions.h"

#include <QString>

class TKCE4NormAmountFuncForSYSH : public TKCE4NormAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormAmountFuncForSYSH"); }
    QString GetName() override { return QStringLiteral("KCE4NormAmountArrayForSYSH"); }
    QString GetDescription() override;
    void AfterCalcAmount(IKTBRecord *normItem, TKCE4NormPriceInfo &priceInfo) override;
};

// Whether the calculation style takes that code from the unit price.
bool KCE4SYSHStyleTakes(int style, int32_t code);

class TKCE4CycleCalc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CycleCalc"); }
    QString GetName() override { return QStringLiteral("KCE4CycleCalc"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// x = rate * (base + x) by at most n steps, stopping once the signed step is below tol.
double KCE4CycleValue(double base, double rate, int n, double tol);
