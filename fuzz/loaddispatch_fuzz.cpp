// The public load path of a model from the fuzzer's bytes: unpacking a container, recognising the
// form and choosing a reader, as a load from a device, with the simple data option, with the
// document reader forced and into a requested mode from a file. Bad data may raise KVNException
// but must never crash, hang or grow without bound. The first byte chooses the road.
#include "kvnexception.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodel.h"
#include "kzlibdevice.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        // Expansions stay small enough for many runs a second.
        setZlibExpansionCap(16 << 20);
        return e;
    }();
    static QTemporaryDir dir;
    if (size < 1)
        return 0;
    const int road = data[0] % 4;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
    try {
        if (road == 3) {
            const QString path = dir.filePath(QStringLiteral("model.ktb"));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                file.write(bytes);
                file.close();
                model->loadFromFileEx(path, (data[0] >> 2) % 3, 0);
            }
        } else {
            if (road == 2)
                model->setOption(2, true);
            QBuffer input(&bytes);
            input.open(QIODevice::ReadOnly);
            model->loadFromDevice(&input, road == 1, 0);
        }
    } catch (const KVNException &) {
    }
    model->Release();
    return 0;
}
