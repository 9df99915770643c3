#include "krtgroupfuncs.h"
#include "krtcomptr.h"
#include "krtdatasource.h"
#include "krtdatawithrecord.h"
#include "krtdbhelp.h"
#include "krterrors.h"
#include "krtgroup.h"
#include "krtrecorddata.h"
#include "krttable.h"
#include "kxpdatatypes.h"

namespace {

struct GroupParam {
    IKXPNode *node;
    GroupParam(IKXPNodeList *params, int32_t index) : node(params->items(index)) {}
    ~GroupParam()
    {
        if (node)
            node->Release();
    }
    GroupParam(const GroupParam &) = delete;
    GroupParam &operator=(const GroupParam &) = delete;
};

struct GroupData {
    IKXPData *data;
    explicit GroupData(IKXPNode *node) : data(node ? node->data() : nullptr) {}
    ~GroupData()
    {
        if (data)
            data->Release();
    }
    GroupData(const GroupData &) = delete;
    GroupData &operator=(const GroupData &) = delete;
};

CKRTGroupListData *groupListOf(IKXPData *data)
{
    IKXPListData *list = nullptr;
    if (!data || data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list)) != S_OK || !list)
        return nullptr;
    list->Release();
    return dynamic_cast<CKRTGroupListData *>(list);
}

KComPtr<CKRTGroup> groupStart(CKRTDataWithRecord *key)
{
    KComPtr<CKRTGroup> group(new CKRTGroup(key->tableObj(), key->dataType()));
    group->setLevel(key->level());
    group->setValue(key);
    return group;
}

// The table's current entry is put back however the key evaluation ends.
struct GroupRestore {
    CKRTTable *table;
    KComPtr<CKRTDataWithRecord> saved;
    explicit GroupRestore(CKRTTable *t) : table(t), saved(t ? t->curRecordObj() : nullptr) {}
    ~GroupRestore()
    {
        if (table)
            table->setCurRecordObj(saved);
    }
};

} // namespace

CKRTDBGroupFunc::CKRTDBGroupFunc(uint8_t resultDataType, uint8_t wantedList)
    : CKRTFunc(QStringLiteral("Group"), resultDataType), m_wanted(wantedList)
{
}

int32_t CKRTDBGroupFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    if (count != 1 && count != 2)
        return 0;
    GroupParam first(params, 0);
    return matchNode(first.node, m_wanted);
}

void CKRTDBGroupFunc::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    if (count != 1 && count != 2)
        krtError(QString::fromUtf8("Group函数目前不支持两个以上参数!"));
    CKXPCustomFunction::executeObj(count, params, result);
    CKRTGroupListData *out = groupListOf(result);
    GroupParam first(params, 0);
    GroupData listData(first.node);
    CKRTRecordListData *in = krtRecordListDataOf(listData.data);
    if (!out || !in)
        return;
    out->clear();
    std::vector<KComPtr<CKRTGroup>> groups;
    const int n = in->count();
    CKRTDataWithRecord *head = n > 0 ? in->itemAt(0) : nullptr;
    if (head && head->recordObj()) {
        if (count == 1) {
            QVariant key = head->valueAsVariant();
            groups.push_back(groupStart(head));
            groups.back()->addRecordObj(head->recordObj());
            for (int i = 1; i < n; ++i) {
                CKRTDataWithRecord *e = in->itemAt(i);
                const QVariant value = e->valueAsVariant();
                if (value != key) {
                    groups.push_back(groupStart(e));
                    key = value;
                }
                groups.back()->addRecordObj(e->recordObj());
            }
        } else {
            GroupParam keyParam(params, 1);
            GroupRestore restore(head->tableObj());
            QVariant key;
            for (int i = 0; i < n; ++i) {
                CKRTDataWithRecord *e = in->itemAt(i);
                if (e->tableObj())
                    e->tableObj()->setCurRecordObj(e);
                keyParam.node->calc();
                const QVariant value = keyParam.node->isNull() ? QVariant() : keyParam.node->asVariant();
                if (i == 0 || value != key) {
                    KComPtr<CKRTValueDataWithRecord> v(
                        new CKRTValueDataWithRecord(e->tableObj(), e->recordObj(), e->fieldSchemaObj(), e->dataType()));
                    v->setSequenceNo(e->sequenceNo());
                    v->setParentRecord(e->parentRecord());
                    v->setLevel(e->level());
                    if (value.isValid())
                        v->setAsVariant(value);
                    else
                        v->setIsNull(true);
                    groups.push_back(groupStart(v));
                    key = value;
                }
                groups.back()->addRecordObj(e->recordObj());
            }
        }
    }
    if (groups.empty() && head && head->tableObj())
        if (CKRTGroup *null = CKRTDBHelp::instance().nullGroup(head->tableObj()->name(), head->dataType()))
            groups.push_back(KComPtr<CKRTGroup>(null));
    for (const auto &g : groups) {
        out->addGroup(g);
        g->buildIndexFiles();
    }
    const bool null = groups.size() == 1 && (!groups[0]->valueObj() || groups[0]->valueIsNull());
    result->setIsNull(null);
    result->setIsAssigned(true);
}

CKRTMaxGroupSStatFunc::CKRTMaxGroupSStatFunc() : CKRTFunc(QStringLiteral("Max"), 106)
{
    setCatalog(QString::fromUtf8("统计函数"));
}

int32_t CKRTMaxGroupSStatFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return doMatchParams({112, edtString}, count, params);
}

void CKRTMaxGroupSStatFunc::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    CKXPCustomFunction::executeObj(count, params, result);
    CKRTRecordListData *out = krtRecordListDataOf(result);
    GroupParam groupsParam(params, 0), nameParam(params, 1);
    GroupData groupsData(groupsParam.node);
    CKRTGroupListData *groups = groupListOf(groupsData.data);
    if (!out)
        return;
    out->clear();
    if (!groups || groupsData.data->isNull()) {
        result->setIsNull(true);
        return;
    }
    result->setIsNull(false);
    if (groups->count() == 0)
        return;
    CKRTTable *table = groups->groupAt(0)->tableObj();
    CKRTFieldSchema *field = table ? table->requireDataSource()->fieldSchemasByNameObj(nameParam.node->asString()) : nullptr;
    for (int g = 0; g < groups->count(); ++g) {
        CKRTGroup *group = groups->groupAt(g);
        // From the first non-null value on: any fixed floor would lose records below it.
        CKRTRecord *chosen = nullptr;
        double best = 0;
        for (int i = 0; field && i < group->recordCount(); ++i) {
            CKRTRecord *record = group->recordAt(i);
            KComPtr<CKRTDataWithRecord> probe(new CKRTDataWithRecord(table, record, field));
            if (probe->isNull(field))
                continue;
            const double value = probe->asFloat(field);
            if (!chosen || value > best) {
                best = value;
                chosen = record;
            }
        }
        KComPtr<CKRTDataWithRecord> entry(new CKRTDataWithRecord(table, chosen, field));
        out->addRecord(entry);
    }
    result->setIsAssigned(true);
}
