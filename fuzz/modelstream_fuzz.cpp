// Reads the fuzzer's bytes as a binary model stream of both layouts into fresh models, whole and
// as a selection; bad data may raise KVNException but must never crash, hang or grow without
// bound.
#include "kvnexception.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodel.h"
#include "ktbmodelstreams.h"
#include "ktbmodelstreams2.h"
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
    for (int variant = 0; variant < 4; ++variant) {
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
        try {
            model->setMode(0);
            switch (variant) {
            case 0:
                CKTBModelStreamBuilder().loadFromDevice(&input, model, false, -1, false);
                break;
            case 1:
                CKTBModelStreamBuilder2().loadFromDevice(&input, model, false, -1, false);
                break;
            case 2:
                CKTBModelStreamBuilder2().loadFromDevice(&input, model, true, 2, false);
                break;
            default:
                CKTBModelStreamBuilder2().loadSelection(&input, model, {{QStringLiteral("D"), {}}});
                break;
            }
        } catch (const KVNException &) {
        }
        model->Release();
    }
    return 0;
}
