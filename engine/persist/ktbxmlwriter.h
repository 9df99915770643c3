#pragma once
// The two writers of the XML model document: the streaming writer (complete model files with
// records, plain or in the enciphered container) and the DOM writer (model files without
// records, temporary-table documents and table fragments).
#include <QString>
#include <QtGlobal>

class QIODevice;
class QDomDocument;
class QDomElement;
class CKTBModel;
class CKTBTable;
class CKTBRecord;
class CKTBFieldSchema;

// Texts of record data shared by both writers.
struct KTBXmlRecordTexts {
    bool domWriter = false;     // null and invalid tests of the DOM writer
    bool nestedRecords = false; // nested-table values as "[]"
    bool unicode = true;        // text flag of nested-table blocks
    bool xmlText = true;        // texts go into an XML document: refuse what XML cannot carry
    // The value text: quoted strings, 1/0 booleans, base64 blobs, the field's text otherwise.
    // With xmlText a string holding a character XML 1.0 cannot carry raises the field's
    // illegal-value error.
    static QString valueText(CKTBRecord *record, CKTBFieldSchema *fs, bool domWriter, bool xmlText = false);
    QString fieldText(CKTBRecord *record, CKTBFieldSchema *fs) const;
    // Field texts in field order joined by ",".
    QString recordText(CKTBRecord *record) const;
};

// Base64 of the zlib image of the table's record stream (computed values included).
QByteArray ktbXmlTableRecordBlock(CKTBTable *table, bool unicode);

class CKTBModelXMLWriter {
public:
    CKTBModelXMLWriter(bool unicodeStrings = true, bool chunkedRecords = true)
        : m_unicodeStrings(unicodeStrings ? 1 : 0), m_chunkedRecords(chunkedRecords) {}

    // Nested-table values spelled out as records (the plain-with-nested save format only).
    void setNestedRecords(bool on) { m_nestedRecords = on; }

    // Streaming entries. The file is written to a temporary file in the same folder and
    // replaces the target only when the save is complete; a file that cannot be opened is
    // reported by nothing and leaves the target as it was.
    void saveToFile(const QString &fileName, CKTBModel *model, bool compress, bool encipher);
    void saveToDevice(QIODevice *device, CKTBModel *model, bool compress, bool encipher);

    // DOM entries.
    void saveSchemaToFile(const QString &fileName, CKTBModel *model, bool flag);
    void writeModel(QDomElement &element, CKTBModel *model, bool compress, bool full, bool data);
    void writeTable(QDomElement &element, CKTBTable *table, bool compress);
    void saveTempTableToFile(const QString &fileName, CKTBTable *table, bool compress, bool flag);
    // The same document written to an open device.
    void saveTempTableToDevice(QIODevice *device, CKTBTable *table, bool compress);
    void writeTempTable(QDomDocument &document, CKTBTable *table, bool compress);

private:
    quint8 m_unicodeStrings;
    bool m_chunkedRecords;
    bool m_nestedRecords = false;
};

// The XML saves of the save-format dispatch (the fields of its XML save options): the records
// go compressed unless they are written as text.
void ktbSaveModelXmlFile(CKTBModel *model, const QString &fileName, bool enciphered, bool unicode, bool chunked,
                         bool recordsAsText, bool nestedRecords);
