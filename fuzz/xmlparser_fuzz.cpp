// Loads arbitrary bytes as a document of the engine's XML model; malformed input must raise
// KVNException and nothing else. A document that loads is written and loaded again.
#include "kvnexception.h"
#include "kxmldocument.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto *doc = new CKVNXMLDocument;
    doc->AddRef();
    try {
        QBuffer input;
        input.setData(reinterpret_cast<const char *>(data), int(size));
        input.open(QIODevice::ReadOnly);
        doc->loadFromDevice(&input);

        QBuffer output;
        output.open(QIODevice::ReadWrite);
        doc->saveToDevice(&output);
        output.seek(0);
        auto *again = new CKVNXMLDocument;
        again->AddRef();
        try {
            again->loadFromDevice(&output);
        } catch (const KVNException &) {
        }
        again->Release();
    } catch (const KVNException &) {
    }
    doc->Release();
    return 0;
}
