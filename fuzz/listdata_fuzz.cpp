// Parses the fuzzer's text (after one byte choosing the element type) as a list value's text
// form. Bad items raise exceptions of the engine's family; a list that parses must write a text
// that parses back to the same text.
#include "kvnexception.h"
#include "kxplistdata.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
CKXPCustomListData *newList(uint8_t kind)
{
    switch (kind % 8) {
    case 0: return new CKXPIntegerListData;
    case 1: return new CKXPInt64ListData;
    case 2: return new CKXPUInt64ListData;
    case 3: return new CKXPFloatListData;
    case 4: return new CKXPDateTimeListData;
    case 5: return new CKXPStringListData;
    case 6: return new CKXPBooleanListData;
    default: return new CKXPGUIDListData;
    }
}

struct Held {
    explicit Held(CKXPCustomListData *list) : p(list) { p->AddRef(); }
    ~Held() { p->Release(); }
    CKXPCustomListData *p;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    Held list(newList(data[0]));
    try {
        list.p->setAsString(text);
    } catch (const KVNException &) {
        list.p->asString(); // what was kept before the failure stays usable
        return 0;
    }
    for (int32_t i = 0; i < list.p->count(); ++i)
        list.p->variantValues(i);
    const QString written = list.p->asString();
    Held again(newList(data[0]));
    try {
        again.p->setAsString(written);
    } catch (const KVNException &) {
        std::abort();
    }
    if (again.p->count() != list.p->count() || again.p->asString() != written)
        std::abort();
    return 0;
}
