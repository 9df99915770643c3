// Loads arbitrary bytes as an interchange XML document under both encodings; a document that
// loads is saved, loaded again and saved again, and the two saves must be equal. Nodes and
// attributes take the bytes as start-tag text, and the typed getters read them.
#include "vasto/vastoxmlintf.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QByteArray save(IXMLDocument *doc)
{
    TBytesStream out;
    doc->SaveToStream(&out);
    return out.bytes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const uint16_t options = size > 0 ? uint16_t(data[0] & 1 ? xoDropComments : 0) | uint16_t(data[0] & 2 ? xoDropCData : 0) : 0;
    for (const char *encoding : {"utf-8", "GBK"}) {
        KIntfPtr<IXMLDocument> doc = NewXMLDocument(true, size % 2 == 0);
        doc->SetEncoding(encoding);
        doc->SetOptions(options);
        try {
            TBytesStream in(bytes);
            doc->LoadFromStream(&in);
        } catch (const Exception &) {
            if (!doc->IsEmpty())
                std::abort(); // a failed load keeps no tree
            continue;
        }
        const QByteArray first = save(doc.get());
        KIntfPtr<IXMLDocument> again = NewXMLDocument(true, size % 2 == 0);
        again->SetEncoding(doc->GetEncoding());
        again->SetOptions(options);
        TBytesStream in(first);
        again->LoadFromStream(&in); // what we wrote must read back
        if (save(again.get()) != first)
            std::abort();
        doc->GetXML();
        if (KIntfPtr<IXMLNode> top = doc->GetDocumentElement())
            top->CloneNode(true);
    }
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    KIntfPtr<IXMLNode> node = doc->CreateRootNode("n");
    try {
        node->SetXMLText(bytes);
    } catch (const Exception &) {
    }
    try {
        node->GetAttributes()->SetXMLText(bytes);
    } catch (const Exception &) {
    }
    try {
        TBytesStream in(bytes);
        node->LoadFromStream(&in);
    } catch (const Exception &) {
    }
    node->SetRawText(bytes);
    QVariant binary;
    node->GetAsBinary(binary);
    node->GetAsInteger();
    node->GetAsFloat();
    node->GetText();
    return 0;
}
