#pragma once
// Symbol references: what one identifier of a compiled expression means (the table schema it
// lives in, the path of schema steps leading there, its final name, data type and kind).
#include <QString>
#include <atomic>
#include <cstdint>

class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBSchemaDef;
class KInterfaceObject;

// Reference kinds answered by kind().
enum KTBRefKind : int32_t {
    rkVar = 0,
    rkModel = 1,
    rkDatabase = 2,
    rkTable = 3,
    rkRecord = 4,
    rkField = 5,
    rkParam = 6,
    rkConditionMacro = 7,
    rkTableCustomMacro = 8,
    rkRecordCustomMacro = 9,
    rkKeyValueMacro = 10,
    rkRowRefMacro = 11,
    rkVariable = 12,
};

class CKTBRefInfo {
public:
    CKTBRefInfo() = default;
    CKTBRefInfo(const CKTBRefInfo &) = delete;
    CKTBRefInfo &operator=(const CKTBRefInfo &) = delete;
    virtual ~CKTBRefInfo();
    // A new reference of the same class holding a copy of this one (count 0).
    virtual CKTBRefInfo *clone();
    virtual CKTBRefInfo *newInstance();
    virtual void assign(CKTBRefInfo *other);

    CKTBTableSchema *schema() const { return m_schema; }
    void setSchema(CKTBTableSchema *schema) { m_schema = schema; }
    int32_t stepCount() const { return m_stepCount; }
    // No range check.
    CKTBSchemaDef *pathField(int32_t index) const { return m_steps[index]; }
    void addStep(CKTBSchemaDef *step);
    void clearSteps();

private:
    CKTBTableSchema *m_schema = nullptr;
    int32_t m_stepCount = 0;
    CKTBSchemaDef **m_steps = nullptr;
};

class CKTBRefVarInfo : public CKTBRefInfo {
public:
    CKTBRefVarInfo() = default;
    CKTBRefInfo *newInstance() override { return new CKTBRefVarInfo; }
    void assign(CKTBRefInfo *other) override;
    virtual int32_t kind() { return rkVar; }
    virtual QString fullName();

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString pathText() const { return m_pathText; }
    void setPathText(const QString &text) { m_pathText = text; }
    uint8_t dataType() const { return m_dataType; }
    void setDataType(uint8_t type) { m_dataType = type; }

    // Compiled expressions and their clones on other threads share references.
    int32_t addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t release();
    int32_t refCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    // name, or pathText + "." + name.
    QString plainFullName() const;

    QString m_name;
    QString m_pathText;
    std::atomic<int32_t> m_refCount{0};
    uint8_t m_dataType = 0;
};

// Built from an identifier's text while binding.
class CKTBRefVarInfoEx : public CKTBRefVarInfo {
public:
    CKTBRefVarInfoEx() = default;
    explicit CKTBRefVarInfoEx(const QString &text);
    CKTBRefInfo *newInstance() override { return new CKTBRefVarInfoEx; }
    void assign(CKTBRefInfo *other) override;
    QString fullName() override;
    bool isParam() const { return m_isParam; }

private:
    bool m_isParam = false;
};

class CKTBRefModelInfo : public CKTBRefVarInfo {
public:
    CKTBRefModelInfo() { m_dataType = 50; }
    CKTBRefInfo *newInstance() override { return new CKTBRefModelInfo; }
    int32_t kind() override { return rkModel; }
};

class CKTBRefDatabaseInfo : public CKTBRefVarInfo {
public:
    CKTBRefDatabaseInfo() { m_dataType = 51; }
    CKTBRefInfo *newInstance() override { return new CKTBRefDatabaseInfo; }
    int32_t kind() override { return rkDatabase; }
};

class CKTBRefTableInfo : public CKTBRefVarInfo {
public:
    CKTBRefTableInfo() { m_dataType = 52; }
    CKTBRefInfo *newInstance() override { return new CKTBRefTableInfo; }
    int32_t kind() override { return rkTable; }
};

class CKTBRefRecordInfo : public CKTBRefVarInfo {
public:
    CKTBRefRecordInfo() { m_dataType = 53; }
    CKTBRefInfo *newInstance() override { return new CKTBRefRecordInfo; }
    int32_t kind() override { return rkRecord; }
};

class CKTBRefFieldInfo : public CKTBRefVarInfo {
public:
    CKTBRefFieldInfo() = default;
    CKTBRefInfo *newInstance() override { return new CKTBRefFieldInfo; }
    void assign(CKTBRefInfo *other) override;
    int32_t kind() override { return rkField; }
    CKTBFieldSchema *fieldSchema() const { return m_fieldSchema; }
    // Plain pointer: no count taken, the previous one not released.
    void setFieldSchema(CKTBFieldSchema *field) { m_fieldSchema = field; }

private:
    CKTBFieldSchema *m_fieldSchema = nullptr;
};

class CKTBRefParamInfo : public CKTBRefVarInfo {
public:
    CKTBRefParamInfo() = default;
    ~CKTBRefParamInfo() override;
    CKTBRefInfo *newInstance() override { return new CKTBRefParamInfo; }
    void assign(CKTBRefInfo *other) override;
    int32_t kind() override { return rkParam; }
    QString fullName() override;
    CKTBFieldSchema *fieldSchema() const { return m_fieldSchema; }
    // Counted: takes one, releases the previous one.
    void setFieldSchema(CKTBFieldSchema *field);
    int32_t paramIndex() const { return m_paramIndex; }
    void setParamIndex(int32_t index) { m_paramIndex = index; }

private:
    CKTBFieldSchema *m_fieldSchema = nullptr;
    int32_t m_paramIndex = 0;
};

// Base of the macro references: holds its macro definition with one count. The definition
// classes come with the macro layer; any counted interface object serves here.
class CKTBRefMacroInfo : public CKTBRefVarInfo {
public:
    ~CKTBRefMacroInfo() override;
    void assign(CKTBRefInfo *other) override;
    KInterfaceObject *definition() const { return m_definition; }
    void setDefinition(KInterfaceObject *definition);

private:
    KInterfaceObject *m_definition = nullptr;
};

class CKTBRefConditionMacroInfo : public CKTBRefMacroInfo {
public:
    CKTBRefInfo *newInstance() override { return new CKTBRefConditionMacroInfo; }
    int32_t kind() override { return rkConditionMacro; }
};

class CKTBRefCustomMacroInfo : public CKTBRefMacroInfo {
public:
    CKTBRefInfo *newInstance() override { return new CKTBRefCustomMacroInfo; }
    void assign(CKTBRefInfo *other) override;
    // 8 for a table-level macro, 9 for a record-level one.
    int32_t kind() override { return m_recordLevel ? rkRecordCustomMacro : rkTableCustomMacro; }
    void setRecordLevel(bool value) { m_recordLevel = value; }

private:
    bool m_recordLevel = false;
};

class CKTBRefKeyValueMacroInfo : public CKTBRefMacroInfo {
public:
    CKTBRefInfo *newInstance() override { return new CKTBRefKeyValueMacroInfo; }
    int32_t kind() override { return rkKeyValueMacro; }
};

class CKTBRefRowRefMacroInfo : public CKTBRefMacroInfo {
public:
    CKTBRefInfo *newInstance() override { return new CKTBRefRowRefMacroInfo; }
    int32_t kind() override { return rkRowRefMacro; }
};

class CKTBRefVariableInfo : public CKTBRefVarInfo {
public:
    CKTBRefVariableInfo() = default;
    CKTBRefInfo *newInstance() override { return new CKTBRefVariableInfo; }
    void assign(CKTBRefInfo *other) override;
    int32_t kind() override { return rkVariable; }
    QString fullName() override;
    QString fieldPart() const { return m_fieldPart; }
    void setFieldPart(const QString &part) { m_fieldPart = part; }
    // Splits "var.field" into the name and the field part, each trimmed.
    void setVariableText(const QString &text);

private:
    QString m_fieldPart;
};
