#include "ktbtabletext.h"
#include "kvnxml.h"
#include "ktbmodeldatahooks.h"
#include "ktbtable.h"
#include "ktbtemptable.h"
#include "ktbxmldocreader.h"
#include "ktbxmlnames.h"
#include "ktbxmlwriter.h"
#include "ktbfileforms.h"
#include <QBuffer>
#include <QDomDocument>

namespace {
void writeTableText(QDomDocument &document, IKTBTable *table)
{
    CKTBTable *source = table ? dynamic_cast<CKTBTable *>(table) : nullptr;
    if (!source)
        return;
    if (document.documentElement().isNull())
        document.appendChild(document.createElement(QString::fromLatin1(KTBXml::TempTableRoot)));
    CKTBModelXMLWriter().writeTempTable(document, source, true);
}

IKTBTable *readTableTextBytes(const QByteArray &text, const QString &formatVersion)
{
    CKTBTempTable *table = newTempTable(nullptr, nullptr);
    table->AddRef();
    try {
        CKTBFormatVersion reader(formatVersion, false);
        if (!reader.loadTempTableText(text, table)) {
            QByteArray bytes = text;
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            reader.loadTempTableDocument(readTableKVNXMLDocument(&device), table);
        }
    } catch (...) {
        table->Release();
        throw;
    }
    return static_cast<IKTBTable *>(table);
}
} // namespace

void ktbInstallTableTextServices()
{
    KTBTableTextServices services;
    services.writeTable = &writeTableText;
    services.readTempTableText = &readTableTextBytes;
    ktbSetTableTextServices(services);
}
