// Reads the fuzzer's bytes as a temporary-table document (the form a table value's text and a
// table's device load take) into a fresh temporary table, then writes the table back; bad
// documents may raise KVNException but must never crash, hang or grow without bound.
#include "kvnexception.h"
#include "kvnxml.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfileforms.h"
#include "ktbtemptable.h"
#include "ktbxmldocreader.h"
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
    (void)engine;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    CKTBTempTable *table = newTempTable(nullptr, nullptr);
    table->AddRef();
    try {
        const KVNXMLDocument document = readKVNXMLDocument(&input);
        CKTBFormatVersion(QStringLiteral("2.5.12"), false).loadTempTableDocument(document, table);
        QBuffer output;
        output.open(QIODevice::WriteOnly);
        table->saveToDevice(&output);
    } catch (const KVNException &) {
    }
    table->Release();
    return 0;
}
