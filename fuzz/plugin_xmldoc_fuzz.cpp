// The plug-in's XML parser over outside texts: the first byte picks the parse options, the rest
// is the document. Whatever parses must write, parse and write again to the same bytes; the
// stream loader (encoding detection and UTF-8 conversion) must fail only with its own error.
#include "shared/vastoxmlconvert.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint16 options = quint16((data[0] & 1 ? VastoXML::DropComments : 0) | (data[0] & 2 ? VastoXML::DropCData : 0) |
                                    (data[0] & 4 ? VastoXML::DecodeLineBreaks : 0));
    const QByteArray text(reinterpret_cast<const char *>(data + 1), int(size) - 1);

    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    doc->SetOptions(options);
    try {
        doc->SetXML(text);
    } catch (const EXMLException &) {
        if (!doc->IsEmpty())
            abort();
        doc.reset();
    }
    if (doc) {
        const QByteArray first = doc->XML();
        TIntf<IXMLDocument> again = CreateXMLDocument(false, false);
        again->SetOptions(options);
        again->SetXML(first); // must not raise
        if (again->XML() != first)
            abort();
        // Reading every value through its accessors never raises.
        if (XMLNodePtr root = doc->DocumentElement()) {
            root->AsString();
            root->AsFloat();
            root->AsInteger();
            QVariant v;
            root->AsVariant(v);
            root->CloneNode(true);
            TIntf<IXMLNodeAttributes> attrs = root->Attributes();
            for (int i = 0; i < attrs->Count(); ++i)
                attrs->Items(i)->AsString();
        }
        doc->DisplayXML();
    }

    TIntf<IXMLDocument> loaded = CreateXMLDocument(true, true);
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    try {
        loaded->LoadFromStream(&in);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        loaded->SaveToStream(&out);
    } catch (const EXMLException &) {
    }
    return 0;
}
