#include "functions/kce4electricpowerfunctions.h"

#include "model/kce4modelutils.h"

#include <QCoreApplication>

QString TKEZ9BidCostByIDFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "按费用ID取费用合计");
}

uint8_t TKEZ9BidCostByIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 2 && ParamType(params, 0) == edtInteger && ParamType(params, 1) == edtStringProviderList ? 1 : 0;
}

void TKEZ9BidCostByIDFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    const int32_t id = ParamNode(params, 0)->asInteger();
    TIntf<IKXPData> data = TIntf<IKXPData>::Adopt(ParamNode(params, 1)->data());
    void *p = nullptr;
    TIntf<IKXPListData> list;
    if (data && data->QueryInterface(IID_IKXPListData, &p) == S_OK)
        list = TIntf<IKXPListData>::Adopt(static_cast<IKXPListData *>(p));
    double sum = 0;
    TCostItemArr items;
    for (int i = 0, n = list ? list->count() : 0; i < n; ++i) {
        TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(list->stringValues(i)), items);
        const int at = TKCE4CostItemArrayUtils::IndexOfCostItem(items, id);
        if (at >= 0)
            sum += items[size_t(at)].Value;
    }
    result->setAsFloat(sum);
}
