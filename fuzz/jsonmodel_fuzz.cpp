// Loads the fuzzer's bytes as a JSON model document into a fresh model (the first byte's low
// bit chooses the simple data form), then writes the document of whatever was loaded; bad
// documents may raise KVNException but must never crash, hang or grow without bound.
#include "kvnexception.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbjsonmodel.h"
#include "ktbmodel.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        return e;
    }();
    const bool simpleDataIntf = data[0] & 1;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
    try {
        CKTBModelJSONReader(simpleDataIntf).loadDevice(model, &input, false);
    } catch (const KVNException &) {
    }
    try {
        CKTBModelJSONWriter::modelObject(model, data[0] & 2);
    } catch (const KVNException &) {
    }
    model->Release();
    return 0;
}
