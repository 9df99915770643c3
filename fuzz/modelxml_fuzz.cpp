// Reads the fuzzer's bytes as an XML model document into a fresh model with the streaming
// reader (both passes); bad documents may raise KVNException but must never crash, hang or
// grow without bound.
#include "kvnexception.h"
#include "ktbexprfieldschema.h"
#include "ktbmodel.h"
#include "ktbxmlreader.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool kinds = (installExprFieldSchemaKinds(), true);
    (void)kinds;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    CKTBModel *model = createModel(false, nullptr);
    try {
        CKTBModelSAXReader::readModel(&input, model, -1, false);
    } catch (const KVNException &) {
    }
    model->Release();
    return 0;
}
