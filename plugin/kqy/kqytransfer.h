#pragma once
// Query-language expressions, as the engine's parser builds them, written as Transact-SQL text:
// conditions, computed values, field references of the current, the outer and master tables,
// and condition-macro statistics as correlated subqueries. Calls of the language's own functions
// go to the translators of kqyfunctiontransfers.h, which call TransferNode for their arguments.
//
// The engine's node shapes this reads (nodeType, then the interface asked through
// QueryInterface):
//   0 constant            IKXPNode
//   1 name                IKXPVarNode
//   2 operator after its operand, 3 operator before it   IKXPUnaryOperatorNode
//   4 binary operator     IKXPBinaryOperatorNode
//   5 function call       IKXPFunctionNode
// An operator's or function's name, catalog (category), priority and result type come from its
// IKXPCustomFunction.
#include "kxpinterfaces.h"
#include "ktbschemainterfaces.h"
#include "vasto/vastohashutils.h"
#include "vasto/vastointf.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct IKTBModel;
struct IKXPParser;
class TKQYObject;
class TKQYMapInfos;

enum TKQYTransferMode { tmValue = 0, tmPredicate = 1, tmNeutral = 2 };

// The tables a translation may name. The engine's table schemas carry no condition-macro
// definitions, so the access answers for them too.
class TKQYSchemaAccess {
public:
    virtual ~TKQYSchemaAccess();
    // Null when the model has no such table.
    virtual TIntf<IKTBTableSchema> FindTableSchema(const QString &name) = 0;
    // The statistic table (may be empty) and field of a table's condition macro.
    virtual bool FindConditionMacro(IKTBTableSchema *table, const QString &name, QString &statTable,
                                    QString &statField) = 0;
};

// Over a model: tables by name in any database, condition macros as the caller adds them.
class TKQYModelSchemaAccess : public TKQYSchemaAccess {
public:
    explicit TKQYModelSchemaAccess(IKTBModel *model);
    ~TKQYModelSchemaAccess() override;
    TIntf<IKTBTableSchema> FindTableSchema(const QString &name) override;
    bool FindConditionMacro(IKTBTableSchema *table, const QString &name, QString &statTable,
                            QString &statField) override;
    void AddConditionMacro(const QString &tableName, const QString &name, const QString &statTable,
                           const QString &statField);

private:
    TIntf<IKTBModel> m_model;
    // Upper-cased "table\nmacro" -> statistic table and field.
    QMap<QString, QPair<QString, QString>> m_macros;
};

// Table schemas by name, names compared ignoring case.
class TKQYSchemaMap {
public:
    void Add(const QString &name, IKTBTableSchema *schema);
    TIntf<IKTBTableSchema> Find(const QString &name) const;
    bool Contains(const QString &name) const;

private:
    QMap<QString, TIntf<IKTBTableSchema>> m_items;
};

// Declared tables and functions of a script: by name as written, and temporary tables by their
// name without the leading "#".
struct TKQYDeclaredObjects {
    TKQYSchemaMap ByName;
    TKQYSchemaMap ByBareName;
};

struct TKQYRefPathInfo {
    TIntf<IKTBFieldSchema> RefField;
    TIntf<IKTBTableSchema> Table;
    TIntf<IKTBTableSchema> MasterTable;
};
using TKQYRefPathInfoDynArray = std::vector<TKQYRefPathInfo>;

struct TKQYVarInfo {
    QString FieldName;
    bool Found = false;
    TKQYRefPathInfoDynArray RefPath;
    TIntf<IKTBTableSchema> TableSchema;
    int FieldIndex = -1;
    void Reset() { *this = TKQYVarInfo(); }
};

struct TKQYRefParserInfo {
    QString Name;
    QString FieldName;
    QString TableName;
    TIntf<IKTBTableSchema> TableSchema;
};
using TKQYRefParserInfoDynArray = std::vector<TKQYRefParserInfo>;

struct TKQYMasterRefParserInfo {
    QString Name;
    QStringList RefFieldNames;
    std::vector<bool> InnerJoins;
    QStringList MasterTableNames;
    QStringList MasterKeyFieldNames;
    QString TargetFieldName;
};
using TKQYMasterRefParserInfoDynArray = std::vector<TKQYMasterRefParserInfo>;

class TKQYMasterRefCompileInfo {
public:
    QString RefFieldName;
    bool InnerJoin = false;
    QString SourceTableName;
    QString MasterTableName;
    QString MasterKeyFieldName;
    // Without duplicates, ignoring case.
    QStringList NextNames;
    std::vector<QStringList> PathPrefixes;

    void AddNextName(const QString &name);
    bool HasPathPrefix(const QStringList &prefix) const;
    // Whether a recorded prefix begins with these names.
    bool HasPrefixStart(const QStringList &start) const;
};

class TKQYMasterRefCompileInfos {
public:
    // The entries of one join level for the parser infos.
    void Build(const QString &sourceTableName, const TKQYMasterRefParserInfoDynArray &infos, int level);
    int Count() const { return int(m_items.size()); }
    TKQYMasterRefCompileInfo *Items(int index) const;

private:
    std::vector<std::unique_ptr<TKQYMasterRefCompileInfo>> m_items;
};

class TKQYTableRelation {
public:
    TIntf<IKTBTableSchema> TableSchema;
    QString TableName;
    QString Alias;
    std::vector<QStringList> Paths;
};

class TKQYTableRelationMap {
public:
    void Add(const QString &tableName, const QString &alias, const std::vector<QStringList> &paths,
             IKTBTableSchema *schema = nullptr);
    int Count() const { return int(m_items.size()); }
    TKQYTableRelation *Items(int index) const;
    int IndexOf(const QString &tableName, const QString &alias) const;
    QString AliasOf(const QString &tableName, const QStringList *path) const;
    QString AliasOf(const QString &tableName, const TKQYVarInfo &var) const;
    // The alias of the table's last-added relation, empty when the table is not in the map.
    QString AliasOrEmpty(const QString &tableName) const;
    QString TableNameOfAlias(const QString &alias) const;
    TIntf<IKTBTableSchema> SchemaOfAlias(const QString &alias) const;

private:
    // The search of AliasOf; a path element matches when one of its names does.
    QString FindAlias(const QString &tableName, const std::function<bool(const QStringList &)> &hasPath,
                      bool anyPath) const;
    std::vector<std::unique_ptr<TKQYTableRelation>> m_items;
};

class TKQYTransferContext;
using TKQYUnknownFieldHandler =
    std::function<void(TKQYSchemaAccess *schemas, const QString &tableName, TKQYVarInfo &var, const QString &fieldText)>;

// What one translation reads; the caller owns it and everything it points at.
class TKQYTransferContext {
public:
    TKQYObject *Statement = nullptr;
    TKQYMapInfos *MapInfos = nullptr;
    IKXPParser *Parser = nullptr;
    TKQYTransferMode RootMode = tmNeutral;
    TKQYSchemaAccess *Schemas = nullptr;
    TKQYDeclaredObjects *DeclaredObjects = nullptr;
    // Name -> the variable's expression type code (20 to 24: a list).
    TStrKeyHash *DeclaredVariables = nullptr;
    TKQYSchemaMap *TempTableSchemas = nullptr;
    QString DefaultTableName;

    TIntf<IKTBTableSchema> CurrentTableSchema;
    QString CurrentAlias;
    TKQYTableRelationMap *CurrentRelationMap = nullptr;
    bool CurrentCollectRefs = false;

    TIntf<IKTBTableSchema> OuterTableSchema;
    QString OuterAlias;
    TKQYTableRelationMap *OuterRelationMap = nullptr;
    bool OuterCollectRefs = false;

    int SubQueryNumber = 0;
    QString *ResultCopy = nullptr;
    TKQYMasterRefParserInfoDynArray MasterRefParserInfos;
    TKQYRefParserInfoDynArray CollectedRefs;
    TKQYUnknownFieldHandler OnUnknownField;

    // The condition contexts the query parser made for condition-macro references, by the
    // reference as written (ignoring case): the engine's name nodes hold no data of a host.
    void AttachCondition(const QString &reference, TKQYTransferContext *condition);
    TKQYTransferContext *AttachedCondition(const QString &reference) const;

    // Where errors of the statement are placed: its position, 1 without a statement.
    int LineNumber() const;

    // The root of the parser, translated in RootMode.
    QString TransferRoot();

private:
    QMap<QString, TKQYTransferContext *> m_conditions;
};

// The position at which a statement begins (1 when unknown).
int StatementLineNumber(TKQYObject *statement, TKQYMapInfos *map);

// Translates one node and everything below it; raises EKQYException.
void TransferNode(TKQYTransferContext *context, IKXPNode *node, TKQYTransferMode mode, QString &text,
                  bool plainValue = false);
// "[name]" when the name is a reserved word, else the name.
QString QuoteName(const QString &name);
// The 49 words bracketed by QuoteName besides the SQL standard's reserved words.
const QStringList &KQYTransferReservedWords();

// Single-quoted with embedded quotes doubled.
QString KQYSQLQuoted(const QString &text);
// The text with embedded single quotes doubled.
QString KQYSQLEscaped(const QString &text);

// Node helpers the translators share.
QString KQYNodeName(IKXPNode *node);
IKXPCustomFunction *KQYNodeFunction(IKXPNode *node);
bool KQYIsBooleanType(uint8_t type);
bool KQYIsIntegerType(uint8_t type);
bool KQYIsListVariable(TKQYTransferContext *context, IKXPNode *node);
bool KQYIsDeclaredVariable(TKQYTransferContext *context, const QString &name);

// Start-up of the unit: the reserved-word set and the translator registry; the end frees both.
void KQYTransferStartup();
void KQYTransferFinish();
