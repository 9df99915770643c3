#pragma once
// The adapter libraries as the extraction library meets them: loaded by path from the program's
// adapter folders, their exports taken by name.
#include "kqtyadapterintf.h"
#include <dlfcn.h>
#include <functional>
#include <string>

namespace kadaptertest {

struct Library {
    void *handle = nullptr;
    explicit Library(const std::string &path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    template <class T>
    T symbol(const char *name) const
    {
        return handle ? reinterpret_cast<T>(dlsym(handle, name)) : nullptr;
    }
};

inline std::string civilPath(const char *version)
{
    return std::string(KQTY_BIN_DIR) + "/KVQAdapter/KVQ9/libKVQAdapter" + version + ".so";
}
inline std::string rebarPath() { return std::string(KQTY_BIN_DIR) + "/KRBAdapter/libKRBAdapter12.so"; }

// The message of the adapter error a call raises, "" when it returns.
inline std::string errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EQtyAdapterError &e) {
        return e.message();
    }
    return std::string();
}

} // namespace kadaptertest
