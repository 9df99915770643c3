#include "vasto/vastointfhash.h"

HRESULT TInterfaceList::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IInterfaceList) {
        AddRef();
        *out = static_cast<IInterfaceList *>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG TInterfaceList::Release()
{
    const long count = --m_refCount;
    if (count == 0)
        delete this;
    return ULONG(count);
}

TInterfaceList::~TInterfaceList()
{
    Clear();
}

int TInterfaceList::Count()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_items.size());
}

IUnknown *TInterfaceList::Get(int index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || size_t(index) >= m_items.size())
        return nullptr;
    IUnknown *item = m_items[size_t(index)];
    if (item)
        item->AddRef();
    return item;
}

int TInterfaceList::Add(IUnknown *item)
{
    if (item)
        item->AddRef();
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.push_back(item);
    return int(m_items.size()) - 1;
}

int TInterfaceList::IndexOf(IUnknown *item)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return int(i);
    return -1;
}

int TInterfaceList::Remove(IUnknown *item)
{
    IUnknown *removed = nullptr;
    int index = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i] == item) {
                removed = m_items[i];
                m_items.erase(m_items.begin() + long(i));
                index = int(i);
                break;
            }
        }
    }
    // Released outside the lock: the item's destructor may reach this list again.
    if (removed)
        removed->Release();
    return index;
}

void TInterfaceList::Clear()
{
    std::vector<IUnknown *> items;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        items.swap(m_items);
    }
    for (IUnknown *item : items)
        if (item)
            item->Release();
}

void TStrKeyIntfHash::Add(const QByteArray &key, IUnknown *value)
{
    m_hash.Add(key, reinterpret_cast<qintptr>(value));
    if (value)
        value->AddRef();
}

IUnknown *TStrKeyIntfHash::Find(const QByteArray &key) const
{
    const TStrKeyHash::TEntry *e = m_hash.Find(key);
    IUnknown *value = e ? reinterpret_cast<IUnknown *>(e->Value) : nullptr;
    if (value)
        value->AddRef();
    return value;
}

IUnknown *TStrKeyIntfHash::Extract(const QByteArray &key)
{
    const TStrKeyHash::TEntry *e = m_hash.Find(key);
    if (!e)
        return nullptr;
    IUnknown *value = reinterpret_cast<IUnknown *>(e->Value);
    m_hash.Remove(key);
    return value;
}

void TStrKeyIntfHash::Clear()
{
    QVector<IUnknown *> values;
    for (const TStrKeyHash::TEntry *e : m_hash.GetNodes())
        values.append(reinterpret_cast<IUnknown *>(e->Value));
    m_hash.Clear();
    for (IUnknown *value : values)
        if (value)
            value->Release();
}

QVector<QByteArray> TStrKeyIntfHash::Keys() const
{
    QVector<QByteArray> keys;
    for (const TStrKeyHash::TEntry *e : m_hash.GetNodes())
        keys.append(e->Key);
    return keys;
}

IInterfaceList *TStrKeyIntfListHash::ListOf(const QByteArray &key) const
{
    IUnknown *value = m_table.Find(key);
    if (!value)
        return nullptr;
    void *list = nullptr;
    if (value->QueryInterface(IID_IInterfaceList, &list) != S_OK)
        list = nullptr;
    value->Release();
    return static_cast<IInterfaceList *>(list);
}

void TStrKeyIntfListHash::AddIntf(const QByteArray &key, IUnknown *item)
{
    IInterfaceList *list = ListOf(key);
    if (!list) {
        list = new TInterfaceList;
        list->AddRef();
        m_table.Add(key, list);
    }
    list->Add(item);
    list->Release();
}

IInterfaceList *TStrKeyIntfListHash::GetIntfList(const QByteArray &key) const
{
    IInterfaceList *list = ListOf(key);
    if (!list)
        return nullptr;
    auto *copy = new TInterfaceList;
    copy->AddRef();
    for (int i = 0, n = list->Count(); i < n; ++i) {
        IUnknown *item = list->Get(i);
        copy->Add(item);
        if (item)
            item->Release();
    }
    list->Release();
    return copy;
}

void TStrKeyIntfListHash::RemoveIntf(const QByteArray &key, IUnknown *item)
{
    IInterfaceList *list = ListOf(key);
    if (!list)
        return;
    list->Remove(item);
    const bool empty = list->Count() == 0;
    list->Release();
    if (empty) {
        if (IUnknown *extracted = m_table.Extract(key))
            extracted->Release();
    }
}
