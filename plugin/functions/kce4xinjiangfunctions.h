#pragma once
// Xinjiang pricing: the special amounts of one LMM line that the fee rules need besides the
// ordinary usage amounts (man-days, labour rate differences, mix-resource balances, owner-supplied
// and main-material amounts, balances, and resources outside the norm databases), chosen by the
// project's estimate type.
#include "framework/kce4basecustomfunctions.h"
#include "model/kce4modelutils.h"

struct IKTBRecord;

class TKCE4XinJiangLMMSpecialAmountFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4XinJiangLMMSpecialAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMSpecialAmount"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The non-zero special amounts of the line, in code order.
void CalcXinjiangSpecialAmounts(IKTBRecord *detail, TCostItemArr &items);
