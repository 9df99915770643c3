#pragma once
// The statement executor: runs a parsed script against a model (or with a default table),
// keeping the result tables of its top-level selects.
#include "kinterfaceobjectlist.h"
#include "kvnexception.h"
#include "ktbqlstatement.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct IKTBView;
class CKTBModel;
class CKTBTable;
class CKTBTempTable;
class CKTBDatabase;
class CKTBRecord;
class CKTBVariable;
class CKTBParser;
class CKTBExprParser;
class CKTBTableSchema;
class CKTBFieldSchema;
class CSQLSelectInfo;
class CSQLSelectInfos;
class CSQLExprInfo;
class CSQLForInfo;
class CSQLIfThenInfos;
class CSQLDeclareVarInfo;
class CSQLAssignVarInfo;
class CSQLInsertInfo;
class CSQLUpdateInfo;
class CSQLDeleteInfo;
class CSQLCreateTableInfos;
class CSQLCreateTableInfo;
class CSQLCreateViewInfo;
class CSQLRemoveTableInfo;
class CSQLRemoveDatabaseInfo;
struct IKXPData;

// Raised by break and continue to leave a loop body.
class KTBSQLBreakException : public KVNException {
public:
    KTBSQLBreakException() : KVNException(QString(), -1) {}
};
class KTBSQLContinueException : public KVNException {
public:
    KTBSQLContinueException() : KVNException(QString(), -1) {}
};

// The owning list of result tables: one reference per table.
class CKTBTableDynArray : public KInterfaceObjectList<CKTBTable *> {
public:
    CKTBTableDynArray() : KInterfaceObjectList<CKTBTable *>(true) {}
};

// One compiled column assignment of a select or an update.
struct KTBUpdateFieldInfo {
    virtual ~KTBUpdateFieldInfo();
    CKTBParser *expression = nullptr; // owned; null for plain copies
    CKTBFieldSchema *targetField = nullptr;
    CKTBTableSchema *sourceSchema = nullptr;
    CKTBFieldSchema *sourceField = nullptr;
    int kind = 0; // 0 computed, 1 own field, 2..13 a field reached through a reference
    bool rawCopy = false;
    // Bytes of a fixed-size value that a plain copy moves slot to slot (0: through the typed
    // reads and writes); keepDataNull when both sides keep a data-null mark of their own.
    int slotBytes = 0;
    bool keepDataNull = false;
    // For a computed column: 1 when every reference of the expression is a field of the source
    // record read from its slots (slotFields, in reference order), -1 when the record resolves
    // them, 0 until the first record asks.
    int slotFed = 0;
    std::vector<CKTBFieldSchema *> slotFields;
};

struct KTBSelectFieldInfo : KTBUpdateFieldInfo {
    int aggregate = 0; // 0 none, 1 Sum, 2 Average, 3 Max, 4 Min, 5 Count
    bool allNull = true;
    QString name;
    QString expressionText;
    double accumulator = 0;
};

typedef std::vector<std::unique_ptr<KTBSelectFieldInfo>> KTBSelectFieldInfos;

class CSQLExecutor {
public:
    CSQLExecutor(CKTBModel *model, CKTBTable *ownTable, bool schemaOnly);
    ~CSQLExecutor();
    CSQLExecutor(const CSQLExecutor &) = delete;
    CSQLExecutor &operator=(const CSQLExecutor &) = delete;

    void run(const QString &text);
    void executeStatements(CSQLInfoList &list);
    CKTBTable *resolveTable(const CSQLTableInfo &reference);
    CKTBDatabase *findOrCreateDatabase(const QString &name, bool &created);

    // Selects. The returned table carries no reference of the caller's: temporary results are
    // held by the executor's result list or by nobody (see runSelectHeld).
    CKTBTable *runSelect(CSQLSelectInfos &statement, bool forceKey, bool setOperating);
    // The same with one reference for the caller.
    CKTBTable *runSelectHeld(CSQLSelectInfos &statement, bool forceKey, bool setOperating);

    const CKTBTableDynArray &results() const { return m_results; }
    // The last result with one reference for the caller, or null.
    CKTBTable *takeLastResult();
    CKTBModel *model() const { return m_model; }

private:
    friend struct CSQLSelectRunner;
    void runStatement(CSQLInfo *statement);
    void runExpression(const QString &text);
    IKXPData *evaluate(const QString &text);
    void runFor(CSQLForInfo &statement);
    void runIf(CSQLIfThenInfos &statement);
    void runDeclare(CSQLDeclareVarInfo &statement);
    void runAssign(CSQLAssignVarInfo &statement);
    void runInsert(CSQLInsertInfo &statement);
    void insertValues(CSQLInsertInfo &statement, CKTBTable *table);
    void insertSelect(CSQLInsertInfo &statement, CKTBTable *table);
    void runUpdate(CSQLUpdateInfo &statement);
    void runDelete(CSQLDeleteInfo &statement);
    CKTBTableDynArray *runCreateTable(CSQLCreateTableInfos &statement);
    // The view, with one reference for the caller.
    IKTBView *runCreateView(CSQLCreateViewInfo &statement);
    CKTBTableDynArray *runRemoveTable(CSQLRemoveTableInfo &statement);
    KInterfaceObjectList<CKTBDatabase *> *runRemoveDatabase(CSQLRemoveDatabaseInfo &statement);
    CKTBTable *findInDatabase(CKTBDatabase *database, const QString &databaseName, const QString &tableName);

    CKTBModel *m_model;
    CKTBTable *m_ownTable;
    std::shared_ptr<CSQLInfoList> m_statements;
    CKTBTableDynArray m_results;
    bool m_schemaOnly;
    int m_depth = 0;
    std::unique_ptr<KInterfaceObjectList<CKTBVariable *>> m_variables;
};

// Runs a script against an operating model inside a model update; the caller reads the
// results and deletes the executor.
CSQLExecutor *runSQLScript(CKTBModel *model, const QString &text, bool schemaOnly);
CSQLExecutor *runTableSQLScript(CKTBTable *table, const QString &text, bool schemaOnly);
