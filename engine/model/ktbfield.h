#pragma once
// The live view of one value slot of one record: typed, checked reads and writes of the value
// that lives in the record's buffer, and the change protocol that guards operating data.
#include "kinterfaceobject.h"
#include "ktbfieldinterfaces.h"

class QIODevice;
class KMemoryStream;
class CKTBRecord;
class CKTBTable;
class CKTBDatabase;
class CKTBFieldSchema;
class CKTBTableSchema;
class CKTBParser;
class CKTBPickItemList;
struct IKXPParser;

class CKTBField : public KInterfaceObject, public IKTBProvider, public IKTBField {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    CKTBField(CKTBRecord *record, int index);
    ~CKTBField() override;
    // A refresh makes and drops a field object for every computed field it reaches: they come
    // from a per-thread cache rather than malloc.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size) noexcept;

    // Owner links, no reference added.
    CKTBRecord *ownerRecord() const { return m_record; }
    CKTBFieldSchema *schema() const { return m_fieldSchema; }
    // A record that forgets its field objects cuts the link first.
    void detachRecord() { m_record = nullptr; }

    // ---- class operations (the contract of the field kinds) ----
    virtual CKTBDatabase *ownerDatabase();
    virtual CKTBTable *ownerTable();
    virtual void calculate();
    virtual void refreshExpressionText();
    virtual IKXPParser *parser();
    // The compiled expression the recalculation evaluates for this field, or null: a calculated
    // field's schema expression, a null-expression data field's while its value is null or invalid.
    virtual CKTBParser *compiledExpression();
    virtual void attachRefs();
    virtual void detachRefs(bool keepRefs);
    virtual bool isBound();
    virtual IKXPParser *schemaParser();
    virtual void *refMask();
    virtual bool tracksRefRecords();
    virtual void prepare();
    virtual void cleanup();
    virtual void storeResult(IKXPData *value);
    virtual void setBound(bool value);
    // setExpression, setValue, assignData, assign: also IKTBField operations (below)
    virtual void change(const QVariant &value);
    virtual bool isReadOnly(QString &reason);
    virtual void storeRaw(const QVariant &value);
    virtual bool validate(const QVariant &value, int mode, bool deferred, QString &message, int &code);
    virtual void validateStored(int mode);
    virtual void applyDefault();
    virtual bool isCalculated();
    // refreshDecimals, setAsBoolean ... setAsVariant: also IKTBField operations (below)
    virtual void clear();
    virtual void clearValue();

    // Provider binding: prepare then attachRefs; detachRefs then cleanup.
    void bind();
    void unbind(bool full);

    // ---- IKTBProvider ----
    uint8_t providerKind() override;
    QString caption() override;
    IKTBDatabase *database() override;
    IKTBTable *table() override;
    QString providerKey() override;
    QString name() override;
    int32_t dataType() override;
    QString asString() override;
    double asFloat() override;
    int32_t asInteger() override;
    int64_t asInt64() override;
    uint64_t asUInt64() override;
    GUID asGUID() override;
    bool asBoolean() override;
    QVariant asVariant() override;
    bool isNull() override;
    bool isIllegal() override;
    QString expression() override;

    // ---- IKTBField (the writers are the class operations of the same name; each runs the
    // read-only-mode guard first) ----
    int32_t compare(IKTBField *other) override;
    int32_t compareData(IKXPData *value) override;
    int32_t compareVariant(const QVariant &value) override;
    IKTBPickItemList *pickList() override;
    void refreshDecimals() override;
    void assign(IKTBField *source) override;
    void assignData(IKXPData *value) override;
    void setValue(const QVariant &value) override;
    IKTBRecord *masterRecord() override;
    IKTBRecord *record() override;
    IKTBFieldSchema *fieldSchema() override;
    QString fieldName() override;
    QString aliasName() override;
    int32_t fieldKind() override;
    bool isReadOnly() override;
    int32_t index() override;
    void setAsText(const QString &text) override;
    QString asText() override;
    void setAsString(const QString &text) override;
    void setAsFloat(double value) override;
    void setAsInteger(int32_t value) override;
    void setAsInt64(int64_t value) override;
    void setAsUInt64(uint64_t value) override;
    void setAsGUID(const GUID &value) override;
    void setAsBoolean(bool value) override;
    IKTBTable *asTable() override;
    void setAsVariant(const QVariant &value) override;
    void setExpression(const QString &text) override;
    bool dataIsNull() override;
    void setDataIsNull(bool value) override;
    void setIsNull(bool value) override;
    void setIllegal(bool value) override;
    bool deferredCheckQueued() override;
    bool flag5() override;
    void setFlag5(bool value) override;
    int32_t category() override;
    void loadFromStream(IStream *stream) override;
    void saveToStream(IStream *stream) override;

    // ---- values by data type ----
    void setBlob(const QByteArray &bytes);
    void loadFromDevice(QIODevice *device);
    void saveToDevice(QIODevice *device);
    void copyBlobFrom(CKTBField *source);
    void copyBlobFromData(IKXPData *value);
    KMemoryStream *saveValueToStream(); // the caller owns the stream
    // The query language's assignments.
    static void copyFromProvider(CKTBField *source, CKTBField *target, bool negate, bool copyExpression);
    static void copyFromData(IKXPData *value, CKTBField *target);

    // ---- change protocol and validation ----
    void checkReadOnlyMode();
    void checkChangeable();
    void normalizeValue(QVariant &value);
    void checkUnique(const QVariant &value, bool skip);
    void checkUniqueStored();
    bool checkKeyMacroCode(CKTBTableSchema *tableSchema, const QString &code, QString &message, int &errorCode);
    bool checkSharedKeyMacroCode(CKTBTableSchema *tableSchema, const QString &code, QString &message,
                                 int &errorCode);
    // Records an update-field command from the value before a change (taking the stream) to the
    // value now.
    void logUpdateCommand(KMemoryStream *oldValue) { recordUpdateCommand(oldValue); }
    // Run by change around the store; dependants are queued in the evaluation context.
    bool beforeChange(QVariant &newValue); // handlers may replace the value
    void afterChange(const QVariant &oldValue);

    // The steps of pickList by lookup kind.
    void addNullItem(CKTBPickItemList *list);
    void fillFromTable(CKTBPickItemList *list);
    void fillFromList(CKTBPickItemList *list);
    void fillFromSQL(CKTBPickItemList *list);

    // Error exits naming this field.
    [[noreturn]] void raiseFieldError(const QString &message, int code);      // schema text replaces
    [[noreturn]] void raiseFieldErrorFmt(const QString &message, const QString &text, int code);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    ULONG _Release() override;

    // Road choice of every writer: true when the value goes through change.
    bool usesCheckedRoad();
    // The current value as change sees it (step 2 of the protocol).
    QVariant oldValueForChange();
    // The steps of change from the store on, shared with the foreign-key kind.
    void storeChecked(const QVariant &newValue, const QVariant &oldValue, bool deferred, bool withUpdate);
    void recordUpdateCommand(KMemoryStream *oldValue);
    void waitForParsers();

    // Unguarded bodies of the writers; the kinds override these.
    virtual void doSetAsString(const QString &text);
    virtual void doSetAsInteger(int32_t value);
    virtual void doSetAsVariant(const QVariant &value);
    virtual void doSetValue(const QVariant &value);
    void doSetAsFloat(double value);
    void doSetAsInt64(int64_t value);
    void doSetAsGUID(const GUID &value);
    void doSetAsBoolean(bool value);

    CKTBRecord *m_record;
    CKTBFieldSchema *m_fieldSchema;
};

// Error exits of field objects (the pointer may be null).
[[noreturn]] void ktbFieldErrorOf(const QString &message, CKTBField *field, int code);
[[noreturn]] void ktbFieldErrorFmtOf(const QString &message, const QString &text, CKTBField *field, int code);
