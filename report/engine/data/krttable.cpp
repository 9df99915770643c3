#include "krttable.h"
#include "krtconsts.h"
#include "krtdatamessages.h"
#include "krtdatasource.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtgroup.h"

namespace {

CKRTDataSource *sourceOf(IKRTDataSource *source) { return dynamic_cast<CKRTDataSource *>(source); }

// Takes the new reference before the old one goes, so setting the current object again is safe.
template <class T> void replaceCounted(T *&slot, T *value)
{
    if (value)
        value->AddRef();
    T *old = slot;
    slot = value;
    if (old)
        old->Release();
}

template <class T> T *handOut(T *object)
{
    if (object)
        object->AddRef();
    return object;
}

} // namespace

CKRTTable::CKRTTable(IKRTDataSource *dataSource) { replaceCounted(m_dataSource, sourceOf(dataSource)); }

CKRTTable::~CKRTTable()
{
    replaceCounted<CKRTDataWithRecord>(m_currentRecord, nullptr);
    replaceCounted<CKRTGroup>(m_rootGroup, nullptr);
    replaceCounted<CKRTGroup>(m_currentGroup, nullptr);
    m_groups.clear();
    replaceCounted<CKRTDataSource>(m_dataSource, nullptr);
}

HRESULT CKRTTable::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTTable) {
        *out = static_cast<IKRTTable *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKRTDataSource *CKRTTable::requireDataSource() const
{
    if (!m_dataSource)
        krtErrorFmt(krtconst::message(krtdatamsg::msgTableWithoutSource), m_name);
    return m_dataSource;
}

IKRTGroup *CKRTTable::curGroup() { return handOut(m_currentGroup); }
IKRTGroup *CKRTTable::curNotNullGroup() { return handOut(curNotNullGroupObj()); }
IKRTDataWithRecord *CKRTTable::curRecord() { return handOut(m_currentRecord); }
IKRTDataSource *CKRTTable::dataSource() { return handOut(m_dataSource); }
int32_t CKRTTable::recordCount() { return requireDataSource()->recordCount(); }

IKRTRecord *CKRTTable::records(int32_t index) { return handOut(requireDataSource()->recordObjs(index)); }

IKRTGroup *CKRTTable::rootGroup() { return handOut(rootGroupObj()); }

CKRTGroup *CKRTTable::rootGroupObj()
{
    if (!m_rootGroup)
        replaceCounted<CKRTGroup>(m_rootGroup, new CKRTRootGroup(this));
    return m_rootGroup;
}

CKRTGroup *CKRTTable::curNotNullGroupObj() { return m_currentGroup ? m_currentGroup : rootGroupObj(); }

void CKRTTable::setCurGroup(IKRTGroup *group)
{
    setCurGroupObj(dynamic_cast<CKRTGroup *>(group));
}

void CKRTTable::setCurGroupObj(CKRTGroup *group)
{
    if (group == m_currentGroup)
        return;
    replaceCounted(m_currentGroup, group);
}

void CKRTTable::setCurRecord(IKRTDataWithRecord *record) { setCurRecordObj(dynamic_cast<CKRTDataWithRecord *>(record)); }
void CKRTTable::setCurRecordObj(CKRTDataWithRecord *record) { replaceCounted(m_currentRecord, record); }
void CKRTTable::setDataSource(IKRTDataSource *dataSource) { replaceCounted(m_dataSource, sourceOf(dataSource)); }
void CKRTTable::setRootGroup(IKRTGroup *group) { replaceCounted(m_rootGroup, dynamic_cast<CKRTGroup *>(group)); }

int CKRTTable::queryIndexLevel(const QString &fieldName)
{
    if (!m_indexedFieldNames.contains(fieldName))
        return -1;
    CKRTFieldSchema *field = requireDataSource()->fieldSchemasByNameObj(fieldName);
    if (!field)
        return -1;
    const int kind = field->fieldKind();
    return kind >= rfkPrimaryKey && kind <= rfkData ? kind : -1;
}
