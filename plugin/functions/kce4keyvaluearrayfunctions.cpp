/*
 * Builds, scales, merges and queries arrays of key-value items that travel between expression
 * functions as strings. Each Execute runs the base class first, then decodes its text arguments,
 * if it takes such, into a TCostItemArr and works on that; the lookup returns a number and the
 * others encode an array again. CheckParams and Execute must agree on the accepted forms, since
 * Execute picks its branch from the count and at most the first type.
 */
#include "functions/kce4keyvaluearrayfunctions.h"

#include "knumeric.h"
#include "model/kce4modelutils.h"

#include <QCoreApplication>

namespace {

bool IsIntegerArg(uint8_t t) { return t == edtInteger || t == edtIntegerProvider; }
bool IsFloatArg(uint8_t t) { return t == edtFloat || t == edtFloatProvider; }
bool IsTextArg(uint8_t t) { return t == edtString || t == edtStringProvider; }

// Gives an empty pointer when the node has no data or the data is not a list; callers then see no
// entries. QueryInterface returns a counted reference, which Adopt takes over.
TIntf<IKXPListData> ListOf(IKXPNode *node)
{
    TIntf<IKXPData> data = TIntf<IKXPData>::Adopt(node->data());
    void *list = nullptr;
    if (!data || data->QueryInterface(IID_IKXPListData, &list) != S_OK)
        return TIntf<IKXPListData>();
    return TIntf<IKXPListData>::Adopt(static_cast<IKXPListData *>(list));
}

// TextOf and SetText are the way in and out for item bytes. Their two conversions have to match,
// or decoded items would differ from the stored ones.
QByteArray TextOf(IKXPNode *node)
{
    return CostTextBytes(node->asString());
}

void SetText(IKXPData *result, const QByteArray &bytes)
{
    result->setAsString(CostTextString(bytes));
}

} // namespace

QString TKCE4KCE4KeyValueArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "Key-Value数组");
}

uint8_t TKCE4KCE4KeyValueArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // Two lists are one accepted form. Any other pair of arguments goes on to the test for
    // alternating keys and values.
    if (count == 2) {
        const uint8_t keys = ParamType(params, 0);
        const uint8_t values = ParamType(params, 1);
        if ((keys == edtIntegerList || keys == edtIntegerProviderList) &&
            (values == edtFloatList || values == edtFloatProviderList))
            return 1;
    }
    if (count < 2)
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t t = ParamType(params, i);
        if (i % 2 == 0 ? !IsIntegerArg(t) : !IsFloatArg(t))
            return 0;
    }
    return 1;
}

void TKCE4KCE4KeyValueArrayFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TCostItemArr items;
    const uint8_t firstType = count > 0 ? ParamType(params, 0) : 0;
    if (count == 2 && (firstType == edtIntegerList || firstType == edtIntegerProviderList)) {
        TIntf<IKXPListData> keys = ListOf(ParamNode(params, 0).get());
        TIntf<IKXPListData> values = ListOf(ParamNode(params, 1).get());
        // Surplus entries are dropped: 3 keys and 2 values give 2 items.
        const int n = (keys && values) ? qMin(keys->count(), values->count()) : 0;
        for (int i = 0; i < n; ++i)
            items.push_back({keys->integerValues(i), values->floatValues(i)});
    } else {
        // The bound leaves out a last key without a value, so 5 arguments give at most 2 pairs.
        for (int32_t i = 0; i + 1 < count; i += 2) {
            TIntf<IKXPNode> key = ParamNode(params, i);
            TIntf<IKXPNode> value = ParamNode(params, i + 1);
            // A null on either side drops the pair, whereas a value of 0 is stored under its key.
            if (key->isNull() || value->isNull())
                continue;
            items.push_back({key->asInteger(), value->asFloat()});
        }
    }
    SetText(result, TKCE4CostItemArrayUtils::CostItemsToStr(items));
}

QString TKCE4MultiKeyValueArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "Key-Value数组乘系数");
}

uint8_t TKCE4MultiKeyValueArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 3)
        return 0;
    const uint8_t digits = ParamType(params, 2);
    return IsTextArg(ParamType(params, 0)) && IsFloatArg(ParamType(params, 1)) &&
                   (IsIntegerArg(digits) || IsFloatArg(digits))
               ? 1
               : 0;
}

void TKCE4MultiKeyValueArrayFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    const QByteArray text = TextOf(ParamNode(params, 0).get());
    // An empty text stays empty, and neither the factor nor the digits argument is read.
    if (text.isEmpty()) {
        SetText(result, QByteArray());
        return;
    }
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(text, items);
    const double factor = ParamNode(params, 1)->asFloat();
    const int digits = DigitsArgument(ParamNode(params, 2)->asFloat());
    // Values are rounded one by one and keys stay as they are: 12.34 times 0.5 is 6.17, stored as
    // 6.2 with one digit.
    for (TCostItem &item : items)
        item.Value = RoundValue(digits, 1e-12, item.Value * factor);
    SetText(result, TKCE4CostItemArrayUtils::CostItemsToStr(items));
}

QString TKCE4SumKeyValueArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "Key-Value数组汇总");
}

uint8_t TKCE4SumKeyValueArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // A single argument has to be a string provider list; one plain text is refused.
    if (count == 1)
        return ParamType(params, 0) == edtStringProviderList ? 1 : 0;
    return count >= 2 && IsTextArg(ParamType(params, 0)) ? 1 : 0;
}

void TKCE4SumKeyValueArrayFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TCostItemArr buffer;
    TCostItemArr items;
    // buffer carries the running result from text to text, while items is reused as scratch space
    // for decoding.
    auto merge = [&](const QByteArray &text) {
        TKCE4CostItemArrayUtils::StrToCostItems(text, items);
        TKCE4CostItemArrayUtils::MergeCostItemsInto(buffer, items.data(), int(items.size()));
    };
    if (count == 1) {
        TIntf<IKXPListData> list = ListOf(ParamNode(params, 0).get());
        for (int i = 0, n = list ? list->count() : 0; i < n; ++i)
            merge(CostTextBytes(list->stringValues(i)));
    } else {
        for (int32_t i = 0; i < count; ++i)
            merge(TextOf(ParamNode(params, i).get()));
    }
    SetText(result, TKCE4CostItemArrayUtils::CostItemsToStr(buffer));
}

QString TKCE4ValueByKeyFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "Key-Vlaue数组按Key取值");
}

uint8_t TKCE4ValueByKeyFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 2 && IsIntegerArg(ParamType(params, 0)) && IsTextArg(ParamType(params, 1)) ? 1 : 0;
}

void TKCE4ValueByKeyFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    const int32_t key = ParamNode(params, 0)->asInteger();
    const QByteArray text = TextOf(ParamNode(params, 1).get());
    double value = 0.0;
    // A text shorter than one item cannot hold a key. It yields 0, the same as a key that is not
    // found, so a caller cannot tell either from a stored 0.
    if (text.size() >= kCostItemSize) {
        TCostItemArr items;
        TKCE4CostItemArrayUtils::StrToCostItems(text, items);
        const int index = TKCE4CostItemArrayUtils::IndexOfCostItemIn(items.data(), int(items.size()), key);
        if (index >= 0)
            value = items[size_t(index)].Value;
    }
    result->setAsFloat(value);
}
