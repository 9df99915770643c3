#pragma once
// The XML form of tables that the table value's text uses, supplied by the model-file layer.
#include <QString>

class QDomDocument;
struct IKTBTable;

struct KTBTableTextServices {
    // Writes the table with its schema and records into the document.
    void (*writeTable)(QDomDocument &document, IKTBTable *table) = nullptr;
    // Reads a temporary table from the document under a format version; one reference for the
    // caller.
    IKTBTable *(*readTempTable)(const QDomDocument &document, const QString &formatVersion) = nullptr;
};
void ktbSetTableTextServices(const KTBTableTextServices &services);
