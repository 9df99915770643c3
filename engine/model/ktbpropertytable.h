#pragma once
// The property table: a table that holds at most one record, created on first use, whose
// fields are read and written by name on the table itself; its schema refuses a primary key,
// aggregate foreign keys and foreign keys to the table itself.
#include "ktbtable.h"
#include "ktbtableclasses.h"
#include "ktbtableschema.h"

class CKTBRecord;

#ifndef KTB_IKTBPROPTABLE_DECLARED
#define KTB_IKTBPROPTABLE_DECLARED
// {67073988-C93D-BCD6-4085-1056B6DEFAAC}
constexpr GUID IID_IKTBPropTable = {0x67073988, 0xC93D, 0xBCD6, {0x40, 0x85, 0x10, 0x56, 0xB6, 0xDE, 0xFA, 0xAC}};

// By-name access to the property record; objects handed out carry one reference.
struct IKTBPropTable : IUnknown {
    virtual IKTBField *findFieldByPath(const QString &path) = 0;
    virtual IKTBField *findField(const QString &name) = 0;
    virtual int32_t fieldCount() = 0;
    virtual IKTBField *fields(int32_t index) = 0;
    virtual QString asString(const QString &name) = 0;
    virtual void setAsString(const QString &name, const QString &text) = 0;
    virtual QString asWideString(const QString &name) = 0;
    virtual void setAsWideString(const QString &name, const QString &text) = 0;
    virtual double asFloat(const QString &name) = 0;
    virtual void setAsFloat(const QString &name, double value) = 0;
    virtual int32_t asInteger(const QString &name) = 0;
    virtual void setAsInteger(const QString &name, int32_t value) = 0;
    virtual int64_t asInt64(const QString &name) = 0;
    virtual void setAsInt64(const QString &name, int64_t value) = 0;
    virtual uint64_t asUInt64(const QString &name) = 0;
    virtual void setAsUInt64(const QString &name, uint64_t value) = 0;
    virtual GUID asGUID(const QString &name) = 0;
    virtual void setAsGUID(const QString &name, const GUID &value) = 0;
    virtual bool asBoolean(const QString &name) = 0;
    virtual void setAsBoolean(const QString &name, bool value) = 0;
    virtual QVariant value(const QString &name) = 0;
    virtual void setValue(const QString &name, const QVariant &value) = 0;
    virtual QString expressionText(const QString &name) = 0;
    virtual void setExpressionText(const QString &name, const QString &text) = 0;
    virtual IKTBTable *asTable(const QString &path) = 0;
    virtual bool isNull(const QString &name) = 0;
    virtual void setIsNull(const QString &name, bool value) = 0;
    virtual bool nullMark(const QString &name) = 0;
    virtual void setNullMark(const QString &name, bool value) = 0;
    virtual bool isInvalid(const QString &name) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;

protected:
    ~IKTBPropTable() = default;
};
#endif

// The interface side of the property table, kept apart so its operations that share names
// with the table's (tag, findField ...) do not clash with them.
class CKTBPropTablePart : public IKTBPropTable {
protected:
    ~CKTBPropTablePart() = default;
};

class CKTBPropTable : public CKTBTable, public CKTBPropTablePart {
public:
    explicit CKTBPropTable(CKTBTables *tables) : CKTBTable(tables) {}
    ~CKTBPropTable() override;

    K_FORWARD_IUNKNOWN(CKTBTable)

    // Table operations that differ.
    int32_t tableKind() override { return 1; } // tkPropTable
    void createSchema() override;
    bool enterLoadingFromDesign() override;
    int32_t insertAt(int32_t index, CKTBRecord *record) override;
    // The table that keeps the records across a design period has this kind's schema, which
    // needs no primary key.
    CKTBTable *createScratchTable() override;

    // The single record, created and appended when the table has none (no reference added).
    CKTBRecord *propertyRecord();
    // What a reference to the table reads: its record, or while it has none a detached record
    // that reads as a new one. The table keeps that record, so readers never hold a dangling
    // one; null when no record can be made (no reference added).
    CKTBRecord *referencedRecord();

    // IKTBPropTable
    IKTBField *findFieldByPath(const QString &path) override;
    IKTBField *findField(const QString &name) override;
    int32_t fieldCount() override;
    IKTBField *fields(int32_t index) override;
    QString asString(const QString &name) override;
    void setAsString(const QString &name, const QString &text) override;
    QString asWideString(const QString &name) override;
    void setAsWideString(const QString &name, const QString &text) override;
    double asFloat(const QString &name) override;
    void setAsFloat(const QString &name, double value) override;
    int32_t asInteger(const QString &name) override;
    void setAsInteger(const QString &name, int32_t value) override;
    int64_t asInt64(const QString &name) override;
    void setAsInt64(const QString &name, int64_t value) override;
    uint64_t asUInt64(const QString &name) override;
    void setAsUInt64(const QString &name, uint64_t value) override;
    GUID asGUID(const QString &name) override;
    void setAsGUID(const QString &name, const GUID &value) override;
    bool asBoolean(const QString &name) override;
    void setAsBoolean(const QString &name, bool value) override;
    QVariant value(const QString &name) override;
    void setValue(const QString &name, const QVariant &value) override;
    QString expressionText(const QString &name) override;
    void setExpressionText(const QString &name, const QString &text) override;
    IKTBTable *asTable(const QString &path) override;
    bool isNull(const QString &name) override;
    void setIsNull(const QString &name, bool value) override;
    bool nullMark(const QString &name) override;
    void setNullMark(const QString &name, bool value) override;
    bool isInvalid(const QString &name) override;
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBRecord *m_standby = nullptr; // one reference
};

// The record a property-table route reaches in table: referencedRecord of a property table,
// the first record of any other (null when none).
CKTBRecord *ktbPropertyTableRecord(CKTBTable *table);

class CKTBPropTableSchema : public CKTBTableSchema {
public:
    explicit CKTBPropTableSchema(CKTBTableSchemaOwner *owner) : CKTBTableSchema(owner) {}

    int32_t tableKind() override { return 1; } // tkPropTable
    void checkPrimaryKey() override;
    void beforeCompile() override;
    void compileLists(bool flag) override;

private:
    void checkForeignKey(CKTBFieldSchema *field);
};

class CKTBPropTableClass : public CKTBTableClass {
public:
    CKTBTable *createTable(CKTBTables *owner, IKXPEngine *engine, CKTBTableSchema *schemaSource) override;
    int32_t tableKind() override { return 1; }
};
