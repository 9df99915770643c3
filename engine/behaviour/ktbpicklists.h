#pragma once
// The pick-item list a field hands out for its choices, and its items.
#include "kinterfaceobject.h"
#include "ktbpickinterfaces.h"
#include <vector>

class CKTBPickItem : public KInterfaceObject, public IKTBPickItem {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    CKTBPickItem(const QString &value, const QString &description) : m_value(value), m_description(description) {}
    QString value() override { return m_value; }
    void setValue(const QString &value) override { m_value = value; }
    QString description() override { return m_description; }
    void setDescription(const QString &value) override { m_description = value; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_value;
    QString m_description;
};

// Holds one reference per item. Positions outside the list raise std::out_of_range.
class CKTBPickItemList : public KInterfaceObject, public IKTBPickItemList {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    ~CKTBPickItemList() override { clear(); }

    int32_t add(IKTBPickItem *item) override { return append(item); }
    void clear() override;
    int32_t removeAt(int32_t index) override;
    void exchange(int32_t index1, int32_t index2) override;
    int32_t indexOf(IKTBPickItem *item) override;
    void insert(int32_t index, IKTBPickItem *item) override;
    void move(int32_t fromIndex, int32_t toIndex) override;
    int32_t remove(IKTBPickItem *item) override;
    int32_t count() override { return int32_t(m_items.size()); }
    IKTBPickItem *items(int32_t index) override;

    // For the fields that fill lists: the new item carries only the list's reference.
    IKTBPickItem *addItem(const QString &value, const QString &description);
    int32_t append(IKTBPickItem *item);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void check(int32_t index, int32_t limit) const;
    std::vector<IKTBPickItem *> m_items;
};
