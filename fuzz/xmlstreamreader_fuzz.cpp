// Walks the fuzzer's bytes with the forward-only XML reader the way the model loaders do:
// element by element, attributes, texts, skipped subtrees and a restart; nothing may crash or hang.
#include "kvnexception.h"
#include "kxmlstreamreader.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void walk(KVNXMLSAXReader &reader, uint8_t options, size_t size)
{
    // Every step consumes a token or ends the walk, so a loop that outlasts the bound has stalled.
    const size_t bound = 16 * size + 64;
    for (size_t step = 0; !reader.atEnd(); ++step) {
        if (step > bound)
            std::abort();
        const QString name = reader.readNextStartElement();
        if (name.isEmpty() && reader.atEnd())
            break;
        for (const QXmlStreamAttribute &a : reader.attributes()) {
            reader.attribute(a.qualifiedName().toString());
            reader.hasAttribute(a.name().toString());
        }
        reader.text();
        reader.isEndDocument();
        switch ((options + step) % 4) {
        case 0: reader.readElementText(QXmlStreamReader::IncludeChildElements); break;
        case 1: reader.readElementText(QXmlStreamReader::SkipChildElements); break;
        case 2: reader.skipCurrentElement(); break;
        default: reader.nextStartElementName(); break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QBuffer input;
    input.setData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    input.open(QIODevice::ReadOnly);
    try {
        KVNXMLSAXReader reader(&input);
        walk(reader, data[0], size);
        reader.restart();
        reader.skipToStartElement(QStringLiteral("Item"));
        walk(reader, data[0] + 1, size);
    } catch (const KVNException &) {
    }
    return 0;
}
