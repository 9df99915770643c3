#pragma once
// Sums of one gross-rate type over the detail tables of the project's trade summary: over every
// trade, or for one summary row.
#include "framework/kce4basecustomfunctions.h"

struct IKTBTable;

class TKCE4SumTradeAmountFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4SumTradeAmountFunc"); }
    QString GetName() override { return QStringLiteral("KCE4SumTradeAmount"); }
    QString GetDescription() override { return GetName(); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    virtual void SumTradeAmounts(IKXPNodeList *params, IKXPData *result, IKTBTable *summary);
    // The "Amount" values of the detail records of that gross-rate type; empty amounts skipped.
    static double SumDetailAmount(IKTBTable *detail, int typeID);
};

class TKCE4SumTradeAmountFuncEx : public TKCE4SumTradeAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4SumTradeAmountFuncEx"); }
    QString GetName() override { return QStringLiteral("KCE4SumTradeAmountEx"); }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void SumTradeAmounts(IKXPNodeList *params, IKXPData *result, IKTBTable *summary) override;
};
