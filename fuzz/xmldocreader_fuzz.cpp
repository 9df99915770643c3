// Loads the fuzzer's bytes as an XML model document through both readers, the document reader
// and the streaming reader, each into a fresh model; bad documents may raise KVNException but
// must never crash, hang or grow without bound. The document reader given the record items a
// batch at a time must give the model, or the error, that it gives from the whole tree.
#include "kvnexception.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodel.h"
#include "ktbxmldocreader.h"
#include "ktbxmlreader.h"
#include "ktbxmlwriter.h"
#include "kvnxml.h"
#include "ktbfileforms.h"
#include <QBuffer>
#include <QRegularExpression>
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
    KTBBatchedDocument parts;
    if (!parts.read(bytes))
        return 0;
    // The model's text, or the error, of one road.
    const auto load = [&](bool batched) {
        CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
        QByteArray out;
        try {
            CKTBModelXMLReader reader(false);
            if (batched) {
                reader.setRecordItems(parts.items());
                reader.loadModelFromDocument(parts.document(), model, false);
            } else {
                QBuffer input(&bytes);
                input.open(QIODevice::ReadOnly);
                reader.loadModelFromDocument(readKVNXMLDocument(&input), model, false);
            }
            QBuffer output(&out);
            output.open(QIODevice::WriteOnly);
            CKTBModelXMLWriter().saveToDevice(&output, model, false, false);
        } catch (const KVNException &e) {
            out = "error " + e.message().toUtf8();
        }
        model->Release();
        // Keys made at load (a key field of the GUID type) differ from load to load.
        static const QRegularExpression guid(QStringLiteral("\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}"));
        return QString::fromUtf8(out).replace(guid, QStringLiteral("{key}"));
    };
    if (load(false) != load(true))
        __builtin_trap();
    return 0;
}
