// Reads the fuzzer's bytes as a page-container file and as a container-list file, plain or
// zipped. A refused file must leave the object as it was; an accepted one must save and load
// again to the same content.
#include "krtcomptr.h"
#include "krterrors.h"
#include "krtpagecontainer.h"
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

template <class T> bool fuzzLoad(T &target, const QByteArray &bytes)
{
    try {
        target.loadFromBytes(bytes);
        return true;
    } catch (const KVNException &) {
    } catch (const std::out_of_range &) {
    }
    return false;
}

template <class T> void fuzzRoundTrip(const QByteArray &bytes)
{
    KComPtr<T> first(new T);
    const QByteArray before = first->fileBytes(ffXML);
    if (!fuzzLoad(*first, bytes)) {
        if (first->fileBytes(ffXML) != before)
            __builtin_trap();
        return;
    }
    const QByteArray once = first->fileBytes(ffCompressed);
    KComPtr<T> again(new T);
    if (!fuzzLoad(*again, once))
        __builtin_trap(); // what the container wrote it must read
    if (again->fileBytes(ffXML) != first->fileBytes(ffXML))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    fuzzRoundTrip<CKRTPageContainer>(bytes);
    fuzzRoundTrip<CKRTPageContainers>(bytes);
    return 0;
}
