#pragma once
// Shanghai rules: a norm-item hash in which resource codes are cut at a slash, and a bid-node
// cost detail that counts the node's own cost list besides its children's details.
#include "functions/kce4bidcostfunctions.h"
#include "functions/kce4normitemhashfunctions.h"

#include <QByteArray>

// The code before its first "/", the whole code without one.
QByteArray CutAtSlash(const QByteArray &code);

class TKCE4CalcNormItemHashCodeFunc3 : public TKCE4CalcNormItemHashCodeFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CalcNormItemHashCodeFunc3"); }
    QString GetName() override { return QStringLiteral("CalcNormItemHashCodeWithDelimiter"); }
    void CalcHashText(IKTBRecord *normItem, QString &text) override;
};

class TKCE4BidCostDetailFuncForShanghai : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4BidCostDetailFuncForShanghai"); }
    QString GetName() override { return QStringLiteral("KCE4BidCostDetailForShanghai"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    // A call returning a string (only for the dependency) and the node's cost-list field.
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
