#pragma once
// Tianjin pricing: the amount a supplementary item takes from a norm item's resources (labour
// and machine man-day conversions, and a labour-adjustment mode), a norm-item hash that takes
// the entered usage of unmarked-up lines, and the banded safety and civilized-construction fee
// with the base of that fee from the organized-measure item.
#include "functions/kce4normitemhashfunctions.h"

struct IKTBModel;

// The Boolean model state the hash's usage hook reads: the model is read-only. Entered usages
// replace the computed ones only in a model open for editing.
bool ModelStateFlag(IKTBModel *model);

class TKCE4TianjinLMMSupplementFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4TianjinLMMSupplementFunc"); }
    QString GetName() override { return QStringLiteral("KCE4LMMSupplement"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4TianjinCalcNormItemHashCodeWithFunc : public TKCE4CalcNormItemHashCodeFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4TianjinCalcNormItemHashCodeWithFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CalcNormItemHashCodeWithSupplement"); }
    void CalcHashText(IKTBRecord *normItem, QString &text) override;
};

class TKCE4SumKeyHSEValueArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4SumKeyHSEValueArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4SUMKeyHSEValueArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4SumKeyHSEValueArrayFunc_2 : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4SumKeyHSEValueArrayFunc_2"); }
    QString GetName() override { return QStringLiteral("KCE4SUMKeyHSEValueArray_2"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *) override { return count >= 1 ? 1 : 0; }
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The banded fee of one amount: nothing below Low, the rate on the part above Low up to High,
// capped at High; Low and High in ten-thousands, the rate in percent.
double BandedHSEValue(double value, double low, double high, double rate);
