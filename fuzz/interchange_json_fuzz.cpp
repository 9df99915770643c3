// Reads arbitrary bytes as the JSON form of a document and of a node; whatever loads is written
// again and read back.
#include "vasto/vastoxmlintf.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    KIntfPtr<IJSONDocument> json = JSONDocumentOf(doc.get());
    try {
        TBytesStream in(bytes);
        json->LoadFromJSONStream(&in);
    } catch (const Exception &) {
    }
    if (!doc->IsEmpty()) {
        TBytesStream out;
        json->SaveToJSONStream(&out);
        KIntfPtr<IXMLDocument> again = NewXMLDocument();
        TBytesStream in(out.bytes());
        JSONDocumentOf(again.get())->LoadFromJSONStream(&in); // what we wrote must read back
        if (again->IsEmpty())
            std::abort();
        doc->GetRawXML();
    }
    KIntfPtr<IXMLDocument> holder = NewXMLDocument();
    KIntfPtr<IXMLNode> node = holder->CreateRootNode("n");
    KIntfPtr<IJSONNode> nodeJson = JSONNodeOf(node.get());
    try {
        nodeJson->SetJSON(bytes);
    } catch (const Exception &) {
    }
    const QByteArray text = nodeJson->GetJSON();
    nodeJson->SetJSON(text);
    return 0;
}
