// Loads the fuzzer's bytes as an XML model document through both readers, the document reader
// and the streaming reader, each into a fresh model; bad documents may raise KVNException but
// must never crash, hang or grow without bound. The document reader given the record items a
// batch at a time must give the model, or the error, that it gives from the whole tree; and a
// model's load of a document the streaming reader takes must give through that reader the
// model, or the error, that the document reader gives.
#include "kvnexception.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbxmldocreader.h"
#include "ktbxmlreader.h"
#include "ktbxmlwriter.h"
#include "kvnxml.h"
#include "ktbfileforms.h"
#include <QBuffer>
#include <QRegularExpression>
#include <cstddef>
#include <cstdio>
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
    // Keys made at load (a key field of the GUID type) differ from load to load.
    static const QRegularExpression guid(QStringLiteral("\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}"));
    const auto saved = [](CKTBModel *model) {
        QByteArray out;
        QBuffer output(&out);
        output.open(QIODevice::WriteOnly);
        CKTBModelXMLWriter().saveToDevice(&output, model, false, false);
        return out;
    };
    // The model's load entry, through the reader it chooses or through the document reader.
    const auto modelLoad = [&](bool documentReader) {
        CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
        model->setOption(QVariant(2), QVariant(documentReader));
        QByteArray out;
        try {
            QBuffer input(&bytes);
            input.open(QIODevice::ReadOnly);
            model->loadFromDevice(&input, false, 0);
            out = saved(model);
        } catch (const KVNException &e) {
            out = "error " + e.message().toUtf8();
        }
        model->Release();
        return QString::fromUtf8(out).replace(guid, QStringLiteral("{key}"));
    };
    {
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        const KTBDocumentRoot root = readDocumentRoot(&input);
        bool streams = false;
        try {
            streams = root.state == KTBDocumentRoot::Found && isModelRootName(root.name) &&
                      evaluateVersion(root.version) > ktbFormatVersions().v2_3_8;
        } catch (const KVNException &) {
            // A version no reader takes: both roads refuse it alike.
        }
        if (streams) {
            const QString streamed = modelLoad(false);
            const QString document = modelLoad(true);
            if (streamed != document) {
                fprintf(stderr, "streaming reader:\n%s\ndocument reader:\n%s\n", qPrintable(streamed), qPrintable(document));
                __builtin_trap();
            }
        }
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
            out = saved(model);
        } catch (const KVNException &e) {
            out = "error " + e.message().toUtf8();
        }
        model->Release();
        return QString::fromUtf8(out).replace(guid, QStringLiteral("{key}"));
    };
    if (load(false) != load(true))
        __builtin_trap();
    return 0;
}
