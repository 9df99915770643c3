// Reads the fuzzer's bytes as the text forms of a sub-model configuration: the XML text, the
// variant that carries it, and the stream form carried in a text one byte per character. The
// first byte chooses the form. Bad input may raise KVNException but must never crash, hang or
// over-allocate; what is accepted must give its stream text back and read it again.
#include "kvnexception.h"
#include "ktbsubmodelinfo.h"
#include "kxpengine.h"
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static CKXPEngine *engine = [] {
        auto *created = new CKXPEngine;
        created->AddRef();
        return created;
    }();
    if (size < 1)
        return 0;
    const int form = data[0] % 3;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    auto *info = new CKTBSubModelInfo(engine);
    info->AddRef();
    try {
        if (form == 0) {
            info->loadFromXMLString(QString::fromUtf8(bytes));
        } else if (form == 1) {
            info->fromVariant(QVariant(QString::fromUtf8(bytes)));
        } else {
            // One byte per character, as the stream text carries it.
            info->loadFromStreamText(QString::fromLatin1(bytes));
        }
        const QString again = info->saveToStreamText();
        auto *copy = new CKTBSubModelInfo(engine);
        copy->AddRef();
        try {
            copy->loadFromStreamText(again);
        } catch (const KVNException &) {
            abort(); // what was written must read back
        }
        try {
            copy->loadFromXMLString(info->saveToXMLString());
            info->toVariant();
        } catch (const KVNException &) {
        }
        copy->Release();
    } catch (const KVNException &) {
    }
    info->Release();
    return 0;
}
