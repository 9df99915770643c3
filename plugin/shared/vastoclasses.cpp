/*
 * Implements reference-counted objects and a list that owns one reference to each non-null item it
 * holds. QueryInterface answers IUnknown itself and passes other identifiers to QueryOwnInterface,
 * which a class overrides to add its own. Release deletes the object when the count reaches 0,
 * after BeforeDestruction has moved the count away from 0. List methods that store a pointer add a
 * reference, those that drop one release it, and reordering changes no count.
 */
#include "shared/vastoclasses.h"

#include <QCoreApplication>
#include <algorithm>

void VastoAssertionFailure(const char *unit, int line)
{
    throw EAssertionFailed(QStringLiteral("Assertion failure (%1, line %2)").arg(QLatin1String(unit)).arg(line));
}

namespace {
// Reference operations during destruction stay far from 0.
// 0x80000001 as a signed 32-bit count.
constexpr long kDestroyingCount = -0x7FFFFFFFL;
}

HRESULT TVastoRefCntIntfObject::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown) {
        AddRef();
        *out = static_cast<IUnknown *>(this);
        return S_OK;
    }
    // An override takes the reference itself before it returns S_OK, as none is added here. Any
    // other result leaves *out null.
    if (QueryOwnInterface(iid, out) == S_OK)
        return S_OK;
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT TVastoRefCntIntfObject::QueryOwnInterface(REFIID, void **)
{
    return E_NOINTERFACE;
}

ULONG TVastoRefCntIntfObject::AddRef()
{
    return ULONG(++m_refCount);
}

ULONG TVastoRefCntIntfObject::Release()
{
    // Kept in a local because the object may be gone by the time the count is returned.
    const long count = --m_refCount;
    if (count == 0) {
        BeforeDestruction();
        delete this;
    }
    return ULONG(count);
}

void TVastoRefCntIntfObject::BeforeDestruction()
{
    const long count = m_refCount.load();
    if (count != 0)
        throw EVastoError(QCoreApplication::translate("KCE4", "对象[%1]引用计数[%2]不为零").arg(ClassName()).arg(count));
    // An AddRef and Release pair run by a destructor now goes from -0x7FFFFFFF up one and back, so
    // it cannot reach 0 and delete the object twice.
    m_refCount = kDestroyingCount;
}

TVastoInterfaceList::~TVastoInterfaceList()
{
    for (IUnknown *item : m_items)
        if (item)
            item->Release();
}

HRESULT TVastoInterfaceList::QueryOwnInterface(REFIID iid, void **out)
{
    if (iid == IID_IVastoInterfaceList) {
        AddRef();
        *out = static_cast<IVastoInterfaceList *>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

int TVastoInterfaceList::Add(IUnknown *item)
{
    if (item)
        item->AddRef();
    m_items.push_back(item);
    return int(m_items.size()) - 1;
}

void TVastoInterfaceList::Get(int index, IUnknown **item)
{
    if (index < 0 || index >= Count())
        VastoAssertionFailure("VastoClasses", 520);
    *item = m_items[size_t(index)];
    // The caller gets a reference of its own and must release it; the former value of *item is
    // overwritten, not released.
    if (*item)
        (*item)->AddRef();
}

int TVastoInterfaceList::IndexOf(IUnknown *item)
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

int TVastoInterfaceList::Remove(IUnknown *item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void TVastoInterfaceList::Clear()
{
    // The list is emptied before the first Release, so code run by an item's destruction finds no
    // pointers to items already released.
    std::vector<IUnknown *> items;
    items.swap(m_items);
    for (IUnknown *item : items)
        if (item)
            item->Release();
}

void TVastoInterfaceList::Delete(int index)
{
    if (index < 0 || index >= Count())
        VastoAssertionFailure("VastoClasses", 475);
    IUnknown *item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    if (item)
        item->Release();
}

void TVastoInterfaceList::Exchange(int index1, int index2)
{
    if (index1 < 0 || index1 >= Count() || index2 < 0 || index2 >= Count())
        VastoAssertionFailure("VastoClasses", 520);
    std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
}

void TVastoInterfaceList::Insert(int index, IUnknown *item)
{
    if (index == -1)
        index = Count();
    if (index < 0 || index > Count())
        VastoAssertionFailure("VastoClasses", 520);
    if (item)
        item->AddRef();
    m_items.insert(m_items.begin() + index, item);
}

void TVastoInterfaceList::Move(int from, int to)
{
    if (from == to)
        return;
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        VastoAssertionFailure("VastoClasses", 520);
    // The target is the index after the removal: moving 1 to 3 in A B C D first leaves A C D, then
    // gives A C D B. The list keeps its reference throughout.
    IUnknown *item = m_items[size_t(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, item);
}

void TVastoInterfaceList::Pack()
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
}

void TVastoInterfaceList::SetCount(int count)
{
    if (count < 0)
        count = 0;
    // Shrinking goes through Delete so that each dropped item is released; growing adds null
    // slots.
    while (Count() > count)
        Delete(Count() - 1);
    m_items.resize(size_t(count), nullptr);
}

void TVastoInterfaceList::Put(int index, IUnknown *item)
{
    if (index < 0 || index >= Count())
        VastoAssertionFailure("VastoClasses", 607);
    // The new item is referenced before the old one is released: if both are the same object and
    // the list holds its last reference, the reverse order would destroy it.
    if (item)
        item->AddRef();
    IUnknown *old = m_items[size_t(index)];
    m_items[size_t(index)] = item;
    if (old)
        old->Release();
}
