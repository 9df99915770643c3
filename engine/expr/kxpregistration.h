#pragma once
// Process-wide registries the engines build their centres from: the list of operator and
// function factories, and the built-in entries in their fixed registration order. The registry
// of data-type classes lives with the data-type centre (dataFactoryClasses,
// registerDataFactoryClass).
#include "kxpfunctioncenterinterfaces.h"
#include <cstdint>
#include <vector>

// Owns its factories; filled before the first engine is used, only read afterwards.
class KXPFunctionFactoryList {
public:
    KXPFunctionFactoryList() = default;
    ~KXPFunctionFactoryList();
    KXPFunctionFactoryList(const KXPFunctionFactoryList &) = delete;
    KXPFunctionFactoryList &operator=(const KXPFunctionFactoryList &) = delete;

    // Takes ownership; a null factory is ignored.
    void append(IKXPFunctionBaseFactory *factory);
    int count() const { return static_cast<int>(m_items.size()); }
    int size() const { return count(); }
    IKXPFunctionBaseFactory *at(int index) const { return m_items[static_cast<size_t>(index)]; }
    IKXPFunctionBaseFactory *operator[](int index) const { return at(index); }
    std::vector<IKXPFunctionBaseFactory *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<IKXPFunctionBaseFactory *>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<IKXPFunctionBaseFactory *> m_items;
};

// Created on first use; lives until the process ends.
KXPFunctionFactoryList &functionFactories();

// One built-in operator or function factory, as the registration knows it before any code of
// the class exists. resultDataType 0: the operand's type or decided by the class.
struct KXPBuiltinFunctionEntry {
    const char *factoryClassName;
    const char *name;
    const char *aliasName;
    int32_t funcType;
    uint8_t priority;
    uint8_t resultDataType;
};

// The built-ins in registration order (440 entries).
const KXPBuiltinFunctionEntry *builtinFunctionEntries();
int builtinFunctionEntryCount();
// Position in builtinFunctionEntries, or -1.
int builtinFunctionEntryIndex(const char *factoryClassName);

// Makes one new factory object.
typedef IKXPFunctionBaseFactory *(*KXPFunctionFactoryMaker)();

// Makes a built-in factory class known to the registration; the entry's place in the order is
// the one in builtinFunctionEntries. Returns false for a class name that is not a built-in.
// Must run before the first engine is created: later makers are not seen.
bool addBuiltinFunctionFactoryMaker(const char *factoryClassName, KXPFunctionFactoryMaker maker);

// Placed at namespace scope in the source of a built-in factory class.
#define K_REGISTER_BUILTIN_FUNCTION_FACTORY(FactoryClass)                                          \
    static const bool kRegistered##FactoryClass = addBuiltinFunctionFactoryMaker(                  \
        #FactoryClass, []() -> IKXPFunctionBaseFactory * { return new FactoryClass; });
