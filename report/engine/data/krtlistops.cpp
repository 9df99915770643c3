#include "krtlistops.h"
#include "krtcomptr.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtrecorddata.h"
#include "krttable.h"
#include "krtvars.h"
#include "kxpdatatypes.h"
#include "kvncommon/kvncommonfuncs.h"
#include <cmath>

namespace {

const char *const kListOpEmpty = "运算符%s的记录列表为空";
const char *const kListOpDivZero = "Div运算的除数为0";

struct ListOpData {
    IKXPData *data;
    explicit ListOpData(IKXPNode *node) : data(node ? node->data() : nullptr) {}
    ~ListOpData()
    {
        if (data)
            data->Release();
    }
    ListOpData(const ListOpData &) = delete;
    ListOpData &operator=(const ListOpData &) = delete;
};

// The table's current entry is put back however the evaluation ends.
struct ListOpRestore {
    CKRTTable *table;
    KComPtr<CKRTDataWithRecord> saved;
    explicit ListOpRestore(CKRTTable *t) : table(t), saved(t ? t->curRecordObj() : nullptr) {}
    ~ListOpRestore()
    {
        if (table)
            table->setCurRecordObj(saved);
    }
};

bool listOpIsFieldVar(IKXPNode *node)
{
    KRTNodeTag *tag = node && node->nodeType() == ntVariable ? krtNodeTagOf(node) : nullptr;
    return tag && tag->kind == 1 && dynamic_cast<CKRTFieldVar *>(static_cast<CKRTVar *>(tag->object));
}

CKRTValueDataWithRecord *listOpEntryLike(CKRTDataWithRecord *e, KRTDataType type)
{
    auto *v = new CKRTValueDataWithRecord(e->tableObj(), e->recordObj(), e->fieldSchemaObj(), type);
    v->setSequenceNo(e->sequenceNo());
    v->setParentRecord(e->parentRecord());
    v->setLevel(e->level());
    return v;
}

} // namespace

double krtDivRounded(double x, double y)
{
    // Each operand to the nearest integer, halves to the even neighbour.
    const long long a = iround(x), b = iround(y);
    if (b == 0)
        krtError(QString::fromUtf8(kListOpDivZero));
    return double(a / b);
}

CKRTRecordListBinaryOperator::CKRTRecordListBinaryOperator(const QString &name, uint8_t resultDataType, uint8_t priority,
                                                           bool listOnLeft)
    : CKXPCustomBinaryOperator(name, resultDataType, priority), m_listOnLeft(listOnLeft)
{
}

int32_t CKRTRecordListBinaryOperator::matchParamObj(IKXPNode *left, IKXPNode *right)
{
    return m_listOnLeft ? doMatchParams(106, edtFloat, left, right) : doMatchParams(edtFloat, 106, left, right);
}

void CKRTRecordListBinaryOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, IKXPData *result)
{
    IKXPNode *listNode = m_listOnLeft ? left : right;
    IKXPNode *numberNode = m_listOnLeft ? right : left;
    const bool rowWise = listOpIsFieldVar(numberNode);
    CKRTRecordListData *out = krtRecordListDataOf(result);
    if (!out)
        return;
    out->clear();
    listNode->calc();
    ListOpData listData(listNode);
    CKRTRecordListData *in = krtRecordListDataOf(listData.data);
    if (!in || in->count() == 0)
        krtErrorFmt(QString::fromUtf8(kListOpEmpty), name());
    ListOpRestore restore(in->itemAt(0)->tableObj());
    numberNode->calc();
    double number = numberNode->asFloat();
    bool numberNull = numberNode->isNull();
    if (m_listOnLeft && in->count() == 1 && in->itemAt(0)->valueIsNull()) {
        out->addRecord(in->itemAt(0));
        result->setIsNull(true);
        return;
    }
    const KRTDataType type = resultDataType() == 105 ? rdtInteger : rdtFloat;
    for (int i = 0; i < in->count(); ++i) {
        CKRTDataWithRecord *e = in->itemAt(i);
        KComPtr<CKRTValueDataWithRecord> v(listOpEntryLike(e, type));
        if (rowWise && restore.table) {
            restore.table->setCurRecordObj(e);
            numberNode->calc();
            number = numberNode->asFloat();
            numberNull = numberNode->isNull();
        }
        if (e->valueIsNull() || numberNull) {
            v->setIsNull(true);
        } else {
            const double x = e->valueAsFloat();
            const double value = m_listOnLeft ? calculate(x, number) : calculate(number, x);
            if (type == rdtInteger)
                v->setAsInteger(int32_t(value));
            else
                v->setAsFloat(value);
        }
        out->addRecord(v);
    }
    result->setIsNull(false);
    result->setIsAssigned(true);
}

CKRTAbsRecordListFunc::CKRTAbsRecordListFunc(uint8_t resultDataType) : CKRTFunc(QStringLiteral("AbsList"), resultDataType)
{
    setCatalog(QString::fromUtf8("列表函数"));
}

int32_t CKRTAbsRecordListFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    if (count != 1)
        return 0;
    IKXPNode *p = params->items(0);
    const int32_t grade = matchNode(p, resultDataType());
    if (p)
        p->Release();
    return grade;
}

void CKRTAbsRecordListFunc::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    CKXPCustomFunction::executeObj(count, params, result);
    CKRTRecordListData *out = krtRecordListDataOf(result);
    IKXPNode *p = params->items(0);
    ListOpData listData(p);
    if (p)
        p->Release();
    CKRTRecordListData *in = krtRecordListDataOf(listData.data);
    if (!out || !in)
        return;
    out->clear();
    if (in->count() == 1 && in->itemAt(0)->valueIsNull()) {
        out->addRecord(in->itemAt(0));
        result->setIsNull(true);
        return;
    }
    const bool integers = resultDataType() == 105;
    for (int i = 0; i < in->count(); ++i) {
        CKRTDataWithRecord *e = in->itemAt(i);
        KComPtr<CKRTValueDataWithRecord> v(listOpEntryLike(e, integers ? rdtInteger : rdtFloat));
        if (integers)
            v->setAsInteger(std::abs(e->valueAsInteger()));
        else
            v->setAsFloat(std::fabs(e->valueAsFloat()));
        out->addRecord(v);
    }
    result->setIsNull(false);
    result->setIsAssigned(true);
}
