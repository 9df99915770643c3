// Reads the fuzzer's bytes as a template file, plain or zipped, through the template's loader,
// and as text through setXML. A refused file must leave the template as it was; an accepted one
// must save and load again to the same file.
#include "krtcomptr.h"
#include "krterrors.h"
#include "krtmetadata.h"
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // Grids of many cells are legal but slow to fuzz; the unit tests cover the limits.
    if (bytes.contains("RowCount=\"") && bytes.size() > 0) {
        const int at = bytes.indexOf("RowCount=\"");
        if (bytes.mid(at + 10, 4).toInt() > 64)
            return 0;
    }
    KComPtr<CKRTMetaData> t(new CKRTMetaData(1));
    const QByteArray before = t->fileBytes();
    bool loaded = false;
    try {
        t->loadFromBytes(bytes);
        loaded = true;
    } catch (const KVNException &) {
    } catch (const std::out_of_range &) {
    }
    if (!loaded) {
        if (t->fileBytes() != before)
            __builtin_trap();
        try {
            t->setXML(QString::fromUtf8(bytes));
        } catch (const KVNException &) {
        } catch (const std::out_of_range &) {
        }
        return 0;
    }
    const QByteArray once = t->fileBytes();
    KComPtr<CKRTMetaData> again(new CKRTMetaData(0));
    try {
        again->loadFromBytes(once);
    } catch (const KVNException &) {
        __builtin_trap(); // what the template wrote it must read
    }
    if (again->fileBytes() != once)
        __builtin_trap();
    return 0;
}
