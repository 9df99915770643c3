#pragma once
// Run-time macros: the value of a macro definition for one owner (a table or a record) inside a
// model's evaluation context. Expressions read them like fields; the context's containers keep
// them by owner and definition, holding no reference, and a macro leaves its container when the
// last expression using it lets go.
#include <atomic>
#include "kinterfaceobjectlist.h"
#include "ktbcontainers.h"
#include "ktbproviders.h"
#include "ktbtableinterfaces.h"
#include "kxpinterfaces.h"

class CKTBCustomMacroDef;
class CKTBKeyValueMacroDef;
class CKTBConditionMacroDef;
class CKTBRowRefMacroDef;
class CKTBFieldSchema;
class CKTBField;
class CKTBTableMacroListData;

class CKTBMacro : public CKTBProvider, public CKTBContainedMacro {
public:
    // A use counted once the macro has left its container.
    static constexpr int32_t kLeft = -65535;

    ~CKTBMacro() override = default;

    // CKTBContainedMacro
    const void *containerKey() override { return definition(); }
    void bind() override { CKTBProvider::bind(); }
    void unbind() override { CKTBProvider::unbind(false); }
    void releaseUses() override;
    void refresh() override { m_computed = true; }

    bool refsAttached() override { return m_refsAttached; }
    void setRefsAttached(bool value) override { m_refsAttached = value; }

    virtual const void *definition() = 0;
    virtual CKTBTableMacroListData *listValue() { return nullptr; }
    virtual void leaveContainer() { m_useCount = kLeft; }

    // One reference and one use; answers the new use count.
    int32_t acquire();
    // One use given back (leaving the container at 0), then one reference.
    void release();
    // Tells the providers that read this macro that its code text changed.
    void notifyDependants();
    int32_t useCount() const { return m_useCount.load(); }
    bool isComputed() const { return m_computed; }

protected:
    // Expressions bind macros on the refresh worker as well as on the model's thread.
    std::atomic<int32_t> m_useCount{0};
    bool m_refsAttached = false;
    bool m_computed = false;
};

class CKTBTableMacro : public CKTBMacro {
public:
    QString providerKey() override;
    virtual CKTBFieldSchema *valueField() { return nullptr; }
    virtual void visitRecords(IKTBVisitRecordEvent *visitor, void *argument)
    {
        Q_UNUSED(visitor);
        Q_UNUSED(argument);
    }
};

// Reads shared by the macros that hold one number with invalid and null flags.
class CKTBNumberMacro : public CKTBTableMacro {
public:
    bool isNull() override { return m_flags & kNull; }
    bool isIllegal() override { return m_flags & kInvalid; }
    double value() const { return m_value; }

protected:
    enum : uint8_t { kInvalid = 1, kNull = 2 };
    void checkReadable();
    [[noreturn]] static void raiseInvalid();
    [[noreturn]] static void raiseNull();
    uint8_t m_flags = 0;
    double m_value = 0;
};

class CKTBCustomMacro : public CKTBNumberMacro {
public:
    explicit CKTBCustomMacro(CKTBCustomMacroDef *definition) : m_definition(definition) {}
    ~CKTBCustomMacro() override;

    uint8_t providerKind() override { return pkCustomMacro; }
    QString name() override;
    int32_t dataType() override;
    QString asString() override;
    double asFloat() override;
    int32_t asInteger() override;
    int64_t asInt64() override;
    uint64_t asUInt64() override;

    CKTBParser *parser() override;
    CKTBOptimalFuncNodes *optimalNodes() override;
    quintptr *refMaskCell() override { return &m_mask; }
    void setConstantValue(IKXPData *value) override { storeValue(value); }
    const void *definition() override { return m_definition; }
    CKTBCustomMacroDef *definitionObject() const { return m_definition; }
    void refresh() override;
    void leaveContainer() override;
    bool tracksDependencies() override { return true; }

    void storeValue(IKXPData *value);

protected:
    // Evaluates the compiled expression with the owner as the variable source.
    virtual IKXPData *evaluate(CKTBParser *parser) = 0;
    virtual const void *ownerKey() = 0;

private:
    CKTBCustomMacroDef *m_definition; // not counted
    quintptr m_mask = 0;
};

class CKTBTableCustomMacro : public CKTBCustomMacro {
public:
    CKTBTableCustomMacro(CKTBTable *table, CKTBCustomMacroDef *definition)
        : CKTBCustomMacro(definition), m_table(table)
    {
    }
    ~CKTBTableCustomMacro() override;
    CKTBTable *tableObject() override { return m_table; }
    void detachOwner() override { m_table = nullptr; }

protected:
    IKXPData *evaluate(CKTBParser *parser) override;
    const void *ownerKey() override { return m_table; }

private:
    CKTBTable *m_table; // not counted
};

class CKTBRecordCustomMacro : public CKTBCustomMacro {
public:
    CKTBRecordCustomMacro(CKTBRecord *record, CKTBCustomMacroDef *definition)
        : CKTBCustomMacro(definition), m_record(record)
    {
    }
    ~CKTBRecordCustomMacro() override;
    CKTBRecord *recordObject() override { return m_record; }
    void detachOwner() override { m_record = nullptr; }

protected:
    IKXPData *evaluate(CKTBParser *parser) override;
    const void *ownerKey() override { return m_record; }

private:
    CKTBRecord *m_record; // not counted
};

class CKTBKeyValueMacro : public CKTBTableMacro {
public:
    // keyRecord may be null (no record holds the code).
    CKTBKeyValueMacro(CKTBTable *table, CKTBRecord *keyRecord, CKTBKeyValueMacroDef *definition);
    ~CKTBKeyValueMacro() override;

    uint8_t providerKind() override { return pkKeyValueMacro; }
    QString name() override;
    int32_t dataType() override;
    QString asString() override;
    double asFloat() override;
    int32_t asInteger() override;
    int64_t asInt64() override;
    uint64_t asUInt64() override;
    bool asBoolean() override;
    bool isNull() override;
    bool isIllegal() override;

    CKTBTable *tableObject() override { return m_table; }
    const void *definition() override { return m_definition; }
    CKTBKeyValueMacroDef *definitionObject() const { return m_definition; }
    void detachOwner() override { m_table = nullptr; }
    CKTBFieldSchema *valueField() override;
    void visitRecords(IKTBVisitRecordEvent *visitor, void *argument) override;
    void leaveContainer() override;
    CKTBRecord *keyRecord() const { return m_keyRecord; }
    // The key record's code changed.
    void setKeyCode(const QString &code);

private:
    CKTBKeyValueMacroDef *m_definition; // one reference
    CKTBTable *m_table;                 // not counted
    CKTBRecord *m_keyRecord;            // one reference
};

// Aggregate of a field over the records of the owner table that satisfy the definition's
// condition, for the parameter values of one outer record.
class CKTBConditionMacro : public CKTBTableMacro {
public:
    // Takes ownership of paramValues (the encoded outer-record values; may be null).
    CKTBConditionMacro(CKTBTable *table, CKTBConditionMacroDef *definition, void **paramValues);
    ~CKTBConditionMacro() override;

    uint8_t providerKind() override { return pkConditionMacro; }
    QString name() override;
    QString expression() override { return name(); }
    CKTBTable *tableObject() override { return m_table; }
    const void *definition() override { return m_definition; }
    CKTBConditionMacroDef *definitionObject() const { return m_definition; }
    void detachOwner() override;
    void leaveContainer() override;
    CKTBFieldSchema *valueField() override;
    void visitRecords(IKTBVisitRecordEvent *visitor, void *argument) override;

    // CKTBContainedMacro
    bool isConditionMacro() override { return true; }
    CKTBTable *macroTable() override { return m_table; }
    bool hasParams() override;
    QString paramsText() override;

    bool matches(CKTBRecord *record);
    bool isAttached() const { return m_attached; }
    void setAttached(bool value) { m_attached = value; }
    int32_t matchCount() const { return m_matchCount; }
    void setMatchCount(int32_t value) { m_matchCount = value; }
    void **paramValues() const { return m_paramValues; }

    void addUser(CKTBRecord *record);
    void removeUser(CKTBRecord *record);
    int32_t userCount() const;
    CKTBRecord *userAt(int32_t index) const;

protected:
    virtual void initValue() = 0;
    uint8_t m_flags = 0;

private:
    void freeUsers();

    bool m_attached = false;
    bool m_usersForm = false;
    int32_t m_matchCount = 0;
    union {
        CKTBRecord *single;
        std::vector<CKTBRecord *> *many;
    } m_users{nullptr};
    CKTBConditionMacroDef *m_definition; // one reference
    void **m_paramValues;                // owned
    CKTBTable *m_table;                  // one table reference while held
};

class CKTBConditionMacro_Stat : public CKTBConditionMacro, public IKTBVisitRecordEvent {
public:
    CKTBConditionMacro_Stat(CKTBTable *table, CKTBConditionMacroDef *definition, void **paramValues);

    int32_t dataType() override;
    QString asString() override;
    double asFloat() override;
    int32_t asInteger() override;
    int64_t asInt64() override;
    uint64_t asUInt64() override;
    bool asBoolean() override;
    bool isNull() override { return m_flags & 2; }
    bool isIllegal() override { return m_flags & 1; }
    void refresh() override;
    double value() const { return m_value; }

    // IKTBVisitRecordEvent
    void visit(CKTBRecord *record, void *context, bool &stop) override;

protected:
    void initValue() override;

private:
    void calculate();
    void checkNumber();
    double m_value = 0;
};

class CKTBConditionMacro_List : public CKTBConditionMacro {
public:
    CKTBConditionMacro_List(CKTBTable *table, CKTBConditionMacroDef *definition, void **paramValues);
    ~CKTBConditionMacro_List() override;

    int32_t dataType() override;
    QVariant asVariant() override;
    bool isNull() override { return false; }
    bool isIllegal() override { return false; }
    void refresh() override;
    CKTBTableMacroListData *listValue() override { return m_list; }

protected:
    void initValue() override;

private:
    CKTBTableMacroListData *m_list = nullptr; // one reference
};

// The values of a field in the rows its definition's parameters name.
class CKTBRowRefMacro : public CKTBTableMacro {
public:
    CKTBRowRefMacro(CKTBTable *table, CKTBRowRefMacroDef *definition);
    ~CKTBRowRefMacro() override;

    uint8_t providerKind() override { return pkRowRefMacro; }
    QString caption() override;
    QString name() override;
    int32_t dataType() override;
    QVariant asVariant() override;
    bool isNull() override { return false; }
    bool isIllegal() override { return false; }
    CKTBTable *tableObject() override { return m_table; }
    void refresh() override;
    void detachOwner() override { m_table = nullptr; }
    const void *definition() override { return m_definition; }
    CKTBRowRefMacroDef *definitionObject() const { return m_definition; }
    CKTBTableMacroListData *listValue() override { return m_list; }
    void leaveContainer() override;
    CKTBFieldSchema *valueField() override;
    void visitRecords(IKTBVisitRecordEvent *visitor, void *argument) override;

    // Row changes of the table; each answers whether the rows changed (dependants are told).
    bool rowInserted(int32_t row);
    bool adjustToRows(const std::vector<int32_t> &rows);
    bool rowMoved(int32_t from, int32_t to);

private:
    CKTBRowRefMacroDef *m_definition; // one reference
    CKTBTableMacroListData *m_list;   // one reference
    CKTBTable *m_table;               // not counted
};

// The field objects of the records a macro visits, as an expression list value.
class CKTBTableMacroListData : public KInterfaceObject, public IKXPListData, public IKTBVisitRecordEvent {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    explicit CKTBTableMacroListData(CKTBTableMacro *owner) : m_owner(owner) {}
    ~CKTBTableMacroListData() override;

    // IKXPListData
    void add(const QVariant &) override {}
    void clear() override {}
    void sort(bool) override {}
    void copyFrom(IKXPListData *source, int32_t start, int32_t count) override;
    bool contains(const QVariant &item) override;
    int32_t count() override;
    bool nullValues(int32_t index) override;
    bool invalidValues(int32_t index) override;
    int32_t integerValues(int32_t index) override;
    int64_t int64Values(int32_t index) override;
    uint64_t uint64Values(int32_t index) override;
    GUID guidValues(int32_t index) override;
    double floatValues(int32_t index) override;
    QString stringValues(int32_t index) override;
    bool booleanValues(int32_t index) override;
    void *pointerValues(int32_t index) override;
    IUnknown *interfaceValues(int32_t index) override;
    QVariant variantValues(int32_t index) override;
    bool sorted() override { return m_sorted; }
    void setSorted(bool value) override;

    // IKTBVisitRecordEvent
    void visit(CKTBRecord *record, void *context, bool &stop) override;

    void rebuild();
    void detachOwner() { m_owner = nullptr; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    IKTBProvider *itemAt(int32_t index);
    void sortItems();

    CKTBTableMacro *m_owner; // not counted
    KInterfaceObjectList<CKTBField *> *m_items = nullptr;
    bool m_sorted = false;
};

// Finding or creating the macro behind a macro reference (for a record or a table source),
// entered in the context's container; existed tells whether it was there already. Null when the
// reference resolves to no owner.
CKTBMacro *findOrCreateTableCustomMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref,
                                        bool &existed);
CKTBMacro *findOrCreateRecordCustomMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref,
                                         bool &existed);
CKTBMacro *findOrCreateKeyValueMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref,
                                     bool &existed);
CKTBMacro *findOrCreateRowRefMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref,
                                   bool &existed);
CKTBMacro *findOrCreateConditionMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref,
                                      bool &existed);
// The macro of any macro reference kind, refreshed when new, not computed or invalid; null for
// other kinds. A new macro joins the context's temporary providers.
CKTBMacro *ktbBindMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref);

// The value of parser for record: through an installed evaluator, else with the record as the
// variable source.
IKXPData *ktbEvaluateForRecord(CKTBRecord *record, CKTBParser *parser);

// Installs the macro layer into provider binding (at engine start).
void ktbInstallMacroServices();
// How the recalculation layer reaches a macro's dependants; null until it installs one.
void ktbSetMacroDependantsNotifier(void (*notify)(CKTBContext *context, CKTBMacro *macro));
// Records evaluation for a record-level macro; null until record evaluation exists.
void ktbSetRecordParserEvaluator(IKXPData *(*evaluate)(CKTBRecord *record, CKTBParser *parser));
