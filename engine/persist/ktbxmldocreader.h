#pragma once
// The document reader of XML model documents: fills a model, one database, the data of an
// existing model or one temporary table from a document held whole in memory, in two passes
// (every database, table and schema first, then the records), with the conversions that
// documents of older format versions need and the simple data form that loads computed fields
// as plain data.
#include "kvnxml.h"
#include <QHash>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

class QIODevice;
class CKTBModel;
class CKTBDatabase;
class CKTBTable;
class CKTBRecord;
class CKTBTableSchema;
class QByteArray;
struct KTBRecordItemRanges;
struct KTBXmlPassFacts;

// The tree of a document's text without the items of its record lists (a table's "c:Records"),
// which the readers below parse a batch at a time from the text instead of holding them all in
// one tree. read() is false, with nothing kept, for a text whose whole tree must be built.
class KTBBatchedDocument {
public:
    KTBBatchedDocument();
    ~KTBBatchedDocument();
    KTBBatchedDocument(const KTBBatchedDocument &) = delete;
    KTBBatchedDocument &operator=(const KTBBatchedDocument &) = delete;

    // judged: what the name check's pass over the same bytes met, which spares a pass of its own.
    bool read(const QByteArray &text, const KTBXmlPassFacts *judged = nullptr);
    KVNXMLDocument document() const { return m_document; }
    const KTBRecordItemRanges *items() const { return m_items.get(); }

private:
    std::unique_ptr<KTBRecordItemRanges> m_items;
    KVNXMLDocument m_document;
};

namespace KTBXmlDocMsg {
constexpr const char *NodeNull = "XML Node field cannot be null";
constexpr const char *NoRoot = "No root node is found in xml document";
constexpr const char *InvalidFile = "Invalid configuration file";
constexpr const char *VersionRefused = "Current data version is [%s], read type is not supported";
constexpr const char *DatabaseNull = "Database object pointer field is null";
constexpr const char *DatabaseNotFound = "Fail to find database[%s]";
constexpr const char *TempTableOnly = "Only temporary table can use current operation";
constexpr const char *TableNotInDatabase = "Table[%s] does not exist in current database";
constexpr const char *InvalidMode = "Invalid model mode [%s] in the XML model document";
constexpr const char *TooDeep = "Table schemas are nested more than %s levels deep";
} // namespace KTBXmlDocMsg

// A master table named by a table schema of a document older than "1.8.16".
struct KTBMasterDef {
    QString masterName;
    bool aggregate = false;
};
typedef QHash<CKTBTableSchema *, QVector<KTBMasterDef>> KTBMasterDefMap;

// The reading context of one table: the document's format version and the simple data flag.
class CKTBFormatVersion {
public:
    CKTBFormatVersion(const QString &versionText, bool simpleDataIntf);

    QString versionText() const { return m_versionText; }
    int32_t version() const { return m_version; }
    bool simpleDataIntf() const { return m_simpleDataIntf; }

    // One temporary table from its element, a temporary-table document or file.
    void loadTable(const KVNXMLNode &element, CKTBTable *table);
    void loadTempTableDocument(const KVNXMLDocument &document, CKTBTable *table);
    void loadTempTableFile(const QString &path, CKTBTable *table);
    // A temporary-table document given as its text, read as loadTempTableDocument reads it, but
    // with the records' items parsed a batch at a time instead of held in one tree. False, with
    // nothing read, for a text left to loadTempTableDocument.
    bool loadTempTableText(const QByteArray &text, CKTBTable *table);
    // The record items of a KTBBatchedDocument the element given to the readers below comes from.
    void setRecordItems(const KTBRecordItemRanges *items) { m_items = items; }

    // The schema of the table element's "o:TableSchema"; master definitions of older documents
    // go to masters when given.
    void readTableSchemaElement(const KVNXMLNode &tableElement, CKTBTable *table, KTBMasterDefMap *masters = nullptr);
    // The records of the table element's "o:TableData", then the rewrites of older texts.
    void readTableData(const KVNXMLNode &tableElement, CKTBTable *table);
    void readRecords(const KVNXMLNode &dataElement, CKTBTable *table);

private:
    void setVersion(const QString &versionText);
    void readRecordChunks(const KVNXMLNode &records, CKTBTable *table);
    void readElementRecords(const KVNXMLNode &records, CKTBTable *table);
    void readTextRecords(const KVNXMLNode &records, CKTBTable *table);
    // The nested tables' records a writer spells out after their owner's record, nested ones
    // below their own records.
    void readNestedTableRecords(const KVNXMLNode &holder, CKTBRecord *owner);
    // Each record item of the list; with nested, each holder of nested records too.
    template <class F> void eachRecordItem(const KVNXMLNode &records, F f, bool nested = false);

    QString m_versionText;
    int32_t m_version = 0;
    bool m_simpleDataIntf;
    const KTBRecordItemRanges *m_items = nullptr;
};

// The reader of one model-level load. Every entry frees the table elements it kept for the
// record pass before it returns, also when it raises.
class CKTBModelXMLReader {
public:
    explicit CKTBModelXMLReader(bool simpleDataIntf) : m_simpleDataIntf(simpleDataIntf) {}
    // The record items of the KTBBatchedDocument a load below reads.
    void setRecordItems(const KTBRecordItemRanges *items) { m_items = items; }
    // Whether the document's file has its log beside it, for a load from a document (a load from
    // a file looks itself).
    void setLogFileExists(bool value) { m_logFileExists = value; }

    // requestedMode -1: the model ends in the mode the document stores, else in the one it had.
    void loadModelFromElement(const KVNXMLNode &root, CKTBModel *model, bool delayBuildParser);
    void loadModelFromElement(const KVNXMLNode &root, CKTBModel *model, int requestedMode, bool delayBuildParser);
    void loadModelFromDocument(const KVNXMLDocument &document, CKTBModel *model, bool delayBuildParser);
    void loadModelFromDocument(const KVNXMLDocument &document, CKTBModel *model, int requestedMode,
                               bool delayBuildParser);
    void loadModelFromFile(const QString &path, CKTBModel *model, bool delayBuildParser);
    void loadModelFromFile(const QString &path, CKTBModel *model, int requestedMode, bool delayBuildParser);
    void loadModelFromDevice(QIODevice *device, CKTBModel *model, bool delayBuildParser);
    void loadModel(const KVNXMLNode &root, CKTBModel *model, int requestedMode, bool delayBuildParser);

    // Databases, tables and schemas only.
    void loadSchemaFromElement(const KVNXMLNode &root, CKTBModel *model);
    void loadSchemaFromDocument(const KVNXMLDocument &document, CKTBModel *model);
    void loadSchemaFromFile(const QString &path, CKTBModel *model);

    // One database of the document, chosen by name, into a database outside any model.
    void loadDatabase(const KVNXMLNode &root, CKTBDatabase *database, const QString &name);
    void loadDatabaseFromDocument(const KVNXMLDocument &document, CKTBDatabase *database, const QString &name);
    void loadDatabaseFromFile(const QString &path, CKTBDatabase *database, const QString &name);

    // The records of a model whose databases, tables and schemas exist already. Failures are
    // raised; the model is put back into the mode it had.
    void loadData(const KVNXMLNode &root, CKTBModel *model, bool delayBuildParser);
    void loadDataFromDocument(const KVNXMLDocument &document, CKTBModel *model, bool delayBuildParser);
    void loadDataFromFile(const QString &path, CKTBModel *model, bool delayBuildParser);

    QString versionText() const { return m_versionText; }
    int32_t version() const { return m_version; }
    bool logFileExists() const { return m_logFileExists; }

private:
    void readVersion(const KVNXMLNode &root);
    void readModelBody(const KVNXMLNode &root, CKTBModel *model);
    void readDatabase(const KVNXMLNode &element, CKTBDatabase *database, const QString &versionOverride);
    void readPendingTableData(CKTBDatabase *database);
    void attachDataElements(const KVNXMLNode &root, CKTBModel *model);
    void loadModelChecked(const KVNXMLNode &root, CKTBModel *model, int requestedMode, bool delayBuildParser);

    QString m_versionText;
    int32_t m_version = 0;
    bool m_logFileExists = false;
    bool m_simpleDataIntf;
    // Each table's "o:Table" element between the schema pass and the record pass.
    QHash<CKTBTable *, KVNXMLNode> m_pending;
    KTBMasterDefMap m_masters;
    const KTBRecordItemRanges *m_items = nullptr;
};
