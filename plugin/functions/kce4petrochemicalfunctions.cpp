#include "functions/kce4petrochemicalfunctions.h"

#include <QCoreApplication>

double KCE4CycleValue(double base, double rate, int n, double tol)
{
    double x = 0;
    double g = base;
    for (int i = 0; i < n; ++i) {
        if (g * rate - x < tol)
            break;
        x = g * rate;
        g = g * rate + base;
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
    const uint8_t n = ParamType(params, 2);
    return n == edtInteger || n == edtIntegerProvider ? 1 : 0;
}

void TKCE4CycleCalc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    result->setAsFloat(KCE4CycleValue(ParamNode(params, 0)->asFloat(), ParamNode(params, 1)->asFloat(),
                                      ParamNode(params, 2)->asInteger(), ParamNode(params, 3)->asFloat()));
}
