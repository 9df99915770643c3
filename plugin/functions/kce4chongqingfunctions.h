#pragma once
// Chongqing pricing: a line's labour amount and the labour part and the whole of its machine
// amount at the resources' adjusted budget rates (11000, 11001, 11002), carried into the norm
// item's unit price, and a sum of products whose zero items of the second list fall back to a
// third list.
#include "functions/kce4lmmusagefunctions.h"
#include "functions/kce4normitemfunctions.h"
#include "model/kce4normpriceinfo.h"

class TKCE4NormPriceInfoForChongqing : public TKCE4NormPriceInfo {
public:
    void GetCodes(TKCE4Codes &codes) const override;
    double *ValuePtr(int32_t code) override;

private:
    double m_adjusted[3] = {}; // 11000, 11001, 11002
};

class TKCE4LMMUsageInfoForChongqing : public TKCE4LMMUsageInfo {
public:
    void SetValue(const TCostItem &item) override;
    void GetCodes(TKCE4Codes &codes) const override;
    double Value(int32_t code) const override;

private:
    double m_adjusted[3] = {};
};

class TKCE4NormRateFuncForChongqing : public TKCE4NormRateFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormRateFuncForChongqing"); }
    QString GetName() override { return QStringLiteral("KCE4NormRateArrayForChongqing"); }
    QString GetDescription() override;
    std::unique_ptr<TKCE4NormPriceInfo> CreatePriceInfo(const QByteArray &arrayText) override;
    std::unique_ptr<TKCE4LMMUsageInfo> CreateUsageInfo(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx,
                                                      int resIDIdx, int costTypeIdx, int unitIdx) override;
    void AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo,
                        bool estiByMarketRate) override;
};

class TKCE4NormAmountFuncForChongqing : public TKCE4NormAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormAmountFuncForChongqing"); }
    QString GetName() override { return QStringLiteral("KCE4NormAmountArrayForChongqing"); }
    QString GetDescription() override;
};

class TKCE4LMMUsageAmountFuncForChongqing : public TKCE4LMMUsageAmountFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4LMMUsageAmountFuncForChongqing"); }
    QString GetName() override { return QStringLiteral("KCE4LMMUsageAmountForChongqing"); }
    QString GetDescription() override;
    void AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate, int digits,
                        TCostItemArr &items) override;
};

// Shares its name with the plain sum of products; the host tells them apart by the argument
// check (exactly five arguments: list 1, list 2, fallback list, precision, divisor).
class TKCE4SumProductFuncChongqing : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4SumProductFuncChongqing"); }
    QString GetName() override { return QStringLiteral("KCE4SumProduct"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *) override { return count == 5 ? 1 : 0; }
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The sum over the first min(count) positions of the rounded products a[i] * b[i], where a zero
// b[i] is replaced by fallback[i] / divisor. A fallback list too short for i, or a zero divisor,
// leaves that zero item at 0.
double ChongqingSumProduct(const std::vector<double> &first, const std::vector<double> &second,
                           const std::vector<double> &fallback, int precision, double divisor);
