#pragma once
// Building a sub-model: a new model derived from an operating model by a sub-model
// configuration. Result tables and schemas come from the configured source tables, the schemas
// can be reconciled so nothing in them points outside the sub-model, and the records are chosen
// by filters and by the master/detail links the configuration declares.
#include <QHash>
#include <QString>
#include <vector>

class CKTBModel;
class CKTBParser;
class CKTBFieldSchema;
class CKTBTableSchema;
class CKTBSubModelInfo;
class KTBSubModelTableInfo;
class KTBSubModelTableInfos;

namespace KTBSubModelCompileMsg {
constexpr const char *TableExists = "Table name[%s] has existed";
constexpr const char *TableInvalid = "Table name %s invalid";
constexpr const char *NewTableNewFieldsOnly = "新表只允许定义新字段";
constexpr const char *InvalidEditField = "Invalid Edit Field Name[%1] of Table[%2]";
constexpr const char *MasterTableMissing = "MasterTable not exist:[%s] in %s of[%s]";
constexpr const char *NestedMasterKey = "Invalid FieldName:[%s] in FilterByMasterFieldNames of[%s]";
} // namespace KTBSubModelCompileMsg

// The foreign keys that link one table description to the others for the record selection.
class CKTBSubModelCompileInfo {
public:
    virtual ~CKTBSubModelCompileInfo() = default;
    // Keys of this table's source schema whose selected masters bring their details along.
    std::vector<CKTBFieldSchema *> masterKeys;
    // Keys of other source schemas, pointing here, whose selected details bring their masters.
    std::vector<CKTBFieldSchema *> detailKeys;
};

class CKTBSubModelCompileInfoHash {
public:
    explicit CKTBSubModelCompileInfoHash(KTBSubModelTableInfos *tables);
    virtual ~CKTBSubModelCompileInfoHash();
    CKTBSubModelCompileInfoHash(const CKTBSubModelCompileInfoHash &) = delete;
    CKTBSubModelCompileInfoHash &operator=(const CKTBSubModelCompileInfoHash &) = delete;
    CKTBSubModelCompileInfo *value(const KTBSubModelTableInfo *table) const { return m_infos.value(table, nullptr); }

private:
    QHash<const KTBSubModelTableInfo *, CKTBSubModelCompileInfo *> m_infos;
};

// Where the values of a result field come from: a source field, or an expression over the
// source record.
struct KTBSubModelValueSource {
    CKTBFieldSchema *field = nullptr;
    CKTBParser *parser = nullptr;
    bool isNull() const { return !field && !parser; }
};

class CKTBSubModelFieldSchemaHash {
public:
    CKTBSubModelFieldSchemaHash() = default;
    virtual ~CKTBSubModelFieldSchemaHash();
    CKTBSubModelFieldSchemaHash(const CKTBSubModelFieldSchemaHash &) = delete;
    CKTBSubModelFieldSchemaHash &operator=(const CKTBSubModelFieldSchemaHash &) = delete;

    void add(CKTBFieldSchema *result, CKTBFieldSchema *source);
    // Takes over the parser.
    void add(CKTBFieldSchema *result, CKTBParser *parser);
    KTBSubModelValueSource value(CKTBFieldSchema *result) const { return m_values.value(result); }
    void replaceKey(CKTBFieldSchema *oldKey, CKTBFieldSchema *newKey);

private:
    QHash<CKTBFieldSchema *, KTBSubModelValueSource> m_values;
    std::vector<CKTBParser *> m_parsers; // owned
};

// Each pair is filed both ways.
class CKTBSubModelTableSchemaPairs {
public:
    virtual ~CKTBSubModelTableSchemaPairs() = default;
    void add(CKTBTableSchema *result, CKTBTableSchema *source);
    CKTBTableSchema *value(CKTBTableSchema *schema) const { return schema ? m_pairs.value(schema, nullptr) : nullptr; }

private:
    QHash<CKTBTableSchema *, CKTBTableSchema *> m_pairs;
};

class CKTBSubModelCompileContext {
public:
    explicit CKTBSubModelCompileContext(KTBSubModelTableInfos *tables) : compileInfos(tables) {}
    CKTBSubModelCompileInfoHash compileInfos;
    CKTBSubModelFieldSchemaHash fieldSchemas;
    CKTBSubModelTableSchemaPairs tableSchemas;
};

// The new model with one reference for the caller, or null when a before-get-sub-model handler
// refused. The source model must be operating.
CKTBModel *compileSubModel(CKTBModel *source, CKTBSubModelInfo *info, bool createArg, bool schemaOnly,
                           bool reconcile);

// Whether the configuration's tables and edited fields exist in the model and a sub-model can be
// built from it.
bool canExtractSubModel(CKTBModel *model, CKTBSubModelInfo *info);
