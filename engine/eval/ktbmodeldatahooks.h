#pragma once
// The XML form of tables that the table value's text uses, supplied by the model-file layer.
#include <QByteArray>
#include <QString>

class QDomDocument;
struct IKTBTable;

struct KTBTableTextServices {
    // Writes the table with its schema and records into the document.
    void (*writeTable)(QDomDocument &document, IKTBTable *table) = nullptr;
    // Reads a temporary table from a document's text under a format version, as every road reads
    // a temporary-table document; one reference for the caller.
    IKTBTable *(*readTempTableText)(const QByteArray &text, const QString &formatVersion) = nullptr;
};
void ktbSetTableTextServices(const KTBTableTextServices &services);
