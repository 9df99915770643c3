// Reads the fuzzer's bytes as a page-container file and as a container-list file, plain or
// zipped. A refused file must leave the object as it was; an accepted one must save and load
// again to the same content. Plain text is also read through the document model, which must
// accept and refuse the same files and give the same content.
#include "krtcomptr.h"
#include "krterrors.h"
#include "krtpagecontainer.h"
#include "kvnxml/kvnxml.h"
#include <QCoreApplication>
#include <QDomDocument>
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

// The document-model route of loadFromBytes for plain text; false where that route refuses.
template <class T> bool fuzzDomLoad(T &target, const QByteArray &bytes, const char *rootName)
{
    // The reader checks depth and encoding before either of its routes.
    QDomDocument doc;
    if (!checkXMLText(bytes, nullptr) || !doc.setContent(bytes) || doc.documentElement().tagName() != QLatin1String(rootName))
        return false;
    try {
        target.loadFromXMLNode(doc.documentElement());
        return true;
    } catch (const KVNException &) {
    } catch (const std::out_of_range &) {
    }
    return false;
}

template <class T> void fuzzRoundTrip(const QByteArray &bytes, const char *rootName)
{
    KComPtr<T> first(new T);
    const QByteArray before = first->fileBytes(ffXML);
    const bool loaded = fuzzLoad(*first, bytes);
    if (!bytes.startsWith("PK")) {
        KComPtr<T> model(new T);
        if (fuzzDomLoad(*model, bytes, rootName) != loaded)
            __builtin_trap();
        if (loaded && model->fileBytes(ffXML) != first->fileBytes(ffXML))
            __builtin_trap();
    }
    if (!loaded) {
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
    fuzzRoundTrip<CKRTPageContainer>(bytes, "PageContainer");
    fuzzRoundTrip<CKRTPageContainers>(bytes, "PageContainers");
    return 0;
}
