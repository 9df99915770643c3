/*
 * Adjusts norm item totals by a calculation style and solves an amount that depends on itself.
 * After the inherited total is done, the style selects codes whose figures are replaced by stored
 * unit price times converted quantity. The iteration function is independent of this and only
 * passes its four arguments to a plain numeric loop.
 */
#include "functions/kce4petrochemicalfunctions.h"
#include "kfiguretext.h"

#include "ktbrecordinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4normpriceinfo.h"
#include "model/kce4recordaccess.h"

#include <QCoreApplication>

bool KCE4SYSHStyleTakes(int style, int32_t code)
{
    // Each range also matches 100 higher: in(100, 103) takes 100 to 103 and 200 to 203.
    const auto in = [code](int32_t from, int32_t to) {
        return (code >= from && code <= to) || (code >= from + 100 && code <= to + 100);
    };
    switch (style) {
    case 1:
        return in(100, 105);
    case 2:
        return in(105, 105);
    case 3:
        return in(104, 104);
    case 4:
        return in(100, 103);
    default:
        return false;
    }
}

QString TKCE4NormAmountFuncForSYSH::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目合价(石油石化)");
}

void TKCE4NormAmountFuncForSYSH::AfterCalcAmount(IKTBRecord *normItem, TKCE4NormPriceInfo &priceInfo)
{
    // The inherited step runs first, so that the figures set below are the ones that stay.
    TKCE4NormAmountFunc::AfterCalcAmount(normItem, priceInfo);
    const int style = normItem->asInteger(QStringLiteral("CalcStyle"));
    if (style == 0)
        return;
    const double quantity = normItem->asFloat(QStringLiteral("ConvQuantity"));
    TCostItemArr rates;
    TKCE4CostItemArrayUtils::StrToCostItems(StoredCostText(normItem, QStringLiteral("NormRateArray")), rates);
    TKCE4Codes codes;
    priceInfo.GetCodes(codes);
    for (int32_t code : codes) {
        if (!KCE4SYSHStyleTakes(style, code))
            continue;
        const int at = TKCE4CostItemArrayUtils::IndexOfCostItem(rates, code);
        // Only codes already in the total are replaced. A unit price of 12.5 and a quantity of 4
        // give 50; a code without a stored unit price becomes 0.
        priceInfo.SetFigure(code, (at < 0 ? 0.0 : rates[size_t(at)].Value) * quantity);
    }
}

// With base 100, rate 0.1 and tol 0.5, x goes 0, 10, 11; the next step of 0.1 is below tol, so 11
// is returned. When n is 0 or less the result is 0.
double KCE4CycleValue(double base, double rate, int n, double tol)
{
    double x = 0;
    double g = base;
    for (int i = 0; i < n; ++i) {
        if (figureDifference(g * rate, x) < tol)
            break;
        x = g * rate;
        g = figureSum(g * rate, base);
    }
    return x;
}

QString TKCE4CycleCalc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "迭代计算函数");
}

uint8_t TKCE4CycleCalc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 4)
        return 0;
    for (int32_t i : {0, 1, 3}) {
        const uint8_t t = ParamType(params, i);
        if (t != edtInteger && t != edtFloat && t != edtIntegerProvider && t != edtFloatProvider)
            return 0;
    }
    // The third argument is the step limit, so a float is refused here.
    const uint8_t n = ParamType(params, 2);
    return n == edtInteger || n == edtIntegerProvider ? 1 : 0;
}

void TKCE4CycleCalc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    result->setAsFloat(KCE4CycleValue(ParamNode(params, 0)->asFloat(), ParamNode(params, 1)->asFloat(),
                                      ParamNode(params, 2)->asInteger(), ParamNode(params, 3)->asFloat()));
}
