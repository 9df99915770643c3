#pragma once
// Metro works: unit and total prices whose totals count cost types 6 and 7.
#include "functions/kce4normitemfunctions.h"
#include "functions/kce4normitemhashfunctions.h"
#include "shared/kwrz1normitemhashutils.h"

// The norm hash of the metro norm database leaves resource prices out.
class TKCE4DitieNormHashUtils : public TKCE4NormHashUtils {
public:
    void OnLMMDetailEntity(IKTBRecord *detail, TLMMDetailEntity *entity) override;
};

class TKCE4DitieCalcNormItemHashCodeFunc : public TKCE4CalcNormItemHashCodeFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4DitieCalcNormItemHashCodeFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcNormItemHashCodeForDitie"); }

protected:
    void CalcHashText(IKTBRecord *normItem, QString &text) override;
};

class TKCE4DitieNormRateFunc : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4DitieNormRateFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayForDitie"); }
    QString GetDescription() override;
    void AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details, const TKCE4Records &partials,
                       const TKCE4Records &children, bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo) override;
};

// Its own totals stay the base's; only the unit prices of locked lines follow the metro rule.
class TKCE4DitieNormAmountFunc : public TKCE4NormAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4DitieNormAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4NormAmountArrayForDitie"); }
    QString GetDescription() override;
    TKCE4NormRateFunc *CreateRateFunc() override;
};
