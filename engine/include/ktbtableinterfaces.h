#pragma once
// Interfaces of the runtime table: the table itself, the table as its own unfiltered view, its
// record persistence, the primary-key generator callback, the binary-search comparison and the
// record visit callback.
#include "com/kcombase.h"
#include <QString>
#include <QVariant>
#include <cstdint>

struct IStream;
struct IKTBRecord;
struct IKTBRecordList;
struct IKTBIntegerList;
struct IKTBGVariantList;
struct IKTBTableSchema;
struct IKTBIndexFiles;
struct IKTBIndexFile;
struct IKTBModel;
struct IKTBDatabase;
struct IKTBField;
struct IKTBStringList;
struct IKTBRecordProxy;
struct IKTBRecordParser;
struct IKTBExprEvaluator;
struct IKTBVarInfo;
struct IKTBViewObservers;
struct IKTBFilterRecordEvent;
struct IKTBCompareRecordEvent;
struct IKXPEngine;
struct IKXPData;
struct IKTBView;
class CKTBRecord;
class CKTBDatabase;
class CKTBModel;
class CKTBTableSchema;
class CKTBContext;
class QIODevice;
class QDomElement;

// {DAABC160-6806-44A4-B4FA-CD6E2EAE6F1E}
constexpr GUID IID_IKTBTable = {0xDAABC160, 0x6806, 0x44A4, {0xB4, 0xFA, 0xCD, 0x6E, 0x2E, 0xAE, 0x6F, 0x1E}};
// {A2E8052C-7BCC-453F-AE0F-A5CE3C82BE93}
constexpr GUID IID_IKTBView = {0xA2E8052C, 0x7BCC, 0x453F, {0xAE, 0x0F, 0xA5, 0xCE, 0x3C, 0x82, 0xBE, 0x93}};
// {B3AF0AAB-717C-4271-B365-E959DF564533}
constexpr GUID IID_IKTBTablePersistent = {0xB3AF0AAB, 0x717C, 0x4271, {0xB3, 0x65, 0xE9, 0x59, 0xDF, 0x56, 0x45, 0x33}};
// {ECD448E3-B216-40DF-B3BB-FC86F0DE0C59}
constexpr GUID IID_IKTBIDGenerator = {0xECD448E3, 0xB216, 0x40DF, {0xB3, 0xBB, 0xFC, 0x86, 0xF0, 0xDE, 0x0C, 0x59}};

// Asked for every new primary-key value; may replace the proposed value.
struct IKTBIDGenerator : IUnknown {
    virtual void generate(IKTBRecord *record, QVariant &value) = 0;

protected:
    ~IKTBIDGenerator() = default;
};

// Record-returning operations add one reference for the caller (null when absent).
struct IKTBTable : IUnknown {
    virtual IKTBIDGenerator *idGenerator() = 0;
    virtual void setIDGenerator(IKTBIDGenerator *generator) = 0;
    virtual bool isDetached() = 0;
    virtual bool matchesName(const QString &text) = 0;
    virtual QString version() = 0;
    virtual IKTBRecord *newRecord() = 0;
    virtual IKTBRecord *newRecord(const QString &fieldNames, const QVariant &values) = 0;
    virtual int32_t insert(int32_t index, IKTBRecord *record) = 0;
    virtual int32_t append(IKTBRecord *record) = 0;
    virtual int32_t insertRecords(IKTBRecordList *records) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void remove(IKTBRecord *record) = 0;
    virtual void move(int32_t fromIndex, int32_t toIndex) = 0;
    virtual void clear() = 0;
    virtual IKTBRecord *locate(const QString &fieldName, const QVariant &value) = 0;
    virtual IKTBRecord *locate(const QString &fieldNames, const QVariantList &values) = 0;
    virtual QVariant lookup(const QString &fieldName, const QVariant &value, const QString &resultFieldName) = 0;
    virtual QVariant lookup(const QString &fieldNames, const QVariantList &values, const QString &resultFieldName) = 0;
    virtual int32_t indexOfKey(const QVariant &values, int32_t mode) = 0;
    virtual bool findIndex(const QVariant &values, int32_t &index, int32_t mode) = 0;
    virtual void sort(const QString &fieldNames) = 0;
    virtual void sort(IKTBCompareRecordEvent *compareEvent) = 0;
    virtual void removeByIDs(IKTBIntegerList *ids) = 0;
    virtual void removeByKeys(IKTBGVariantList *keys) = 0;
    virtual IKTBRecord *findByID(int32_t id) = 0;
    virtual IKTBView *createView(const QString &filterText, IKTBFilterRecordEvent *filterEvent) = 0;
    virtual IKTBView *createStaticView(const QString &name, IKTBFilterRecordEvent *filterEvent) = 0;
    virtual IKTBRecordList *createRecordList(const QString &condition, IKTBFilterRecordEvent *filterEvent) = 0;
    virtual IKTBRecordProxy *createRecordProxy() = 0;
    virtual IKTBRecordParser *createRecordParser(const QString &expression) = 0;
    virtual int32_t appendFrom(IKTBTable *table) = 0;
    virtual int32_t appendRecords(IKTBRecordList *records) = 0;
    virtual IKXPData *evalExpr(const QString &expression) = 0;
    virtual IKTBExprEvaluator *createExprEvaluator(const QString &expression) = 0;
    virtual IKTBVarInfo *createVarInfo(const QString &expression) = 0;
    virtual bool hasKeyValueMacro(const QString &name) = 0;
    virtual IKTBIndexFile *primaryKeyIndexFile() = 0;
    virtual IKTBStringList *referencingTables() = 0;
    virtual IKTBTable *executeSQL(const QString &text, bool option) = 0;
    virtual void disableEvents() = 0;
    virtual void enableEvents() = 0;
    virtual bool eventsDisabled() = 0;
    virtual IKTBTableSchema *tableSchema() = 0;
    virtual int32_t tableKind() = 0;
    virtual int32_t recordCount() = 0;
    virtual IKTBRecord *records(int32_t index) = 0;
    virtual IKTBIndexFiles *indexFiles() = 0;
    virtual uint64_t nextID64() = 0;
    // The owner record's nested-table field of a nested table; null for every other table.
    virtual IKTBField *ownerField() = 0;
    virtual IKXPEngine *kxpEngine() = 0;
    virtual int32_t mode() = 0;
    virtual void setMode(int32_t mode) = 0;
    virtual IKTBModel *model() = 0;
    virtual IKTBDatabase *database() = 0;
    virtual QString nameSpace() = 0;
    virtual void setNameSpace(const QString &value) = 0;
    virtual QString name() = 0;
    virtual void setName(const QString &value) = 0;
    virtual QString aliasName() = 0;
    virtual void setAliasName(const QString &value) = 0;
    virtual QString fullName() = 0;
    virtual void setFullName(const QString &value) = 0;
    virtual QString fullAliasName() = 0;
    virtual void setFullAliasName(const QString &value) = 0;
    virtual QString displayName() = 0;
    virtual void setDisplayName(const QString &value) = 0;
    virtual QString catalog() = 0;
    virtual void setCatalog(const QString &value) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;
    virtual IKTBRecord *findByKey(const QVariant &key) = 0;
    virtual QVariant nextID() = 0;
    virtual IKTBRecord *findByKey(uint64_t key) = 0;
    virtual uint64_t nextID64ByVariant() = 0;

protected:
    ~IKTBTable() = default;
};

// A table answers this as its own unfiltered view.
struct IKTBView : IUnknown {
    virtual IKTBRecord *newRecord() = 0;
    virtual IKTBRecord *newRecord(const QString &fieldNames, const QVariant &values) = 0;
    virtual int32_t insert(int32_t index, IKTBRecord *record) = 0;
    virtual int32_t append(IKTBRecord *record) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void remove(IKTBRecord *record) = 0;
    virtual void move(int32_t fromIndex, int32_t toIndex) = 0;
    virtual void clear() = 0;
    virtual int32_t indexOf(IKTBRecord *record) = 0;
    virtual IKTBRecord *locate(const QString &fieldName, const QVariant &value) = 0;
    virtual IKTBRecord *locate(const QString &fieldNames, const QVariantList &values) = 0;
    virtual QVariant lookup(const QString &fieldName, const QVariant &value, const QString &resultFieldName) = 0;
    virtual QVariant lookup(const QString &fieldNames, const QVariantList &values, const QString &resultFieldName) = 0;
    virtual int32_t indexOfKey(const QVariant &values, int32_t mode) = 0;
    virtual bool findIndex(const QVariant &values, int32_t &index, int32_t mode) = 0;
    virtual void sort(const QString &fieldNames) = 0;
    virtual void sort(IKTBCompareRecordEvent *compareEvent) = 0;
    virtual IKTBView *createStaticView(const QString &name, IKTBFilterRecordEvent *filterEvent) = 0;
    virtual IKTBRecordList *createRecordList(const QString &condition, IKTBFilterRecordEvent *filterEvent) = 0;
    virtual void refresh() = 0;
    virtual IKTBTable *table() = 0;
    virtual int32_t recordCount() = 0;
    virtual IKTBRecord *records(int32_t index) = 0;
    virtual QString viewName() = 0;
    virtual QString filterText() = 0;
    virtual void setFilter(const QString &filterText) = 0;
    virtual bool filtered() = 0;
    virtual void setFilterEvent(IKTBFilterRecordEvent *filterEvent) = 0;
    virtual IKTBFilterRecordEvent *filterEvent() = 0;
    virtual IKTBViewObservers *viewObservers() = 0;

protected:
    ~IKTBView() = default;
};

struct IKTBTablePersistent : IUnknown {
    virtual void loadRecordsFromStream(IStream *stream, bool simpleDataIntf) = 0;
    virtual void saveRecordsToStream(IStream *stream, bool withComputed, bool unicode) = 0;
    virtual void loadFromFile(const QString &fileName, int32_t options) = 0;
    virtual void saveToXMLNode(QDomElement &element, int32_t options) = 0;
    virtual void saveToDevice(QIODevice *device) = 0;
    virtual void loadFromDevice(QIODevice *device, int32_t option) = 0;

protected:
    ~IKTBTablePersistent() = default;
};

// Binary searches compare a record with the searched values: -1, 0 or 1.
struct ISearchCompareEvent {
    virtual int32_t compare(CKTBRecord *record, const QVariant &values) = 0;

protected:
    ~ISearchCompareEvent() = default;
};

// Record visits: setting stop ends the visit.
struct IKTBVisitRecordEvent {
    virtual void visit(CKTBRecord *record, void *context, bool &stop) = 0;

protected:
    ~IKTBVisitRecordEvent() = default;
};

// How a table schema reaches its surroundings: implemented by the table for its own schema and
// by a nested-table field schema for the nested schema. Objects are returned without a
// reference.
class CKTBTableSchemaOwner {
public:
    // True for an empty name or a name of the owner's database; false without a database.
    virtual bool isDatabaseName(const QString &name) = 0;
    // Whether the owner's model has a database of that name.
    virtual bool hasDatabase(const QString &name) = 0;
    // Whether a name, optionally database-qualified, denotes the owner itself.
    virtual bool isOwnName(const QString &name) = 0;
    virtual CKTBDatabase *database() = 0;
    virtual CKTBModel *model() = 0;
    virtual CKTBDatabase *findDatabase(const QString &name) = 0;
    // An empty database name means the owner's own database.
    virtual CKTBTableSchema *findTableSchema(const QString &databaseName, const QString &tableName) = 0;
    virtual CKTBContext *contextObject() = 0;

protected:
    ~CKTBTableSchemaOwner() = default;
};
