// Loads the fuzzer's bytes (after one options byte) into string lists of each kind and setting;
// the loaded lines must survive a save and a load unchanged.
#include "kstringobjectlist.h"
#include "kvnexception.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void exercise(KStringObjectList &list, const QByteArray &bytes, uint8_t options)
{
    list.setSorted(options & 1);
    list.setCaseSensitive(options & 2);
    list.setDuplicates((options >> 2) % 3);
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    try {
        list.loadFromStream(&input);
    } catch (const KVNException &) {
        return; // duplicates refused
    }
    for (int i = 0; i < list.count(); ++i) {
        const QString name = list.name(i);
        list.indexOf(list.string(i));
        list.indexOfName(name);
        list.value(name);
    }
    list.commaText();

    QBuffer saved;
    saved.open(QIODevice::ReadWrite);
    list.saveToStream(&saved);
    saved.seek(0);
    KStringObjectList again;
    again.loadFromStream(&saved);
    if (again.count() != list.count())
        std::abort();
    for (int i = 0; i < list.count(); ++i)
        if (again.string(i) != list.string(i))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    KStringObjectList plain;
    exercise(plain, bytes, data[0]);
    KHashedStringObjectList hashed;
    exercise(hashed, bytes, data[0]);
    return 0;
}
