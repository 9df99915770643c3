// Entity and base64 decoding of stored XML values: decoding never raises, encoding then
// decoding gives the text back (zero bytes aside, which the decoder drops), and decoded base64
// encodes to text that decodes to the same bytes.
#include "shared/vastoxmlconvert.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    for (const bool lineBreaks : {false, true}) {
        const QByteArray decoded = DecodeXMLText(text, lineBreaks);
        if (decoded.size() > text.size())
            abort();
        QByteArray plain = text;
        plain.replace('\0', QByteArray());
        if (DecodeXMLText(EncodeXMLText(plain, lineBreaks), lineBreaks) != plain)
            abort();
    }
    QVariant value;
    if (Base64TextToVariant(text, value)) {
        const QByteArray bytes = value.toByteArray();
        QVariant back;
        if (!Base64TextToVariant(VariantToBase64Text(value), back) || back.toByteArray() != bytes)
            abort();
    } else if (value.isValid()) {
        abort();
    }
    QVariant raw;
    if (!Base64TextToVariant(VariantToBase64Text(text.isEmpty() ? QVariant() : QVariant(text)), raw) ||
        raw.toByteArray() != text)
        abort();
    XMLTextToFloat(text);
    XMLTextToInt(text);
    XMLTextToBool(text);
    return 0;
}
