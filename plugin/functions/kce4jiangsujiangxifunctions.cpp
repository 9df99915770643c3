/*
 * Scales installation cost bases by the quantity of the title a norm item stands under, and counts
 * the characters of a text. TitleQuantityFactor follows the references to the title, and
 * GetBaseAmounts multiplies what the base class computed by that factor. The character count is
 * independent of both.
 */
#include "functions/kce4jiangsujiangxifunctions.h"

#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "shared/textutils.h"
#include "text/kgbkcodec.h"

#include <QCoreApplication>

namespace {

TIntf<IKTBRecord> TitleRefJS(IKTBRecord *record, const QString &fieldName)
{
    TIntf<IKTBTable> table = TableOf(record);
    return RefRecordOf(record, FieldIndexOf(table.get(), fieldName));
}

} // namespace

double TitleQuantityFactor(IKTBRecord *normItem)
{
    TIntf<IKTBRecord> title;
    // The presence of the field picks the route, not its content: an item with an empty BQItemID
    // does not fall back to NormItemTitleID.
    if (FindRecordField(normItem, QStringLiteral("BQItemID"))) {
        TIntf<IKTBRecord> bq = TitleRefJS(normItem, QStringLiteral("BQItemID"));
        if (bq && FindRecordField(bq.get(), QStringLiteral("BQItemTitleID")))
            title = TitleRefJS(bq.get(), QStringLiteral("BQItemTitleID"));
    } else if (FindRecordField(normItem, QStringLiteral("NormItemTitleID"))) {
        title = TitleRefJS(normItem, QStringLiteral("NormItemTitleID"));
    }
    // A reference that leads nowhere scales nothing, as for an item outside any title.
    return title ? title->asFloat(QStringLiteral("ValidQuantity")) : 1.0;
}

QString TKCE4CalcAddiCostWithTitleQuantityFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算分部带工程量安装费用");
}

void TKCE4CalcAddiCostWithTitleQuantityFunc::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem,
                                                            IKTBTable *option)
{
    TKCE4CalcAddiCostFunc::GetBaseAmounts(base, normItem, option);
    // One factor for all five amounts keeps their proportions: with quantity 3, labour 100 becomes
    // 300. A quantity of 0 clears them all.
    const double x = TitleQuantityFactor(normItem);
    base.LaborAmount *= x;
    base.MaterialAmount *= x;
    base.MachineAmount *= x;
    base.EquipmentAmount *= x;
    base.PrimaryMaterialAmount *= x;
}

QString TKCE4GetTitleQuantityAddiCostByRuleIDFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "获得由某条规则产生的包含分部工程量的安装费用");
}

void TKCE4WordCountFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    // The count is made on the GBK bytes, not on the UTF-16 units of the QString.
    result->setAsInteger(TextUtils::DBCSCharCount(kgbk::encode(ParamNode(params, 0)->asString())));
}
