#pragma once
// Functions of railway works: whether one title is an ancestor of another, and a list of title
// codes reduced to its top-most titles.
#include "framework/kce4basecustomfunctions.h"
#include "functions/kce4grossratefunctions.h"
#include "functions/kce4lmmusagefunctions.h"

#include <QString>
#include <QStringList>

struct IKTBRecord;

class TKCE4IsTitleAncestor : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4IsTitleAncestor"); }
    QString GetName() override { return QStringLiteral("KCE4IsTitleAncestor"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtBoolean; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The transport charge of a material by its vehicle's formula, with the resource's parameter
// values put in for the formula's names.
class TKPV4CalcTrafficRate : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKPV4CalcTrafficRate"); }
    QString GetName() override { return QStringLiteral("KPV4CalcTrafficRate"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    // Only the resource argument is calculated.
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The gross-rate detail with the row's fee-style item; rows estimated by their own amount keep
// that amount alone under ID 1.
class TKPV4GrossRateDetailFunc : public TKCE4GrossRateDetailFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKPV4GrossRateDetailFunc"); }
    QString GetName() override { return QStringLiteral("KPV4GrossRateDetail"); }
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Usage amounts with the railway transport, weight, main-material and coded-labour items.
class TKPV4LMMUsageAmountFunc : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKPV4LMMUsageAmountFunc"); }
    QString GetName() override { return QStringLiteral("KPV4LMMUsageAmount"); }
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

class TKPV4TitleCodeList : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKPV4TitleCodeList"); }
    QString GetName() override { return QStringLiteral("KPV4TitleCodeList"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// True when the record with that ID is the title itself or one of its parents through "PID".
// A parent chain that comes back to a title it passed stops there.
bool KCE4IsTitleAncestorOf(int32_t id, IKTBRecord *title);
// A plain decimal number, optionally signed and with an exponent: what a parameter value may be
// before it is put into a formula.
bool KCE4IsPlainNumber(const QString &text);
// Comma-separated items, double quotes around an item that holds a comma or a space.
QStringList KCE4SplitDelimited(const QString &text);
QString KCE4JoinDelimited(const QStringList &items);
