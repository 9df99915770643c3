#pragma once
// The registry of value types of one expression engine, and the process-wide registry of data
// factory classes every such registry is built from.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "kxpbindings.h"
#include "kxpdatafactory.h"
#include "kxpinterfaces.h"
#include <mutex>
#include <vector>

class CKXPCustomData;

// 256 slots indexed by data-type code; owns the class objects it holds.
class KXPDataFactoryClassTable {
public:
    KXPDataFactoryClassTable();
    ~KXPDataFactoryClassTable();
    KXPDataFactoryClassTable(const KXPDataFactoryClassTable &) = delete;
    KXPDataFactoryClassTable &operator=(const KXPDataFactoryClassTable &) = delete;

    int count() const { return static_cast<int>(m_slots.size()); }
    IKXPDataFactoryClass *at(int code) const;

private:
    friend void registerDataFactoryClass(IKXPDataFactoryClass *factoryClass);
    friend class CKXPDataTypeCenter;
    std::vector<IKXPDataFactoryClass *> m_slots;
    mutable std::mutex m_mutex;
};

// Created on first use; lives until the process ends.
KXPDataFactoryClassTable &dataFactoryClasses();
// Puts the class into the slot of its data-type code and takes ownership. A code that already
// has a class raises KXPException (code -1); the caller then keeps the class.
void registerDataFactoryClass(IKXPDataFactoryClass *factoryClass);

class CKXPDataTypeCenter : public KInterfaceObject, public IKXPDataTypeCenter {
public:
    // One factory per class of the process-wide table, as it stands now.
    CKXPDataTypeCenter();
    ~CKXPDataTypeCenter() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPDataTypeCenter
    // Takes over the caller's reference; on failure the caller keeps it.
    void Register(IKXPDataFactory *factory) override;
    void unregister(uint8_t code) override;
    bool exists(uint8_t code) override { return m_factories[code] != nullptr; }
    // Null for a type whose factory makes no values (edtUnknown).
    IKXPData *createData(uint8_t code) override;
    int32_t matchDataType(uint8_t actual, uint8_t wanted) override;
    bool ansiNulls() override { return m_ansiNulls; }
    void setAnsiNulls(bool value) override
    {
        m_ansiNulls = value;
        kxpBindingsChanged();
    }

    // As createData, but the value's count is 0: the caller takes the first reference.
    CKXPCustomData *createDataObj(uint8_t code);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKXPCustomDataFactory *factory(uint8_t code);

    KInterfaceObjectList<CKXPCustomDataFactory *> m_factories{true};
    bool m_ansiNulls = false;
};
