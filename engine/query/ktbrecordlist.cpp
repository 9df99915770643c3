/*
 * Keeps an ordered list of records and serves it both to interface callers and to engine code. The
 * interface overloads turn each IKTBRecord into the engine's own object through recordOf, then run
 * the object overloads or work on m_items directly. Adding, inserting, removing, moving and
 * copying all act on m_items, which holds the references. Pointers handed out through the
 * interface carry a reference that the caller must release; toVector's do not.
 */
#include "ktbrecordlist.h"
#include "ki18n.h"
#include "ktbexception.h"
#include "ktbmessages.h"
#include "ktbrecord.h"
#include <stdexcept>

namespace {
constexpr const char *kForeignList = "Record list is not a record list of the engine";
constexpr const char *kForeignRecord = "Record interface is not a record of the engine";

[[noreturn]] void outOfRange() { throw std::out_of_range("vector subscript out of range"); }
} // namespace

CKTBRecordList::CKTBRecordList() = default;

CKTBRecordList::~CKTBRecordList() = default;

HRESULT CKTBRecordList::_QueryInterface(REFIID iid, void **out)
{
    if (out && iid == IID_IKTBRecordList) {
        *out = static_cast<IKTBRecordList *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// A null list stays null, but an implementation from elsewhere raises, since engine code needs the
// members of the concrete class.
CKTBRecordList *CKTBRecordList::fromInterface(IKTBRecordList *list)
{
    if (!list)
        return nullptr;
    CKTBRecordList *object = dynamic_cast<CKTBRecordList *>(list);
    if (!object)
        ktbError(getKTBi18nStr(kForeignList), KTBCode::Unnumbered);
    return object;
}

CKTBRecord *CKTBRecordList::recordOf(IKTBRecord *record)
{
    if (!record)
        return nullptr;
    CKTBRecord *object = dynamic_cast<CKTBRecord *>(record);
    if (!object)
        ktbError(getKTBi18nStr(kForeignRecord), KTBCode::Unnumbered);
    return object;
}

int32_t CKTBRecordList::add(CKTBRecord *record)
{
    m_items.append(record);
    return m_items.count() - 1;
}

int32_t CKTBRecordList::insert(int32_t index, CKTBRecord *record)
{
    // -1 means append and has to be tested before the range check, which would reject it. An index
    // equal to the count is accepted: with 3 entries, 3 inserts at the end and 4 throws.
    if (index == -1)
        return add(record);
    if (index < 0 || index > m_items.count())
        outOfRange();
    m_items.insert(index, record);
    return m_items.indexOf(record);
}

int32_t CKTBRecordList::remove(CKTBRecord *record) { return m_items.remove(record); }

CKTBRecordList *CKTBRecordList::cloneList() const
{
    CKTBRecordList *copy = new CKTBRecordList;
    for (CKTBRecord *record : m_items)
        copy->add(record);
    return copy;
}

QVector<CKTBRecord *> CKTBRecordList::toVector() const
{
    // The vector holds plain pointers without references, so they are good only while something
    // else keeps the records alive.
    QVector<CKTBRecord *> out;
    out.reserve(m_items.count());
    for (CKTBRecord *record : m_items)
        out.append(record);
    return out;
}

int32_t CKTBRecordList::add(IKTBRecord *record) { return add(recordOf(record)); }

int32_t CKTBRecordList::insert(int32_t index, IKTBRecord *record) { return insert(index, recordOf(record)); }

void CKTBRecordList::removeAt(int32_t index)
{
    if (index < 0 || index >= m_items.count())
        outOfRange();
    m_items.Delete(index);
}

int32_t CKTBRecordList::remove(IKTBRecord *record) { return remove(recordOf(record)); }

void CKTBRecordList::move(int32_t fromIndex, int32_t toIndex)
{
    const int32_t n = m_items.count();
    // Both positions must name existing entries, so unlike insert, a target equal to the count
    // throws.
    if (fromIndex < 0 || fromIndex >= n || toIndex < 0 || toIndex >= n)
        outOfRange();
    m_items.move(fromIndex, toIndex);
}

void CKTBRecordList::clear() { m_items.clear(); }

int32_t CKTBRecordList::indexOf(IKTBRecord *record) { return m_items.indexOf(recordOf(record)); }

IKTBRecordList *CKTBRecordList::clone()
{
    CKTBRecordList *copy = cloneList();
    // cloneList returns a count of 0; this reference is the caller's.
    copy->AddRef();
    return static_cast<IKTBRecordList *>(copy);
}

IKTBRecord *CKTBRecordList::records(int32_t index)
{
    CKTBRecord *record = m_items.at(index);
    if (!record)
        return nullptr;
    record->AddRef();
    return static_cast<IKTBRecord *>(record);
}

IKTBRecordList *newRecordListInterface(const QVector<CKTBRecord *> &records)
{
    CKTBRecordList *list = new CKTBRecordList;
    // Taken before filling, so that the Release in the catch block destroys a half-filled list.
    list->AddRef();
    try {
        for (CKTBRecord *record : records)
            list->add(record);
    } catch (...) {
        list->Release();
        throw;
    }
    return static_cast<IKTBRecordList *>(list);
}
