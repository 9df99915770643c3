#pragma once
// Macro definitions of a table schema: custom macros and their list, the key-value macro schema,
// the key-value and condition macro definitions the parser factory shares between references,
// and the texts of condition and row-reference macro codes.
#include "kinterfaceobject.h"
#include "ktbdefinitionlists.h"
#include "ktbmacrodefinterfaces.h"
#include <QString>

class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBParser;
class CKTBOptimalFuncNodes;
class CKTBMacroConditionParser;
class CKTBKeyValueMacroDefs;
class CKTBCustomMacroDefs;
class CKTBRowRefMacroDefs;
class CKTBRowRefParams;

// Aggregates of condition macros.
enum KTBMacroAggregate : int32_t {
    maNone = 0, maSum = 1, maAverage = 2, maMax = 3, maMin = 4, maCount = 5, maExist = 6, maUnique = 7,
};
// "" for 0 and unknown codes, else "Sum", "Average", ...
QString aggregateDisplayName(int32_t aggregate);

// Name[condition].Aggregate; false (nothing set) for a text without "[". Raises 9 or 10.
bool splitConditionMacroCode(const QString &text, QString &tablePart, QString &condition, int32_t &aggregate);
QString formatConditionMacroCode(const QString &name, const QString &condition, int32_t aggregate);
// Qty3, Qty3:Qty7, Qty?; qualified as "T.Qty3" with a qualifier.
QString rowRefCode(const QString &fieldName, const QString &qualifier, int32_t firstRow, int32_t lastRow);
bool splitRowRefCode(const QString &text, QString &fieldName, int32_t &firstRow, int32_t &lastRow);
// Trailing decimal digits are the row. A row too large for 32 bits raises "Macro code[%s] invalid".
bool splitNameRow(const QString &text, QString &name, int32_t &row);

class CKTBCustomMacroDef;

class CKTBCustomMacroDefSymbol : public KInterfaceObject {
public:
    explicit CKTBCustomMacroDefSymbol(CKTBCustomMacroDef *definition) : m_definition(definition) {}
    CKTBCustomMacroDef *definition() const { return m_definition; }

private:
    CKTBCustomMacroDef *m_definition; // not counted
};

class CKTBCustomMacroDef : public CKTBSchemaDef, public IKTBCustomMacroDef {
public:
    explicit CKTBCustomMacroDef(CKTBCustomMacroDefs *list);
    ~CKTBCustomMacroDef() override;
    K_FORWARD_IUNKNOWN(CKTBSchemaDef)

    // IKTBCustomMacroDef
    void rename(const QString &text) override;
    int32_t recordLevel() override { return m_recordLevel; }
    QString code() override { return m_code; }
    void setCode(const QString &value) override;
    QString alias() override { return m_alias; }
    void setAlias(const QString &value) override;
    QString description() override { return m_description; }
    void setDescription(const QString &value) override;
    QString expression() override { return m_expression; }
    void setExpression(const QString &value) override;
    QString extData() override { return m_extData; }
    void setExtData(const QString &value) override;
    QString remark() override { return m_remark; }
    void setRemark(const QString &value) override;
    int32_t userValue() override { return m_userValue; }
    void setUserValue(int32_t value) override { m_userValue = value; }

    // CKTBSchemaDef
    QString name() override { return m_code; }
    QString aliasName() override { return m_alias; }
    void compile() override;

    CKTBParser *parser() const { return m_parser; }
    CKTBOptimalFuncNodes *optimalNodes() const { return m_optimalNodes; }
    bool isCompiled() const { return m_compiled; }
    CKTBCustomMacroDefSymbol *symbol() const { return m_symbol; }
    int32_t index() const { return m_index; }
    void setIndex(int32_t value) { m_index = value; }
    void resetCompiled();
    // Drops the compiled expression: macros that read each other hold each other through it.
    void dropParser();
    CKTBCustomMacroDefs *macroList() const;
    // Rename hooks: the new expression text comes from the table schema's rewriting.
    void setRewrittenExpression(const QString &text) { m_expression = text; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString checkedName(const QString &value, const char *label);
    // 1 when the route of a reference makes the macro depend on the record.
    bool routeMakesRecordLevel(int32_t route) const;

    QString m_code;
    QString m_alias;
    QString m_description;
    QString m_expression;
    QString m_extData;
    QString m_remark;
    CKTBParser *m_parser = nullptr;
    CKTBOptimalFuncNodes *m_optimalNodes = nullptr;
    int32_t m_recordLevel = 0;
    bool m_compiled = false;
    CKTBCustomMacroDefSymbol *m_symbol = nullptr;
    int32_t m_userValue = 0;
    int32_t m_index = 0;
};

class CKTBCustomMacroDefs : public CKTBSchemaDefs, public IKTBCustomMacroDefs {
public:
    explicit CKTBCustomMacroDefs(CKTBTableSchema *tableSchema) : CKTBSchemaDefs(tableSchema) {}
    K_FORWARD_IUNKNOWN(CKTBSchemaDefs)

    // IKTBCustomMacroDefs
    IKTBCustomMacroDef *insert(int32_t index) override;
    void removeAt(int32_t index) override;
    void move(int32_t from, int32_t to) override;
    void remove(const QString &name) override;
    void clear() override { CKTBSchemaDefs::clear(); }
    IKTBCustomMacroDef *find(const QString &name) override;
    int32_t indexOf(const QString &name) override { return CKTBSchemaDefs::indexOf(name); }
    int32_t count() override { return CKTBSchemaDefs::count(); }
    IKTBCustomMacroDef *items(int32_t index) override;
    int32_t userValue() override { return m_userValue; }
    void setUserValue(int32_t value) override { m_userValue = value; }

    void afterCompile() override;
    void nameError(int32_t reason, CKTBSchemaDef *item) override;
    CKTBSchemaDef *createItem() override;

    CKTBCustomMacroDef *macroAt(int32_t index) const; // out of range raises std::out_of_range
    CKTBCustomMacroDef *findMacro(const QString &name);
    // Stable order by index (readers restore the saved order with it).
    void sortByIndex();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void renumber(int32_t from);
    int32_t m_userValue = 0;
};

class CKTBKeyValueMacroSchema : public KInterfaceObject, public IKTBKeyValueMacroDef {
public:
    explicit CKTBKeyValueMacroSchema(CKTBTableSchema *tableSchema) : m_tableSchema(tableSchema) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBKeyValueMacroDef
    QString codeFieldName() override { return m_codeFieldName; }
    void setCodeFieldName(const QString &value) override;
    QString descriptionFieldName() override { return m_descriptionFieldName; }
    void setDescriptionFieldName(const QString &value) override;
    QString valueFieldName() override { return m_valueFieldName; }
    void setValueFieldName(const QString &value) override;
    int32_t userValue() override { return m_userValue; }
    void setUserValue(int32_t value) override { m_userValue = value; }

    void compile();
    void clearResolved();
    CKTBFieldSchema *codeField() const { return m_codeField; }
    CKTBFieldSchema *descriptionField() const { return m_descriptionField; }
    CKTBFieldSchema *valueField() const { return m_valueField; }
    CKTBTableSchema *tableSchema() const { return m_tableSchema; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void setName(QString &member, const QString &value);

    CKTBTableSchema *m_tableSchema;
    CKTBFieldSchema *m_codeField = nullptr;
    CKTBFieldSchema *m_descriptionField = nullptr;
    CKTBFieldSchema *m_valueField = nullptr;
    QString m_codeFieldName;
    QString m_descriptionFieldName;
    QString m_valueFieldName;
    int32_t m_userValue = 0;
};

// One code of a key-value table, shared by every reference to it.
class CKTBKeyValueMacroDef : public KInterfaceObject {
public:
    CKTBKeyValueMacroDef(CKTBKeyValueMacroSchema *schema, const QString &code);
    ~CKTBKeyValueMacroDef() override;
    CKTBKeyValueMacroDefs *ownerList() const { return m_ownerList; }
    // Enters this definition in list under its code (null leaves any list).
    void setOwnerList(CKTBKeyValueMacroDefs *list);
    CKTBKeyValueMacroSchema *schema() const { return m_schema; }
    QString code() const { return m_code; }
    // Outside any list: the list enters a definition under its code.
    void setCode(const QString &code) { m_code = code.trimmed(); }

private:
    CKTBKeyValueMacroDefs *m_ownerList = nullptr;
    CKTBKeyValueMacroSchema *m_schema;
    QString m_code;
};

// One condition-macro text: the aggregated field, the condition and the aggregate.
class CKTBConditionMacroDef : public KInterfaceObject {
public:
    // Takes ownership of condition (may be null).
    CKTBConditionMacroDef(CKTBFieldSchema *field, CKTBMacroConditionParser *condition, int32_t aggregate);
    ~CKTBConditionMacroDef() override;
    CKTBFieldSchema *field() const { return m_field; }
    CKTBMacroConditionParser *condition() const { return m_condition; }
    int32_t aggregate() const { return m_aggregate; }
    bool hasParams() const;
    QString rewrittenCode();
    QString codeText();

private:
    CKTBFieldSchema *m_field;
    CKTBMacroConditionParser *m_condition;
    int32_t m_aggregate;
};

// One row-reference text (T.Qty3, Qty3:Qty7), shared by every reference to it; its rows follow
// the table's records.
class CKTBRowRefMacroDef : public KInterfaceObject {
public:
    // lastRow -1 for a single row. qualifier: the table part of the text, without its dot.
    CKTBRowRefMacroDef(const QString &qualifier, const QString &fieldName, int32_t firstRow, int32_t lastRow,
                       CKTBFieldSchema *field);
    ~CKTBRowRefMacroDef() override;
    CKTBRowRefMacroDefs *ownerList() const { return m_ownerList; }
    void setOwnerList(CKTBRowRefMacroDefs *list) { m_ownerList = list; }
    // "T." or empty.
    QString qualifier() const { return m_qualifier; }
    QString fieldName() const { return m_fieldName; }
    int32_t firstRow() const { return m_firstRow; }
    int32_t lastRow() const { return m_lastRow; }
    CKTBFieldSchema *field() const { return m_field; }
    CKTBRowRefParams *params() const { return m_params; }
    // The qualifier and the first row item as written in expressions; follows row changes.
    QString code() const;

private:
    CKTBRowRefMacroDefs *m_ownerList = nullptr; // not counted
    QString m_qualifier;
    QString m_fieldName;
    int32_t m_firstRow;
    int32_t m_lastRow;
    CKTBFieldSchema *m_field; // not counted
    CKTBRowRefParams *m_params;
};
