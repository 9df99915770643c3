/*
 * Turns cost texts into lists of ID and value and back again for three formula functions. The
 * detail function finds the node through its second parameter, picks the leaf or inner path by
 * "NodeType" and writes the resulting list back as text. An inner node reads the details its
 * children already store, so values travel upward one level at a time. The index variant keeps
 * that flow and overrides the two hooks to read other fields. The by-ID function takes such a text
 * and looks up one cost in it.
 */
#include "functions/kce4bidcostfunctions.h"

#include "kconvert.h"
#include "ktbfieldinterfaces.h"
#include "kxpfunctionnodeinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "model/kce4recordaccess.h"
#include "shared/kce4convert.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

template <class T>
TIntf<T> OwnBC(T *p)
{
    return TIntf<T>::Adopt(p);
}

// The node's "Quantity" as an integer, -1 when it has none.
int NodeQuantity(IKTBRecord *node)
{
    // The field is looked up before it is read, as a node's table may lack it. A stored -1 gives
    // the same answer as a missing quantity.
    const QString name = QStringLiteral("Quantity");
    return FindRecordField(node, name) && !node->isNull(name) ? node->asInteger(name) : -1;
}

// Stored details are written sorted, so that a binary search by ID finds every ID.
void SortCostItemsByID(TCostItemArr &items)
{
    // The sort is stable, so entries with the same ID stay in list order; they are not combined
    // here.
    std::stable_sort(items.begin(), items.end(), [](const TCostItem &a, const TCostItem &b) { return a.ID < b.ID; });
}

} // namespace

void ParseCostList(const QString &text, int quantity, TCostItemArr &items)
{
    items.clear();
    // Splitting an empty text would still yield one empty piece, and its empty name would go to
    // the integer conversion.
    if (text.isEmpty())
        return;
    for (QString piece : text.split(QLatin1Char(';'))) {
        // A double-quoted piece stands for its contents.
        if (piece.size() >= 2 && piece.startsWith(QLatin1Char('"')) && piece.endsWith(QLatin1Char('"')))
            piece = piece.mid(1, piece.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        // Only the first "=" separates. With quantity 3, "5=2.5" becomes ID 5 with value 7.5, and
        // a plain "5" becomes ID 5 with value 0.
        const int eq = piece.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? piece : piece.left(eq);
        const QString value = eq < 0 ? QString() : piece.mid(eq + 1);
        TCostItem item{ConvertStrToInt(name), strToFloatDef(value, 0.0)};
        if (quantity != -1)
            item.Value *= quantity;
        items.push_back(item);
    }
}

QString TKCE4BidCostDetailFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "标段节点费用明细");
}

uint8_t TKCE4BidCostDetailFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 2)
        return 0;
    TIntf<IKXPNode> first = ParamNode(params, 0);
    // The first parameter has to be a call of a string function, but the detail is worked out from
    // the second parameter alone.
    if (first->nodeType() != ntFunction)
        return 0;
    void *p = nullptr;
    if (first->QueryInterface(IID_IKXPFunctionNode, &p) != S_OK)
        return 0;
    TIntf<IKXPFunctionNode> call = OwnBC(static_cast<IKXPFunctionNode *>(p));
    TIntf<IKXPFunction> function = OwnBC(call->function());
    if (!function || function->resultDataType() != edtString)
        return 0;
    return ParamKind(params, 1) == ntVariable && ParamType(params, 1) == edtStringProvider ? 1 : 0;
}

void TKCE4BidCostDetailFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    // The parameter is a field reference, and the record holding that field is the node to
    // calculate.
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 1).get());
    if (!field) {
        result->setAsString(QString());
        return;
    }
    TIntf<IKTBRecord> node = OwnBC(field->record());
    try {
        QByteArray detail;
        // Type 2 marks a leaf; every other type is built from its child nodes.
        if (node->asInteger(QStringLiteral("NodeType")) == 2) {
            detail = GetLeafCostDetail(node.get());
        } else {
            TIntf<IKTBRecordList> children = OwnBC(node->relatedRecords(QStringLiteral("BidNode"), QString(), false));
            detail = GetNodeCostDetail(children.get(), node.get());
        }
        result->setAsString(CostTextString(detail));
    } catch (const EKCE4InputNotReady &) {
        // An input that is not ready marks the result invalid, so it cannot be mistaken for an
        // empty detail.
        result->setIsInvalid(true);
    }
}

QByteArray TKCE4BidCostDetailFunc::LeafDetailFrom(IKTBRecord *node, const QString &listField)
{
    TCostItemArr items;
    ParseCostList(node->asString(listField), NodeQuantity(node), items);
    SortCostItemsByID(items);
    return TKCE4CostItemArrayUtils::CostItemsToStr(items);
}

QByteArray TKCE4BidCostDetailFunc::NodeDetailFrom(IKTBRecordList *children, IKTBRecord *node,
                                                  const QString &detailField)
{
    TCostItemArr total;
    TCostItemArr items;
    // A null child list counts as empty and gives the detail of an empty list.
    for (int i = 0, n = children ? children->count() : 0; i < n; ++i) {
        TIntf<IKTBRecord> child = OwnBC(children->records(i));
        TKCE4CostItemArrayUtils::StrToCostItems(StoredCostText(child.get(), detailField), items);
        // A detail stored by another writer may be out of order; the merge needs both sorted.
        SortCostItemsByID(items);
        TKCE4CostItemArrayUtils::MergeCostItemsInto(total, items.data(), int(items.size()));
    }
    // An inner node multiplies by any quantity it holds, -1 included.
    const QString quantity = QStringLiteral("Quantity");
    // The factor is applied once, to the merged total: 12.5 with quantity 3 becomes 37.5. A null
    // or missing quantity leaves the total as it is, while 0 turns each value into 0.
    if (FindRecordField(node, quantity) && !node->isNull(quantity)) {
        const int factor = node->asInteger(quantity);
        for (TCostItem &item : total)
            item.Value *= factor;
    }
    return TKCE4CostItemArrayUtils::CostItemsToStr(total);
}

QByteArray TKCE4BidCostDetailFunc::GetLeafCostDetail(IKTBRecord *node)
{
    return LeafDetailFrom(node, QStringLiteral("CostList"));
}

QByteArray TKCE4BidCostDetailFunc::GetNodeCostDetail(IKTBRecordList *children, IKTBRecord *node)
{
    return NodeDetailFrom(children, node, QStringLiteral("CostDetail"));
}

QString TKCE4BidIndexCostDetail::GetDescription()
{
    return QCoreApplication::translate("KCE4", "指标标段节点费用明细");
}

// Index costs live in their own pair of fields, so both overrides must name the "Job" fields to
// keep them apart from the bid costs.
QByteArray TKCE4BidIndexCostDetail::GetLeafCostDetail(IKTBRecord *node)
{
    return LeafDetailFrom(node, QStringLiteral("JobCostList"));
}

QByteArray TKCE4BidIndexCostDetail::GetNodeCostDetail(IKTBRecordList *children, IKTBRecord *node)
{
    return NodeDetailFrom(children, node, QStringLiteral("JobCostDetail"));
}

QString TKCE4BidCostByIDFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "按费用ID取费用合计");
}

uint8_t TKCE4BidCostByIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 2)
        return 0;
    const uint8_t text = ParamType(params, 1);
    return ParamType(params, 0) == edtInteger && (text == edtString || text == edtStringProvider) ? 1 : 0;
}

void TKCE4BidCostByIDFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    const int32_t id = ParamNode(params, 0)->asInteger();
    // Set before the search, so an ID the text does not hold reads as 0.
    result->setAsFloat(0.0);
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(ParamNode(params, 1)->asString()), items);
    // The search counts on ascending IDs, the order in which the detail functions write their
    // items.
    const int index = TKCE4CostItemArrayUtils::IndexOfCostItem(items, id);
    if (index >= 0)
        result->setAsFloat(items[size_t(index)].Value);
}
