// Unpacks the fuzzer's bytes as a one-entry archive; damage raises an error, leaves the device as
// it was, and the unpacked size never passes what the archive may honestly expand to.
#include "archive/karchivelimits.h"
#include "ktb/ktbexceptions.h"
#include "kvnzip/kvnzip.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadWrite);
    isZipStream(&device);
    try {
        unZipStream(&device, QString());
        if (device.data().size() > karchive::entryExpansionLimit(bytes.size()))
            __builtin_trap();
        // What came out packs and unpacks to itself.
        const QByteArray plain = device.data();
        zipStream(&device, QString());
        unZipStream(&device, QString());
        if (device.data() != plain)
            __builtin_trap();
    } catch (const KVNException &) {
        if (device.data() != bytes)
            __builtin_trap();
    }
    return 0;
}
