// Reads the fuzzer's bytes as a temporary-table document (the form a table value's text and a
// table's device load take) into a fresh temporary table, then writes the table back; bad
// documents may raise KVNException but must never crash, hang or grow without bound. The same
// bytes read with the record items parsed a batch at a time must give the same table or error.
#include "kvnexception.h"
#include "kvnxml.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfileforms.h"
#include "ktbtemptable.h"
#include "ktbxmldocreader.h"
#include "ktbxmlwriter.h"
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
    (void)engine;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    // The saved table, or the error, of one road.
    const auto load = [&](bool batched) {
        CKTBTempTable *table = newTempTable(nullptr, nullptr);
        table->AddRef();
        QByteArray out;
        try {
            CKTBFormatVersion reader(QStringLiteral("2.5.12"), false);
            if (!batched || !reader.loadTempTableText(bytes, table)) {
                input.seek(0);
                const KVNXMLDocument document = readKVNXMLDocument(&input);
                reader.loadTempTableDocument(document, table);
            }
            QBuffer output(&out);
            output.open(QIODevice::WriteOnly);
            CKTBModelXMLWriter().saveTempTableToDevice(&output, table, false);
        } catch (const KVNException &e) {
            out = "error " + e.message().toUtf8();
        }
        table->Release();
        // Keys made at load (a key field of the GUID type) differ from load to load.
        static const QRegularExpression guid(QStringLiteral("\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}"));
        return QString::fromUtf8(out).replace(guid, QStringLiteral("{key}"));
    };
    if (load(false) != load(true))
        __builtin_trap();
    return 0;
}
