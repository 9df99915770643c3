#pragma once
// Small helpers of the kit's find adapters: adding adapters to a locator list without leaking
// the ones it refuses, and making adapters for objects that may have none.
#include "katadapters.h"
#include "katexceptions.h"
#include "katregistry.h"

#include <memory>

namespace kat {

// Null (and no pending error text) when no find adapter serves the object.
inline IFindAdapter *tryCreateFindAdapter(QObject *object)
{
    if (!object)
        return nullptr;
    try {
        return createFindAdapter(object);
    } catch (const EKAT_NotFoundError &) {
        popLastErrorMessage();
        return nullptr;
    }
}

// False (the adapter deleted) when the list refuses it.
inline bool addFindAdapter(ILocator *list, IFindAdapter *adapter)
{
    if (!adapter)
        return false;
    if (list->add(adapter) < 0) {
        delete adapter;
        return false;
    }
    return true;
}

inline void addFindAdapterWithChildren(ILocator *list, IFindAdapter *adapter)
{
    if (addFindAdapter(list, adapter))
        adapter->children(list);
}

// The object's children as its adapter lists them; the object itself is not added.
inline void addChildrenOfObject(ILocator *list, QObject *object)
{
    std::unique_ptr<IFindAdapter> adapter(tryCreateFindAdapter(object));
    if (adapter)
        adapter->children(list);
}

} // namespace kat
