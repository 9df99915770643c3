#pragma once
// The XML form of tables that the table value's text uses, supplied by the model-file layer.
#include <QByteArray>
#include <QString>

class QDomDocument;
struct IKTBTable;

struct KTBTableTextServices {
    // Writes the table with its schema and records into the document.
    void (*writeTable)(QDomDocument &document, IKTBTable *table) = nullptr;
    // Reads a temporary table from the document under a format version; one reference for the
    // caller.
    IKTBTable *(*readTempTable)(const QDomDocument &document, const QString &formatVersion) = nullptr;
    // The same from the document's text, read as every road reads a temporary-table document.
    IKTBTable *(*readTempTableText)(const QByteArray &text, const QString &formatVersion) = nullptr;
};
void ktbSetTableTextServices(const KTBTableTextServices &services);
