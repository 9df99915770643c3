#pragma once
#include <QStringList>
// The runtime table: an ordered vector of records laid out by its table schema, its status
// levels (design, loading, operating) and their transitions, record placement and removal,
// primary-key generation, the record block stream, and the modification guard.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "kstringobjectlist.h"
#include "ktbrecord.h"
#include "ktbtablechanges.h"
#include "ktbtableinterfaces.h"
#include <QHash>
#include <QList>
#include <QMutex>
#include <QVariant>
#include <vector>
#include <QVector>
#include <functional>

class CKTBTableModifyRuleObjectList;
struct KTBFieldLookups;
struct CKTBRecordLayout;
void ktbDropFieldLookups(KTBFieldLookups *lookups);
// Off, selections scan as without lookups (for comparing the two).
void ktbSetFieldLookupsEnabled(bool enabled);
// Off, every selection compiles its condition afresh (for comparing the two).
void ktbSetKeptConditionsEnabled(bool enabled);
class CKTBRecord;
class CKTBRecordInput;
class KInflateReader;
class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBTables;
class CKTBDatabase;
class CKTBModel;
class CKTBContext;
class CKTBRecordProxy;
class CKTBIndexFiles;
class CKTBViewObservers;
class CKTBRowRefMacroDefs;
class CKTBKeyValueMacroDefs;
class CKTBField;
class CKTBRefInfo;
class CKTBVariableRegister;
class CKTBAdjustExprFieldInfos;
class CKTBConditionParser;
class CKTBConditionOptimalInfo;
class CKTBConditionOptimalInfos;
class CKTBParser;
class CKTBRecordList;
// Callbacks of a record selection: the pre-visit may skip a record, the visit may stop the
// selection.
typedef std::function<void(CKTBRecord *record, void *context, bool &skip)> KTBPreVisit;
typedef std::function<void(CKTBRecord *record, void *context, bool &stop)> KTBVisit;
struct IKXPVarNode;
template <class T> class CKTBRecordIDHash;

// Limits record matching by position: kind 0 skips records below the limit, kind 1 those at
// or above it.
struct KTBPositionFilter {
    int32_t limit = 0;
    int32_t kind = 0;
};


// The IKTBTable and owner operations that share their names (model, database) but differ in
// result: each part forwards to a distinct virtual of the table.
class CKTBTableInterfacePart : public IKTBTable {
public:
    IKTBModel *model() override { return modelInterface(); }
    IKTBDatabase *database() override { return databaseInterface(); }

protected:
    ~CKTBTableInterfacePart() = default;
    // One reference added; null when absent.
    virtual IKTBModel *modelInterface() = 0;
    virtual IKTBDatabase *databaseInterface() = 0;
};

class CKTBTableOwnerPart : public CKTBTableSchemaOwner {
public:
    CKTBDatabase *database() override { return ownerDatabaseOf(); }
    CKTBModel *model() override { return ownerModelOf(); }

protected:
    ~CKTBTableOwnerPart() = default;
    virtual CKTBDatabase *ownerDatabaseOf() = 0;
    virtual CKTBModel *ownerModelOf() = 0;
};

class CKTBTable : public KInterfaceObject,
                  public CKTBTableInterfacePart,
                  public IKTBView,
                  public IKTBTablePersistent,
                  public IKTBTableChanges,
                  public CKTBTableOwnerPart,
                  public ISearchCompareEvent {
public:
    enum Mode : int32_t { mdDesign = 0, mdLoading = 1, mdOperating = 2 };

    explicit CKTBTable(CKTBTables *tables);
    ~CKTBTable() override;

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // Primary operations of the class.
    virtual CKTBTable *resolveTable(CKTBRefInfo *refInfo);
    virtual CKTBRecord *resolveRecord(CKTBRefInfo *refInfo);
    virtual void fullName(QString &out);
    virtual CKTBTable *findTable(const QString &databaseName, const QString &tableName);
    virtual int32_t indexInDatabase();
    virtual CKTBRecord *ownerRecord() { return nullptr; }
    virtual void createSchema();
    virtual void clearLoaded();
    virtual bool enterLoadingFromDesign();
    virtual void enterOperating();
    virtual void leaveOperating();
    virtual void enterDesignFromLoading();
    virtual void registerSchemas();
    virtual int32_t insertAt(int32_t index, CKTBRecord *record);
    virtual int32_t detachAt(int32_t index);

    // The level steps under the names other layers use.
    bool restructure() { return enterLoadingFromDesign(); }
    void enterOperatingPeriod() { enterOperating(); }
    void leaveOperatingPeriod() { leaveOperating(); }
    void enterDesignPeriod() { enterDesignFromLoading(); }

    // IKTBTable
    IKTBIDGenerator *idGenerator() override;
    void setIDGenerator(IKTBIDGenerator *generator) override;
    bool isDetached() override { return !m_attached; }
    bool matchesName(const QString &text) override;
    QString version() override;
    IKTBRecord *newRecord() override;
    IKTBRecord *newRecord(const QString &fieldNames, const QVariant &values) override;
    int32_t insert(int32_t index, IKTBRecord *record) override;
    int32_t append(IKTBRecord *record) override { return insert(-1, record); }
    int32_t insertRecords(IKTBRecordList *records) override;
    void removeAt(int32_t index) override;
    void remove(IKTBRecord *record) override;
    void move(int32_t fromIndex, int32_t toIndex) override;
    void clear() override;
    // Lets every record go without events, rules or commands: the records of a nested table
    // whose owner record goes away left the model with their owner.
    void dropRecords();
    IKTBRecord *locate(const QString &fieldName, const QVariant &value) override;
    IKTBRecord *locate(const QString &fieldNames, const QVariantList &values) override;
    QVariant lookup(const QString &fieldName, const QVariant &value, const QString &resultFieldName) override;
    QVariant lookup(const QString &fieldNames, const QVariantList &values, const QString &resultFieldName) override;
    int32_t indexOfKey(const QVariant &values, int32_t mode) override;
    bool findIndex(const QVariant &values, int32_t &index, int32_t mode) override;
    void sort(const QString &fieldNames) override;
    void sort(IKTBCompareRecordEvent *compareEvent) override;
    void removeByIDs(IKTBIntegerList *ids) override;
    void removeByKeys(IKTBGVariantList *keys) override;
    IKTBRecord *findByID(int32_t id) override;
    IKTBView *createView(const QString &filterText, IKTBFilterRecordEvent *filterEvent) override;
    IKTBView *createStaticView(const QString &name, IKTBFilterRecordEvent *filterEvent) override;
    IKTBRecordList *createRecordList(const QString &condition, IKTBFilterRecordEvent *filterEvent) override;
    IKTBRecordProxy *createRecordProxy() override;
    IKTBRecordParser *createRecordParser(const QString &expression) override;
    int32_t appendFrom(IKTBTable *table) override;
    int32_t appendRecords(IKTBRecordList *records) override;
    IKXPData *evalExpr(const QString &expression) override;
    IKTBExprEvaluator *createExprEvaluator(const QString &expression) override;
    IKTBVarInfo *createVarInfo(const QString &expression) override;
    bool hasKeyValueMacro(const QString &name) override;
    IKTBIndexFile *primaryKeyIndexFile() override;
    IKTBStringList *referencingTables() override;
    IKTBTable *executeSQL(const QString &text, bool option) override;
    void disableEvents() override { ++m_eventsDisabledCount; }
    void enableEvents() override { --m_eventsDisabledCount; }
    bool eventsDisabled() override;
    IKTBTableSchema *tableSchema() override;
    int32_t tableKind() override { return 0; }
    int32_t recordCount() override { return m_records.count(); }
    IKTBRecord *records(int32_t index) override;
    IKTBIndexFiles *indexFiles() override;
    uint64_t nextID64() override { return m_nextID.toULongLong(); }
    IKTBField *ownerField() override { return nullptr; }
    IKXPEngine *kxpEngine() override;
    int32_t mode() override { return m_mode; }
    void setMode(int32_t mode) override;
    QString nameSpace() override;
    void setNameSpace(const QString &value) override;
    QString name() override;
    void setName(const QString &value) override;
    QString aliasName() override;
    void setAliasName(const QString &value) override;
    QString fullName() override;
    void setFullName(const QString &value) override;
    QString fullAliasName() override;
    void setFullAliasName(const QString &value) override;
    QString displayName() override;
    void setDisplayName(const QString &value) override;
    QString catalog() override;
    void setCatalog(const QString &value) override;
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }
    IKTBRecord *findByKey(const QVariant &key) override;
    QVariant nextID() override { return m_nextID; }
    IKTBRecord *findByKey(uint64_t key) override;
    uint64_t nextID64ByVariant() override { return nextID().toULongLong(); }

    // IKTBView (the operations shared with IKTBTable are those above)
    int32_t indexOf(IKTBRecord *record) override;
    void refresh() override {}
    IKTBTable *table() override;
    QString viewName() override { return QString(); }
    QString filterText() override { return QString(); }
    void setFilter(const QString &filterText) override;
    bool filtered() override { return false; }
    void setFilterEvent(IKTBFilterRecordEvent *filterEvent) override;
    IKTBFilterRecordEvent *filterEvent() override { return nullptr; }
    IKTBViewObservers *viewObservers() override;

    // IKTBTablePersistent
    void loadRecordsFromStream(IStream *stream, bool simpleDataIntf) override;
    void saveRecordsToStream(IStream *stream, bool withComputed, bool unicode) override;
    void loadFromFile(const QString &fileName, int32_t options) override;
    void saveToXMLNode(QDomElement &element, int32_t options) override;
    void saveToDevice(QIODevice *device) override;
    void loadFromDevice(QIODevice *device, int32_t option) override;

    // IKTBTableChanges
    void changeStamp(uint64_t &table, uint64_t &changes) override
    {
        table = m_serial;
        changes = m_changeCount;
    }

    // CKTBTableSchemaOwner
    bool isDatabaseName(const QString &name) override;
    bool hasDatabase(const QString &name) override;
    bool isOwnName(const QString &name) override;
    CKTBDatabase *findDatabase(const QString &name) override;
    CKTBTableSchema *findTableSchema(const QString &databaseName, const QString &tableName) override;
    CKTBContext *contextObject() override { return m_context; }

    // ISearchCompareEvent
    int32_t compare(CKTBRecord *record, const QVariant &values) override;

    // Engine access: no references added.
    CKTBTableSchema *schema() const { return m_schema; }
    CKTBTables *tables() const { return m_tables; }
    CKTBDatabase *ownerDatabase() const;
    virtual CKTBModel *ownerModel() const;
    CKTBContext *context() const { return m_context; }
    CKTBVariableRegister *variables() const;
    CKTBIndexFiles *indexFileList() const { return m_indexFiles; }
    CKTBRecordProxy *recordProxy() const { return m_recordProxy; }
    CKTBRecordIDHash<CKTBRecord *> *idHash() const { return m_idHash; }
    // Whoever holds the list may change it.
    CKTBRecordObjectList &recordVector()
    {
        ++m_changeCount;
        return m_records;
    }
    // Grows with every insertion, deletion, move and value write of the table's records and every
    // level change; a lookup built over the records holds while it stays the same.
    uint64_t changeCount() const { return m_changeCount; }
    void noteChange()
    {
        if (!m_changesHeld)
            ++m_changeCount;
    }
    // While two refresh threads store the values of one batch, the stores leave the count alone
    // and the thread that owns the table counts the batch once when both are done: no lookup
    // runs inside such a batch, and the next one sees the change.
    void holdChanges() { ++m_changesHeld; }
    void releaseChanges()
    {
        --m_changesHeld;
        ++m_changeCount;
    }
    KStringObjectList &sortFields() { return m_sortFields; }
    QMutex *mutex() { return &m_mutex; }
    CKTBRowRefMacroDefs *rowRefMacroDefs() const { return m_rowRefMacroDefs; }
    // Null until first asked for through viewObservers.
    CKTBViewObservers *viewObserverList() const { return m_viewObservers; }
    // The run-time rules over the whole table; null when it has none.
    CKTBTableModifyRuleObjectList *modifyRules() const { return m_modifyRules; }
    void setModifyRules(CKTBTableModifyRuleObjectList *rules) { m_modifyRules = rules; }
    CKTBKeyValueMacroDefs *keyValueMacroDefs() const { return m_keyValueMacroDefs; }
    KTBPositionFilter *positionFilter() const { return m_positionFilter; }
    void setPositionFilter(KTBPositionFilter *filter); // takes ownership; null drops it
    int32_t eventsDisabledCount() const { return m_eventsDisabledCount; }
    bool isAttached() const { return m_attached; }
    void setAttached(bool value) { m_attached = value; }
    // Whether the schema's level is not design: the record layout is fixed.
    bool hasRecordLayout() const { return m_mode != mdDesign; }

    // Attaching to a collection: takes the collection's model context.
    void setTables(CKTBTables *tables);
    // Level change of an attached table, driven by its database.
    void changeMode(int32_t level);

    // The modification guard every record change passes first.
    void checkModifiable();

    // Records. createRecord and newRecordChecked hand the caller one reference.
    CKTBRecord *createRecord();
    CKTBRecord *newRecordChecked();
    void attachRecord(int32_t position, CKTBRecord *record);
    void renumberRecords(int32_t startIndex);
    CKTBRecord *recordAt(int32_t index) const { return m_records[index]; }
    int32_t indexOfRecord(const CKTBRecord *record) const;
    // Replaces the record vector (references taken for the new records, the old ones released).
    void setRecords(const QVector<CKTBRecord *> &records);
    void setFieldValue(CKTBRecord *record, const QString &fieldName, const QVariant &value);
    // The batch forms behind insertRecords, appendRecords and appendFrom.
    int32_t insertRecordVector(const QVector<CKTBRecord *> &records);
    int32_t appendRecordVector(const QVector<CKTBRecord *> &records);
    void removeRecordsByKeys(const QVariantList &keys);
    // Raises nextID past a numeric ID that is not below it.
    void raiseHighestId(int64_t id);
    // Record searches by key: no reference added.
    CKTBRecord *findRecordByID(int32_t id);
    CKTBRecord *findRecordByKey(const QVariant &key);

    // Primary-key generation.
    void initNextID();
    int32_t nextIntegerKey(CKTBRecord *record);
    QVariant nextKeyValue(CKTBRecord *record);
    void advanceNextID(const QVariant &value);
    void setNextID(const QVariant &value) { m_nextID = value; }

    // Record block stream: the header form (unicode texts) or the length form.
    void saveRecordsToStream(QIODevice *device, bool withComputed, bool unicode);
    void loadRecordsFromStream(QIODevice *device, bool simpleDataIntf);
    // The same from a record block as it is inflated, for a table in the loading level that
    // holds no records yet. False, with the table as it was, when the block is damaged or needs
    // more than a forward read: the caller then reads it whole, which fails as it should.
    bool loadRecordsInflating(KInflateReader &reader);
    // Ends a load of a table's records: a property table the stream held no record for gets its
    // empty one, and the table notes whether it did, so that a reader can tell the records a
    // stream held from the one the load supplied.
    void supplyPropertyRecord();
    bool suppliedPropertyRecord() const { return m_suppliedPropertyRecord; }
    // Appends one record read from a stream laid out by the given stored fields.
    CKTBRecord *readRecordFromStream(QIODevice *device, bool withComputed, bool split,
                                     const QVector<int32_t> &fieldPositions, const QVector<int32_t> &storedKinds,
                                     bool unicode);
    // The same from a source kept open over the records of a block.
    CKTBRecord *readRecordFromInput(CKTBRecordInput &input, bool withComputed, bool split,
                                    const QVector<int32_t> &fieldPositions, const QVector<int32_t> &storedKinds,
                                    bool unicode);
    // Appends the records of a block (unicode texts, computed values stored) up to end, as the
    // binary load does: the slot layout is checked with the first record only and a plain integer
    // key is counted here instead of per record (not with nested tables, whose records are read
    // inside their owners'). False when a record runs past end or reads nothing; the records read
    // before it stay.
    bool readRecordBlock(CKTBRecordInput &input, int64_t end, const QVector<int32_t> &fieldPositions,
                         const QVector<int32_t> &storedKinds);

    // Events; the before operations answer whether the change is accepted.
    bool fireBeforeInsert(CKTBRecord *record, int32_t position);
    void fireAfterInsert(CKTBRecord *record);
    bool fireBeforeDelete(CKTBRecord *record);
    void fireAfterDelete(CKTBRecord *record);
    bool fireBeforeMove(int32_t fromIndex, int32_t toIndex);
    void fireAfterMove(int32_t fromIndex, int32_t toIndex);
    bool fireBeforeUpdateField(CKTBField *field, QVariant *value, int32_t option);
    void fireAfterUpdateField(CKTBField *field, int32_t option);
    // Whether an after-update notification of a field of the schema would reach a handler now;
    // when none would, the notification comes down to forgetSortField.
    bool afterUpdateFieldHeard(CKTBFieldSchema *fs);
    // A sort over the field no longer holds once its value changed.
    void forgetSortField(CKTBFieldSchema *fs);
    bool beforeInsertRecord(int32_t position, CKTBRecord *record) { return fireBeforeInsert(record, position); }
    bool beforeDeleteRecord(CKTBRecord *record) { return fireBeforeDelete(record); }
    void afterInsertRecord(CKTBRecord *record) { fireAfterInsert(record); }
    void afterDeleteRecord(CKTBRecord *record) { fireAfterDelete(record); }
    // Whether record events reach their handlers now.
    bool eventsSuspended();

    bool commandEnabled();
    bool commandsRecorded();

    // Companion rules around record moves.
    void checkMoveRules(CKTBRecord *record);
    void adjustRowRefMacros(int32_t fromIndex, int32_t toIndex);
    CKTBAdjustExprFieldInfos *collectRowRefAdjustments(int32_t fromIndex, int32_t toIndex);

    // Records of another table turned into records of this one (an owning list).
    QVector<CKTBRecord *> copyForeignRecords(const QVector<CKTBRecord *> &source);

    // Whether two schemas lay out records alike (A the current, B the stored one).
    static bool sameStructure(CKTBTableSchema *a, CKTBTableSchema *b);
    void copyRecordsByName(CKTBTable *oldTable);

    // Entering operating level.
    void buildIDHash();
    void validateData();

    // Unlinked records: detached records that still point at this table.
    void addUnlinkedRecord(CKTBRecord *record) { m_unlinkedRecords.insert(record, true); }
    void removeUnlinkedRecord(CKTBRecord *record)
    {
        if (!m_unlinkedRecords.isEmpty())
            m_unlinkedRecords.remove(record);
    }
    bool isUnlinkedRecord(CKTBRecord *record) const { return m_unlinkedRecords.contains(record); }

    // Expression maintenance, parsers and views: the services of the layers above.
    virtual void buildParsers();
    virtual void invalidateParsers(bool flag);
    // Marks every run-time macro of the table and its records for recomputation.
    void invalidateMacros();
    // One line for every condition macro that an expression of the schema reads and whose
    // condition has no form a record search can optimise.
    void collectUnoptimizedConditionMacros(QStringList &lines);
    virtual void addToSchemaRefGraph();
    void notifyViewObservers();
    void releaseViews();
    bool referencesTable(CKTBTable *other);
    // The table as variable source of a compiled expression.
    void queryVarValue(IKXPVarNode *node, void *references);
    bool rowRefEnabled();
    IKXPEngine *expressionEngine();

    // Searches and selections. The returned lists belong to the caller.
    CKTBRecordObjectList *selectRecords(const QString &conditionText, bool ownsItems, bool sortByPosition);
    // The records of createRecordList as an object with a reference count of 0.
    CKTBRecordList *recordsWhere(const QString &condition, IKTBFilterRecordEvent *filterEvent);
    CKTBRecordObjectList *collectMatchingRecords(CKTBConditionParser *parser, bool ownsItems, bool sortByPosition);
    // lookups: the records a condition's equality names may come from a lookup built over the
    // table, which holds only while the visitor changes no record.
    int32_t visitMatchingRecords(CKTBConditionParser *parser, const KTBPreVisit &preVisit, const KTBVisit &visit,
                                 void *context, int32_t &visitedCount, bool lookups = false);
    // The records that may satisfy a condition with an equality of a field and a value, from the
    // lookups, in table order; false when no lookup answers it.
    bool lookupCandidates(CKTBConditionParser *parser, std::vector<CKTBRecord *> &out);
    CKTBConditionOptimalInfo *chooseOptimalInfo(CKTBConditionOptimalInfos *part);
    // Whether the record satisfies the condition.
    virtual bool recordMatches(CKTBRecord *record, CKTBConditionParser *parser);
    IKXPData *evaluateParser(CKTBParser *parser);
    void sortRecords(IKTBCompareRecordEvent *compareEvent);
    bool hasRowRefMacros();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    IKTBModel *modelInterface() override;
    IKTBDatabase *databaseInterface() override;
    CKTBDatabase *ownerDatabaseOf() override { return ownerDatabase(); }
    CKTBModel *ownerModelOf() override { return ownerModel(); }

    // Creates the scratch table that reads a stored design image (same kind, same database).
    virtual CKTBTable *createScratchTable();
    // The stored field layout of a record block: positions in the current schema and the
    // field kinds they were written with.
    virtual void recordBlockLayout(bool simpleDataIntf, QVector<int32_t> &positions, QVector<int32_t> &kinds);
    [[noreturn]] void raise(const char *message, int code);
    [[noreturn]] void raiseFmt(const char *message, const QString &arg, int code);
    [[noreturn]] void raiseFmtInt(const char *message, int value, int code);

    void setLevel(int32_t level);
    void forgetRecords();
    void clearRecordKey(CKTBRecord *record);
    void writeRecordKey(CKTBRecord *record, const QVariant &key);
    void enterOperatingNestedTables(bool enter);
    bool replaying();
    bool undoReplaying();
    void readRecordBlock(QIODevice *device, bool simpleDataIntf);
    // Room in the record list for the count a block header gives.
    void reserveRecords(int64_t expected);
    // Drops what an inflating load read and restores the next key; answers false.
    bool restoreAfterAttempt(const QVariant &nextID);
    // createRecord and attachRecord(-1, ...) of a bulk load into a table with a 32-bit integer
    // key it does not generate and no defaults, the next key kept in nextKey meanwhile.
    CKTBRecord *createLoadingRecord(CKTBFieldSchema *key, int32_t &nextKey);
    void appendLoadedRecord(CKTBRecord *record, CKTBFieldSchema *key, int32_t &nextKey);
    void renumberRange(int32_t fromIndex, int32_t toIndex);
    // Places records at the positions of the model's insertion (-1 appends, else the key of
    // the record to stand before), entering them in the ID index and the field indexes.
    void placeRecords(const QVector<CKTBRecord *> &records, const QVariantList &positions);
    // Operating-level insertion and deletion, carried out by the model (events, commands,
    // expression maintenance); a table outside any model does them directly.
    virtual void insertRecordsThroughModel(const QVector<CKTBRecord *> &records, const QVariantList &positions);
    virtual void deleteRecordsThroughModel(const QVector<CKTBRecord *> &records);
    // One candidate of a selection (the selection state is private to the search code).
    void candidateStep(void *selection, CKTBRecord *record);
    void scanIndex(CKTBConditionOptimalInfo *info, CKTBRecordObjectList *uniqueList, void *selection,
                   void *marks = nullptr);
    // The table holding the index of the info's field; null when none can.
    CKTBTable *indexTableOf(CKTBConditionOptimalInfo *info);
    // Takes the adjustment list (may be null).
    virtual void recordMoveCommand(CKTBRecord *moved, const QVariant &neighbourKey, const QVariant &targetKey,
                                   CKTBAdjustExprFieldInfos *adjustments);

    CKTBTableSchema *m_schema = nullptr; // one reference
    CKTBContext *m_context = nullptr;
    CKTBTables *m_tables = nullptr;
    CKTBRecordObjectList m_records{true};
    CKTBRecordIDHash<CKTBRecord *> *m_idHash = nullptr;
    CKTBIndexFiles *m_indexFiles = nullptr; // one reference
    CKTBViewObservers *m_viewObservers = nullptr;
    CKTBTableModifyRuleObjectList *m_modifyRules = nullptr; // owned
    QHash<CKTBRecord *, bool> m_unlinkedRecords;
    QIODevice *m_designStream = nullptr;
    CKTBTable *m_designTable = nullptr; // the schema that laid out the design image, one reference
    KStringObjectList m_sortFields;
    int32_t m_eventsDisabledCount = 0;
    int32_t m_mode = mdDesign;
    bool m_attached = false;
    QVariant m_nextID;
    IKTBIDGenerator *m_idGenerator = nullptr; // one reference
    KTBPositionFilter *m_positionFilter = nullptr;
    // The slot layout of records made one at a time, kept until the table is designed again.
    CKTBRecordLayout *m_newRecordLayout = nullptr;
    CKTBRecordProxy *m_recordProxy = nullptr; // one reference
    CKTBRowRefMacroDefs *m_rowRefMacroDefs = nullptr;
    CKTBKeyValueMacroDefs *m_keyValueMacroDefs = nullptr;
    uint64_t m_changeCount = 0;
    int32_t m_changesHeld = 0; // written only by the owning thread, outside a batch
    const uint64_t m_serial; // no two tables of the process share it
    KTBFieldLookups *m_fieldLookups = nullptr; // owned; built by the searches on first use
    // While entering the operating period: the primary key whose values the ID hash just took
    // without a repeat, which the check of unique values need not sort again.
    CKTBFieldSchema *m_distinctKey = nullptr;
    QList<CKTBField *> *m_pendingParserFields = nullptr;
    QMutex m_mutex{QMutex::Recursive};
    int32_t m_tag = 0;
    // A scratch table that only lays out a stored design image: it belongs to no database, so
    // its foreign keys' masters are not looked up.
    bool m_imageOnly = false;
    bool m_suppliedPropertyRecord = false;
};
