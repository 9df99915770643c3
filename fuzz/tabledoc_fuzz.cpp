// Reads the fuzzer's bytes as a temporary-table document (the form a table value's text and a
// table's device load take) into a fresh temporary table, then writes the table back; bad
// documents may raise KVNException but must never crash, hang or grow without bound. The same
// bytes read with the record items parsed a batch at a time must give the same table or error,
// and read into a table that holds another must give that table, or the error with the table
// left as it was.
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
    // A table that holds a schema and a record of its own.
    const auto held = [] {
        static const QByteArray text =
            "<KTBTempTable DataFormatVersion=\"2.5.12\" xmlns:a=\"attribute\" xmlns:c=\"collection\" xmlns:o=\"object\">"
            "<o:TableSchema><a:Name>Held</a:Name><a:Remark>r</a:Remark><c:FieldSchemas>"
            "<o:FieldSchema FieldKind=\"0\"><a:FieldName>ID</a:FieldName><a:DataType>2</a:DataType></o:FieldSchema>"
            "<o:FieldSchema FieldKind=\"2\"><a:FieldName>Memo</a:FieldName><a:DataType>0</a:DataType></o:FieldSchema>"
            "</c:FieldSchemas></o:TableSchema><o:TableData><c:Records Format=\"1\"><o:Record>7,'old'</o:Record>"
            "</c:Records></o:TableData></KTBTempTable>";
        CKTBTempTable *table = newTempTable(nullptr, nullptr);
        table->AddRef();
        QByteArray copy = text;
        QBuffer device(&copy);
        device.open(QIODevice::ReadOnly);
        table->loadFromDevice(&device, 0);
        return table;
    };
    const auto saved = [](CKTBTempTable *table) {
        QByteArray out;
        QBuffer output(&out);
        output.open(QIODevice::WriteOnly);
        CKTBModelXMLWriter().saveTempTableToDevice(&output, table, false);
        return out;
    };
    // The table held before a load: the same for every input.
    static const QByteArray heldText = [&] {
        CKTBTempTable *table = held();
        const QByteArray out = saved(table);
        table->Release();
        return out;
    }();
    // The saved table, or the error, of one road.
    const auto load = [&](bool batched, bool over = false) {
        CKTBTempTable *table = over ? held() : newTempTable(nullptr, nullptr);
        if (!over)
            table->AddRef();
        QByteArray out;
        bool loaded = false;
        try {
            CKTBFormatVersion reader(QStringLiteral("2.5.12"), false);
            if (!batched || !reader.loadTempTableText(bytes, table)) {
                input.seek(0);
                const KVNXMLDocument document = readTableKVNXMLDocument(&input);
                reader.loadTempTableDocument(document, table);
            }
            loaded = true;
            QBuffer output(&out);
            output.open(QIODevice::WriteOnly);
            CKTBModelXMLWriter().saveTempTableToDevice(&output, table, false);
        } catch (const KVNException &e) {
            out = "error " + e.message().toUtf8();
            // A table that loaded may hold what cannot be written; one that was refused is as it was.
            if (over && !loaded && saved(table) != heldText)
                __builtin_trap();
        }
        table->Release();
        // Keys made at load (a key field of the GUID type) differ from load to load.
        static const QRegularExpression guid(QStringLiteral("\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}"));
        return QString::fromUtf8(out).replace(guid, QStringLiteral("{key}"));
    };
    const QString whole = load(false);
    if (whole != load(true))
        __builtin_trap();
    // A document without a root is none, and leaves any table as it is.
    static const QByteArray untouched = [&saved] {
        CKTBTempTable *table = newTempTable(nullptr, nullptr);
        table->AddRef();
        const QByteArray out = saved(table);
        table->Release();
        return out;
    }();
    const QString over = load(true, true);
    if (over != whole && !(whole == QString::fromUtf8(untouched) && over == QString::fromUtf8(heldText)))
        __builtin_trap();
    return 0;
}
