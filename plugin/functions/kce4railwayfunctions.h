#pragma once
// Functions of railway works: whether one title is an ancestor of another, and a list of title
// codes reduced to its top-most titles.
#include "framework/kce4basecustomfunctions.h"
#include "functions/kce4grossratefunctions.h"
#include "functions/kce4lmmusagefunctions.h"
#include "functions/kce4normitemfunctions.h"
#include "model/kce4normpriceinfo.h"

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

// Railway codes 10001-10005 (transport by weight, weight, main materials, coded labour, transport
// by percentage) carried beside the base codes of a unit or total price.
class TKPV4NormPriceInfo : public TKCE4NormPriceInfo {
public:
    void GetCodes(TKCE4Codes &codes) const override;
    double *ValuePtr(int32_t code) override;
    // The weight is always written to 3 decimals, whatever the rate precision.
    void ToCostItems(int rateDigits, int usageDigits, int provisionalDigits, int balanceDigits,
                     TCostItemArr &items) const override;

private:
    double m_railway[5] = {};
};

class TKPV4LMMUsageInfo : public TKCE4LMMUsageInfo {
public:
    void SetValue(const TCostItem &item) override;
    void GetCodes(TKCE4Codes &codes) const override;
    double Value(int32_t code) const override;

private:
    double m_railway[5] = {};
};

class TKPV4NormRateFunc : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKPV4NormRateFunc"); }
    QString GetName() override { return QStringLiteral("KPV4NormRateArray"); }
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
    std::unique_ptr<TKCE4LMMUsageInfo> CreateUsageInfo(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx,
                                                      int resIDIdx, int costTypeIdx, int unitIdx) override;
    void AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo,
                        bool estiByMarketRate) override;
};

// The total price with transport and weight taken again from the item's own lines and quantities.
class TKPV4NormAmountFunc : public TKCE4NormAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKPV4NormAmountFunc"); }
    QString GetName() override { return QStringLiteral("KPV4NormAmountArray"); }
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
    TKCE4NormRateFunc *CreateRateFunc() override;
    void AfterCalcAmount(IKTBRecord *normItem, TKCE4NormPriceInfo &priceInfo) override;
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
