/*
 * Keeps a table's counted links to its data source, current record, current group and root group,
 * and swaps them as evaluation moves on. The interface getters return an added reference that the
 * caller must release, while the Obj variants lend the pointer. While no current group is set, the
 * root group stands in for it. Record access goes through requireDataSource, so it raises a report
 * error on a table that has no source.
 */
#include "krttable.h"
#include "krtconsts.h"
#include "krtdatamessages.h"
#include "krtdatasource.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtgroup.h"

namespace {

CKRTDataSource *tableSourceOf(IKRTDataSource *source) { return dynamic_cast<CKRTDataSource *>(source); }

// Takes the new reference before the old one goes, so setting the current object again is safe.
template <class T> void tableReplaceCounted(T *&slot, T *value)
{
    if (value)
        value->AddRef();
    T *old = slot;
    slot = value;
    if (old)
        old->Release();
}

template <class T> T *tableHandOut(T *object)
{
    if (object)
        object->AddRef();
    return object;
}

} // namespace

CKRTTable::CKRTTable(IKRTDataSource *dataSource) { tableReplaceCounted(m_dataSource, tableSourceOf(dataSource)); }

CKRTTable::~CKRTTable()
{
    // The template argument is spelled out because nullptr gives the compiler no pointer type to
    // deduce it from. The data source goes last, after the record and the groups.
    tableReplaceCounted<CKRTDataWithRecord>(m_currentRecord, nullptr);
    tableReplaceCounted<CKRTGroup>(m_rootGroup, nullptr);
    tableReplaceCounted<CKRTGroup>(m_currentGroup, nullptr);
    m_groups.clear();
    tableReplaceCounted<CKRTDataSource>(m_dataSource, nullptr);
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

IKRTGroup *CKRTTable::curGroup() { return tableHandOut(m_currentGroup); }
IKRTGroup *CKRTTable::curNotNullGroup() { return tableHandOut(curNotNullGroupObj()); }
IKRTDataWithRecord *CKRTTable::curRecord() { return tableHandOut(m_currentRecord); }
IKRTDataSource *CKRTTable::dataSource() { return tableHandOut(m_dataSource); }
int32_t CKRTTable::recordCount() { return requireDataSource()->recordCount(); }

IKRTRecord *CKRTTable::records(int32_t index) { return tableHandOut(requireDataSource()->recordObjs(index)); }

IKRTGroup *CKRTTable::rootGroup() { return tableHandOut(rootGroupObj()); }

CKRTGroup *CKRTTable::rootGroupObj()
{
    // Made on first request and held from then on. After setRootGroup has stored null, the next
    // call makes a fresh root group.
    if (!m_rootGroup)
        tableReplaceCounted<CKRTGroup>(m_rootGroup, new CKRTRootGroup(this));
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
    tableReplaceCounted(m_currentGroup, group);
}

// An object of another class casts to null, so passing one clears the current record.
void CKRTTable::setCurRecord(IKRTDataWithRecord *record) { setCurRecordObj(dynamic_cast<CKRTDataWithRecord *>(record)); }
void CKRTTable::setCurRecordObj(CKRTDataWithRecord *record) { tableReplaceCounted(m_currentRecord, record); }
void CKRTTable::setDataSource(IKRTDataSource *dataSource) { tableReplaceCounted(m_dataSource, tableSourceOf(dataSource)); }
void CKRTTable::setRootGroup(IKRTGroup *group) { tableReplaceCounted(m_rootGroup, dynamic_cast<CKRTGroup *>(group)); }

int CKRTTable::queryIndexLevel(const QString &fieldName)
{
    // The name list is asked first, so an unlisted name gives -1 even when the table has no data
    // source; a listed name needs the source.
    if (!m_indexedFieldNames.contains(fieldName))
        return -1;
    CKRTFieldSchema *field = requireDataSource()->fieldSchemasByNameObj(fieldName);
    if (!field)
        return -1;
    const int kind = field->fieldKind();
    // The field kind itself is the level. A kind outside the span from rfkPrimaryKey to rfkData
    // counts as not indexed.
    return kind >= rfkPrimaryKey && kind <= rfkData ? kind : -1;
}
