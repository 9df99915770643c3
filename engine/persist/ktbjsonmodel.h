#pragma once
// The JSON model document: a model with its databases, table schemas, definitions and records
// under the member "KTBModel", keyed by the same prefixed names as the XML form. The readers
// fill a model in two passes (every schema of the model first, then the records of every
// table); the writer builds the document of a model.
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdint>

class QIODevice;
class CKTBModel;
class CKTBDatabase;
class CKTBTable;
class CKTBTableSchema;
class CKTBFieldSchema;

namespace KTBJsonMsg {
constexpr const char *WrongMemberType = "Member [%s] of the JSON model document must be %s";
constexpr const char *TooDeep = "Table schemas of the JSON model document are nested deeper than %s levels";
constexpr const char *InvalidMode = "Invalid model mode [%s] in the JSON model document";
constexpr const char *RecordsForm = "The records of a table's data in the JSON model document are in no form a writer writes";
constexpr const char *UnknownMember = "Member [%s] of the JSON model document is none a model document holds";
// Of two members of one name one reader would take the first, another the last.
constexpr const char *RepeatedMember = "Member [%s] of the JSON model document is given twice";
// A model saved in the design period holds no records: a mode that says so over records would
// drop them.
constexpr const char *DesignWithRecords =
    "The JSON model document is of the design period, which holds no records, but table [%s] holds records";
constexpr const char *PropertyRecords = "Property table [%s] of the JSON model document holds more than one record";
// A refusal and where it stands in the file: the byte and the line.
constexpr const char *At = "%1 (byte %2, line %3)";
// The file is no JSON text, or no model document.
constexpr const char *NotJson = "The file is not a JSON model document: %1";
constexpr const char *Empty = "the file is empty";
constexpr const char *NoModel = "its top-level object has no object \"KTBModel\"";
constexpr const char *EmptyModel = "its object \"KTBModel\" is empty";
// The file's text is UTF-8 but for a few bytes, or is neither UTF-8 nor the 8-bit code page.
constexpr const char *NotUtf8 = "its text is written in UTF-8 but is not UTF-8 here";
constexpr const char *NotGbk = "its text is neither UTF-8 nor GBK";
} // namespace KTBJsonMsg

// The model's JSON persistence: loading from a file or a device (the whole device, from its
// start), and saving to a file. A file that cannot be written raises.
void ktbLoadModelJsonFile(CKTBModel *model, const QString &path, bool simpleDataIntf, bool delayBuildParser);
void ktbLoadModelJsonDevice(CKTBModel *model, QIODevice *device, bool simpleDataIntf, bool delayBuildParser);
void ktbSaveModelJsonFile(CKTBModel *model, const QString &path, bool compressRecords);

// The document of a file's bytes: UTF-8 (an optional byte-order mark passed over), or the
// local 8-bit code page, in which older files were written, for bytes that are not UTF-8 and
// are no UTF-8 text with a damaged byte. Empty or unparsable bytes, a text that is neither, and
// a member given twice in one object give a null document and, in error, the reason with the
// byte and line of the file where it stands.
QJsonDocument ktbParseModelJson(const QByteArray &bytes, QString *error = nullptr);
// The indented UTF-8 text of the document.
QByteArray ktbModelJsonBytes(const QJsonDocument &document);
// Raises when a member of the document has the wrong JSON type or table schemas nest too deep;
// touches nothing.
void ktbCheckModelJson(const QJsonObject &root);

class CKTBTableSchemaJSONReader {
public:
    CKTBTableSchemaJSONReader(const QString &versionText, int32_t version, bool simpleDataIntf)
        : m_versionText(versionText), m_version(version), m_simpleDataIntf(simpleDataIntf) {}
    void read(const QJsonObject &object, CKTBTableSchema *schema);

private:
    void readFieldSchema(const QJsonObject &object, CKTBFieldSchema *fs, int storedKind);
    void readRules(const QJsonObject &object, CKTBTableSchema *schema);

    QString m_versionText;
    int32_t m_version;
    bool m_simpleDataIntf;
};

class CKTBTableJSONReader {
public:
    CKTBTableJSONReader(const QString &versionText, int32_t version, bool simpleDataIntf)
        : m_versionText(versionText), m_version(version), m_simpleDataIntf(simpleDataIntf) {}
    // From the table object: its "o:TableSchema", and the records of its "o:TableData".
    void readSchema(const QJsonObject &tableObject, CKTBTable *table);
    void readRecords(const QJsonObject &tableObject, CKTBTable *table);

private:
    QString m_versionText;
    int32_t m_version;
    bool m_simpleDataIntf;
};

class CKTBModelJSONReader {
public:
    explicit CKTBModelJSONReader(bool simpleDataIntf) : m_simpleDataIntf(simpleDataIntf) {}
    void loadFile(CKTBModel *model, const QString &path, bool delayBuildParser);
    void loadDevice(CKTBModel *model, QIODevice *device, bool delayBuildParser);
    // A document that holds no model object raises, as a file that is none.
    void loadDocument(CKTBModel *model, const QJsonDocument &document, bool delayBuildParser);

    QString versionText() const { return m_versionText; }
    int32_t version() const { return m_version; }
    bool logFileExists() const { return m_logFileExists; }

private:
    // A file's bytes, judged whole (parsed, every member checked) before anything is built; a
    // file that is no model document, and every refusal, raises saying where in the file.
    void loadBytes(CKTBModel *model, const QByteArray &bytes, bool delayBuildParser);
    // The model object, checked.
    void loadModel(CKTBModel *model, const QJsonObject &object, bool delayBuildParser);
    void loadModelObject(CKTBModel *model, const QJsonObject &object, bool delayBuildParser);
    void readModel(CKTBModel *model, const QJsonObject &object);
    void readDatabase(CKTBDatabase *database, const QJsonObject &object);

    QString m_versionText;
    int32_t m_version = 0;
    bool m_logFileExists = false;
    bool m_simpleDataIntf;
    // Each table's own table object between the schema pass and the record pass.
    QHash<CKTBTable *, QJsonObject> m_pending;
};

class CKTBModelJSONWriter {
public:
    static QJsonObject modelObject(CKTBModel *model, bool compressRecords);
    static QJsonObject databaseObject(CKTBDatabase *database, bool compressRecords);
    static QJsonObject tableObject(CKTBTable *table, bool compressRecords);
    static QJsonObject tableSchemaObject(CKTBTableSchema *schema);
    static QJsonObject fieldSchemaObject(CKTBFieldSchema *fs);
    static QJsonObject tableDataObject(CKTBTable *table, bool compressRecords);
};
