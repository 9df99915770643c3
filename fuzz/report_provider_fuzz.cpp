// Reads the fuzzer's bytes as a provider text of the page exporter. The parser must hold the
// last value of every exact key it was given, and an exporter without pages must answer false
// without writing anything, whatever the text names.
#include "krterrors.h"
#include "krtexport.h"
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    CKRTExportContext context(text);
    QString lines = text;
    lines.replace(QLatin1Char(';'), QLatin1String("\r\n"));
    for (const QString &piece : lines.split(QLatin1String("\r\n"))) {
        const int p = piece.indexOf(QLatin1Char('='));
        const QString key = (p < 0 ? piece : piece.left(p)).trimmed();
        if (context.attribute(key)->name() != key)
            __builtin_trap(); // a key given must be found under its exact text
    }
    // No pages: the provider is looked up and nothing is written.
    CKRTPageExporter *exporter = new CKRTPageExporter;
    exporter->AddRef();
    try {
        if (exporter->execute(text))
            __builtin_trap();
    } catch (const KVNException &) {
        __builtin_trap(); // without pages no writer runs, so nothing may raise
    }
    exporter->Release();
    return 0;
}
