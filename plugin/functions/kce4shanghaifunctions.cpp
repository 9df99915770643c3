/*
 * Supplies a hash that ignores the part of a resource code after a slash, and a cost detail for
 * bid nodes. The detail starts from the node's own cost list, merges in the stored details of its
 * child nodes unless the node type is 2, and then multiplies the whole by the node's quantity.
 * Input that is not ready makes the result invalid instead of ending in an error.
 */
#include "functions/kce4shanghaifunctions.h"

#include "ktbfieldinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

template <class T>
TIntf<T> OwnSH(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Changes the items in place. A factor of 0 keeps the items but sets their values to zero, and -1
// turns 100 into -100.
void ScaleCostItems(TCostItemArr &items, int factor)
{
    for (TCostItem &item : items)
        item.Value *= factor;
}

} // namespace

// "A12/3" gives "A12", and a code that starts with the slash gives an empty text.
QByteArray CutAtSlash(const QByteArray &code)
{
    const int at = code.indexOf('/');
    return at < 0 ? code : code.left(at);
}

// The cut is passed as a filter to the inherited hash, so "A12/1" and "A12/2" both enter it as
// "A12".
void TKCE4CalcNormItemHashCodeFunc3::CalcHashText(IKTBRecord *normItem, QString &text)
{
    // A fifth argument may name a delimiter; the cut is at "/" all the same.
    CalcNormItemHash(normItem, text, nullptr, [](const QByteArray &code, QByteArray &out) { out = CutAtSlash(code); });
}

QString TKCE4BidCostDetailFuncForShanghai::GetDescription()
{
    return QCoreApplication::translate("KCE4", "标段节点费用明细,含自身CostList");
}

uint8_t TKCE4BidCostDetailFuncForShanghai::CheckParams(int32_t count, IKXPNodeList *params)
{
    // The generic detail takes the same arguments.
    TKCE4BidCostDetailFunc shape;
    return shape.CheckParams(count, params);
}

void TKCE4BidCostDetailFuncForShanghai::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    // The second argument must lead to a field, whose record is the node to be priced; without one
    // the result is an empty string.
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 1).get());
    if (!field) {
        result->setAsString(QString());
        return;
    }
    TIntf<IKTBRecord> node = OwnSH(field->record());
    const QString quantityName = QStringLiteral("Quantity");
    // A missing or null quantity means no scaling at all, which differs from a quantity of 0.
    const bool hasQuantity = FindRecordField(node.get(), quantityName) && !node->isNull(quantityName);
    const int quantity = hasQuantity ? node->asInteger(quantityName) : 0;
    TCostItemArr items;
    // Parsed without a multiplier: the parser reads a quantity of -1 as none.
    ParseCostList(node->asString(QStringLiteral("CostList")), -1, items);
    try {
        if (node->asInteger(QStringLiteral("NodeType")) != 2) {
            // The merge needs both sides in ID order.
            std::stable_sort(items.begin(), items.end(),
                             [](const TCostItem &a, const TCostItem &b) { return a.ID < b.ID; });
            TIntf<IKTBRecordList> children =
                OwnSH(node->relatedRecords(QStringLiteral("BidNode"), QString(), false));
            TCostItemArr child;
            for (int i = 0, n = children ? children->count() : 0; i < n; ++i) {
                TIntf<IKTBRecord> c = OwnSH(children->records(i));
                TKCE4CostItemArrayUtils::StrToCostItems(StoredCostText(c.get(), QStringLiteral("CostDetail")), child);
                std::stable_sort(child.begin(), child.end(),
                                 [](const TCostItem &a, const TCostItem &b) { return a.ID < b.ID; });
                TKCE4CostItemArrayUtils::MergeCostItemsInto(items, child.data(), int(child.size()));
            }
        }
        // Scaling comes after the merge, so the children's amounts are multiplied too. An own item
        // of 100 with quantity 3 becomes 300.
        if (hasQuantity)
            ScaleCostItems(items, quantity);
        result->setAsString(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items)));
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}
