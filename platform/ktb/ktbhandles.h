#pragma once
// Value handles over the engine's model objects. Every handle follows one rule:
// - default-constructed, or made from a null interface, it is null;
// - a copy shares the object and holds one reference; the last copy releases it;
// - a handle also keeps its model alive, so a table, record or field stays readable after the
//   model handle it came from is gone;
// - a null handle reads empty values (empty text, 0, false, null handles) and ignores writes;
// - isNull() tests the handle (KTBField::isNull tests the value, true also for a null handle);
//   isValid() and the bool conversion test the handle everywhere.
// Copies may be made and dropped on any thread. Engine errors reach the caller as the engine's
// KTBException or KVNException (see ktbexceptions.h).
#include "ktbexport.h"
#include "ktbtypes.h"
#include "com/kcombase.h"
#include "kxpengine/kxpengine.h"
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVariant>
#include <cstdint>

struct IKTBModel;
struct IKTBDatabase;
struct IKTBTables;
struct IKTBTable;
struct IKTBRecord;
struct IKTBField;
struct IKTBTableSchema;
struct IKTBFieldSchemas;
struct IKTBFieldSchema;
struct IKTBForeignKeyFieldSchema;
struct IKTBModelPersistent;
struct IKTBRecordList;
struct IKTBFilterRecordEvent;
struct IKTBView;
struct IKTBTablePersistent;

class KTBDatabase;
class KTBTables;
class KTBTable;
class KTBRecord;
class KTBField;
class KTBTableSchema;
class KTBFieldSchemas;
class KTBFieldSchema;
class KTBRecordList;
class KTBView;
struct KTBHandleAccess;
class QDomElement;
class QIODevice;

// Copying, moving and the null test, the same for every handle.
#define KTB_HANDLE_BASICS(Class, Interface)                                                        \
public:                                                                                            \
    Class() = default;                                                                             \
    /* Adds a reference of its own; the caller keeps its reference. */                            \
    explicit Class(Interface *object);                                                             \
    Class(const Class &other);                                                                     \
    Class(Class &&other) noexcept;                                                                 \
    Class &operator=(const Class &other);                                                          \
    Class &operator=(Class &&other) noexcept;                                                      \
    ~Class();                                                                                      \
    bool isValid() const { return m_object != nullptr; }                                           \
    explicit operator bool() const { return m_object != nullptr; }                                 \
    /* The interface, no reference added; null for a null handle. */                              \
    Interface *intf() const { return m_object; }                                                   \
    bool operator==(const Class &other) const { return m_object == other.m_object; }               \
    bool operator!=(const Class &other) const { return m_object != other.m_object; }               \
                                                                                                   \
private:                                                                                           \
    friend struct KTBHandleAccess;                                                                 \
    Interface *m_object = nullptr;                                                                 \
    IKTBModel *m_model = nullptr; /* the model kept alive, counted */                             \
                                                                                                   \
public:

class KTB_EXPORT KTBModel {
public:
    KTBModel() = default;
    // Adds a reference of its own; the caller keeps its reference.
    explicit KTBModel(IKTBModel *model);
    KTBModel(const KTBModel &other);
    KTBModel(KTBModel &&other) noexcept;
    KTBModel &operator=(const KTBModel &other);
    KTBModel &operator=(KTBModel &&other) noexcept;
    ~KTBModel();
    bool isNull() const { return m_model == nullptr; }
    bool isValid() const { return m_model != nullptr; }
    explicit operator bool() const { return m_model != nullptr; }
    IKTBModel *intf() const { return m_model; }
    bool operator==(const KTBModel &other) const { return m_model == other.m_model; }
    bool operator!=(const KTBModel &other) const { return m_model != other.m_model; }

    // Database and table names are matched without regard to case; absent ones give null.
    KTBTable findTable(const QString &database, const QString &table) const;
    KTBDatabase find(const QString &database) const;
    int databaseCount() const;
    KTBDatabase databases(int index) const;

    // Runs a statement of the engine's query language. A select gives its rows as a table in the
    // statement's order; a statement that yields no table gives a null handle. Put outside
    // values into the text only through ktbStatement (ktbquery.h).
    KTBTable executeSQL(const QString &statement, bool option = false) const;

    // Schema editing: a model in design mode (KTBMode) takes new databases, tables and fields;
    // filling in loading mode and then switching to operating checks the records as a whole.
    int mode() const;
    void setMode(int mode) const;
    // True: the expression parsers of the tables wait until first used; false builds them now.
    void setDelayBuildParser(bool delay) const;
    bool delayBuildParser() const;
    // A new database, not yet in the model.
    KTBDatabase New(const QString &name, const QString &aliasName = QString()) const;
    void add(const KTBDatabase &database) const;

private:
    friend struct KTBHandleAccess;
    IKTBModel *m_model = nullptr;
};

// The persistence view of a model.
class KTB_EXPORT KTBModelPersistent {
public:
    explicit KTBModelPersistent(const KTBModel &model);
    ~KTBModelPersistent();
    KTBModelPersistent(const KTBModelPersistent &) = delete;
    KTBModelPersistent &operator=(const KTBModelPersistent &) = delete;

    // Writes the whole model; the format goes to the engine unchanged (KTBFileFormat).
    void saveAs(const QString &path, int format) const;
    // Reads a model file of any form into the model. A missing or refused file raises the
    // engine's exception with a readable message; so does a null model.
    void loadFromFile(const QString &path, bool simpleDataIntf = false, bool delayBuildParser = false) const;

private:
    KTBModel m_model;
    IKTBModelPersistent *m_persistent = nullptr;
};

class KTB_EXPORT KTBDatabase {
    KTB_HANDLE_BASICS(KTBDatabase, IKTBDatabase)
    bool isNull() const { return m_object == nullptr; }

    QString name() const;
    KTBTables tables() const;
    KTBTable findTable(const QString &table) const;
};

// A database's tables in order.
class KTB_EXPORT KTBTables {
    KTB_HANDLE_BASICS(KTBTables, IKTBTables)
    bool isNull() const { return m_object == nullptr; }

    int count() const;
    KTBTable items(int index) const;
    KTBTable find(const QString &table) const;

    // A new table of the kind (tkNormalTable or tkPropTable), not yet in the database.
    KTBTable New(int tableKind) const;
    void add(const KTBTable &table) const;
    void remove(const QString &table) const;
};

class KTB_EXPORT KTBTable {
    KTB_HANDLE_BASICS(KTBTable, IKTBTable)
    bool isNull() const { return m_object == nullptr; }

    QString name() const;
    QString nameSpace() const;
    QString displayName() const;
    int tableKind() const;
    void setName(const QString &name) const;
    void setNameSpace(const QString &nameSpace) const;
    void setDisplayName(const QString &name) const;

    int recordCount() const;
    // 0-based, in table (or result) order; an index outside the range raises.
    KTBRecord records(int index) const;
    // The first record whose field equals the value, else null.
    KTBRecord locate(const QString &field, const QVariant &value) const;
    KTBRecord findByID(int id) const;
    // A detached record of the table's schema with default values.
    KTBRecord newRecord() const;
    // Adds the record at the end; the table gives its key field a fresh value, which the same
    // record handle then shows.
    void append(const KTBRecord &record) const;
    // Adds detached records of the table at the end, in their order, as one insertion: one undo
    // step for them all, and none of them when a check fails. Their key fields get fresh values
    // as append gives them. The count added.
    int appendRecords(const QVector<KTBRecord> &records) const;
    // Puts a detached record of the table at the position (recordCount() appends).
    void insert(int index, const KTBRecord &record) const;
    // Takes the record out of the table.
    void remove(const KTBRecord &record) const;
    void clear() const;
    // Appends copies of the other table's records (fields matched by name); the count appended.
    int appendFrom(const KTBTable &source) const;
    // The records matching the condition (an expression over the table's fields; empty for all),
    // in table order, fixed when made: later changes to the table do not change the list.
    // The event, when given, decides each record the condition lets through.
    KTBRecordList createRecordList(const QString &condition, IKTBFilterRecordEvent *event = nullptr) const;

    KTBTableSchema schema() const;
    KTBTableSchema tableSchema() const; // the same as schema()
    // The position of a field in the records (letter case ignored), -1 when absent: found once
    // for a table, it spares its records the look-up of the name (the ...Of getters below).
    int fieldIndex(const QString &name) const;

    // The table as its own unfiltered view: it follows the table's records as they change.
    KTBView view() const;
    // A view of the records matching the filter (empty for all).
    KTBView createView(const QString &filter) const;
    // The table's status level (KTBMode): fields go in while designing, records while loading.
    int mode() const;
    void setMode(int mode) const;
};

// An ordered view of a table's records.
class KTB_EXPORT KTBView {
    KTB_HANDLE_BASICS(KTBView, IKTBView)
    bool isNull() const { return m_object == nullptr; }

    int recordCount() const;
    // 0-based; an index outside the range raises.
    KTBRecord records(int index) const;
    KTBTable table() const;
};

// Writing and reading a temporary table as XML (KTBTempTable documents).
class KTB_EXPORT KTBTablePersistent {
public:
    explicit KTBTablePersistent(const KTBTable &table);
    ~KTBTablePersistent();
    KTBTablePersistent(const KTBTablePersistent &) = delete;
    KTBTablePersistent &operator=(const KTBTablePersistent &) = delete;

    // Fills the element with the table's schema and records (compress: records in packed blocks).
    void saveToXMLNode(QDomElement &element, bool compress) const;
    // Reads schema and records written by saveToXMLNode from the element into the table.
    void loadFromXMLNode(const QDomElement &element) const;
    // The whole table as one document, and back.
    void saveToDevice(QIODevice *device) const;
    void loadFromDevice(QIODevice *device) const;

private:
    KTBTable m_table;
    IKTBTablePersistent *m_persistent = nullptr;
};

// The pieces of a text between the delimiters, in order; an empty text gives none. Quotes and
// blanks are kept as they stand.
KTB_EXPORT QStringList extractDelimitedStrings(const QString &text, QChar delimiter);

// Getters and setters take the field name (letter case ignored). An absent field raises the
// engine's exception; test with findField first where a field may be absent.
class KTB_EXPORT KTBRecord {
    KTB_HANDLE_BASICS(KTBRecord, IKTBRecord)

    int id() const;
    int fieldCount() const;
    KTBField fields(int index) const;
    // Null when the record has no such field.
    KTBField findField(const QString &name) const;

    QString asString(const QString &name) const; // an integer reads as its decimal text
    int32_t asInteger(const QString &name) const;
    int64_t asInt64(const QString &name) const;
    double asFloat(const QString &name) const;
    bool asBoolean(const QString &name) const;
    QVariant value(const QString &name) const;
    // The nested table of a nested-table field; null for other fields.
    KTBTable asTable(const QString &name) const;
    bool isNull(const QString &name) const; // the field holds no value
    bool isInvalid(const QString &name) const;

    // By position (KTBTable::fieldIndex); a position out of range raises as an absent name does.
    QString asStringOf(int index) const;
    int64_t asInt64Of(int index) const;
    double asFloatOf(int index) const;
    bool asBooleanOf(int index) const;
    KTBTable asTableOf(int index) const;
    bool isNullOf(int index) const;
    bool isInvalidOf(int index) const;
    int32_t asIntegerOf(int index) const;
    uint64_t asUInt64Of(int index) const;
    GUID asGUIDOf(int index) const;
    QVariant valueOf(int index) const;
    // The expression text an expression field holds.
    QString expressionOf(int index) const;
    // The position in the table (-1 for a detached record).
    int recNo() const;
    // The expression evaluated on this record.
    KXPData evalExpr(const QString &expression) const;
    void setAsGUID(const QString &name, const GUID &value) const;

    // A record in a table changes there at once.
    void setAsString(const QString &name, const QString &value) const;
    void setAsInteger(const QString &name, int32_t value) const;
    void setAsInt64(const QString &name, int64_t value) const;
    void setAsFloat(const QString &name, double value) const;
    void setAsBoolean(const QString &name, bool value) const;
    void setValue(const QString &name, const QVariant &value) const;
    void setIsNull(const QString &name) const;
    // Copies the other record's field values (fields matched by name).
    void assign(const KTBRecord &source) const;

    bool isNull() const { return m_object == nullptr; }
};

// An ordered selection of records.
class KTB_EXPORT KTBRecordList {
    KTB_HANDLE_BASICS(KTBRecordList, IKTBRecordList)
    bool isNull() const { return m_object == nullptr; }

    int count() const;
    // 0-based; an index outside the range raises.
    KTBRecord records(int index) const;
};

class KTB_EXPORT KTBField {
    KTB_HANDLE_BASICS(KTBField, IKTBField)

    QString fieldName() const;
    int dataType() const;  // KTBDataType
    int fieldKind() const; // KTBFieldKind
    int index() const;
    bool isNull() const;
    bool isInvalid() const;
    QString asString() const;
    int32_t asInteger() const;
    int64_t asInt64() const;
    double asFloat() const;
    bool asBoolean() const;
    QVariant value() const;
    KTBTable asTable() const;

private:
    IKTBRecord *m_record = nullptr; // the record the field belongs to, counted
};

class KTB_EXPORT KTBTableSchema {
    KTB_HANDLE_BASICS(KTBTableSchema, IKTBTableSchema)
    bool isNull() const { return m_object == nullptr; }

    QString name() const;
    // The field schemas in field order.
    KTBFieldSchemas fieldSchemas() const;
    // Null when absent.
    KTBFieldSchema findFieldSchema(const QString &name) const;
};

class KTB_EXPORT KTBFieldSchemas {
    KTB_HANDLE_BASICS(KTBFieldSchemas, IKTBFieldSchemas)
    bool isNull() const { return m_object == nullptr; }

    int count() const;
    KTBFieldSchema items(int index) const;
    KTBFieldSchema find(const QString &name) const;
    // A new field schema of the kind (KTBFieldKind) at the end.
    KTBFieldSchema add(int fieldKind) const;
};

class KTB_EXPORT KTBFieldSchema {
    KTB_HANDLE_BASICS(KTBFieldSchema, IKTBFieldSchema)
    bool isNull() const { return m_object == nullptr; }

    QString fieldName() const;
    QString displayName() const;
    int dataType() const;  // KTBDataType
    int fieldKind() const; // KTBFieldKind
    // False for an 8-bit text field, whose texts model files keep as GBK bytes.
    bool isUniCode() const;
    int index() const;
    bool caseSensitive() const;
    int tag() const;
    QString extData() const;
    // The extended property definitions as (code, value), in order.
    QVector<QPair<QString, QString>> extProps() const;
    void setFieldName(const QString &name) const;
    void setDisplayName(const QString &name) const;
    void setDataType(int dataType) const;
    void setIsUniCode(bool value) const;
    // The schema of the nested tables of a nested-table field; null for other kinds.
    KTBTableSchema nestedTableSchema() const;
};

// The foreign-key view of a field schema; null when the field is no foreign key.
class KTB_EXPORT KTBForeignKeyFieldSchema {
    KTB_HANDLE_BASICS(KTBForeignKeyFieldSchema, IKTBForeignKeyFieldSchema)
    bool isNull() const { return m_object == nullptr; }
    explicit KTBForeignKeyFieldSchema(const KTBFieldSchema &field);

    QString masterTableName() const;
    void setMasterTableName(const QString &name) const;
};

#undef KTB_HANDLE_BASICS
