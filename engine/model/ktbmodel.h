#pragma once
// The model object: root of a data model. Owns its databases, the evaluation context (with the
// command centre), the model constants and extended-property definitions and five event
// containers; carries the status level and performs the switches between the periods.
#include <functional>
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbmodelinterfaces.h"
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QRecursiveMutex>
#include <QSet>
#include <QVariant>
#include <QVector>
#include <QString>
#include <deque>
#include <utility>
#include <vector>

class QIODevice;
class QThread;
class KBlockMemoryStream;
class CKTBDatabase;
class CKTBTable;
class CKTBTableSchema;
class CKTBContext;
class CKTBCommandCenter;
class CKTBModelConstDefs;
class CKTBModelExtPropDefs;
class CKTBModelEventContainer;
class CKTBDatabaseEventContainer;
class CKTBTableEventContainer;
class CKTBRecordEventContainer;
class CKTBFieldEventContainer;
class CKTBTempTable;
class CKTBRecordCommandInfo;
class CKTBTableSchemaObjectList;
class CKTBRecord;
class CKTBAdjustExprFieldInfos;
class CKTBKeyValueMacro;
class CKTBTableRecordMap;
struct CKTBInsertBatch;
class CKTBInsertRecordCommand;
class CKTBDeleteRecordCommand;
class CKTBGraph;
class CKTBContainedMacro;

// Texts and codes of the model's own refusals.
namespace KTBModelMsg {
constexpr const char *InTransaction = "Current operation cannot be executed in transaction processing";
constexpr const char *UpdateNotPaired = "BeginUpdate and EndUpdate are not called in pairs";
constexpr const char *DatabaseNotExist = "Database[%s] does not exist";
constexpr const char *DatabaseAdded = "Database[%s] has been added to model";
constexpr const char *TableRepeated = "Table[%s] is repeated";
constexpr const char *TableOfDatabaseNotExist = "Table[%s] of Database[%s] does not exist";
constexpr const char *TableNotInModel = "Table[%s] does not exist in current model";
constexpr const char *DatabaseNotDeletable = "Database[%s] is not allowed to be deleted";
constexpr const char *DatabaseNameNull = "Database name cannot be null";
constexpr const char *DatabaseNameExists = "Database named [%s] has existed";
constexpr const char *DatabaseAliasExists = "Database alias [%s] has existed";
constexpr const char *MasterDetailCircular = "Master-detail relation of Table[%s] is referenced circularly in the system";
constexpr const char *TableReferencedBy = "Table[%s] is referenced by [%s]";
constexpr const char *MergeNotSupported = "Merge操作不支持";
constexpr const char *FileNotExist = "File %s does not exist";
constexpr const char *DatabaseLine = "Database%1:";
constexpr const char *InsertPosError = "Insertion pos error, can not find insert position";
constexpr const char *RecordNotSameModel = "Record is not the same Model";
constexpr const char *RecordNotOfType = "No.%d record does not belong to current type";
// Raised by operations whose services (persistence, sub-models, record insertion and
// deletion, queries, variables) this engine does not have yet.
} // namespace KTBModelMsg

namespace KTBModelCode {
enum : int {
    InTransaction = 47,
    DatabaseNotDeletable = 84,
    DatabaseNotExist = 1001,
    DatabaseAdded = 1003,
    TableRepeated = 1006,
    UpdateNotPaired = 1009,
    TableOfDatabaseNotExist = 1010,
    TableNotInModel = 1011,
    DatabaseNameNull = 2001,
    DatabaseNameExists = 2002,
    DatabaseAliasExists = 2003,
    MasterDetailCircular = 4002,
    TableReferencedBy = 4017,
    RecordNotSameModel = 82,
    RecordNotOfType = 1005,
};
} // namespace KTBModelCode

class CKTBModel : public KInterfaceObject,
                  public IKTBModel,
                  public IKTBModelPersistent,
                  public IKTBModelJSONPersistent,
                  public IKTBModelEx,
                  public IKTBModelParserBuild {
public:
    // recordCommands goes to the command centre; a null engine takes the process-wide default.
    CKTBModel(bool recordCommands, IKXPEngine *engine);
    ~CKTBModel() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBModel
    IKTBDatabase *New(const QString &name, const QString &aliasName) override;
    void add(IKTBDatabase *database) override;
    void deleteByIndex(int32_t index) override;
    void deleteByName(const QString &name) override;
    void remove(IKTBDatabase *database) override;
    void clear() override;
    void move(int32_t from, int32_t to) override;
    void merge(IKTBModel *model) override;
    void reservedHook(int32_t) override {}
    int32_t indexOf(const QString &name) override;
    int32_t indexOf(IKTBDatabase *database) override;
    IKTBDatabase *find(const QString &name) override;
    IKTBTable *findTable(const QString &databaseName, const QString &tableName) override;
    IKTBTable *tableByName(const QString &tableName, const QString &databaseName) override;
    void loadDataFrom(IKTBModel *model) override;
    void clearData() override;
    IKTBModel *clone(bool createFlag, bool schemaOnly) override;
    void insertRecords(IKTBRecordList *records, IKTBIntegerList *positions) override;
    void insertRecords(IKTBRecordList *records, IKTBGVariantList *positions) override;
    void deleteRecords(IKTBRecordList *records) override;
    void beginLockObserver() override;
    void endLockObserver() override;
    bool isLockingObserver() override;
    IKTBTable *executeSQL(const QString &text, bool flag) override;
    bool applyUpdate(IKTBUpdate *update) override;
    IKTBModel *getSubModel(const QString &configPath, bool createArg, bool schemaOnly, bool reconcile) override;
    IKTBModel *getSubModel(IKTBSubModelInfo *info, bool createArg, bool schemaOnly, bool reconcile) override;
    void reservedHook2(int32_t, int32_t, int32_t) override {}
    IKTBVariable *declareVariable(const QString &name, int32_t dataType) override;
    IKTBVariable *findVariable(const QString &name) override;
    bool canFetchCommand() override;
    IKTBCommand *fetchCommand() override;
    IKTBCommand *createCommand(uint16_t id) override;
    void addCommand(IKTBCommand *command) override;
    void beginPauseCommand() override;
    void endPauseCommand() override;
    bool isCommandPaused() override;
    void beginTransaction() override;
    void endTransaction() override;
    void rollback() override;
    bool inTransaction() override;
    void beginIgnoreFieldConstraint() override;
    void endIgnoreFieldConstraint() override;
    void cancelIgnoreFieldConstraint() override;
    bool isIgnoringFieldConstraint() override;
    void beginUpdate() override;
    void endUpdate() override;
    void cancelUpdate() override;
    bool inUpdate() override;
    int32_t updateCount() override;
    void suspendEvents() override { ++m_eventSuspendCount; }
    void resumeEvents() override { --m_eventSuspendCount; }
    bool eventsSuspended() override { return m_mode != mOperating || m_eventSuspendCount != 0; }
    int32_t clearUpdate() override;
    void restoreUpdate(int32_t count) override;
    IKTBModelEventContainer *modelEvents() override;
    IKTBDatabaseEventContainer *databaseEvents() override;
    IKTBTableEventContainer *tableEvents() override;
    IKTBRecordEventContainer *recordEvents() override;
    IKTBFieldEventContainer *fieldEvents() override;
    QString version() override;
    IKXPEngine *engine() override;
    int32_t databaseCount() override { return m_databases.count(); }
    IKTBDatabase *databases(int32_t index) override;
    IKTBConstDefs *constDefs() override;
    int32_t mode() override { return m_mode; }
    void setMode(int32_t mode) override;
    bool inUndoRedo() override;
    bool readOnly() override { return m_readOnly; }
    void setReadOnly(bool value) override;
    QString name() override { return m_name; }
    void setName(const QString &value) override;
    QString aliasName() override { return m_aliasName; }
    void setAliasName(const QString &value) override;
    QString displayName() override { return m_displayName; }
    void setDisplayName(const QString &value) override;
    QString bizVersion() override { return m_bizVersion; }
    void setBizVersion(const QString &value) override;
    QString extData() override { return m_extData; }
    void setExtData(const QString &value) override;
    IKTBExtPropDefs *extPropDefs() override;
    QString remark() override { return m_remark; }
    void setRemark(const QString &value) override;
    QString requiredTriggerDLLFiles() override { return m_requiredTriggerDLLFiles; }
    void setRequiredTriggerDLLFiles(const QString &value) override;
    int32_t customValue() override { return m_customValue; }
    void setCustomValue(int32_t value) override { m_customValue = value; }
    void checkExpressions(IKTBStringList *stringList) override;
    void sortTableSchemas(IKTBTableSchemaList *list) override;
    bool clientFlag() override { return m_clientFlag; }
    void setClientFlag(bool value) override { m_clientFlag = value; }
    bool commandsPaused() override;
    void setCommandsPaused(bool value) override;
    bool isBuildingParsers() override;
    bool waitForBuildParser() override;
    bool setOption(const QVariant &key, const QVariant &value) override;

    // IKTBModelPersistent
    void loadFromStream(IStream *stream, bool flag, int32_t extra) override;
    void saveToStream(IStream *stream, bool flag) override;
    void saveXmlToStream(IStream *stream, bool a, bool b) override;
    void loadFromFileEx(const QString &path, int32_t x, int32_t y) override;
    void loadFromFile(const QString &path, bool flag, int32_t extra) override;
    void saveToFile(const QString &path, bool a, bool b) override;
    void loadFromFile(const QString &path) override;
    void saveAs(const QString &path, int32_t format) override;
    void loadXmlFile(const QString &path, bool flag) override;
    void saveDomToFile(const QString &path, bool flag) override;
    void loadBinaryFile(const QString &path, int32_t extra) override;

    // The load behind loadFromStream and loadFromFile: flag is the simple data option, extra
    // the delay-build-parser switch.
    void loadFromDevice(QIODevice *device, bool flag, int32_t extra);
    // Chosen databases and tables of a layout-2 binary file (database name to table names).
    void loadBinarySelection(const QString &path, const QMap<QString, QStringList> &selection);

    // IKTBModelJSONPersistent
    void loadJsonFromStream(IStream *stream, bool flag, int32_t extra) override;
    void saveJsonToFile(const QString &path, bool a, bool b) override;
    void loadJsonFromFile(const QString &path, bool flag, int32_t extra) override;

    // IKTBModelEx
    bool extFlag() override { return m_extFlag; }
    void setExtFlag(bool value) override { m_extFlag = value; }
    void registerCommandFactory(IKTBCommandFactory *factory) override;

    // The object's own interface pointers, without a reference added.
    IKTBModel *modelIntf() { return static_cast<IKTBModel *>(this); }

    // Guards. checkModifiable runs first in every modifying operation (62 read-only in the
    // operating period, 78 inside a handler while an undo or redo runs).
    void checkModifiable();
    void checkCanModify() { checkModifiable(); }
    void checkDesignMode();

    // Events pass in the operating period while none are suspended.
    bool eventsEnabled() const { return m_mode == mOperating && m_eventSuspendCount == 0; }
    void enterTrigger() { ++m_triggerDepth; }
    void leaveTrigger() { --m_triggerDepth; }
    bool inTrigger() const { return m_triggerDepth > 0; }
    int32_t triggerDepth() const { return m_triggerDepth; }

    // Model- and database-level event firing; a Before helper answers the accept flag.
    bool doBeforeModeChange(int32_t newMode);
    void doAfterModeChange(int32_t oldMode);
    bool doBeforeApplyUpdate(IKTBUpdate *update);
    void doAfterApplyUpdate(IKTBUpdate *update);
    bool doBeforeGetSubModel(IKTBSubModelInfo *info);
    void doAfterGetSubModel(IKTBModel *subModel, IKTBSubModelInfo *info);
    bool doBeforeInsertDatabase(int32_t index, CKTBDatabase *database);
    void doAfterInsertDatabase(CKTBDatabase *database);
    bool doBeforeDeleteDatabase(CKTBDatabase *database);
    void doAfterDeleteDatabase(CKTBDatabase *database);
    bool doBeforeMoveDatabase(int32_t from, int32_t to);
    void doAfterMoveDatabase(int32_t from, int32_t to);
    // The same helpers under the names the evaluation and command layers use.
    bool raiseBeforeModeChange(int32_t newMode) { return doBeforeModeChange(newMode); }
    void raiseAfterModeChange(int32_t oldMode) { doAfterModeChange(oldMode); }
    bool raiseBeforeApplyUpdate(IKTBUpdate *update) { return doBeforeApplyUpdate(update); }
    void raiseAfterApplyUpdate(IKTBUpdate *update) { doAfterApplyUpdate(update); }
    bool raiseBeforeInsertDatabase(int32_t position, CKTBDatabase *database) { return doBeforeInsertDatabase(position, database); }
    void raiseAfterInsertDatabase(CKTBDatabase *database) { doAfterInsertDatabase(database); }
    bool raiseBeforeDeleteDatabase(CKTBDatabase *database) { return doBeforeDeleteDatabase(database); }
    void raiseAfterDeleteDatabase(CKTBDatabase *database) { doAfterDeleteDatabase(database); }
    bool raiseBeforeMoveDatabase(int32_t from, int32_t to) { return doBeforeMoveDatabase(from, to); }
    void raiseAfterMoveDatabase(int32_t from, int32_t to) { doAfterMoveDatabase(from, to); }
    bool raiseBeforeGetSubModel(IKTBSubModelInfo *info) { return doBeforeGetSubModel(info); }
    void raiseAfterGetSubModel(IKTBModel *subModel, IKTBSubModelInfo *info) { doAfterGetSubModel(subModel, info); }
    // 0 normally, 1 while an undo or rollback replays, 2 while a redo replays.
    int32_t undoRedoState();

    // Commands of the model.
    void recordModelCommand(uint16_t id);
    bool recordAddDatabase(CKTBDatabase *database);
    void recordAddDatabaseCommand(const std::vector<CKTBDatabase *> &databases);
    void recordRemoveDatabaseCommand(const std::vector<CKTBDatabase *> &databases);

    // A new database of this model, not added, without a reference added.
    CKTBDatabase *newDatabase(const QString &name, const QString &alias);
    // The DataFormatVersion of a text model file's root element; empty when absent.
    static QString readDataFormatVersion(QIODevice *device);

    // Databases.
    const KInterfaceObjectList<CKTBDatabase *> &databaseList() const { return m_databases; }
    CKTBDatabase *databaseAt(int index) const { return m_databases[index]; }
    void addDatabase(CKTBDatabase *database) { addDatabaseImpl(database); }
    void removeDatabaseImpl(CKTBDatabase *database);
    CKTBDatabase *findDatabase(const QString &name);
    CKTBTable *findTable(const QString &databaseName, const QString &tableName, CKTBTable *from);
    void rebuildNameCache();
    void registerDatabaseNames(CKTBDatabase *database);
    void removeDatabaseNames(CKTBDatabase *database);
    void clearNameCache() { m_nameCache.clear(); }
    // Single keys of the cache (letter case ignored), for a database's rename.
    void removeNameKey(const QString &key);
    void insertNameKey(const QString &key, CKTBDatabase *database);
    void detachDatabase(CKTBDatabase *database);
    void clearContents();
    void dropTablesFromGraphs(const std::vector<CKTBTable *> &tables);
    void detachTables(const std::vector<CKTBTable *> &tables) { dropTablesFromGraphs(tables); }
    // Every table of every database, in order.
    std::vector<CKTBTable *> allTables() const;

    // Record insertion. Position keys: -1 appends, any other value is the ID of the record the
    // new one goes before (possibly one of the same call). adjustInfos, when given, has its
    // former texts written back once the records are in; singleTable: every record belongs to
    // the first record's table.
    void insertRecordList(IKTBRecordList *records, const QVariantList &positions);
    void insertRecordList(const QVector<CKTBRecord *> &records, const QVariantList &positions);
    void insertRecords(const QVector<CKTBRecord *> &records, const QVariantList &positions,
                       CKTBAdjustExprFieldInfos *adjustInfos, bool singleTable);
    // Record deletion: the list form checks ownership and orders the records; deleteRecords is
    // the operating-period deletion itself.
    void deleteRecordList(const QVector<CKTBRecord *> &records);
    void deleteRecords(const QVector<CKTBRecord *> &records);
    // New expression texts for the fields that refer to the leaving rows; null when none.
    CKTBAdjustExprFieldInfos *collectExprFieldAdjustments(CKTBTableRecordMap &map);
    // Taking records out of their tables, positions kept dense.
    void detachRecord(CKTBRecord *record);
    void detachRecords(CKTBTableRecordMap &map);
    void removeInsertedRecords(std::vector<CKTBInsertBatch *> &entries);
    // Row-reference macros whose rows change with the leaving records, under their former
    // parameter texts.
    void collectRowRefMacros(CKTBTableRecordMap &map, QMultiHash<QString, CKTBContainedMacro *> &macros);
    // Key-value macros whose code a leaving record holds, each once with that code.
    void collectKeyValueMacros(CKTBTableRecordMap &map, std::vector<std::pair<CKTBKeyValueMacro *, QString>> &macros);

    // References between tables. Raises 4017 when a table outside the set depends on one inside it.
    void checkTableReferences(const std::vector<CKTBTable *> &tables, const QSet<CKTBTable *> &set);
    void removeDatabaseNames(const std::vector<CKTBDatabase *> &databases);

    // Parsers of every table; stops early when the model is being destroyed.
    void buildAllParsers();
    void buildParsers() { buildAllParsers(); }
    void invalidateAllParsers();

    // Used by the version-2 binary reader before it fills the model.
    void enterLoadingForReader();
    // IKTBModelParserBuild: whether parsers wait to be built. Turning it on in the operating
    // period drops every table's parsers, turning it off builds them.
    void setDelayBuildParser(bool value) override;
    bool delayBuildParser() const override { return m_delayBuildParser; }

    // Temporary tables that use this model without a database.
    void registerTempTable(CKTBTempTable *table);
    void unregisterTempTable(CKTBTempTable *table);
    // Moves every temporary table still here to a private model, last first.
    void detachTempTables();
    const std::vector<CKTBTempTable *> &tempTables() const { return m_tempTables; }

    // Without a reference added.
    CKTBContext *context() const { return m_context; }
    CKTBCommandCenter *commandCenter() const;
    IKXPEngine *engineObj() const { return m_engine; }
    CKTBModelConstDefs *constDefsObj() const { return m_constDefs; }
    CKTBModelExtPropDefs *extPropDefsObj() const { return m_extPropDefs; }
    CKTBModelEventContainer *modelEventContainer() const { return m_modelEvents; }
    CKTBDatabaseEventContainer *databaseEventContainer() const { return m_databaseEvents; }
    CKTBTableEventContainer *tableEventContainer() const { return m_tableEvents; }
    CKTBRecordEventContainer *recordEventContainer() const { return m_recordEvents; }
    CKTBFieldEventContainer *fieldEventContainer() const { return m_fieldEvents; }
    QRecursiveMutex *mutex() { return &m_mutex; }
    int32_t modeValue() const { return m_mode; }
    bool isReadOnly() const { return m_readOnly; }

    // Options read by persistence and recalculation.
    bool loadOption() const { return m_loadOption; }
    void setLoadOption(bool value) { m_loadOption = value; }
    bool writeOption() const { return m_writeOption; }
    void setWriteOption(bool value) { m_writeOption = value; }
    bool skipXmlStreamReader() const { return m_skipXmlStreamReader; }
    bool providerRefreshThreads() const { return m_recalcOption1; }
    bool valueRefreshThreads() const { return m_recalcOption2; }
    bool simpleDataIntf() const { return m_simpleDataIntf; }
    // Once set it stays set; answers the new state.
    bool setSimpleDataIntf(bool value);
    // What a load is asked for, stored as it is.
    void storeSimpleDataIntf(bool value) { m_simpleDataIntf = value; }
    bool nestedRecordsFlag() const { return m_nestedRecordsFlag; }
    void setNestedRecordsFlag(bool value) { m_nestedRecordsFlag = value; }
    int32_t integerOption() const { return m_integerOption; }
    void setIntegerOption(int32_t value) { m_integerOption = value; }
    QString fileName() const { return m_fileName; }
    bool stopParserBuild() const { return m_stopParserBuild; }
    // Runs a load so that a failure leaves the model as it was: its content is kept as an image
    // first and put back when the load raises, and the error passes on. The expansions of the
    // load together stay within what a source of sourceBytes may expand to.
    void loadKeepingOnFailure(qint64 sourceBytes, const std::function<void()> &load);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

    // The mode switch behind setMode.
    virtual void setModeImpl(int32_t mode);
    // The per-period database insertion behind add.
    virtual void addDatabaseImpl(CKTBDatabase *database);

public:
    // Gives each of the schemas (which need not be in the model yet) its chain of masters among
    // the model's schemas and the given ones.
    void registerSchemas(const std::vector<CKTBTableSchema *> &schemas);

private:
    void designToLoading();
    void loadingToOperating();
    void leaveOperating();
    void toDesign();
    void runInitialCalculation();
    void rollbackDatabasesToDesign(int count);
    void addDatabaseLoading(CKTBDatabase *database);
    void addDatabaseOperating(CKTBDatabase *database);
    void assignMasterSchemas();
    void notifyTablesContentReset();
    // Stages of the operating-period insertion and deletion.
    void placeRecords(std::vector<CKTBInsertBatch *> &batches, int recordCount);
    void placeSingle(CKTBTable *table, CKTBRecord *record, const QVariant &key);
    void placeBatch(CKTBInsertBatch *batch, QVariantList &keys);
    void insertFull(const QVector<CKTBRecord *> &records, const QVariantList &keys,
                    std::vector<CKTBInsertBatch *> &batches, CKTBAdjustExprFieldInfos *adjustInfos);
    void deleteSingle(CKTBDeleteRecordCommand *command, CKTBRecord *record, CKTBAdjustExprFieldInfos *&adjust);
    void deleteBatch(CKTBDeleteRecordCommand *command, const QVector<CKTBRecord *> &records,
                     CKTBAdjustExprFieldInfos *&adjust);
    void queueRecordDependants(CKTBRecord *record);
    void detachOne(CKTBRecord *record);
    // Work that belongs to services this model does not have yet: raises a model error.
    // Every insert rule of each record's table must give true for the record.
    void checkInsertRules(const QVector<CKTBRecord *> &records);
    void dropSavedImage();

    QString m_name;
    QString m_aliasName;
    QString m_displayName;
    QString m_bizVersion;
    QString m_extData;
    QString m_remark;
    QString m_requiredTriggerDLLFiles;
    int32_t m_mode = mOperating;
    KInterfaceObjectList<CKTBDatabase *> m_databases;
    QHash<QString, CKTBDatabase *> m_nameCache;
    CKTBModelExtPropDefs *m_extPropDefs = nullptr;
    CKTBContext *m_context = nullptr;
    CKTBModelConstDefs *m_constDefs = nullptr;
    std::vector<CKTBTempTable *> m_tempTables;
    KBlockMemoryStream *m_savedImage = nullptr;
    int32_t m_eventSuspendCount = 0;
    int32_t m_triggerDepth = 0;
    int32_t m_customValue = 0;
    std::deque<int32_t> m_updateKinds;
    IKXPEngine *m_engine = nullptr;
    QRecursiveMutex m_mutex;
    CKTBModelEventContainer *m_modelEvents = nullptr;
    CKTBDatabaseEventContainer *m_databaseEvents = nullptr;
    CKTBTableEventContainer *m_tableEvents = nullptr;
    CKTBRecordEventContainer *m_recordEvents = nullptr;
    CKTBFieldEventContainer *m_fieldEvents = nullptr;
    QThread *m_buildThread = nullptr;
    QString m_fileName;
    bool m_readOnly = false;
    bool m_stopParserBuild = false;
    bool m_extFlag = true;
    bool m_clientFlag = true;
    bool m_buildingParsers = false;
    bool m_loadOption = false;
    bool m_writeOption = false;
    bool m_recalcOption1 = false;
    bool m_recalcOption2 = false;
    bool m_skipXmlStreamReader = false;
    bool m_simpleDataIntf = false;
    bool m_nestedRecordsFlag = false;
    bool m_delayBuildParser = false;
    int32_t m_integerOption = 0;
};

// A new model with one reference for the caller; a null engine takes the default engine.
CKTBModel *createModel(bool recordCommands, IKXPEngine *engine);
// The process-wide expression engine models fall back to, created once on first use; no
// reference added.
IKXPEngine *ktbDefaultExpressionEngine();
// The model behind an interface when it is one of ours, else null.
CKTBModel *ktbModelFromInterface(IKTBModel *model);
