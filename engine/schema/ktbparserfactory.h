#pragma once
// Compiles expression texts against the model: the binding context that decides what every
// identifier and constant name of a schema expression means, and optional constant folding.
#include "kinterfaceobject.h"
#include "kxpparserinterfaces.h"
#include <QString>

class CKTBParser;
class CKTBConditionParser;
class CKTBRefVarInfo;
class CKTBRefVarInfoEx;
class CKTBTableSchema;
class CKTBModel;
class CKTBTable;
class CKTBRecord;
class CKTBTableConstDefs;
class CKTBConstDef;
struct IKXPEngine;

class CKTBParserFactory : public KNoRefInterfaceObject,
                          public IKXPQueryVarDataTypeEvent,
                          public IKXPQueryConstValueEvent {
public:
    CKTBParserFactory() = default;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    // Each creator returns the compiled expression, owned by the caller; a failed compile
    // deletes it before the error leaves.
    static CKTBParser *createSchemaExprParser(const QString &text, bool allowFolding, bool foldConstants,
                                              CKTBTableSchema *schema, CKTBTableSchema *varSchema = nullptr);
    static CKTBParser *createTableParser(const QString &text, bool allowFolding, bool foldConstants,
                                         CKTBTable *table);
    static CKTBParser *createRecordExprParser(const QString &text, bool allowFolding, bool foldConstants,
                                              CKTBRecord *record);
    static CKTBParser *createEngineExprParser(const QString &text, bool allowFolding, bool foldConstants,
                                              IKXPEngine *engine);
    static CKTBConditionParser *createSchemaConditionParser(const QString &text, bool allowFolding,
                                                            bool foldConstants, CKTBTableSchema *schema,
                                                            CKTBTableSchema *varSchema = nullptr);
    static class CKTBMacroConditionParser *createSchemaMacroConditionParser(const QString &text, bool allowFolding,
                                                                            bool foldConstants, CKTBTableSchema *schema,
                                                                            CKTBTableSchema *varSchema = nullptr);
    static CKTBConditionParser *createConditionParser(const QString &text, bool allowFolding,
                                                      bool foldConstants, CKTBTable *table);

    // IKXPQueryVarDataTypeEvent, IKXPQueryConstValueEvent
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *context) override;
    void onQueryConstValue(const QString &name, QString &value, void *context) override;

    // Binding context operations.
    uint8_t queryVarDataType(IKXPVarNode *node, void *context);
    bool queryConstValue(const QString &name, QString &value);

    // The constant a name (plain or qualified by database, table and nested-table field)
    // names as seen from schema, or null.
    static CKTBConstDef *findConstant(CKTBTableSchema *schema, const QString &name);

private:
    void fillFromSchema(CKTBTableSchema *schema, CKTBTableSchema *varSchema);
    void fillFromTable(CKTBTable *table);
    CKTBParser *compile(CKTBParser *parser, const QString &text);
    bool fold();
    uint8_t schemaOnlyType(CKTBRefVarInfoEx *ref);
    CKTBRefVarInfo *makeReference(CKTBRefVarInfoEx *temp);
    // Row-reference and key-value macros, known only with a table.
    uint8_t tableAwareType(CKTBRefVarInfoEx *ref);
    CKTBRefVarInfo *makeTableMacroReference(CKTBRefVarInfoEx *temp);

    IKXPEngine *m_engine = nullptr;
    CKTBTableSchema *m_ownerSchema = nullptr;
    CKTBTableSchema *m_varSchema = nullptr;
    CKTBModel *m_model = nullptr;
    CKTBTable *m_table = nullptr;
    CKTBRecord *m_record = nullptr;
    bool m_allowFolding = false;
    bool m_foldConstants = false;
    CKTBParser *m_parser = nullptr;
};
