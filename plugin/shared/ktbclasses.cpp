/*
 * Implements the record list as a thin layer over a TVastoInterfaceList, which stores the records
 * as IUnknown pointers. Records go in through AsUnknown and are cast back to IKTBRecord on the way
 * out, so nothing else may be put into m_list. The search helpers at the end are independent of
 * the list.
 */
#include "shared/ktbclasses.h"

#include <QCoreApplication>

namespace {
IUnknown *AsUnknown(IKTBRecord *record)
{
    return record;
}

// Reports the offending index as given, in a translatable message.
[[noreturn]] void RaiseListIndexError(int index)
{
    throw EVastoError(QCoreApplication::translate("KCE4", "List index out of bounds (%1)").arg(index));
}
} // namespace

TKTBRecordList::TKTBRecordList() : m_list(TIntf<TVastoInterfaceList>::Share(New<TVastoInterfaceList>())) {}

HRESULT TKTBRecordList::QueryOwnInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBRecordList) {
        // The reference taken here belongs to the caller that receives the pointer.
        AddRef();
        *out = static_cast<IKTBRecordList *>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

int32_t TKTBRecordList::add(IKTBRecord *record)
{
    return m_list->Add(AsUnknown(record));
}

int32_t TKTBRecordList::insert(int32_t index, IKTBRecord *record)
{
    // Tested before the range check, which would reject -1. With three entries, 0 to 3 are
    // accepted and 4 raises.
    if (index == -1)
        return add(record);
    if (index < 0 || index > m_list->Count())
        RaiseListIndexError(index);
    m_list->Insert(index, AsUnknown(record));
    return index;
}

void TKTBRecordList::removeAt(int32_t index)
{
    m_list->Delete(index);
}

int32_t TKTBRecordList::remove(IKTBRecord *record)
{
    return m_list->Remove(AsUnknown(record));
}

void TKTBRecordList::move(int32_t fromIndex, int32_t toIndex)
{
    if (fromIndex < 0 || fromIndex >= m_list->Count())
        RaiseListIndexError(fromIndex);
    // Unlike in insert, the count itself is no valid target, because the entry already occupies
    // one of the positions.
    if (toIndex < 0 || toIndex >= m_list->Count())
        RaiseListIndexError(toIndex);
    m_list->Move(fromIndex, toIndex);
}

void TKTBRecordList::clear()
{
    m_list->Clear();
}

int32_t TKTBRecordList::indexOf(IKTBRecord *record)
{
    return m_list->IndexOf(AsUnknown(record));
}

// Copies the list but not the records: both lists point to the same ones. The caller owns the one
// reference added before returning.
IKTBRecordList *TKTBRecordList::clone()
{
    TKTBRecordList *copy = New<TKTBRecordList>();
    for (IUnknown *item : m_list->List())
        copy->m_list->Add(item);
    copy->AddRef();
    return copy;
}

int32_t TKTBRecordList::count()
{
    return m_list->Count();
}

IKTBRecord *TKTBRecordList::records(int32_t index)
{
    if (index < 0 || index >= m_list->Count())
        VastoAssertionFailure("KTBClasses", 1174);
    auto *record = static_cast<IKTBRecord *>(m_list->List()[size_t(index)]);
    // The caller must release the returned record. An empty entry comes back as null.
    if (record)
        record->AddRef();
    return record;
}

// A snapshot in list order; later changes to the list don't affect it.
std::vector<TIntf<IKTBRecord>> TKTBRecordList::ToArray()
{
    std::vector<TIntf<IKTBRecord>> out;
    out.reserve(m_list->List().size());
    for (IUnknown *item : m_list->List())
        out.push_back(TIntf<IKTBRecord>::Share(static_cast<IKTBRecord *>(item)));
    return out;
}

namespace KTBClasses {

// Duplicates give the lowest index, and -1 means not found.
int IndexOfInt(int key, const std::vector<int> &values)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == key)
            return int(i);
    return -1;
}

int IndexOfText(const QByteArray &text, const QList<QByteArray> &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        if (texts[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace KTBClasses
