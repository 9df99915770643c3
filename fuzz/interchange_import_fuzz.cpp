// Arbitrary documents through the shipped sub-project import rules into a fresh template model,
// and arbitrary rule documents against a fixed bid document. Rule and engine errors are allowed;
// nothing may crash.
#include "kjx4xml2ktb.h"
#include "ktbengineutils.h"
#include "ktboperator.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {
struct Setup {
    QTemporaryDir dir;
    QString rules = QStringLiteral(INTERCHANGE_CONFIG_DIR "/Rules/SubImportRule.xml");
    QString templ = QStringLiteral(INTERCHANGE_SUB_TEMPLATE);
    QString fuzzedRules;
    KIntfPtr<IXMLDocument> bid;
    std::unique_ptr<TKCE4XML2KTBTransfer> transfer;
    Setup()
    {
        SetKTBEnginePresetPath(QStringLiteral(KTB_ENGINE_LIBRARY));
        fuzzedRules = dir.path() + QStringLiteral("/rules.xml");
        bid = NewXMLDocument();
        bid->SetOptions(xoDropComments);
        bid->LoadFromFile(QStringLiteral(INTERCHANGE_FIXTURES_DIR "/bid.xml"));
        transfer.reset(new TKCE4XML2KTBTransfer(rules));
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    Setup &s = setup();
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    try {
        KTBModelPtr model = KTBOperator()->OpenModel(s.templ);
        if (data[0] & 1) {
            // A rule document against the fixed bid.
            QFile f(s.fuzzedRules);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 0;
            f.write(bytes);
            f.close();
            TKCE4XML2KTBTransfer transfer(s.fuzzedRules);
            transfer.Transfer(s.bid->GetDocumentElement().get(), model.get(), data[0] & 2);
        } else {
            // A document through the fixed rules.
            KIntfPtr<IXMLDocument> doc = NewXMLDocument();
            doc->SetOptions(xoDropComments | ((data[0] & 2) ? xoResolveLineBreaks : 0));
            TBytesStream in(bytes);
            doc->LoadFromStream(&in);
            if (KIntfPtr<IXMLNode> root = doc->GetDocumentElement())
                s.transfer->Transfer(root.get(), model.get(), true);
        }
    } catch (const std::exception &) {
    }
    return 0;
}
