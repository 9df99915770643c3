/*
 * Carries out the parameter operator and the IIF family, and creates the function objects that the
 * registrar hands to the engine. A call has two stages: matchParamObj grades the parameter types
 * through the data-type centre, and executeObj then relies on that check for the number and
 * presence of its parameters. IIF calculates a parameter only when it reaches it, so the branches
 * not taken are left alone. What differs between list and record results is confined to
 * assignResult.
 */
#include "krtreportfunc.h"
#include "krtrecorddata.h"
#include "krtregistration.h"
#include "krtdistinct.h"
#include "krtgroupfuncs.h"
#include "krtlistops.h"
#include "krtrowfuncs.h"
#include "kxpengineinterfaces.h"

namespace {

// A boolean record also serves as a condition: CKRTBooleanRecordFactory answers 2 for 13, and IIF
// accepts a nonzero match.
const uint8_t kReportFuncBoolean = 13;
// Prefix operators bind tighter than every binary operator.
const uint8_t kReportFuncPrefixPriority = 80;

// A parameter node with the list's reference taken over.
struct KRTParamNode {
    // May be null, which matchNode and the destructor allow for.
    IKXPNode *node;
    KRTParamNode(IKXPNodeList *params, int32_t index) : node(params->items(index)) {}
    ~KRTParamNode()
    {
        if (node)
            node->Release();
    }
    // A copy would release the same reference twice.
    KRTParamNode(const KRTParamNode &) = delete;
    KRTParamNode &operator=(const KRTParamNode &) = delete;
};

} // namespace

CKRTFunc::CKRTFunc(const QString &name, uint8_t resultDataType) : CKXPCustomFunction(name, resultDataType)
{
    setCatalog(QStringLiteral("报表"));
}

// Goes through reportExprEngine so that the report codes are registered before they are compared.
// It cannot be called while a registrar is being built, because the call_once there would wait for
// itself.
int32_t CKRTFunc::matchNode(IKXPNode *node, uint8_t wanted)
{
    return node ? reportExprEngine().dataTypeCenter().matchDataType(node->dataType(), wanted) : 0;
}

CKRTParamFunc::CKRTParamFunc(uint8_t resultDataType, uint8_t wantedOperand)
    : CKXPCustomRightParamUnaryOperator(QStringLiteral("%"), resultDataType, kReportFuncPrefixPriority), m_wanted(wantedOperand)
{
}

int32_t CKRTParamFunc::matchParamObj(IKXPNode *operand)
{
    return operand ? reportExprEngine().dataTypeCenter().matchDataType(operand->dataType(), m_wanted) : 0;
}

void CKRTParamFunc::executeObj(IKXPNode *operand, IKXPData *result)
{
    // The operand is calculated before its data is fetched. A missing value counts as null, and a
    // null result is given no variant.
    operand->calc();
    IKXPData *value = operand->data();
    const bool null = value ? value->isNull() : true;
    result->setIsNull(null);
    if (!null)
        result->setAsVariant(value->asVariant());
    if (value)
        value->Release();
}

CKRTIIFFunc::CKRTIIFFunc(uint8_t resultDataType) : CKRTFunc(QStringLiteral("IIF"), resultDataType) {}

int32_t CKRTIIFFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // Valid counts are 3, 5, 7 and so on: pairs of condition and value, then one default. With 5
    // parameters the conditions are at 0 and 2, the values at 1 and 3, and the default at 4.
    if (count < 3 || count % 2 == 0)
        return 0;
    for (int32_t i = 0; i + 1 < count; i += 2) {
        KRTParamNode condition(params, i);
        if (matchNode(condition.node, kReportFuncBoolean) == 0)
            return 0;
    }
    KRTParamNode last(params, count - 1);
    // The default decides which overload fits: its type must be exactly the result type, as the
    // conversion grade 2 is refused. An engine code such as 12 is turned away before the centre is
    // asked.
    if (!last.node || last.node->dataType() <= 100 || matchNode(last.node, resultDataType()) != 1)
        return 0;
    return 1;
}

void CKRTIIFFunc::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    const auto choose = [&](int32_t index) {
        KRTParamNode chosen(params, index);
        chosen.node->calc();
        assignResult(result, chosen.node);
    };
    // With 3 parameters and a false condition, i goes from 0 to 2, which is count - 1, so the
    // default is chosen. A true condition chooses index 1 and the default is never calculated.
    for (int32_t i = 0; i < count; i += 2) {
        if (i == count - 1) {
            choose(i);
            return;
        }
        KRTParamNode condition(params, i);
        condition.node->calc();
        if (condition.node->asBoolean()) {
            choose(i + 1);
            return;
        }
    }
}

void CKRTIIFListFunc::assignResult(IKXPData *result, IKXPNode *chosen)
{
    IKXPData *value = chosen->data();
    // The reference from data() is kept until assign has read the value.
    result->assign(value);
    if (value)
        value->Release();
}

void CKRTIIFRecordFunc::assignResult(IKXPData *result, IKXPNode *chosen)
{
    IKXPData *value = chosen->data();
    CKRTRecordData *target = krtRecordDataOf(result);
    CKRTRecordData *source = krtRecordDataOf(value);
    if (target) {
        // A chosen value that is no report record empties the target. recordObj is only borrowed
        // from value, so setRecord must take its own reference before value is released below.
        target->setRecord(source ? source->recordObj() : nullptr);
        // Through the result's own face, so an engine value wrapping it follows; the result is
        // null exactly when the chosen value is.
        result->setIsAssigned(true);
        result->setIsNull(!value || value->isNull());
    }
    if (value)
        value->Release();
}

// Each object carries one reference for the caller; KRTFunctionRegistrar gives these back after it
// has unregistered them all.
std::vector<IKXPCustomFunction *> krtCreateReportFunctions()
{
    // Several classes share a name; the engine tells them apart by their parameter match.
    return {
        new CKRTCellsSFunc,
        new CKRTCellsIFunc,
        new CKRTCellsFFunc,
        new CKRTCellsBFunc,
        new CKRTCellsDFunc,
        new CKRTAbsRecordListFFunc,
        new CKRTAbsRecordListIFunc,
        new CKRTLevelRecordFunc,
        new CKRTChildRowsFunc,
        new CKRTChartFunc,
        new CKRTDBGroupIFunc,
        new CKRTDBGroupI64Func,
        new CKRTDBGroupUI64Func,
        new CKRTDBGroupFFunc,
        new CKRTDBGroupSFunc,
        new CKRTDBGroupBFunc,
        new CKRTDBGroupDFunc,
        new CKRTParamIFunc,
        new CKRTParamFFunc,
        new CKRTParamSFunc,
        new CKRTParamBFunc,
        new CKRTParamDFunc,
        new CKRTParamListIFunc,
        new CKRTParamListFFunc,
        new CKRTParamListSFunc,
        new CKRTParamListBFunc,
        new CKRTParamListDFunc,
        new CKRTDistinctIListFunc,
        new CKRTDistinctFListFunc,
        new CKRTDistinctDListFunc,
        new CKRTDistinctSListFunc,
        new CKRTDistinctIRecordListFunc,
        new CKRTDistinctFRecordListFunc,
        new CKRTDistinctSRecordListFunc,
        new CKRTDistinctDRecordListFunc,
        new CKRTIIFRecordListSFunc,
        new CKRTIIFRecordListFFunc,
        new CKRTIIFRecordListIFunc,
        new CKRTIIFRecordListDFunc,
        new CKRTIIFRecordListBFunc,
        new CKRTIIFRecordSFunc,
        new CKRTIIFRecordFFunc,
        new CKRTIIFRecordIFunc,
        new CKRTIIFRecordDFunc,
        new CKRTIIFRecordBFunc,
        new CKRTAddRecordF1Func,
        new CKRTAddRecordF2Func,
        new CKRTSubtractRecordF1Func,
        new CKRTSubtractRecordF2Func,
        new CKRTMultiplyRecordF1Func,
        new CKRTMultiplyRecordF2Func,
        new CKRTDivideRecordF1Func,
        new CKRTDivideRecordF2Func,
        new CKRTDivRecord1Func,
        new CKRTDivRecord2Func,
        new CKRTStrToStrList,
        new CKRTStrToIntList,
        new CKRTMaxGroupSStatFunc,
        new CKRTRecordIListByTableFieldName,
        new CKRTRecordSListByTableFieldName,
        new CKRTRecordFListByTableFieldName,
        new CKRTRecordDListByTableFieldName,
        new CKRTRecordBListByTableFieldName,
    };
}
