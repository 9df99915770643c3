// Pastes the fuzzer's bytes as clipboard text into a small result grid, and reads them as the
// grid's own XML form. Neither may crash; a refused grid must stay as it was.
#include "krterrors.h"
#include "krtprevmatrix.h"
#include <QCoreApplication>
#include <QDomDocument>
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
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    CKRTPrevCellFormats pool;
    CKRTPrevMatrix grid(&pool, 3, 3);
    try {
        grid.pasteFromText(text, 2, 2, 0, 0);
    } catch (const KVNException &) {
    } catch (const std::out_of_range &) {
    }
    if (grid.colCount() != 3 || grid.rowCount() != 3)
        __builtin_trap();

    QDomDocument doc;
    if (!doc.setContent(text))
        return 0;
    const QString before = grid.copyToText(0, 0, 2, 2);
    try {
        grid.loadFromXMLNode(doc.documentElement());
    } catch (const KVNException &) {
        if (grid.copyToText(0, 0, 2, 2) != before)
            __builtin_trap();
    } catch (const std::out_of_range &) {
    }
    return 0;
}
