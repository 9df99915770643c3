/*
 * Copies into the result list each argument item whose value has not appeared earlier in the same
 * call. executeObj walks the parameter nodes in order and releases what each step handed out;
 * addDistinctItems handles one argument, in one form for plain lists and another for record lists.
 * Both compare what itemValue returns against m_seen, which is emptied before and after the loop,
 * so duplicates are dropped across arguments as well as within one.
 */
#include "krtdistinct.h"
#include "krtdatawithrecord.h"
#include "krtrecorddata.h"

namespace {

IKXPListData *distinctListOf(IKXPData *data)
{
    // The queried reference is given back at once: the pointer is borrowed and lasts only as long
    // as data does.
    IKXPListData *list = nullptr;
    if (data && data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list)) == S_OK && list)
        list->Release();
    return list;
}

} // namespace

CKRTDistinctListFunc::CKRTDistinctListFunc(uint8_t resultDataType) : CKRTFunc(QStringLiteral("Distinct"), resultDataType) {}

int32_t CKRTDistinctListFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // Every parameter is matched against the result's own type; a negative count gives an empty
    // type list.
    return doMatchParams(std::vector<uint8_t>(size_t(std::max(count, 0)), resultDataType()), count, params);
}

void CKRTDistinctListFunc::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    CKXPCustomFunction::executeObj(count, params, result);
    IKXPListData *out = distinctListOf(result);
    if (!out)
        return;
    out->clear();
    m_seen.clear();
    for (int32_t i = 0; i < count; ++i) {
        IKXPNode *node = params->items(i);
        IKXPData *data = node ? node->data() : nullptr;
        try {
            addDistinctItems(result, data);
        } catch (...) {
            // Node and data are released before the exception travels on, just as after a normal
            // step.
            if (data)
                data->Release();
            if (node)
                node->Release();
            throw;
        }
        if (data)
            data->Release();
        if (node)
            node->Release();
    }
    m_seen.clear();
}

void CKRTDistinctListFunc::addDistinctItems(IKXPData *result, IKXPData *argument)
{
    IKXPListData *list = distinctListOf(argument);
    IKXPListData *out = distinctListOf(result);
    if (!list || !out || argument->isNull())
        return;
    for (int32_t i = 0; i < list->count(); ++i) {
        const QVariant value = itemValue(list, i);
        if (!m_seen.contains(value)) {
            m_seen.append(value);
            out->add(value);
        }
    }
}

void CKRTDistinctRecordListFunc::addDistinctItems(IKXPData *result, IKXPData *argument)
{
    CKRTRecordListData *in = krtRecordListDataOf(argument);
    CKRTRecordListData *out = krtRecordListDataOf(result);
    if (!in || !out || argument->isNull())
        return;
    for (int32_t i = 0; i < in->count(); ++i) {
        const QVariant value = itemValue(in, i);
        if (!m_seen.contains(value)) {
            m_seen.append(value);
            out->addRecord(in->itemAt(i));
        }
    }
}
