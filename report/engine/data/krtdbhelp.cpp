#include "krtdbhelp.h"
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krtgroup.h"
#include "krttable.h"

namespace {

// The scalar types that get null objects; blob and GUID do not.
const KRTDataType kDBHelpNullTypes[] = {rdtInteger, rdtFloat, rdtString, rdtBoolean, rdtDateTime, rdtInt64, rdtUInt64};

} // namespace

extern "C" void __lsan_ignore_object(const void *) __attribute__((weak));

CKRTDBHelp &CKRTDBHelp::instance()
{
    // Never destroyed: a data store held in another static may drop its tables at exit, after
    // any function-local static made later than it would already be gone. The library may be
    // unloaded before the leak check looks, taking the only pointer with it: not a leak.
    static CKRTDBHelp *help = [] {
        auto *made = new CKRTDBHelp;
        if (&__lsan_ignore_object)
            __lsan_ignore_object(made);
        return made;
    }();
    return *help;
}

template <class T> void CKRTDBHelp::dropFrom(std::vector<Entry<T>> &entries, const QString &tableName)
{
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].tableName.compare(tableName, Qt::CaseInsensitive) == 0) {
            T *object = entries[i].object;
            entries.erase(entries.begin() + std::ptrdiff_t(i));
            object->Release();
        }
}

template <class T>
T *CKRTDBHelp::find(const std::vector<Entry<T>> &entries, const QString &tableName, KRTDataType type)
{
    for (const auto &e : entries)
        if (e.dataType == type && e.tableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return e.object;
    return nullptr;
}

void CKRTDBHelp::registerTable(CKRTTable *table, const QString &tableName)
{
    if (nullGroup(tableName, rdtInteger))
        return;
    for (KRTDataType type : kDBHelpNullTypes) {
        auto *value = new CKRTNullDataWithRecord(table, type);
        value->AddRef();
        m_nullValues.push_back({tableName, type, value});
        auto *group = new CKRTNullGroup(table, type);
        group->AddRef();
        m_nullGroups.push_back({tableName, type, group});
    }
}

void CKRTDBHelp::registerStore(CKRTDataStore *store)
{
    for (int i = 0; i < store->count(); ++i) {
        CKRTTable *table = store->tableAt(i);
        dropTable(table->name());
        registerTable(table, table->name());
    }
}

void CKRTDBHelp::dropTable(const QString &tableName)
{
    dropFrom(m_nullValues, tableName);
    dropFrom(m_nullGroups, tableName);
}

CKRTGroup *CKRTDBHelp::nullGroup(const QString &tableName, KRTDataType dataType) const
{
    return find(m_nullGroups, tableName, dataType);
}

CKRTDataWithRecord *CKRTDBHelp::nullValue(const QString &tableName, KRTDataType dataType) const
{
    return find(m_nullValues, tableName, dataType);
}
