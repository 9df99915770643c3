/*
 * Keeps table schemas in a plain vector and foreign-key field schemas in a KInterfaceObjectList,
 * and offers both through counted interfaces. Positions start at 0, and a position out of range
 * makes a call do nothing or return null instead of raising. The items methods add a reference for
 * the caller. Storing a schema in the table list adds none, so whoever fills that list must keep
 * the schemas alive while they are in it.
 */
#include "ktbschemalists.h"
#include "ktbtableschema.h"
#include <algorithm>
#include <utility>

namespace {
// Entries out of range are a caller error; they are ignored rather than touching memory.
template <class V> void moveEntry(V &items, int32_t from, int32_t to)
{
    if (from == to)
        return;
    // The value is taken out before the erase shifts the entries behind it, so to is the final
    // position. In A B C D, moving 0 to 2 leaves B C D after the erase and B C A D after the
    // insert.
    auto value = items[static_cast<size_t>(from)];
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, value);
}
} // namespace

HRESULT CKTBTableSchemaList::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBTableSchemaList) {
        *out = static_cast<IKTBTableSchemaList *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKTBTableSchemaList::add(IKTBTableSchema *schema)
{
    m_items.push_back(schema);
    // Answers the new count, so the index of the added entry is the result minus one.
    return static_cast<int32_t>(m_items.size());
}

void CKTBTableSchemaList::clear() { m_items.clear(); }

void CKTBTableSchemaList::removeAt(int32_t index)
{
    if (validIndex(index))
        m_items.erase(m_items.begin() + index);
}

void CKTBTableSchemaList::exchange(int32_t index1, int32_t index2)
{
    if (validIndex(index1) && validIndex(index2))
        std::swap(m_items[static_cast<size_t>(index1)], m_items[static_cast<size_t>(index2)]);
}

int32_t CKTBTableSchemaList::indexOf(IKTBTableSchema *schema)
{
    // Compares pointers and finds the first match; a schema added twice is reported at its lower
    // position.
    auto it = std::find(m_items.begin(), m_items.end(), schema);
    return it == m_items.end() ? -1 : static_cast<int32_t>(it - m_items.begin());
}

void CKTBTableSchemaList::insert(int32_t index, IKTBTableSchema *schema)
{
    // An index equal to the count is accepted here and appends; validIndex would refuse it.
    if (index >= 0 && index <= static_cast<int32_t>(m_items.size()))
        m_items.insert(m_items.begin() + index, schema);
}

void CKTBTableSchemaList::move(int32_t from, int32_t to)
{
    if (validIndex(from) && validIndex(to))
        moveEntry(m_items, from, to);
}

void CKTBTableSchemaList::remove(IKTBTableSchema *schema)
{
    int32_t i = indexOf(schema);
    // One occurrence is taken out, the first; a schema that is not in the list changes nothing.
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
}

int32_t CKTBTableSchemaList::count() { return static_cast<int32_t>(m_items.size()); }

IKTBTableSchema *CKTBTableSchemaList::items(int32_t index)
{
    if (!validIndex(index))
        return nullptr;
    IKTBTableSchema *schema = m_items[static_cast<size_t>(index)];
    // The added reference belongs to the caller, who must release it. A null entry can be stored,
    // hence the test.
    if (schema)
        schema->AddRef();
    return schema;
}

void CKTBTableSchemaList::setItems(int32_t index, IKTBTableSchema *schema)
{
    if (validIndex(index))
        m_items[static_cast<size_t>(index)] = schema;
}

CKTBTableSchema *CKTBTableSchemaList::schemaAt(int32_t index) const
{
    if (!validIndex(index))
        return nullptr;
    // Every schema of the engine is a CKTBTableSchema.
    return static_cast<CKTBTableSchema *>(m_items[static_cast<size_t>(index)]);
}

HRESULT CKTBForeignKeyFieldSchemaList::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBForeignKeyFieldSchemaList) {
        *out = static_cast<IKTBForeignKeyFieldSchemaList *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKTBForeignKeyFieldSchemaList::add(IKTBForeignKeyFieldSchema *schema)
{
    m_items.append(schema);
    return m_items.count();
}

void CKTBForeignKeyFieldSchemaList::clear() { m_items.clear(); }

void CKTBForeignKeyFieldSchemaList::removeAt(int32_t index)
{
    if (validIndex(index))
        m_items.Delete(index);
}

void CKTBForeignKeyFieldSchemaList::exchange(int32_t index1, int32_t index2)
{
    if (validIndex(index1) && validIndex(index2))
        std::swap(m_items[index1], m_items[index2]);
}

int32_t CKTBForeignKeyFieldSchemaList::indexOf(IKTBForeignKeyFieldSchema *schema) { return m_items.indexOf(schema); }

void CKTBForeignKeyFieldSchemaList::insert(int32_t index, IKTBForeignKeyFieldSchema *schema)
{
    // The count itself is a legal position, as in the table list, and appends.
    if (index >= 0 && index <= m_items.count())
        m_items.insert(index, schema);
}

void CKTBForeignKeyFieldSchemaList::move(int32_t from, int32_t to)
{
    if (validIndex(from) && validIndex(to))
        m_items.move(from, to);
}

int32_t CKTBForeignKeyFieldSchemaList::remove(IKTBForeignKeyFieldSchema *schema) { return m_items.remove(schema); }

int32_t CKTBForeignKeyFieldSchemaList::count() { return m_items.count(); }

IKTBForeignKeyFieldSchema *CKTBForeignKeyFieldSchemaList::items(int32_t index)
{
    if (!validIndex(index))
        return nullptr;
    IKTBForeignKeyFieldSchema *schema = m_items[index];
    // Counted for the caller, like the table list's items.
    if (schema)
        schema->AddRef();
    return schema;
}
