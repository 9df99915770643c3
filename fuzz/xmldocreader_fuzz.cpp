// Loads the fuzzer's bytes as an XML model document through both readers, the document reader
// and the streaming reader, each into a fresh model; bad documents may raise KVNException but
// must never crash, hang or grow without bound.
#include "kvnexception.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodel.h"
#include "ktbxmldocreader.h"
#include "ktbxmlreader.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        return e;
    }();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    for (int reader = 0; reader < 2; ++reader) {
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
        try {
            if (reader == 0)
                CKTBModelXMLReader(false).loadModelFromDevice(&input, model, false);
            else
                CKTBModelSAXReader::readModel(&input, model, -1, false);
        } catch (const KVNException &) {
        }
        model->Release();
    }
    return 0;
}
