// Writes the fuzzer's text into a value object of every report data type (the first byte picks
// the type) and reads it back in every form; bad texts raise errors and leave the value alone.
#include "krterrors.h"
#include "krtvalueobject.h"
#include <cstddef>
#include <cstdint>

namespace {

struct FuzzProvider : IKRTFunGetDataType {
    KRTDataType type = rdtNull;
    KRTDataType getDataType() override { return type; }
};

const KRTDataType kTypes[] = {rdtInteger, rdtFloat, rdtString, rdtBoolean, rdtDateTime, rdtBlob, rdtGUID,
                              rdtInt64,   rdtUInt64, rdtNull,  rdtDateTimeRecord, rdtIntegerList};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzProvider provider;
    provider.type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    CKRTValueObject value;
    value.setSysMacro(&provider);
    try {
        value.setAsString(text);
    } catch (const KVNException &) {
        // A refused text leaves the value as it was: never assigned.
        if (value.isAssign())
            __builtin_trap();
    }
    const auto read = [&](auto call) {
        try {
            call();
        } catch (const KVNException &) {
        }
    };
    read([&] { value.asString(); });
    read([&] { value.asVariant(); });
    read([&] { value.asFloat(); });
    read([&] { value.asInteger(); });
    read([&] { value.asDateTime(); });
    // Every type prints a text it reads back as the same text.
    try {
        const QString once = value.asString();
        if (!value.isNull()) {
            CKRTValueObject again;
            again.setSysMacro(&provider);
            again.setAsString(once);
            if (again.asString() != once)
                __builtin_trap();
        }
    } catch (const KVNException &) {
    }
    return 0;
}
