#pragma once
// The hash code text of a norm item's composition: equal resources in equal quantities at equal
// prices give equal codes. Regional variants replace CalcHashText only.
#include "framework/kce4basecustomfunctions.h"

struct IKTBRecord;

class TKCE4CalcNormItemHashCodeFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcNormItemHashCodeFunc"); }
    QString GetName() override { return QStringLiteral("CalcNormItemHashCode"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    virtual void CalcHashText(IKTBRecord *normItem, QString &text);
};

class TKCE4CalcNormItemHashCodeFunc2 : public TKCE4CalcNormItemHashCodeFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcNormItemHashCodeFunc2"); }
    QString GetName() override { return QStringLiteral("KCE4CalcNormItemHashCode"); }
};

// "VATModel" of the BusinessDB option properties, 0 when absent.
int GetVATModel(IKTBRecord *record);
// The hash text with the rate field the VAT model chooses; either callback may be empty.
void CalcNormItemHash(IKTBRecord *normItem, QString &text, const std::function<void(IKTBRecord *, double &)> &usage,
                      const std::function<void(const QByteArray &, QByteArray &)> &code);
