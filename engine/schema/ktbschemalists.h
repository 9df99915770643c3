/*
 * Declares two list objects that take their reference counting from KInterfaceObject and each
 * answer one further interface through _QueryInterface. Callers across the interfaces use the
 * virtual methods, while engine code can reach the table schemas through schemaAt and entries
 * without touching the counts. Both check positions with a private validIndex before they index
 * their storage.
 */
#pragma once
// Lists that hand sets of table schemas and foreign-key field schemas across the interfaces.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbschemainterfaces.h"
#include <vector>

class CKTBTableSchema;

// Takes no reference on its entries.
class CKTBTableSchemaList : public KInterfaceObject, public IKTBTableSchemaList {
public:
    CKTBTableSchemaList() = default;

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t add(IKTBTableSchema *schema) override;
    void clear() override;
    void removeAt(int32_t index) override;
    void exchange(int32_t index1, int32_t index2) override;
    int32_t indexOf(IKTBTableSchema *schema) override;
    void insert(int32_t index, IKTBTableSchema *schema) override;
    void move(int32_t from, int32_t to) override;
    void remove(IKTBTableSchema *schema) override;
    int32_t count() override;
    IKTBTableSchema *items(int32_t index) override;
    void setItems(int32_t index, IKTBTableSchema *schema) override;

    // No reference added; null for a null entry or an index out of range.
    CKTBTableSchema *schemaAt(int32_t index) const;
    // The entries are borrowed and may be null. Adding or removing through the list invalidates
    // iterators taken from this vector.
    const std::vector<IKTBTableSchema *> &entries() const { return m_items; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    bool validIndex(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(m_items.size()); }
    // Plain pointers: an entry has to be taken out before its schema is destroyed, or items would
    // count a dead object.
    std::vector<IKTBTableSchema *> m_items;
};

class CKTBForeignKeyFieldSchemaList : public KInterfaceObject, public IKTBForeignKeyFieldSchemaList {
public:
    CKTBForeignKeyFieldSchemaList() : m_items(true) {}

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t add(IKTBForeignKeyFieldSchema *schema) override;
    void clear() override;
    void removeAt(int32_t index) override;
    void exchange(int32_t index1, int32_t index2) override;
    int32_t indexOf(IKTBForeignKeyFieldSchema *schema) override;
    void insert(int32_t index, IKTBForeignKeyFieldSchema *schema) override;
    void move(int32_t from, int32_t to) override;
    int32_t remove(IKTBForeignKeyFieldSchema *schema) override;
    int32_t count() override;
    IKTBForeignKeyFieldSchema *items(int32_t index) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // Tests the lower bound too, since the positions are signed and come from callers.
    bool validIndex(int32_t index) const { return index >= 0 && index < m_items.count(); }
    KInterfaceObjectList<IKTBForeignKeyFieldSchema *> m_items;
};
