/*
 * Implements a reference-counted list of value and description pairs. The list takes a reference
 * when an item enters and drops it when the item leaves, while reordering leaves the counts alone.
 * Items are compared by pointer, and the same item may stand in the list more than once.
 */
#include "ktbpicklists.h"
#include <algorithm>
#include <stdexcept>

HRESULT CKTBPickItem::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBPickItem) {
        *out = static_cast<IKTBPickItem *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

HRESULT CKTBPickItemList::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBPickItemList) {
        *out = static_cast<IKTBPickItemList *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBPickItemList::check(int32_t index, int32_t limit) const
{
    // The limit is exclusive: insert() passes count() + 1 to admit the position behind the last
    // item.
    if (index < 0 || index >= limit)
        throw std::out_of_range("invalid vector<T> subscript");
}

void CKTBPickItemList::clear()
{
    // The member is emptied before the releases, so code run by a dying item sees an empty list.
    std::vector<IKTBPickItem *> items;
    items.swap(m_items);
    for (IKTBPickItem *item : items)
        item->Release();
}

int32_t CKTBPickItemList::append(IKTBPickItem *item)
{
    if (!item)
        throw std::invalid_argument("pick item is null");
    item->AddRef();
    m_items.push_back(item);
    return count() - 1;
}

IKTBPickItem *CKTBPickItemList::addItem(const QString &value, const QString &description)
{
    IKTBPickItem *item = new CKTBPickItem(value, description);
    append(item);
    // The returned pointer is borrowed and stays valid as long as the list keeps the item.
    return item;
}

int32_t CKTBPickItemList::removeAt(int32_t index)
{
    // With items A, B, A, removeAt(2) takes out position 0, returns 0 and leaves B, A.
    check(index, count());
    IKTBPickItem *item = m_items[size_t(index)];
    // The first occurrence of the item found there goes.
    const int32_t at = indexOf(item);
    m_items.erase(m_items.begin() + at);
    item->Release();
    return at;
}

void CKTBPickItemList::exchange(int32_t index1, int32_t index2)
{
    check(index1, count());
    check(index2, count());
    std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
}

int32_t CKTBPickItemList::indexOf(IKTBPickItem *item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int32_t(it - m_items.begin());
}

void CKTBPickItemList::insert(int32_t index, IKTBPickItem *item)
{
    if (index == -1) {
        append(item);
        return;
    }
    check(index, count() + 1);
    if (!item)
        throw std::invalid_argument("pick item is null");
    item->AddRef();
    m_items.insert(m_items.begin() + index, item);
}

void CKTBPickItemList::move(int32_t fromIndex, int32_t toIndex)
{
    if (fromIndex == toIndex)
        return;
    check(fromIndex, count());
    check(toIndex, count());
    // toIndex is the final position: in A, B, C, D, move(0, 2) gives B, C, A, D.
    IKTBPickItem *item = m_items[size_t(fromIndex)];
    m_items.erase(m_items.begin() + fromIndex);
    m_items.insert(m_items.begin() + toIndex, item);
}

int32_t CKTBPickItemList::remove(IKTBPickItem *item)
{
    const int32_t at = indexOf(item);
    if (at < 0)
        return -1;
    m_items.erase(m_items.begin() + at);
    item->Release();
    return at;
}

IKTBPickItem *CKTBPickItemList::items(int32_t index)
{
    check(index, count());
    IKTBPickItem *item = m_items[size_t(index)];
    // Unlike addItem(), this gives the caller a reference to release.
    item->AddRef();
    return item;
}
