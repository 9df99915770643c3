/*
 * Declares the COM contracts for reading and editing a field's choices. A caller takes an item
 * from the list with items(), works with its value and description, then gives back the reference
 * it was handed with Release(). Both interfaces are pure virtual, so method order is the binary
 * layout that implementer and caller share.
 */
#pragma once
// Pick lists: the choices a field offers for its value, each a value with a description.
#include "com/kcombase.h"
#include <QString>

// {2E7F4C91-58A3-4B06-9D1E-C3A85B7F6024}
constexpr GUID IID_IKTBPickItem = {0x2E7F4C91, 0x58A3, 0x4B06, {0x9D, 0x1E, 0xC3, 0xA8, 0x5B, 0x7F, 0x60, 0x24}};
// {A9D03B57-1F6E-4C82-B7A4-6E29D0C815F3}
constexpr GUID IID_IKTBPickItemList = {0xA9D03B57, 0x1F6E, 0x4C82, {0xB7, 0xA4, 0x6E, 0x29, 0xD0, 0xC8, 0x15, 0xF3}};

struct IKTBPickItem : IUnknown {
    virtual QString value() = 0;
    virtual void setValue(const QString &value) = 0;
    virtual QString description() = 0;
    virtual void setDescription(const QString &value) = 0;

protected:
    // Protected and non-virtual: delete through this pointer does not compile, so holders let go
    // with Release().
    ~IKTBPickItem() = default;
};

struct IKTBPickItemList : IUnknown {
    virtual int32_t add(IKTBPickItem *item) = 0;
    virtual void clear() = 0;
    virtual int32_t removeAt(int32_t index) = 0;
    virtual void exchange(int32_t index1, int32_t index2) = 0;
    virtual int32_t indexOf(IKTBPickItem *item) = 0;
    // -1 appends.
    virtual void insert(int32_t index, IKTBPickItem *item) = 0;
    virtual void move(int32_t fromIndex, int32_t toIndex) = 0;
    virtual int32_t remove(IKTBPickItem *item) = 0;
    virtual int32_t count() = 0;
    // One reference for the caller.
    virtual IKTBPickItem *items(int32_t index) = 0;

protected:
    ~IKTBPickItemList() = default;
};
